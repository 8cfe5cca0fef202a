/*
 * Paints the status ring as stretches of one rounded square outline. ringFor builds the outline
 * and a table of distances along it, piece draws the part between two distances, and dashes
 * repeats piece at a fixed period. render puts the base picture down first and then either one
 * dashed ring or an arc per segment. The shared base picture is a separate matter: prepareBaseIcon
 * fills it, baseIcon hands it out, and render uses only the base it is given.
 */
#include "Features/System/Views/DockTile.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>
#include <limits>

namespace quorvel::DockTile {

namespace {

struct Ring {
    QPainterPath path;
    // The exact length from geometry; the flattened path's own length is the last entry of
    // `along`.
    double length = 0;
    double width = 0;
    // The path flattened once, with the distance along it at each point: a stretch of the ring
    // is then read off in one pass instead of one search of the curve per point.
    QPolygonF points;
    // Has one entry per point, starting at 0 and never falling, which the forward search in
    // pointAt relies on.
    std::vector<double> along;
};

Ring ringFor(double side)
{
    Ring ring;
    ring.width = 0.06 * side;
    const double d = 0.014 * side + ring.width / 2;
    // For a side of 1024 the width is 61.44, d is 45.056 and the inset is 100 - 45.056 = 54.944.
    // The stroke's inner edge then lies 14.336 outside the square inset by 100. The radius grows
    // by the same d, so the corners stay parallel to that square's.
    const double inset = 0.09765625 * side - d;
    const QRectF rect(inset, inset, side - 2 * inset, side - 2 * inset);
    const double r = 0.1806640625 * side + d;
    QPainterPath &p = ring.path;
    p.moveTo(rect.center().x(), rect.top());
    p.lineTo(rect.right() - r, rect.top());
    // Qt's angles run counter-clockwise from three o'clock, so a sweep of -90 turns clockwise.
    // Each arc begins where the line before it ends, or arcTo would add a joining line.
    p.arcTo(QRectF(rect.right() - 2 * r, rect.top(), 2 * r, 2 * r), 90, -90);
    p.lineTo(rect.right(), rect.bottom() - r);
    p.arcTo(QRectF(rect.right() - 2 * r, rect.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
    p.lineTo(rect.left() + r, rect.bottom());
    p.arcTo(QRectF(rect.left(), rect.bottom() - 2 * r, 2 * r, 2 * r), 270, -90);
    p.lineTo(rect.left(), rect.top() + r);
    p.arcTo(QRectF(rect.left(), rect.top(), 2 * r, 2 * r), 180, -90);
    p.closeSubpath();
    // Four straight sides and four quarter circles, about 3261.5 for a side of 1024.
    ring.length = 2 * (rect.width() - 2 * r) + 2 * (rect.height() - 2 * r) + 2 * M_PI * r;
    const QList<QPolygonF> flat = p.toSubpathPolygons();
    if (!flat.isEmpty())
        ring.points = flat.first();
    double sum = 0;
    for (qsizetype i = 0; i < ring.points.size(); ++i) {
        if (i > 0)
            sum += QLineF(ring.points[i - 1], ring.points[i]).length();
        ring.along.push_back(sum);
    }
    return ring;
}

// The point at distance `at` along the flattened ring, searching from point `from` on.
QPointF pointAt(const Ring &ring, double at, std::size_t &from)
{
    // Leaves `from` at the start of the span that holds `at`, so a later call with a larger
    // distance goes on from there. Distances must therefore rise from call to call.
    const std::size_t n = ring.along.size();
    while (from + 1 < n && ring.along[from + 1] < at)
        ++from;
    if (from + 1 >= n)
        return ring.points.last();
    const double span = ring.along[from + 1] - ring.along[from];
    // Two equal points make a span of zero; t is then 0 instead of a division by zero.
    const double t = span > 0 ? std::clamp((at - ring.along[from]) / span, 0.0, 1.0) : 0.0;
    return ring.points[qsizetype(from)] + t * (ring.points[qsizetype(from + 1)] - ring.points[qsizetype(from)]);
}

// The stretch of the ring from a to b (distances along it), cut by length.
void piece(QPainter &painter, const Ring &ring, double a, double b)
{
    if (a >= b || ring.along.size() < 2)
        return;
    // Chords are a little shorter than the curve they replace. Scaling maps the exact length onto
    // the last point, so a full ring closes.
    const double scale = ring.along.back() / ring.length;
    const double from = std::clamp(a * scale, 0.0, ring.along.back()), to = std::clamp(b * scale, 0.0, ring.along.back());
    std::size_t at = 0;
    QPolygonF points;
    points << pointAt(ring, from, at);
    // The outline's own points between the two ends keep the line on the curve instead of cutting
    // across a corner.
    for (std::size_t i = at + 1; i < ring.along.size() && ring.along[i] < to; ++i)
        points << ring.points[qsizetype(i)];
    points << pointAt(ring, to, at);
    painter.drawPolyline(points);
}

void dashes(QPainter &painter, const Ring &ring, double from, double to, double dash, double period)
{
    // The period must be above zero or the loop would not end. The last dash is shortened to stop
    // at `to`.
    for (double p = from; p < to; p += period)
        piece(painter, ring, p, std::min(p + dash, to));
}

} // namespace

QPainterPath ringPath(double side) { return ringFor(side).path; }

namespace {

QImage &sharedBase()
{
    static QImage base;
    return base;
}

} // namespace

void prepareBaseIcon()
{
    static bool taken = false;
    if (taken || !sharedBase().isNull())
        return;
    // Set before the icon is looked at, so a first call without a window icon also uses up the one
    // chance and the base stays null.
    taken = true;
    const QIcon icon = QGuiApplication::windowIcon();
    if (icon.isNull())
        return;
    // pixmap() may return less than the size asked for, so the picture is scaled to the full side.
    sharedBase() = icon.pixmap(kSide, kSide).toImage().scaled(kSide, kSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

const QImage &baseIcon() { return sharedBase(); }

QImage render(const DockCounts &counts, const QImage &base, std::optional<ui::ColorScheme> scheme)
{
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!base.isNull()) {
        painter.setOpacity(counts.unreachable ? 0.45 : 1.0);
        painter.drawImage(QRectF(0, 0, kSide, kSide), base);
        painter.setOpacity(1.0);
    }
    const Ring ring = ringFor(kSide);
    auto pen = [&](const QColor &color) {
        QPen p(color, ring.width);
        // Other caps would add half the width, 30.72, at both ends; the 49.152 gaps between
        // background dashes would close.
        p.setCapStyle(Qt::FlatCap);
        p.setJoinStyle(Qt::RoundJoin);
        painter.setPen(p);
    };
    if (counts.unreachable) {
        // The scheme matters only here; the segment colours below do not take it.
        pen(scheme ? ui::Palette::inkFaint.resolve(scheme) : ui::Palette::inkFaint.current());
        if (ring.length > 0)
            dashes(painter, ring, 0, ring.length, 1.4 * ring.width, 2.4 * ring.width);
        return image;
    }
    for (const DockRing::Segment &segment :
         DockRing::segments(counts.needsYou, counts.finished, counts.working, counts.background)) {
        // Start and length are fractions of the ring: 0.25 and 0.5 give 815.4 to 2446.1, from
        // three o'clock through six to nine.
        const double a = ring.length * segment.start, b = a + ring.length * segment.length;
        pen(segment.kind == DockCounts::Kind::needsYou   ? ui::Palette::gold.color()
            : segment.kind == DockCounts::Kind::finished ? ui::Palette::green.color()
                                                         : ui::Palette::blue.color());
        // Background shares its blue with working, so the dashes are what tells them apart.
        if (segment.kind == DockCounts::Kind::background)
            dashes(painter, ring, a, b, 1.2 * ring.width, 2.0 * ring.width);
        else
            piece(painter, ring, a, b);
    }
    return image;
}

} // namespace quorvel::DockTile
