#pragma once

// What the shelf's strip and menu-bar item show, without drawing it: the dot list of the
// counts, the compact form past the dot limit, the strip's size, its one-line summary, and
// the press-and-drag rule that tells a click from a drag.

#include "Features/System/Model/DockCounts.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

namespace ShelfDotRow {

// None stands for an idle session.
using Dot = std::optional<DockCounts::Kind>;

inline constexpr double kDot = 10;
inline constexpr double kSpacing = 7;
// The compact form's dot-to-number spacing: in a row, and stacked in a column.
inline constexpr double kGroupSpacingRow = 4;
inline constexpr double kGroupSpacingColumn = 2;
// The strip's own limit; the menu-bar item passes its own.
inline constexpr int kStripMaxDots = 10;
inline constexpr int kMenuBarMaxDots = 5;

struct Group {
    Dot kind;
    int count = 0;
    bool operator==(const Group &) const = default;
};

std::vector<Dot> dots(const DockCounts &counts);
// More dots than `maxDots`: one group per kind that has any, in the fixed order, idle last.
bool isCompact(const DockCounts &counts, int maxDots);
std::vector<Group> groups(const DockCounts &counts);
// The row's size; `numberSize` measures a count's text in the compact form.
QSizeF size(const DockCounts &counts, bool isVertical, int maxDots, const std::function<QSizeF(int)> &numberSize);

} // namespace ShelfDotRow

namespace ShelfStrip {

inline constexpr double kPadding = 8;

// "1 needs you", "3 need you", "Nothing needs you" or "4 done", then " · click to open".
QString summary(int needsYou, int done);
// The strip's fitting size: the dot row with the strip's limit, padded on every side.
QSizeF size(const DockCounts &counts, bool isVertical, const std::function<QSizeF(int)> &numberSize);

} // namespace ShelfStrip

// One press on the strip: a click until the pointer has travelled 4 points, a drag after.
struct ShelfDrag {
    static constexpr double kThreshold = 4;

    QPointF start;
    bool isDragging = false;
    bool operator==(const ShelfDrag &) const = default;

    enum class Ended { toggle, drop };

    // A change with the pointer's screen location (y upward): the offset to move by, or
    // none while the press is still a click.
    static std::optional<QSizeF> changed(std::optional<ShelfDrag> &drag, const QPointF &pointer);
    static Ended ended(std::optional<ShelfDrag> &drag);
};

} // namespace quorvel
