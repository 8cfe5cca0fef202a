#pragma once

// Whether a prompt asks for visual design work (a wireframe, a visualisation, a design or a
// redesign), so the composer can offer to send it to the canvas. A pure test of the words;
// talk about a design ("the design is off", "our design system") is not a request.

#include <QString>
#include <QStringList>

namespace quorvel {

// The text folded for case and accents, the chat site joined into one word, apostrophes
// dropped, split at everything that is not a letter, mark or digit.
QStringList designWords(const QString &text);
// The words speak of artifacts or of the chat site, however it is spelled.
bool mentionsClaudeArtifacts(const QStringList &words);
bool isDesignRequest(const QString &text);

} // namespace quorvel
