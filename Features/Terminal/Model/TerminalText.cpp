/*
 * Turns terminal rows into a QTextDocument with one block per row. Each row passes through the
 * escape renderer, whose style carries on from row to row; its segments get colours from the theme
 * and are inserted as runs with or without the emoji face. The plain text of the drawn rows comes
 * back from that step and is searched for addresses, which are then merged into the finished
 * blocks as anchors. This relies on block numbers and row indexes staying equal. The colour
 * arithmetic serves the light theme, where ink and cell backgrounds are shifted for contrast.
 */
#include "Features/Terminal/Model/TerminalText.h"

#include "Features/Terminal/Model/EmojiText.h"
#include "Features/Terminal/Model/LinkFinder.h"
#include "Protocol/TerminalScreen.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

// The first `n` characters, without splitting a surrogate pair.
QString cut(const QString &s, qsizetype n)
{
    if (s.size() <= n)
        return s;
    // When the last kept unit is the first half of a pair, it is dropped as well, so the result
    // may be one unit shorter than n.
    if (n > 0 && s.at(n - 1).isHighSurrogate())
        --n;
    return s.left(n);
}

QFont makeFont(bool bold, bool italic)
{
    QFont f(QStringLiteral("JetBrains Mono"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(12);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    f.setItalic(italic);
    // QFontInfo tells which face was really found. Without JetBrains Mono the system's fixed font
    // steps in, at the same size and weight but never italic.
    if (!QFontInfo(f).family().contains(QStringLiteral("JetBrains"), Qt::CaseInsensitive)) {
        f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        f.setPixelSize(12);
        f.setWeight(bold ? QFont::Bold : QFont::Normal);
        f.setItalic(false);
    }
    // Kerning would shift glyphs by their neighbours and break the columns.
    f.setKerning(false);
    return f;
}

QColor srgb(quint32 hex, qreal alpha = 1)
{
    QColor c = QColor::fromRgb(QRgb(0xFF000000u | (hex & 0xFFFFFF)));
    c.setAlphaF(float(alpha));
    return c;
}

QTextCharFormat regular()
{
    QTextCharFormat f;
    f.setFont(TerminalText::font(false, false));
    return f;
}

QTextBlockFormat paragraph()
{
    QTextBlockFormat f;
    f.setLineHeight(TerminalText::kLineSpacing, QTextBlockFormat::LineDistanceHeight);
    return f;
}

bool blank(const QString &s)
{
    // An empty row is blank too. A row that holds a line break is not, though a line break is
    // white space.
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.isSpace() && c != u'\n' && c != u'\r'; });
}

// Marks the addresses of the rows that start at block `firstBlock` as links.
void markLinks(QTextDocument &doc, int firstBlock, const QStringList &rows, int cols)
{
    for (const LinkFinder::TerminalLink &link : LinkFinder::terminalLinks(rows, cols)) {
        QTextCharFormat anchor;
        anchor.setAnchor(true);
        anchor.setAnchorHref(link.url.toString());
        anchor.setFontUnderline(true);
        for (const LinkFinder::Piece &piece : link.pieces) {
            // Row k of the list must be block firstBlock + k; the piece's offsets then count from
            // the block's start, in the UTF-16 units that cursor positions use.
            const QTextBlock block = doc.findBlockByNumber(firstBlock + piece.row);
            if (!block.isValid())
                continue;
            QTextCursor c(&doc);
            c.setPosition(block.position() + int(piece.start));
            c.setPosition(block.position() + int(piece.end), QTextCursor::KeepAnchor);
            // Merging leaves the colours, faces and weights set earlier in place; setting the
            // format would wipe them.
            c.mergeCharFormat(anchor);
        }
    }
}

double channel(quint32 rgb, int shift)
{
    // Undoes the sRGB transfer curve, as the luminance weights apply to linear light.
    const double c = double((rgb >> shift) & 0xFF) / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

const QFont &TerminalText::font(bool bold, bool italic)
{
    // Built once, on first use, in the order the index below expects: 1 for bold plus 2 for
    // italic, so bold italic is face 3.
    static const QFont faces[4] = {makeFont(false, false), makeFont(true, false), makeFont(false, true), makeFont(true, true)};
    return faces[(bold ? 1 : 0) + (italic ? 2 : 0)];
}

qreal TerminalText::cellWidth()
{
    static const qreal width = QFontMetricsF(font(false, false)).horizontalAdvance(QStringLiteral("0"));
    return width;
}

quint32 TerminalText::resolve(const AnsiRenderer::TermColor &c, const TerminalTheme &theme)
{
    if (c.kind == AnsiRenderer::TermColor::Kind::rgb)
        return quint32(c.value) & 0xFFFFFF;
    // An index outside the palette falls back to the text colour. The check also guards the array
    // access and the palette formula below.
    if (c.value < 0 || c.value > 255)
        return theme.textHex;
    if (c.value < 16)
        return theme.ansiHex[size_t(c.value)];
    return TerminalTheme::paletteHex(int(c.value));
}

TerminalText::Hsl TerminalText::hslComponents(quint32 rgb)
{
    const double r = double((rgb >> 16) & 0xFF) / 255, g = double((rgb >> 8) & 0xFF) / 255, b = double(rgb & 0xFF) / 255;
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
    Hsl out;
    out.lightness = (hi + lo) / 2;
    const double d = hi - lo;
    // A grey has no hue: it leaves here with hue and saturation 0, before the divisions by d.
    if (d <= 0)
        return out;
    out.saturation = out.lightness > 0.5 ? d / (2 - hi - lo) : d / (hi + lo);
    double h = 0;
    // The hue is counted in sixths of the circle from the strongest channel; adding 6 keeps it
    // from going negative between magenta and red. 0xFF8000 gives about 0.5 here, so a hue of
    // about 0.084.
    if (hi == r)
        h = (g - b) / d + (g < b ? 6 : 0);
    else if (hi == g)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    out.hue = h / 6;
    return out;
}

quint32 TerminalText::hexColor(double hue, double saturation, double lightness)
{
    // One channel of the colour: t is the hue shifted by a third of the circle for red and blue,
    // wrapped back into 0 to 1. The channel climbs from p to q, stays at q, falls back and rests
    // at p.
    auto part = [](double p, double q, double t) {
        if (t < 0)
            t += 1;
        if (t > 1)
            t -= 1;
        if (t < 1.0 / 6)
            return p + (q - p) * 6 * t;
        if (t < 0.5)
            return q;
        if (t < 2.0 / 3)
            return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    // With saturation 0 the three channels stay equal to the lightness, which gives a grey.
    double r = lightness, g = lightness, b = lightness;
    if (saturation > 0) {
        const double q = lightness < 0.5 ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
        const double p = 2 * lightness - q;
        r = part(p, q, hue + 1.0 / 3);
        g = part(p, q, hue);
        b = part(p, q, hue - 1.0 / 3);
    }
    auto byte = [](double v) { return quint32(std::clamp(std::lround(v * 255), 0L, 255L)); };
    return (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

double TerminalText::relativeLuminance(quint32 rgb)
{
    return 0.2126 * channel(rgb, 16) + 0.7152 * channel(rgb, 8) + 0.0722 * channel(rgb, 0);
}

double TerminalText::contrastRatio(quint32 a, quint32 b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    // Runs from 1 for equal colours to 21 for black on white, whichever order the two come in.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

quint32 TerminalText::readableColor(quint32 color, quint32 background, quint32 fallback)
{
    if (contrastRatio(color, background) >= 5)
        return color;
    const Hsl hsl = hslComponents(color);
    // A near grey has no hue worth keeping, so the caller's colour is used instead of a search.
    if (hsl.saturation < 0.2)
        return fallback;
    // Halves the range between black and the colour's own lightness. high starts at a shade known
    // to fail, and low moves only to shades that pass, so low is the result; it stays 0, black, if
    // no tried shade passes. After 24 halvings the range is far finer than one step of a colour
    // byte.
    double low = 0, high = hsl.lightness;
    for (int i = 0; i < 24; ++i) {
        const double mid = (low + high) / 2;
        if (contrastRatio(hexColor(hsl.hue, hsl.saturation, mid), background) >= 5)
            low = mid;
        else
            high = mid;
    }
    return hexColor(hsl.hue, hsl.saturation, low);
}

quint32 TerminalText::cellBackground(quint32 color, const TerminalTheme &theme)
{
    if (!theme.isLight)
        return color;
    const Hsl hsl = hslComponents(color);
    // Only the lightness is raised, hue and saturation stay: 0x800000 becomes 0xFFB8B8. Colours
    // already at 0.86 or above are left alone.
    return hsl.lightness < 0.86 ? hexColor(hsl.hue, hsl.saturation, 0.86) : color;
}

QTextCharFormat TerminalText::attributed(const AnsiRenderer::Style &style, const TerminalTheme &theme)
{
    std::optional<quint32> fg = style.fg ? std::optional(resolve(*style.fg, theme)) : std::nullopt;
    std::optional<quint32> bg = style.bg ? std::optional(resolve(*style.bg, theme)) : std::nullopt;
    // The swap comes after the colours are resolved, so an unset side can take the theme's
    // default: a style with neither colour set gets background-coloured ink on a text-coloured
    // cell.
    if (style.inverse) {
        const std::optional<quint32> oldFg = fg;
        fg = bg.value_or(theme.backgroundHex);
        bg = oldFg.value_or(theme.textHex);
    }
    quint32 ink = fg.value_or(theme.textHex);
    const std::optional<quint32> drawnBg = bg ? std::optional(cellBackground(*bg, theme)) : std::nullopt;
    // Measured against the background as drawn, after its tint, not as the program asked for it;
    // the tint has to be worked out first.
    if (theme.isLight)
        ink = readableColor(ink, drawnBg.value_or(theme.backgroundHex), theme.textHex);

    QTextCharFormat f;
    f.setFont(font(style.bold, style.italic));
    f.setForeground(srgb(ink, style.dim ? 0.6 : 1));
    if (drawnBg)
        f.setBackground(srgb(*drawnBg));
    if (style.underline)
        f.setFontUnderline(true);
    if (style.strike)
        f.setFontStrikeOut(true);
    return f;
}

QStringList TerminalText::render(QTextCursor &cursor, const std::vector<QString> &rows, qsizetype count, bool styled,
                                 const std::vector<QString> &context, const TerminalTheme &theme)
{
    // count may cover fewer rows than the list holds. Of 2500 rows first becomes 500, and rows 500
    // to 2499 are drawn.
    count = std::min(count, qsizetype(rows.size()));
    const qsizetype first = std::max<qsizetype>(0, count - kMaxRows);
    AnsiRenderer::Style style;
    // Only the style these rows leave behind is wanted, their segments are thrown away. A colour
    // opened above the first drawn row would otherwise be lost.
    for (const QString &row : context)
        (void)AnsiRenderer::render(cut(row, kMaxStyledRow), style);
    for (qsizetype r = 0; styled && r < first; ++r)
        (void)AnsiRenderer::render(cut(rows[size_t(r)], kMaxStyledRow), style);

    const QTextCharFormat plain = regular();
    QStringList shown;
    // The first row takes the block the cursor is already in and later ones add their own, so no
    // empty block comes before the text.
    cursor.setBlockFormat(paragraph());
    for (qsizetype r = first; r < count; ++r) {
        if (r > first)
            cursor.insertBlock(paragraph(), plain);
        QList<AnsiRenderer::Segment> segments;
        if (styled)
            segments = AnsiRenderer::render(cut(rows[size_t(r)], kMaxStyledRow), style);
        else if (!rows[size_t(r)].isEmpty())
            segments = {AnsiRenderer::Segment {rows[size_t(r)], {}}};
        QString text;
        for (const AnsiRenderer::Segment &segment : segments) {
            // Limits the row's visible text, after the escapes are gone; the cut before the
            // renderer limits the raw row, escapes included.
            const QString part = cut(segment.text, kMaxColumns - text.size());
            if (part.isEmpty())
                continue; // the rest still ran, so that the style carries on to the next row
            const QTextCharFormat format = attributed(segment.style, theme);
            for (const emoji::Run &run : emoji::runs(part)) {
                QTextCharFormat shownAs = format;
                // Only the families change, so the run keeps the size, weight, colours and
                // decorations of its segment.
                if (run.emoji)
                    shownAs.setFontFamilies(emoji::font(format.font()).families());
                cursor.insertText(run.text, shownAs);
            }
            text += part;
        }
        // An empty row is drawn as one space, and the returned row says the same, so text and
        // block still match for the link offsets.
        if (text.isEmpty()) {
            cursor.insertText(QStringLiteral(" "), plain);
            text = QStringLiteral(" ");
        }
        shown << text;
    }
    return shown;
}

TerminalText TerminalText::make(const Screen &screen, const TerminalTheme &theme)
{
    qsizetype count = qsizetype(screen.lines.size());
    // Blankness is judged on the plain lines even when the styled rows are drawn; a screen of
    // blank rows leaves an empty document.
    while (count > 0 && blank(screen.lines[size_t(count - 1)]))
        --count;
    auto doc = std::make_shared<QTextDocument>();
    doc->setDocumentMargin(0);
    doc->setDefaultFont(font(false, false));
    if (count > 0) {
        QTextCursor cursor(doc.get());
        cursor.beginEditBlock();
        // Styled rows are used only if they reach as far as the plain ones; otherwise the whole
        // screen is drawn plain.
        const bool styled = screen.styled && screen.styled->size() >= size_t(count);
        const QStringList rows = render(cursor, styled ? *screen.styled : screen.lines, count, styled, {}, theme);
        cursor.endEditBlock();
        // Has to follow the drawing, as it looks up finished blocks. The rows returned begin at
        // the first drawn one, hence block 0 even when earlier rows were left out.
        markLinks(*doc, 0, rows, int(std::clamp<qint64>(screen.cols, 0, kMaxColumns)));
    }
    return {std::move(doc), screen.start, screen.epoch};
}

TerminalText TerminalText::makePage(qint64 start, qint64 epoch, const std::vector<QString> &styled,
                                    const std::vector<QString> &context, const TerminalTheme &theme)
{
    auto doc = std::make_shared<QTextDocument>();
    doc->setDocumentMargin(0);
    doc->setDefaultFont(font(false, false));
    QTextCursor cursor(doc.get());
    cursor.beginEditBlock();
    const QStringList rows = render(cursor, styled, qsizetype(styled.size()), true, context, theme);
    cursor.insertBlock(paragraph(), regular());
    cursor.endEditBlock();
    // With a width of 0 no rows are joined: an address on a page ends with its row.
    markLinks(*doc, 0, rows, 0);
    return {std::move(doc), start, epoch};
}

} // namespace quorvel
