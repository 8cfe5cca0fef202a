#pragma once

// The typed thread's empty state: what the command center does, over suggestion chips. A chip
// that sends goes at once; the others go into the field to be finished (the use action's
// choice).

#include "Features/CommandCenter/Model/CommandCenterLines.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace quorvel {

QWidget *makeCommandCenterEmptyThread(const std::vector<CommandCenterTypedWords::Suggestion> &suggestions,
                                      std::function<void(const CommandCenterTypedWords::Suggestion &)> use, QWidget *parent);

} // namespace quorvel
