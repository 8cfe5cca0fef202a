#pragma once

// The words of an agent's open prompt as its card shows them: the question asked for a tool,
// the headline, the kind word, and the symbol of a tool.

#include "Protocol/Prompt.h"

#include <QString>

#include <optional>

namespace quorvel {

// "Run this command?" for "Bash", ...; exact and case-sensitive.
QString promptTitle(const QString &tool);
QString promptHeadline(const Prompt &prompt);
// "Permission", "Question" / "Questions", "Plan".
QString promptKindWord(const Prompt &prompt);
// The symbol name a permission's tool is drawn with.
QString toolSymbol(const QString &tool);
// The symbol of the card's icon tile.
QString promptSymbol(const Prompt &prompt);

} // namespace quorvel
