#include "Features/Canvas/Model/CanvasBuildPrompts.h"

namespace quorvel {

namespace {

QString boardLines(const QString &path, const std::vector<CanvasBoard> &boards)
{
    QString lines;
    for (const CanvasBoard &b : boards)
        lines += QStringLiteral("\n- ") + path + QLatin1Char('/') + b.file;
    return lines;
}

} // namespace

// The opening is what the turn kind recognises as a build turn.
QString canvasBuildPrompt(const QString &path, const std::vector<CanvasBoard> &boards)
{
    return QStringLiteral("Build the design on the canvas: ") + path + boardLines(path, boards)
        + QStringLiteral("\nRead these boards and build what they show in the project's code.");
}

QString canvasCarryOnPrompt(const QString &path, const std::vector<CanvasBoard> &boards)
{
    return QStringLiteral("Read the design boards on the canvas: ") + path + boardLines(path, boards)
        + QStringLiteral("\nSay in a line or two what they show, then wait. Change nothing yet.");
}

} // namespace quorvel
