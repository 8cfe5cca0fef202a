#pragma once

// The prompts of a canvas's build button, made from the canvas folder and its newest boards.

#include "Features/Canvas/Model/Canvas.h"

#include <QString>

#include <vector>

namespace quorvel {

// Asks a session to build the design of the boards in the project's code.
QString canvasBuildPrompt(const QString &path, const std::vector<CanvasBoard> &boards);
// Asks a new session to read the boards, say briefly what they show and wait.
QString canvasCarryOnPrompt(const QString &path, const std::vector<CanvasBoard> &boards);

} // namespace quorvel
