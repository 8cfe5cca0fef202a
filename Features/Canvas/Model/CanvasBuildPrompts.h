#pragma once

// The texts sent to agents about a canvas: the build and carry-on prompts of its build button,
// made from the canvas folder and its newest boards, and the design-canvas block that points an
// agent at a folder to design in. Agents and the turn-kind rule read them, so every character
// counts.

#include "Features/Canvas/Model/Canvas.h"

#include <QString>

#include <optional>
#include <vector>

namespace quorvel {

// The web chat site that agents are told not to design on, and that the design-request test
// excludes.
inline const QString canvasChatSite = QStringLiteral("claude.ai");

// "revision R<n> (names)" when the first board has a revision, else "the boards (names)".
QString boardsPhrase(const std::vector<CanvasBoard> &boards);
// Asks a session to build the design of the boards in the project's code.
QString canvasBuildPrompt(const QString &path, const std::vector<CanvasBoard> &boards);
// Asks a new session to read the boards, say briefly what they show and wait.
QString canvasCarryOnPrompt(const QString &path, const std::vector<CanvasBoard> &boards);
// Three lines asking an agent to design revision `revision` in `folder`; the name is escaped
// for an attribute, the folder is written as it stands.
QString designCanvasBlock(const QString &folder, int revision, const std::optional<QString> &name);

} // namespace quorvel
