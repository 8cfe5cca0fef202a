#pragma once

// The scan behind the plain-text check: where the application's sources hand text to a widget
// that guesses whether it is markup. Each finding is "path:line: what".

#include <QString>
#include <QStringList>

namespace plaintext {

// Findings in one file's text; `relative` names it in the findings and against the allow list.
QStringList scanFile(const QString &relative, const QString &text);

// Findings in every source under App, Features and UI of `root`, sorted.
QStringList scanTree(const QString &root);

} // namespace plaintext
