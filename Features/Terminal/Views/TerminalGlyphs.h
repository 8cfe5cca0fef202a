#pragma once

// The terminal view's glyphs. Each cell's text is drawn once per face into a picture of its
// own, in white on nothing, with Qt's text drawing (its font fallback and all), and kept as
// what it covers: one entry then serves the cell in every colour a program gives it, and
// drawing it is a blend of that coverage in the cell's colour straight into the view's
// picture, with no painter state set up per cell. A glyph that comes out in colours of its own
// (an emoji) is kept as its picture and drawn as it is.

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <unordered_map>

class QPainter;

namespace quorvel {

class TerminalGlyphs {
public:
    enum Face : uint8_t { Regular, Bold, Italic, BoldItalic };
    static Face faceOf(bool bold, bool italic) { return Face((bold ? 1 : 0) | (italic ? 2 : 0)); }

    struct Glyph {
        QImage image;   // Alpha8 coverage; or, when coloured, the picture (premultiplied ARGB)
        QPoint at;      // its top left, in device pixels from the cell's top left
        bool coloured = false;
    };

    // The faces of `regular` and the cells' size; forgets every glyph.
    void setFont(const QFont &regular, qreal cellW, qreal cellH, qreal ascent);

    // What a cell shows. `width` is the cell's (1 or 2); a wide emoji is drawn in the colour
    // emoji face, made to fit its two cells.
    const Glyph &glyph(char32_t cp, Face face, int width, bool wideEmoji, qreal dpr);
    const Glyph &glyph(const QString &cluster, Face face, int width, bool wideEmoji, qreal dpr);

    // The picture glyphs are drawn into: opaque RGB32 or premultiplied ARGB, its pixels taken
    // before a painter opens on it.
    struct Surface {
        uchar *bits = nullptr;
        qsizetype stride = 0;
        QRect rect;
        qreal dpr = 1;
        static Surface of(QImage &picture);
    };

    // Draws `glyph` with the cell's top left at `cell` (device pixels of `to`, which `p` paints)
    // in `colour` (ARGB, not premultiplied) unless the glyph has colours of its own, within
    // `clip` (device pixels; for a glyph in its own colours, `p`'s clip).
    static void draw(const Surface &to, QPainter &p, const Glyph &glyph, QPoint cell, QRgb colour, const QRect &clip);

private:
    Glyph make(const QString &text, Face face, int width, bool wideEmoji, qreal dpr) const;
    void keepWithin(qreal dpr);

    std::array<QFont, 4> faces_;
    QFont emojiFont_;
    qreal cellW_ = 8, cellH_ = 16, ascent_ = 12;
    qreal dpr_ = 1;
    // Printable ASCII in one cell, the most of any screen, found without a hash.
    std::array<const Glyph *, 4 * 128> ascii_{};
    std::unordered_map<quint64, Glyph> single_;
    std::unordered_map<QString, Glyph> clusters_;
};

} // namespace quorvel
