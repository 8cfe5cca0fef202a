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

#include <utility>

#include "ShownText.h"

namespace quorvel::test {

// The widget drawn whole, as saveArtifact() saves it.
QImage picture(QWidget *widget);

// Where a point of `part`, in its own coordinates, lies in a picture of `whole` (device pixels).
QPoint pictured(const QImage &picture, QWidget *whole, QWidget *part, QPointF point);

QColor colourAt(const QImage &picture, QWidget *whole, QWidget *part, QPointF point);

int colourDistance(const QColor &a, const QColor &b);

namespace detail {

// The colours of `part` (all of it, or `rect` in its coordinates) in the picture, with how many
// pixels have each, and the ground: the colour most of the area has.
struct Area {
    QHash<QRgb, int> counts;
    QColor ground;
};

Area area(const QImage &picture, QWidget *whole, QWidget *part, QRect rect);

} // namespace detail

// How many pixels of `part` (all of it, or `rect` in its coordinates) are drawn in `ink`: nearer
// to it than a third of its distance from the ground. Text in that colour gives tens of them
// for a word, anti-aliased or not; a blank area gives none.
int inkedPixels(const QImage &picture, QWidget *whole, QWidget *part, const QColor &ink, QRect rect = {});

// How many pixels of `part` stand out from the ground more than `ink` does (by a third of its
// distance again): none where everything there is drawn in `ink` or lighter, since the edges of
// anti-aliased text lie between the ground and its colour. Text drawn in a stronger colour than
// it should be gives tens of them.
int pixelsBeyond(const QImage &picture, QWidget *whole, QWidget *part, const QColor &ink, QRect rect = {});

// Whether `drawn` (the strongest colour of some words) is `ink` over `ground`: the ink itself, or
// smoothed into the ground as a small glyph's stems are, on the line from the ground to the ink
// at least half way and no farther. Words in another colour fall off that line.
bool drawnIn(const QColor &drawn, const QColor &ink, const QColor &ground);

// The strongest colour of `part` in the picture and its ground, for drawnIn().
std::pair<QColor, QColor> drawnInkAndGround(const QImage &picture, QWidget *whole, QWidget *part);

// Whether a person does not see the middle of `w` in `root`: it lies outside it, or another
// widget lies over it (a sheet or a walk-through drawn over the page beneath it).
bool coveredIn(QWidget *root, QWidget *w);

// The widget inside `root` that shows `text` (a label's words, whole or as a part), or null:
// the first one nothing lies over, else the first at all.
QWidget *widgetShowing(QWidget *root, const QString &text);

namespace detail {

// The colour of `part` farthest from its ground that at least a few pixels have: the ink of its
// text (anti-aliasing only lightens it), whatever the label was told to paint with.
QColor strongest(const Area &a);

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
int readableInk(const QImage &picture, QWidget *whole, QWidget *part, QRect rect = {});

int textInk(const QImage &picture, QWidget *whole, const QString &text, QWidget *within = nullptr);

// What textInk() measured, for a failure's message: the label found, its ink and the ground.
QString textInkSeen(const QImage &picture, QWidget *whole, const QString &text, QWidget *within = nullptr);

} // namespace quorvel::test
