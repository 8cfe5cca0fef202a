/*
 * Turns session counts into dots, groups and sizes, and pointer positions into clicks or drags.
 * The size functions measure the same dots or groups that the list functions return, so a view
 * that paints from those lists fits the size it was given. Drag state lives with the caller, in an
 * optional that `changed` fills on its first call and `ended` empties.
 */
#include "Features/Shelf/Model/ShelfStripModel.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace ShelfDotRow {

std::vector<Dot> dots(const DockCounts &c)
{
    std::vector<Dot> out;
    out.reserve(size_t(std::max(0, c.needsYou + c.finished + c.working + c.background + c.idle)));
    auto add = [&](int n, Dot kind) {
        for (int i = 0; i < n; ++i)
            out.push_back(kind);
    };
    // The order of these calls is the order on screen, and `groups` lists its kinds in the same
    // one.
    add(c.needsYou, DockCounts::Kind::needsYou);
    add(c.finished, DockCounts::Kind::finished);
    add(c.working, DockCounts::Kind::working);
    add(c.background, DockCounts::Kind::background);
    add(c.idle, std::nullopt);
    return out;
}

bool isCompact(const DockCounts &c, int maxDots)
{
    // With a limit of 10, ten sessions still show as dots and eleven turn compact.
    return c.needsYou + c.finished + c.working + c.background + c.idle > maxDots;
}

std::vector<Group> groups(const DockCounts &c)
{
    std::vector<Group> out;
    const std::pair<Dot, int> kinds[] = {{DockCounts::Kind::needsYou, c.needsYou},
                                         {DockCounts::Kind::finished, c.finished},
                                         {DockCounts::Kind::working, c.working},
                                         {DockCounts::Kind::background, c.background},
                                         {std::nullopt, c.idle}};
    for (const auto &[kind, count] : kinds)
        if (count >= 1)
            out.push_back({kind, count});
    return out;
}

QSizeF size(const DockCounts &counts, bool isVertical, int maxDots, const std::function<QSizeF(int)> &numberSize)
{
    // Lengths along the row's axis and across it.
    double along = 0, across = 0;
    int children = 0;
    if (!isCompact(counts, maxDots)) {
        children = int(dots(counts).size());
        along = children * kDot;
        across = children ? kDot : 0;
    } else {
        for (const Group &g : groups(counts)) {
            const QSizeF number = numberSize ? numberSize(g.count) : QSizeF();
            ++children;
            if (isVertical) {
                along += kDot + kGroupSpacingColumn + number.height();
                across = std::max({across, kDot, number.width()});
            } else {
                along += kDot + kGroupSpacingRow + number.width();
                across = std::max({across, kDot, number.height()});
            }
        }
    }
    // Spacing falls only between children: three dots take 3 * 10 + 2 * 7 = 44 along the axis and
    // 10 across, which the strip's padding makes 60 by 26.
    if (children > 1)
        along += (children - 1) * kSpacing;
    return isVertical ? QSizeF(across, along) : QSizeF(along, across);
}

} // namespace ShelfDotRow

namespace ShelfStrip {

QString summary(int needsYou, int done)
{
    QString text;
    if (needsYou == 1)
        text = QStringLiteral("1 needs you");
    else if (needsYou != 0)
        text = QString::number(needsYou) + QStringLiteral(" need you");
    else if (done < 1)
        text = QStringLiteral("Nothing needs you");
    else
        text = QString::number(done) + QStringLiteral(" done");
    return text + QStringLiteral(" · click to open");
}

QSizeF size(const DockCounts &counts, bool isVertical, const std::function<QSizeF(int)> &numberSize)
{
    const QSizeF row = ShelfDotRow::size(counts, isVertical, ShelfDotRow::kStripMaxDots, numberSize);
    return row + QSizeF(2 * kPadding, 2 * kPadding);
}

} // namespace ShelfStrip

std::optional<QSizeF> ShelfDrag::changed(std::optional<ShelfDrag> &drag, const QPointF &pointer)
{
    // The first call of a press sets the start, so its distance is 0 and it returns none.
    if (!drag)
        drag = ShelfDrag {pointer, false};
    const QPointF d = pointer - drag->start;
    // Once dragging, the distance is no longer tested, so moving back near the start stays a drag.
    // From the start, a move of (3, 4) is 5 long and begins one.
    if (!drag->isDragging && std::hypot(d.x(), d.y()) < kThreshold)
        return std::nullopt;
    drag->isDragging = true;
    return QSizeF(d.x(), d.y());
}

ShelfDrag::Ended ShelfDrag::ended(std::optional<ShelfDrag> &drag)
{
    // Read before the reset, which readies the state for the next press.
    const bool dragging = drag && drag->isDragging;
    drag.reset();
    return dragging ? Ended::drop : Ended::toggle;
}

} // namespace quorvel
