#pragma once

// The scan behind the themed-colour check: where the application's sources copy a palette
// colour's value (resolved for the appearance in force) into a widget's palette, its style sheet
// or something kept, which an appearance switch would leave behind. Each finding is
// "path:line: what".

#include <QString>
#include <QStringList>

namespace colourcopy {

// Findings in one file's text; `relative` names it in the findings and against the allow list.
QStringList scanFile(const QString &relative, const QString &text);

// Findings in every source under App, Features and UI of `root` outside the view kit's colour
// code, sorted; with an allowance that excuses nothing among them.
QStringList scanTree(const QString &root);

} // namespace colourcopy
