/*
 * Converts points and window frames between Qt's y-down coordinates and the stored y-up form. Both
 * directions subtract from the same line, the primary screen's bottom edge, which is read afresh
 * on each call.
 */
#include "App/ScreenFrames.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace quorvel::screenFrames {

namespace {

// The y of the primary screen's bottom edge, in Qt's coordinates.
qreal flipLine()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 0;
    const QRect g = screen->geometry();
    // QRect::bottom() is top + height - 1, one pixel short of the edge, so the sum is written out.
    return g.top() + g.height();
}

} // namespace

QPointF toStored(const QPointF &global)
{
    return {global.x(), flipLine() - global.y()};
}

QPointF fromStored(const QPointF &stored)
{
    return {stored.x(), flipLine() - stored.y()};
}

std::vector<double> toStored(const QRect &frame)
{
    // With the edge at 1080, y 100 and height 300 store as 680; fromStored gets back 1080 - 680 -
    // 300 = 100.
    return {double(frame.x()), flipLine() - (frame.y() + frame.height()), double(frame.width()), double(frame.height())};
}

std::optional<QRect> fromStored(const std::vector<double> &frame)
{
    if (frame.size() != 4)
        return std::nullopt;
    // lround has no defined result for NaN or infinity, so such frames are refused before
    // rounding.
    for (double v : frame)
        if (!std::isfinite(v))
            return std::nullopt;
    const int width = int(std::lround(frame[2]));
    const int height = int(std::lround(frame[3]));
    if (width <= 0 || height <= 0)
        return std::nullopt;
    const int top = int(std::lround(flipLine() - frame[1] - frame[3]));
    return QRect(int(std::lround(frame[0])), top, width, height);
}

} // namespace quorvel::screenFrames
