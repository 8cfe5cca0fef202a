#include "Features/Canvas/Model/PickedBoardSource.h"

#include "Features/Canvas/Model/Canvas.h"
#include "Features/Canvas/Model/CanvasAnnotationsPrompt.h"

#include <QDir>
#include <QFile>

namespace quorvel {

std::optional<QString> pickedBoardSource(const QString &canvasFolder, const QString &boardFile, const PickedElement &element)
{
    if (canvasFolder.isEmpty() || boardFile.isEmpty())
        return std::nullopt;
    const QString path = QDir::cleanPath(canvasFolder + QLatin1Char('/') + boardFile);
    // The folder itself is no board.
    if (!Canvas::isInside(canvasFolder, path) || Canvas::isInside(path, canvasFolder))
        return std::nullopt;
    QString text;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(file.readAll());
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
