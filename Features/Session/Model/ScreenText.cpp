/*
 * Draws a terminal screen into a text document, row by row. Styled rows go through the ANSI
 * renderer, whose segments become character formats by way of format() and color(); plain rows are
 * inserted in the base format. One style value runs through all the styled rows in order, so
 * colours opened in one row still hold in the next.
 */
#include "Features/Session/Model/ScreenText.h"

#include "Protocol/TerminalScreen.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace quorvel {

namespace {

// The first `n` characters, without splitting a surrogate pair.
QString cut(const QString &s, qsizetype n)
{
    if (s.size() <= n)
        return s;
    // A cut that would end on the first half of a pair drops that half too, so the result can be n
    // - 1 long.
    if (n > 0 && s.at(n - 1).isHighSurrogate())
        --n;
    return s.left(n);
}

} // namespace

const ScreenText::Theme &ScreenText::Theme::agentDark()
{
    static const Theme theme {false, 0x0A0C0E, 0xE8E6E1,
                              {0x3A3F46, 0xE5676B, 0x6BCB8B, 0xF0B341, 0x5B9CF6, 0xC792EA, 0x3DBFA8, 0xD4D2CD,
                               0x8A9099, 0xFF8A8D, 0x8FE0A8, 0xFFD27A, 0x7FB5FF, 0xDDB3FF, 0x6FE0CB, 0xF5F3EE}};
    return theme;
}

const ScreenText::Theme &ScreenText::Theme::agentLight()
{
    static const Theme theme {true, 0xFFFFFF, 0x16181B,
                              {0x16181B, 0xC7383F, 0x2A7E4F, 0x94660F, 0x2A6BD5, 0x8E44AD, 0x1B7C74, 0x4A5058,
                               0x6A7077, 0xD7252C, 0x247E49, 0x936708, 0x0E65F4, 0x994BC8, 0x1C7C74, 0x0F1113}};
    return theme;
}

QRgb ScreenText::color(const AnsiRenderer::TermColor &c, const Theme &theme)
{
    if (c.kind == AnsiRenderer::TermColor::Kind::rgb)
        return QRgb(0xFF000000u | quint32(c.value & 0xFFFFFF));
    const qint64 i = c.value;
    // An index outside the palette falls back to the text colour, which also keeps the array
    // access below in range.
    if (i < 0 || i > 255)
        return 0xFF000000u | theme.text;
    if (i < 16)
        return 0xFF000000u | theme.ansi[size_t(i)];
    if (i < 232) {
        static constexpr int levels[] = {0, 95, 135, 175, 215, 255};
        // A 6 by 6 by 6 colour cube: index 110 gives n = 94, so the levels at 2, 3 and 4, which is
        // 135, 175, 215.
        const int n = int(i) - 16;
        return qRgb(levels[n / 36], levels[n / 6 % 6], levels[n % 6]);
    }
    // A grey ramp from 8 at index 232 to 238 at index 255.
    const int grey = 8 + 10 * (int(i) - 232);
    return qRgb(grey, grey, grey);
}

QTextCharFormat ScreenText::format(const AnsiRenderer::Style &style, const Theme &theme, const QTextCharFormat &base)
{
    std::optional<QRgb> fg = style.fg ? std::optional(color(*style.fg, theme)) : std::nullopt;
    std::optional<QRgb> bg = style.bg ? std::optional(color(*style.bg, theme)) : std::nullopt;
    // Unset colours are filled from the theme before the swap, so inverse text without colours is
    // drawn in the background colour on the text colour.
    if (style.inverse) {
        const QRgb newFg = bg.value_or(theme.background);
        bg = fg.value_or(theme.text);
        fg = newFg;
    }
    QTextCharFormat f = base;
    QColor ink = QColor::fromRgb(fg.value_or(theme.text));
    // Applied after the swap, so it fades whichever colour ended up as the ink and leaves the
    // background alone.
    if (style.dim)
        ink.setAlphaF(0.6f);
    f.setForeground(ink);
    if (bg)
        f.setBackground(QColor::fromRgb(*bg));
    if (style.bold)
        f.setFontWeight(QFont::Bold);
    if (style.italic)
        f.setFontItalic(true);
    if (style.underline)
        f.setFontUnderline(true);
    if (style.strike)
        f.setFontStrikeOut(true);
    return f;
}

void ScreenText::render(const Screen &screen, const Theme &theme, QTextDocument &document)
{
    const bool styled = screen.styled.has_value();
    const std::vector<QString> &rows = styled ? *screen.styled : screen.lines;

    // Trailing blank rows are never drawn; the plain rows say which ones are blank.
    auto blank = [](const QString &s) {
        return std::all_of(s.begin(), s.end(), [](QChar c) { return c.isSpace() && c != u'\n' && c != u'\r'; });
    };
    qsizetype count = qsizetype(screen.lines.size());
    while (count > 0 && blank(screen.lines[size_t(count - 1)]))
        --count;
    // The count comes from the plain rows, so it is capped in case there are fewer styled ones.
    count = std::min(count, qsizetype(rows.size()));
    // With 2500 rows left, first is 500 and rows 500 to 2499 are drawn.
    const qsizetype first = std::max<qsizetype>(0, count - kMaxRows);

    QTextCharFormat base;
    base.setForeground(QColor::fromRgb(theme.text));
    AnsiRenderer::Style style;
    for (qsizetype r = 0; styled && r < first; ++r)
        (void)AnsiRenderer::render(cut(rows[size_t(r)], kMaxStyledRow), style);

    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (qsizetype r = first; r < count; ++r) {
        // A cleared document already holds one empty block, which takes the first row.
        if (r > first)
            cursor.insertBlock(QTextBlockFormat(), base);
        const QString &row = rows[size_t(r)];
        if (!styled) {
            cursor.insertText(cut(row, kMaxColumns), base);
            continue;
        }
        qsizetype room = kMaxColumns;
        for (const AnsiRenderer::Segment &segment : AnsiRenderer::render(cut(row, kMaxStyledRow), style)) {
            if (room <= 0)
                continue; // the rest still runs, so that the style carries on to the next row
            cursor.insertText(cut(segment.text, room), format(segment.style, theme, base));
            // Subtracts the uncut length, so room may go below zero; the test above covers that.
            room -= segment.text.size();
        }
    }
    cursor.endEditBlock();
}

} // namespace quorvel
