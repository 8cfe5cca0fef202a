#pragma once

// Whether a prompt being typed asks the agent to plan first: a fixed English word heuristic,
// where a few phrases veto it and otherwise "plan" or "planning" must stand as a request.

#include <QString>
#include <QStringList>

namespace quorvel {

bool wantsPlanMode(const QString &text);
// Case and accents folded without a locale, apostrophes dropped, split at every character
// that is no letter, mark or digit.
QStringList planIntentWords(const QString &text);
// The phrase occurs as a run of consecutive words.
bool containsPhrase(const QStringList &words, const QStringList &phrase);

} // namespace quorvel
