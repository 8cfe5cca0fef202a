#pragma once

// Where an element picked on a canvas board comes from: the board file the page names, read
// only when it lies inside the group's canvas folder, and the element's line in it.

#include "Features/Composer/Model/PendingAttachment.h"

#include <QString>

#include <optional>

namespace quorvel {

// The text of a board file a page names, read only when it resolves (links followed) inside
// `canvasFolder` and is not the folder itself; none otherwise or when it cannot be read.
std::optional<QString> boardText(const QString &canvasFolder, const QString &boardFile);

// "<path>:<line>", or the path alone when no line holds the element; none when the board file
// resolves (links followed) outside `canvasFolder`, so a page cannot make another file be read.
std::optional<QString> pickedBoardSource(const QString &canvasFolder, const QString &boardFile, const PickedElement &element);

} // namespace quorvel
