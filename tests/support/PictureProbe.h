#pragma once

// What a picture of a widget shows: a test that leaves a screenshot also checks in it what the
// person must see there (a shape's colour, a row's words), so that a blank, clipped or
// mis-coloured picture fails.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QWidget>

#include "ShownText.h"

#include <cmath>

namespace quorvel::test {

// The widget drawn whole, as saveArtifact() saves it.
inline QImage picture(QWidget *widget) { return widget->grab().toImage(); }

// Where a point of `part`, in its own coordinates, lies in a picture of `whole` (device pixels).
inline QPoint pictured(const QImage &picture, QWidget *whole, QWidget *part, QPointF point)
{
    const QPointF inWhole = part == whole ? point : QPointF(part->mapTo(whole, QPoint(0, 0))) + point;
    return (inWhole * picture.devicePixelRatio()).toPoint();
}

inline QColor colourAt(const QImage &picture, QWidget *whole, QWidget *part, QPointF point)
{
    return picture.pixelColor(pictured(picture, whole, part, point));
}

inline int colourDistance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

namespace detail {

// The colours of `part` (all of it, or `rect` in its coordinates) in the picture, with how many
// pixels have each, and the ground: the colour most of the area has.
struct Area {
    QHash<QRgb, int> counts;
    QColor ground;
};

inline Area area(const QImage &picture, QWidget *whole, QWidget *part, QRect rect)
{
    if (rect.isNull())
        rect = part->rect();
    const QPoint topLeft = pictured(picture, whole, part, rect.topLeft());
    const QRect shown = QRect(topLeft, (QSizeF(rect.size()) * picture.devicePixelRatio()).toSize()).intersected(picture.rect());
    Area a;
    for (int y = shown.top(); y <= shown.bottom(); ++y)
        for (int x = shown.left(); x <= shown.right(); ++x)
            ++a.counts[picture.pixel(x, y)];
    int most = -1;
    for (auto it = a.counts.cbegin(); it != a.counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            a.ground = QColor::fromRgb(it.key());
        }
    return a;
}

} // namespace detail

// How many pixels of `part` (all of it, or `rect` in its coordinates) are drawn in `ink`: nearer
// to it than a third of its distance from the ground. Text in that colour gives tens of them
// for a word, anti-aliased or not; a blank area gives none.
inline int inkedPixels(const QImage &picture, QWidget *whole, QWidget *part, const QColor &ink, QRect rect = {})
{
    const detail::Area a = detail::area(picture, whole, part, rect);
    const int reach = colourDistance(ink, a.ground) / 3;
    int inked = 0;
    for (auto it = a.counts.cbegin(); it != a.counts.cend(); ++it)
        if (colourDistance(QColor::fromRgb(it.key()), ink) < reach)
            inked += it.value();
    return inked;
}

// How many pixels of `part` stand out from the ground more than `ink` does (by a third of its
// distance again): none where everything there is drawn in `ink` or lighter, since the edges of
// anti-aliased text lie between the ground and its colour. Text drawn in a stronger colour than
// it should be gives tens of them.
inline int pixelsBeyond(const QImage &picture, QWidget *whole, QWidget *part, const QColor &ink, QRect rect = {})
{
    const detail::Area a = detail::area(picture, whole, part, rect);
    const int distance = colourDistance(ink, a.ground);
    int beyond = 0;
    for (auto it = a.counts.cbegin(); it != a.counts.cend(); ++it)
        if (colourDistance(QColor::fromRgb(it.key()), a.ground) > distance + distance / 3)
            beyond += it.value();
    return beyond;
}

// Whether a person does not see the middle of `w` in `root`: it lies outside it, or another
// widget lies over it (a sheet or a walk-through drawn over the page beneath it).
inline bool coveredIn(QWidget *root, QWidget *w)
{
    if (w == root)
        return false;
    const QPoint middle = w->mapTo(root, w->rect().center());
    if (!root->rect().contains(middle))
        return true;
    QWidget *hit = root->childAt(middle);
    return hit && hit != w && !w->isAncestorOf(hit) && !hit->isAncestorOf(w);
}

// The widget inside `root` that shows `text` (a label's words, whole or as a part), or null:
// the first one nothing lies over, else the first at all.
inline QWidget *widgetShowing(QWidget *root, const QString &text)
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

// The colour of `part` farthest from its ground that at least a few pixels have: the ink of its
// text (anti-aliasing only lightens it), whatever the label was told to paint with.
inline QColor strongest(const Area &a)
{
    QColor best = a.ground;
    int far = -1;
    for (auto it = a.counts.cbegin(); it != a.counts.cend(); ++it) {
        const int d = colourDistance(QColor::fromRgb(it.key()), a.ground);
        if (it.value() >= 3 && d > far) {
            far = d;
            best = QColor::fromRgb(it.key());
        }
    }
    return best;
}

// Two colours a person tells apart at a glance (#16181b on #0f1113 is 22 apart; muted ink on
// its ground over 150).
inline constexpr int kReadable = 120;

} // namespace detail

// How many pixels of the label in `whole` (or in `within`, a part of it) showing `text` are drawn
// in its ink, where that ink stands out from what is under it: 0 where no visible label shows the
// text, where it is laid out but not drawn or clipped away, and where it is drawn in a colour
// that barely differs from its ground.
// How many pixels of `part` (all of it, or `rect` in its coordinates) are drawn in the ink that
// stands out most from its ground: 0 where nothing readable is drawn there.
inline int readableInk(const QImage &picture, QWidget *whole, QWidget *part, QRect rect = {})
{
    const detail::Area a = detail::area(picture, whole, part, rect);
    const QColor ink = detail::strongest(a);
    if (colourDistance(ink, a.ground) < detail::kReadable)
        return 0;
    return inkedPixels(picture, whole, part, ink, rect);
}

inline int textInk(const QImage &picture, QWidget *whole, const QString &text, QWidget *within = nullptr)
{
    QWidget *label = widgetShowing(within ? within : whole, text);
    return label ? readableInk(picture, whole, label) : 0;
}

// What textInk() measured, for a failure's message: the label found, its ink and the ground.
inline QString textInkSeen(const QImage &picture, QWidget *whole, const QString &text, QWidget *within = nullptr)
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
