/*
 * Turns the text of terminal cells into cached coverage pictures and blends them, tinted, into an
 * image's pixels. Both lookups first let the cache empty itself if the pixel ratio changed or it
 * is full, then return a kept glyph or render a new one. The caller passes the result to the
 * static draw step, which needs no cache state. Returned references point into the maps, so one is
 * good only until a later lookup or font change empties them.
 */
#include "Features/Terminal/Views/TerminalGlyphs.h"

#include "Features/Terminal/Model/EmojiText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

// Glyphs kept at most; past it they are drawn again as they come.
constexpr size_t glyphLimit = 4096;

// (x·a + y·(255 − a)) / 255 for each of the four bytes, rounded.
inline uint mix(uint x, uint a, uint y)
{
    // `a` must lie in 0 to 255, or this subtraction wraps. Two channels share one word, 16 bits
    // apart; a lane peaks at 255·255 + 254 + 128 = 65407, so it never carries into its neighbour.
    const uint b = 255 - a;
    uint rb = (x & 0xff00ffu) * a + (y & 0xff00ffu) * b;
    // Adding the high byte and 128 before the shift divides by 255 with rounding: 255 at a = 128
    // over 0 gives 32640 + 127 + 128 = 32895, and 32895 >> 8 is 128.
    rb = ((rb + ((rb >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    uint ag = ((x >> 8) & 0xff00ffu) * a + ((y >> 8) & 0xff00ffu) * b;
    ag = (ag + ((ag >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return ag | rb;
}

} // namespace

void TerminalGlyphs::setFont(const QFont &regular, qreal cellW, qreal cellH, qreal ascent)
{
    // The bits of `f` match the values of Face: 1 is bold, 2 italic, 3 both.
    for (int f = 0; f < 4; ++f) {
        QFont face = regular;
        face.setBold(f & 1);
        face.setItalic(f & 2);
        faces_[size_t(f)] = face;
    }
    emojiFont_ = emoji::font(regular);
    cellW_ = cellW;
    cellH_ = cellH;
    ascent_ = ascent;
    // These pointers lead into `single_`, so they have to go whenever that map is cleared.
    ascii_.fill(nullptr);
    single_.clear();
    clusters_.clear();
}

void TerminalGlyphs::keepWithin(qreal dpr)
{
    // The limit counts both maps together. A lookup adds at most one glyph after this check, so
    // they never hold more than 4096.
    if (dpr == dpr_ && single_.size() + clusters_.size() < glyphLimit) return;
    dpr_ = dpr;
    ascii_.fill(nullptr);
    single_.clear();
    clusters_.clear();
}

TerminalGlyphs::Glyph TerminalGlyphs::make(const QString &text, Face face, int width, bool wideEmoji, qreal dpr) const
{
    // The cells, and two pixels for a glyph that reaches past their right edge.
    const qreal w = cellW_ * width;
    // With cells 8 by 16, width 2 and a ratio of 1.5, the canvas is 24 + 2 by 24 pixels. Ink left
    // of the cell or above it falls outside and is lost.
    QImage canvas(QSize(int(std::ceil(w * dpr)) + 2, int(std::ceil(cellH_ * dpr))), QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(dpr);
    canvas.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read below.
        QPainter p(&canvas);
        p.setPen(Qt::white);
        if (wideEmoji) {
            p.setFont(emojiFont_);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            const QFontMetricsF m(emojiFont_);
            const qreal tw = std::max<qreal>(1, m.horizontalAdvance(text)), th = std::max<qreal>(1, m.height());
            // Emoji are shrunk to fit but never enlarged: text 20 by 20 in a 16 by 16 space gets
            // scale 0.8. The minimum of 1 on both sizes keeps the divisions from hitting zero.
            const qreal scale = std::min({qreal(1), w / tw, cellH_ / th});
            p.translate((w - tw * scale) / 2, (cellH_ - th * scale) / 2);
            p.scale(scale, scale);
            p.drawText(QPointF(0, m.ascent()), text);
        } else {
            p.setFont(faces_[face]);
            p.drawText(QPointF(0, ascent_), text);
        }
    }
    // What the text covers, and whether it came out in colours of its own: white text on
    // nothing leaves every pixel grey, its colour channels equal to its alpha.
    QRect ink;
    bool coloured = false;
    for (int y = 0; y < canvas.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            const QRgb px = row[x];
            const int a = qAlpha(px);
            if (!a) continue;
            ink |= QRect(x, y, 1, 1);
            coloured = coloured || qRed(px) != a || qGreen(px) != a || qBlue(px) != a;
        }
    }
    Glyph g;
    // Blank text such as a space yields a null image, which is still cached and which draw()
    // skips.
    if (ink.isEmpty()) return g;
    g.at = ink.topLeft();
    g.coloured = coloured;
    if (coloured) {
        g.image = canvas.copy(ink);
        // The ratio lets the painter in draw() place this picture one to one on device pixels. The
        // coverage picture below needs none, as it is blended by device pixel.
        g.image.setDevicePixelRatio(dpr);
        return g;
    }
    g.image = QImage(ink.size(), QImage::Format_Alpha8);
    for (int y = 0; y < ink.height(); ++y) {
        const QRgb *from = reinterpret_cast<const QRgb *>(canvas.constScanLine(ink.top() + y)) + ink.left();
        uchar *to = g.image.scanLine(y);
        for (int x = 0; x < ink.width(); ++x) to[x] = uchar(qAlpha(from[x]));
    }
    return g;
}

const TerminalGlyphs::Glyph &TerminalGlyphs::glyph(char32_t cp, Face face, int width, bool wideEmoji, qreal dpr)
{
    keepWithin(dpr);
    // The array index holds only face and code point, so double-width cells and emoji must stay
    // out of it. A bold 'A' sits at 128 + 65 = 193.
    const bool ascii = cp < 128 && width == 1 && !wideEmoji;
    if (ascii) {
        if (const Glyph *known = ascii_[size_t(face) * 128 + cp]) return *known;
    }
    // Each part has its own bits, so no two requests share a key: 'A', bold, one cell wide gives
    // 0x10100000041.
    const quint64 key = quint64(cp) | quint64(face) << 32 | quint64(width) << 40 | quint64(wideEmoji) << 48;
    auto found = single_.find(key);
    if (found == single_.end()) {
        const char32_t one[] = {cp};
        found = single_.emplace(key, make(QString::fromUcs4(one, 1), face, width, wideEmoji, dpr)).first;
    }
    // An unordered_map keeps its elements in place when it grows, so this pointer holds until the
    // map is cleared.
    if (ascii) ascii_[size_t(face) * 128 + cp] = &found->second;
    return found->second;
}

const TerminalGlyphs::Glyph &TerminalGlyphs::glyph(const QString &cluster, Face face, int width, bool wideEmoji, qreal dpr)
{
    keepWithin(dpr);
    // One leading character encodes the variant: bold, two cells, emoji is 1 + 4 + 8 = 13, giving
    // '='. This stays unique only for widths 1 and 2.
    const QString key = QChar(u'0' + int(face) + 4 * (width - 1) + 8 * int(wideEmoji)) + cluster;
    auto found = clusters_.find(key);
    if (found == clusters_.end()) found = clusters_.emplace(key, make(cluster, face, width, wideEmoji, dpr)).first;
    return found->second;
}

TerminalGlyphs::Surface TerminalGlyphs::Surface::of(QImage &picture)
{
    Q_ASSERT(picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32_Premultiplied);
    return {picture.bits(), picture.bytesPerLine(), picture.rect(), picture.devicePixelRatio()};
}

void TerminalGlyphs::draw(const Surface &to, QPainter &p, const Glyph &glyph, QPoint cell, QRgb colour, const QRect &clip)
{
    if (glyph.image.isNull()) return;
    const QPoint origin = cell + glyph.at;
    // Limiting the box to the surface as well as the clip keeps the raw writes below inside the
    // picture.
    const QRect box = QRect(origin, glyph.image.size()) & clip & to.rect;
    if (box.isEmpty()) return;
    if (glyph.coloured) {
        // The painter works in logical units, so device pixel (30, 15) at a ratio of 1.5 becomes
        // (20, 10). The whole picture is drawn; `box` only decided whether to draw at all.
        p.drawImage(QPointF(origin) / to.dpr, glyph.image);
        return;
    }
    const uint alpha = qAlpha(colour);
    const uint ink = colour | 0xff000000u;
    const uchar *coverage = glyph.image.constBits();
    const qsizetype coverageStride = glyph.image.bytesPerLine();
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const uchar *cover = coverage + (y - origin.y()) * coverageStride + (box.left() - origin.x());
        QRgb *px = reinterpret_cast<QRgb *>(to.bits + y * to.stride) + box.left();
        for (int x = 0; x < box.width(); ++x) {
            uint a = cover[x];
            if (!a) continue;
            // The colour's own alpha is folded into the coverage, so `ink` can stay opaque:
            // coverage 128 at alpha 128 becomes 16511 / 255 = 64.
            if (alpha != 255) a = (a * alpha + 127) / 255;
            px[x] = a == 255 ? ink : mix(ink, a, px[x]);
        }
    }
}

} // namespace quorvel
