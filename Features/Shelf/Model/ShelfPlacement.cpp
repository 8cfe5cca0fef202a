/*
 * Computes where the strip, its panel and its hidden position lie, from rectangles alone. strip()
 * turns settings into a frame, and settings() goes the other way after a drop; both measure along
 * the visible area and ask dockSide() about a dock at the side, so a change to one must be matched
 * in the other. beside() and slidAway() then work from the strip's frame and opening side.
 * ShelfScreen supplies the rectangles, flipped from Qt's y-down coordinates.
 */
#include "Features/Shelf/Model/ShelfPlacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace quorvel {

namespace ShelfPlacement {

QString rawName(Side side) { return side == Side::left ? QStringLiteral("left") : QStringLiteral("right"); }

QString rawName(Position position)
{
    switch (position) {
    case Position::edge:
        return QStringLiteral("edge");
    case Position::aboveDock:
        return QStringLiteral("aboveDock");
    case Position::underMenuBar:
        return QStringLiteral("underMenuBar");
    }
    return {};
}

std::optional<Side> sideNamed(const QString &raw)
{
    if (raw == QLatin1String("left"))
        return Side::left;
    if (raw == QLatin1String("right"))
        return Side::right;
    return std::nullopt;
}

std::optional<Position> positionNamed(const QString &raw)
{
    // Compares through rawName(), so reading and writing share one spelling. A new position must
    // join this list as well as the switch in rawName(), or its stored name reads back as none.
    for (Position p : {Position::edge, Position::aboveDock, Position::underMenuBar})
        if (raw == rawName(p))
            return p;
    return std::nullopt;
}

DockSide dockSide(const QRectF &screen, const QRectF &visible)
{
    // An inset of up to one point does not count as a dock: on a screen from x 0, a visible area
    // from 1 gives none and one from 70 gives left. A dock at the bottom also gives none.
    if (screen.left() + 1 < visible.left())
        return DockSide::left;
    if (visible.x() + visible.width() < screen.x() + screen.width() - 1)
        return DockSide::right;
    return DockSide::none;
}

bool isVertical(Position position, const QRectF &screen, const QRectF &visible)
{
    switch (position) {
    case Position::edge:
        return true;
    case Position::underMenuBar:
        return false;
    case Position::aboveDock:
        return dockSide(screen, visible) != DockSide::none;
    }
    return true;
}

namespace {

// The low bound first, the high bound last, so the high one wins on a line too short.
double bounded(double value, double low, double high)
{
    if (value <= low)
        value = low;
    if (high < value)
        value = high;
    return value;
}

double fraction(double value)
{
    if (value <= 0)
        return 0;
    if (value > 1)
        return 1;
    return value;
}

} // namespace

Strip strip(const Settings &settings, const QSizeF &size, const QRectF &screen, const QRectF &visible)
{
    const double w = size.width(), h = size.height();
    const double vMinX = visible.x(), vMaxX = visible.x() + visible.width();
    const double vMinY = minY(visible), vMaxY = maxY(visible);
    // along marks the strip's centre, so half its size comes off. In a visible width of 1000 from
    // 0, a strip 100 wide at 0.5 starts at 450; at 1 it would start at 950 and is held to 894, the
    // margin of 6 kept.
    const double xAlong = bounded(vMinX + settings.along * visible.width() - w / 2, vMinX + kMargin, vMaxX - kMargin - w);
    const double yAlong = bounded(vMinY + settings.along * visible.height() - h / 2, vMinY + kMargin, vMaxY - kMargin - h);
    const double leftX = vMinX + kMargin, rightX = vMaxX - kMargin - w;
    const double bottomY = vMinY + kMargin, topY = vMaxY - kMargin - h;

    // Starts as the right edge opening left, which a right-side edge strip and an aboveDock strip
    // with the dock on the right both keep unchanged.
    double x = rightX, y = yAlong;
    Opening opens = Opening::left;
    switch (settings.position) {
    case Position::edge:
        if (settings.side == Side::left)
            x = leftX, opens = Opening::right;
        break;
    case Position::aboveDock:
        switch (dockSide(screen, visible)) {
        case DockSide::none:
            x = xAlong, y = bottomY, opens = Opening::up;
            break;
        case DockSide::left:
            x = leftX, opens = Opening::right;
            break;
        case DockSide::right:
            break;
        }
        break;
    case Position::underMenuBar:
        x = xAlong, y = topY, opens = Opening::down;
        break;
    }
    return {QRectF(x, y, w, h), isVertical(settings.position, screen, visible), opens};
}

Settings settings(const QRectF &dropped, const Settings &current, const QRectF &screen, const QRectF &visible)
{
    const double cx = dropped.center().x(), cy = midY(dropped);
    const double fx = fraction((cx - visible.x()) / visible.width());
    const double fy = fraction((cy - minY(visible)) / visible.height());

    // Takes the nearest edge by the strip's centre; on a tie the one tried first stays, because
    // consider() needs a smaller distance. With a visible area of 1000 by 800 from 0, 0 and a
    // centre at 300, 100, the bottom wins at 100 with along 0.3. With a dock on the right the
    // bottom is not tried, and the left edge wins at 300 with along 0.125.
    Settings best {Position::edge, Side::left, fy};
    double distance = cx - visible.x();
    auto consider = [&](double d, Settings s) {
        if (d < distance)
            distance = d, best = s;
    };
    consider(visible.x() + visible.width() - cx, {Position::edge, Side::right, fy});
    // The current side is carried along, so it is still there when the strip next goes to an edge.
    consider(maxY(visible) - cy, {Position::underMenuBar, current.side, fx});
    if (dockSide(screen, visible) == DockSide::none)
        consider(cy - minY(visible), {Position::aboveDock, current.side, fx});
    return best;
}

QRectF beside(const QRectF &f, Opening opens, const QSizeF &size, const QRectF &bounds)
{
    const double w = size.width(), h = size.height();
    double x = 0, y = 0;
    switch (opens) {
    case Opening::left:
        x = f.x() - kGap - w, y = midY(f) - h / 2;
        break;
    case Opening::right:
        x = f.x() + f.width() + kGap, y = midY(f) - h / 2;
        break;
    case Opening::down:
        x = f.center().x() - w / 2, y = minY(f) - kGap - h;
        break;
    case Opening::up:
        x = f.center().x() - w / 2, y = maxY(f) + kGap;
        break;
    }
    // The lower bound is applied last, which is what lets the left and bottom edges win on a small
    // screen.
    x = std::max(std::min(x, bounds.x() + bounds.width() - w), bounds.x());
    y = std::max(std::min(y, maxY(bounds) - h), minY(bounds));
    return QRectF(x, y, w, h);
}

QRectF slidAway(const Strip &strip)
{
    const QRectF &f = strip.frame;
    switch (strip.opens) {
    case Opening::up:
        // With y growing upward a negative shift goes down: a strip 40 high that opens up moves by
        // -52, towards the bottom edge it stands at.
        return f.translated(0, -(f.height() + 12));
    case Opening::down:
        return f.translated(0, f.height() + 12);
    case Opening::left:
        return f.translated(f.width() + 12, 0);
    case Opening::right:
        return f.translated(-(f.width() + 12), 0);
    }
    return f;
}

} // namespace ShelfPlacement

// On a primary screen 900 high, a Qt rectangle at y 25 with height 875 gets y 0: the 25 points
// free above it in Qt lie above 875 here.
QRectF ShelfScreen::fromQt(const QRectF &rect, double primaryHeight)
{
    // Mirroring about the primary screen's height is its own inverse.
    return QRectF(rect.x(), primaryHeight - rect.y() - rect.height(), rect.width(), rect.height());
}

std::optional<ShelfScreen> ShelfScreen::main()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QScreen *primary = QGuiApplication::primaryScreen();
    QScreen *screen = primary ? primary : (screens.isEmpty() ? nullptr : screens.first());
    if (!screen)
        return std::nullopt;
    // Both rectangles are flipped about the same height, which keeps the visible area in its place
    // within the frame.
    const double height = (primary ? primary : screen)->geometry().height();
    return ShelfScreen {fromQt(screen->geometry(), height), fromQt(screen->availableGeometry(), height)};
}

} // namespace quorvel
