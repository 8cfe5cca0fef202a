/*
 * Measures, from the pixels of a grabbed widget, which text and colours can be seen in it. The ink
 * measures start from a fresh count of an area's colours, take the commonest as the ground and
 * judge ink by its distance from that. Looking up words finds a label first, then counts it the
 * same way. Nothing is kept between calls, so the widgets must still be laid out as when the
 * picture was taken.
 */
#include "PictureProbe.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include <cmath>

namespace quorvel::test {

QImage picture(QWidget *widget) { return widget->grab().toImage(); }

QPoint pictured(const QImage &picture, QWidget *whole, QWidget *part, QPointF point)
{
    const QPointF inWhole = part == whole ? point : QPointF(part->mapTo(whole, QPoint(0, 0))) + point;
    // At ratio 2, point (3,4) of a part that sits at (10,5) in the whole lands on pixel (26,18).
    return (inWhole * picture.devicePixelRatio()).toPoint();
}

QColor colourAt(const QImage &picture, QWidget *whole, QWidget *part, QPointF point)
{
    return picture.pixelColor(pictured(picture, whole, part, point));
}

int colourDistance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

namespace detail {

Area area(const QImage &picture, QWidget *whole, QWidget *part, QRect rect)
{
    if (rect.isNull())
        rect = part->rect();
    const QPoint topLeft = pictured(picture, whole, part, rect.topLeft());
    // Clipping keeps pixel() in range; an area wholly outside the picture leaves the counts empty
    // and the ground an invalid colour.
    const QRect shown = QRect(topLeft, (QSizeF(rect.size()) * picture.devicePixelRatio()).toSize()).intersected(picture.rect());
    Area a;
    for (int y = shown.top(); y <= shown.bottom(); ++y)
        for (int x = shown.left(); x <= shown.right(); ++x)
            ++a.counts[picture.pixel(x, y)];
    // On a tie the hash's order decides, so an area split evenly between two colours has no
    // dependable ground.
    int most = -1;
    for (auto it = a.counts.cbegin(); it != a.counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            a.ground = QColor::fromRgb(it.key());
        }
    return a;
}

} // namespace detail

int inkedPixels(const QImage &picture, QWidget *whole, QWidget *part, const QColor &ink, QRect rect)
{
    const detail::Area a = detail::area(picture, whole, part, rect);
    // Black on white is 765 apart, so the reach is 255: grey 80 (240 away) counts, grey 90 (270)
    // does not. Ink equal to the ground gives reach 0 and counts nothing.
    const int reach = colourDistance(ink, a.ground) / 3;
    int inked = 0;
    for (auto it = a.counts.cbegin(); it != a.counts.cend(); ++it)
        if (colourDistance(QColor::fromRgb(it.key()), ink) < reach)
            inked += it.value();
    return inked;
}

int pixelsBeyond(const QImage &picture, QWidget *whole, QWidget *part, const QColor &ink, QRect rect)
{
    const detail::Area a = detail::area(picture, whole, part, rect);
    const int distance = colourDistance(ink, a.ground);
    int beyond = 0;
    for (auto it = a.counts.cbegin(); it != a.counts.cend(); ++it)
        if (colourDistance(QColor::fromRgb(it.key()), a.ground) > distance + distance / 3)
            beyond += it.value();
    return beyond;
}

bool drawnIn(const QColor &drawn, const QColor &ink, const QColor &ground)
{
    double low = 2, high = -1;
    for (const auto &[d, i, g] : {std::tuple {drawn.red(), ink.red(), ground.red()}, std::tuple {drawn.green(), ink.green(), ground.green()},
                                  std::tuple {drawn.blue(), ink.blue(), ground.blue()}}) {
        // Where ink and ground nearly agree, the division below would be by zero or magnify
        // rounding, so the channel must just lie close to the ink. If all three are like this,
        // high stays -1 and the answer is false.
        if (std::abs(i - g) < 24) {
            if (std::abs(d - i) > 12)
                return false;
            continue;
        }
        // The place on the line from ground (0) to ink (1). With ground 240 and ink 0 throughout,
        // drawn 60,60,60 gives 0.75 three times and passes; 60,60,120 gives 0.5 in blue, a spread
        // of 0.25, and fails.
        const double t = double(d - g) / double(i - g);
        low = std::min(low, t);
        high = std::max(high, t);
    }
    return high >= 0 && low >= 0.5 && high <= 1.06 && high - low <= 0.15;
}

std::pair<QColor, QColor> drawnInkAndGround(const QImage &picture, QWidget *whole, QWidget *part)
{
    const detail::Area a = detail::area(picture, whole, part, {});
    return {detail::strongest(a), a.ground};
}

bool coveredIn(QWidget *root, QWidget *w)
{
    if (w == root)
        return false;
    const QPoint middle = w->mapTo(root, w->rect().center());
    if (!root->rect().contains(middle))
        return true;
    // A hit inside w, or one that holds w, is no cover; nor is null, where root has no child at
    // that point.
    QWidget *hit = root->childAt(middle);
    return hit && hit != w && !w->isAncestorOf(hit) && !hit->isAncestorOf(w);
}

QWidget *widgetShowing(QWidget *root, const QString &text)
{
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    QWidget *first = nullptr;
    for (QWidget *w : all)
        if (w->isVisibleTo(root) && w->width() > 0 && w->height() > 0 && shownTextOf(w).contains(text)) {
            if (!coveredIn(root, w))
                return w;
            if (!first)
                first = w;
        }
    return first;
}

namespace detail {

QColor strongest(const Area &a)
{
    QColor best = a.ground;
    int far = -1;
    for (auto it = a.counts.cbegin(); it != a.counts.cend(); ++it) {
        const int d = colourDistance(QColor::fromRgb(it.key()), a.ground);
        // Colours on fewer than three pixels are passed over as strays; if none has three, the
        // ground comes back and readableInk() returns 0.
        if (it.value() >= 3 && d > far) {
            far = d;
            best = QColor::fromRgb(it.key());
        }
    }
    return best;
}

} // namespace detail

int readableInk(const QImage &picture, QWidget *whole, QWidget *part, QRect rect)
{
    const detail::Area a = detail::area(picture, whole, part, rect);
    const QColor ink = detail::strongest(a);
    if (colourDistance(ink, a.ground) < detail::kReadable)
        return 0;
    return inkedPixels(picture, whole, part, ink, rect);
}

int textInk(const QImage &picture, QWidget *whole, const QString &text, QWidget *within)
{
    // The label is sought in `within`, but its pixels are still placed by `whole`, which the
    // picture must show.
    QWidget *label = widgetShowing(within ? within : whole, text);
    return label ? readableInk(picture, whole, label) : 0;
}

QString textInkSeen(const QImage &picture, QWidget *whole, const QString &text, QWidget *within)
{
    QWidget *label = widgetShowing(within ? within : whole, text);
    if (!label)
        return QStringLiteral("no visible label shows \"%1\"").arg(text);
    const detail::Area a = detail::area(picture, whole, label, {});
    return QStringLiteral("%1 %2x%3 at %4,%5: %6 on %7, %8 pixels")
        .arg(QString::fromLatin1(label->metaObject()->className()))
        .arg(label->width())
        .arg(label->height())
        .arg(label->mapTo(whole, QPoint(0, 0)).x())
        .arg(label->mapTo(whole, QPoint(0, 0)).y())
        .arg(detail::strongest(a).name(), a.ground.name())
        .arg(textInk(picture, whole, text, within));
}

} // namespace quorvel::test
