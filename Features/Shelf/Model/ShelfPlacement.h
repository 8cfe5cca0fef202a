#pragma once

// Where the shelf's strip stands and where its panel and notice open, as pure functions of
// screen geometry. Every rectangle here is in the shelf's own coordinates: points, origin at
// the bottom-left corner of the primary screen, y growing upward (QRectF's "top" is therefore
// the lower edge: minY). ShelfScreen converts from and to Qt's y-down coordinates.

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace quorvel {

namespace ShelfPlacement {

enum class Side { left, right };
enum class Position { edge, aboveDock, underMenuBar };
enum class Opening { up, down, left, right };
enum class DockSide { none, left, right };

QString rawName(Side side);
QString rawName(Position position);
std::optional<Side> sideNamed(const QString &raw);
std::optional<Position> positionNamed(const QString &raw);

struct Strip {
    QRectF frame;
    bool isVertical = true;
    Opening opens = Opening::left;
    bool operator==(const Strip &) const = default;
};

struct Settings {
    Position position = Position::edge;
    Side side = Side::right;
    double along = 0.5;
    bool operator==(const Settings &) const = default;
};

inline constexpr double kMargin = 6;
// Between the strip (or the menu-bar button) and the panel or notice beside it.
inline constexpr double kGap = 8;

// Edges of a y-up rectangle.
inline double minY(const QRectF &r) { return r.y(); }
inline double maxY(const QRectF &r) { return r.y() + r.height(); }
inline double midY(const QRectF &r) { return r.y() + r.height() / 2; }

DockSide dockSide(const QRectF &screen, const QRectF &visible);
bool isVertical(Position position, const QRectF &screen, const QRectF &visible);
Strip strip(const Settings &settings, const QSizeF &size, const QRectF &screen, const QRectF &visible);
// The settings of the home nearest to where the strip was dropped.
Settings settings(const QRectF &dropped, const Settings &current, const QRectF &screen, const QRectF &visible);
// A window of `size` beside `anchor` on its `opens` side, `kGap` away, held inside `bounds`
// (on a screen too small for it, its left and bottom edges win). The panel and the notice.
QRectF beside(const QRectF &anchor, Opening opens, const QSizeF &size, const QRectF &bounds);
// Where a hidden strip slides to: away from its opening side by its own size and 12 points.
QRectF slidAway(const Strip &strip);

} // namespace ShelfPlacement

// One screen in the shelf's coordinates.
struct ShelfScreen {
    QRectF frame;
    QRectF visible;
    bool operator==(const ShelfScreen &) const = default;

    // From Qt's global y-down rectangles; `primaryHeight` is the primary screen's height.
    static QRectF fromQt(const QRectF &rect, double primaryHeight);
    static QRectF toQt(const QRectF &rect, double primaryHeight) { return fromQt(rect, primaryHeight); }
    // The system's primary screen (Qt's main screen), else the first; none without screens.
    static std::optional<ShelfScreen> main();
};

} // namespace quorvel
