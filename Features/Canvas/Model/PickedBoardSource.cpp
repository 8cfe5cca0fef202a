/*
 * Turns a canvas folder and a page-supplied file name into a board's text, or into the path and
 * line of an element picked on it. Both public functions go through boardPath(), so a name is
 * checked against the folder before anything is read.
 */
#include "Features/Canvas/Model/PickedBoardSource.h"

#include "Features/Canvas/Model/Canvas.h"
#include "Features/Canvas/Model/CanvasAnnotationsPrompt.h"
#include "Features/Canvas/Model/CanvasScheme.h"
#include "Features/System/Model/RegularFile.h"

#include <QDir>
#include <QFile>

namespace quorvel {

static std::optional<QString> boardPath(const QString &canvasFolder, const QString &boardFile)
{
    if (canvasFolder.isEmpty() || boardFile.isEmpty())
        return std::nullopt;
    // Dot segments are folded before the check: "/c" with "../x.html" becomes "/x.html" and is
    // refused. A name such as "." becomes the folder itself, which the second test below turns
    // away.
    const QString path = QDir::cleanPath(canvasFolder + QLatin1Char('/') + boardFile);
    // The folder itself is no board.
    if (!Canvas::isInside(canvasFolder, path) || Canvas::isInside(path, canvasFolder))
        return std::nullopt;
    return path;
}

std::optional<QString> boardText(const QString &canvasFolder, const QString &boardFile)
{
    const std::optional<QString> path = boardPath(canvasFolder, boardFile);
    if (!path)
        return std::nullopt;
    // The page names it, an agent wrote it: only a regular file of a board's size is read.
    const RegularFileRead read = readRegularFile(*path, Canvas::kMaxFileBytes);
    if (read.outcome != RegularFileRead::Outcome::read)
        return std::nullopt;
    return QString::fromUtf8(read.data);
}

std::optional<QString> pickedBoardSource(const QString &canvasFolder, const QString &boardFile, const PickedElement &element)
{
    const std::optional<QString> found = boardPath(canvasFolder, boardFile);
    if (!found)
        return std::nullopt;
    const QString path = *found;
    // A board that resolves but cannot be read gives empty text here instead of ending the call,
    // so the caller can still get its path.
    const QString text = boardText(canvasFolder, boardFile).value_or(QString());
    CanvasAnnotate::Element probe;
    probe.tag = element.tag;
    probe.selector = element.selector;
    probe.text = element.text;
    probe.attributes.assign(element.attributes.begin(), element.attributes.end());
    probe.classes = element.classes;
    if (const auto line = CanvasAnnotate::line(probe, text))
        return path + QLatin1Char(':') + QString::number(*line);
    return path;
}

} // namespace quorvel
