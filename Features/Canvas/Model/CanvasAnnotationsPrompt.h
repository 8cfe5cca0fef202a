#pragma once

// The feedback block that carries a canvas's marks into a prompt, and what it needs: the boards
// that carry marks, the source line of a marked element, and the display colour of each ink.

#include "Features/Canvas/Model/CanvasAnnotate.h"

#include <QColor>
#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace quorvel {

namespace CanvasAnnotate {

// One (file, board) pair per distinct file, in first-appearance order, named by its first mark.
std::vector<std::pair<QString, QString>> markedBoards(const std::vector<Mark> &marks);
// The 1-based number of the first line of a board's source that mentions the element.
std::optional<int> line(const Element &element, const QString &source);
// The display colour of an ink, sRGB, opaque.
QColor color(Ink ink);

} // namespace CanvasAnnotate

// The "<canvas-annotations" block: `pictures` names the picture sent for a board file,
// `lines` the source line found for a mark id.
QString canvasAnnotationsPrompt(const std::vector<CanvasAnnotate::Mark> &marks, const QString &folder,
                                const std::map<QString, QString> &pictures, const std::map<QString, int> &lines);

} // namespace quorvel
