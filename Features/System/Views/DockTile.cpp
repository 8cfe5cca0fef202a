#include "Features/System/Views/DockTile.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <limits>

namespace quorvel::DockTile {

namespace {

struct Ring {
    QPainterPath path;
    double length = 0;
    double width = 0;
};

Ring ringFor(double side)
{
    Ring ring;
    ring.width = 0.06 * side;
    const double d = 0.014 * side + ring.width / 2;
    const double inset = 0.09765625 * side - d;
    const QRectF rect(inset, inset, side - 2 * inset, side - 2 * inset);
    const double r = 0.1806640625 * side + d;
    QPainterPath &p = ring.path;
    p.moveTo(rect.center().x(), rect.top());
    p.lineTo(rect.right() - r, rect.top());
    p.arcTo(QRectF(rect.right() - 2 * r, rect.top(), 2 * r, 2 * r), 90, -90);
    p.lineTo(rect.right(), rect.bottom() - r);
    p.arcTo(QRectF(rect.right() - 2 * r, rect.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
    p.lineTo(rect.left() + r, rect.bottom());
    p.arcTo(QRectF(rect.left(), rect.bottom() - 2 * r, 2 * r, 2 * r), 270, -90);
    p.lineTo(rect.left(), rect.top() + r);
    p.arcTo(QRectF(rect.left(), rect.top(), 2 * r, 2 * r), 180, -90);
    p.closeSubpath();
    ring.length = 2 * (rect.width() - 2 * r) + 2 * (rect.height() - 2 * r) + 2 * M_PI * r;
    return ring;
}

// The stretch of the ring from a to b (distances along it), cut by length.
void piece(QPainter &painter, const Ring &ring, double a, double b)
{
    if (a >= b)
        return;
    const double total = ring.path.length();
    QPolygonF points;
    const double step = 2.0;
    for (double at = a; at < b; at += step)
        points << ring.path.pointAtPercent(std::clamp(ring.path.percentAtLength(at * total / ring.length), 0.0, 1.0));
    points << ring.path.pointAtPercent(std::clamp(ring.path.percentAtLength(b * total / ring.length), 0.0, 1.0));
    painter.drawPolyline(points);
}

void dashes(QPainter &painter, const Ring &ring, double from, double to, double dash, double period)
{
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
    taken = true;
    const QIcon icon = QGuiApplication::windowIcon();
    if (icon.isNull())
        return;
    sharedBase() = icon.pixmap(kSide, kSide).toImage().scaled(kSide, kSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

const QImage &baseIcon() { return sharedBase(); }

QImage render(const DockCounts &counts, const QImage &base, std::optional<ui::ColorScheme> scheme)
{
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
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
        p.setCapStyle(Qt::FlatCap);
        p.setJoinStyle(Qt::RoundJoin);
        painter.setPen(p);
    };
    if (counts.unreachable) {
        pen(scheme ? ui::Palette::inkFaint.resolve(scheme) : ui::Palette::inkFaint.current());
        if (ring.length > 0)
            dashes(painter, ring, 0, ring.length, 1.4 * ring.width, 2.4 * ring.width);
        return image;
    }
    for (const DockRing::Segment &segment :
         DockRing::segments(counts.needsYou, counts.finished, counts.working, counts.background)) {
        const double a = ring.length * segment.start, b = a + ring.length * segment.length;
        pen(segment.kind == DockCounts::Kind::needsYou   ? ui::Palette::gold.color()
            : segment.kind == DockCounts::Kind::finished ? ui::Palette::green.color()
                                                         : ui::Palette::blue.color());
        if (segment.kind == DockCounts::Kind::background)
            dashes(painter, ring, a, b, 1.2 * ring.width, 2.0 * ring.width);
        else
            piece(painter, ring, a, b);
    }
    return image;
}

} // namespace quorvel::DockTile
