/*
 * Splits terminal text into stretches of one style and drops the escape codes between them.
 * render() walks the text once by code point and gathers visible characters in a buffer. At an SGR
 * sequence within the length bound it closes the buffer under the old style, parses the parameters
 * and lets apply() change the caller's style. No parser state is kept between calls, so a sequence
 * cut off at the end of one text is not resumed by the next.
 */
#include "Features/Terminal/Model/AnsiRenderer.h"

#include <algorithm>
#include <limits>

namespace quorvel {

namespace {

constexpr char32_t ESC = 27;
constexpr char32_t BEL = 7;

// What a peer may send is bounded: an SGR sequence takes its first parameters only, values
// are clamped, and a control sequence longer than this is dropped whole, to its final byte.
constexpr qsizetype kMaxParameters = 32;
constexpr qint64 kMaxParameterValue = 65535;
// Counts the characters between ESC [ and the final byte, so a sequence with exactly 256 of them
// is still applied.
constexpr qsizetype kMaxSequence = 256;

// A decimal integer with an optional sign; anything else, or out of range, reads as 0.
qint64 parameterValue(const std::u32string &piece)
{
    size_t i = 0;
    bool negative = false;
    if (i < piece.size() && (piece[i] == U'+' || piece[i] == U'-')) {
        negative = piece[i] == U'-';
        ++i;
    }
    // Covers an empty piece as well as a bare sign. ESC[m has one empty parameter, which reads as
    // 0 here and so resets the style.
    if (i == piece.size())
        return 0;
    // Accumulate as a negative number so the most negative value fits too.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (; i < piece.size(); ++i) {
        const char32_t c = piece[i];
        if (c < U'0' || c > U'9')
            return 0;
        const int digit = int(c - U'0');
        // Tested before multiplying, since signed overflow is undefined. Division rounds toward
        // zero, so the bound is the lowest value for which value * 10 - digit still fits.
        if (value < (lowest + digit) / 10)
            return 0;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The lowest qint64 has no positive counterpart, so negating it would overflow.
        if (value == lowest)
            return 0;
        value = -value;
    }
    // A large number that still fits qint64 is pinned, not zeroed: 70000 gives 65535.
    return std::clamp(value, -kMaxParameterValue, kMaxParameterValue);
}

qint64 clampByte(qint64 v)
{
    return std::clamp<qint64>(v, 0, 255);
}

} // namespace

void AnsiRenderer::apply(const QList<qint64> &codes, Style &style)
{
    const qsizetype count = codes.size();
    for (qsizetype j = 0; j < count; ++j) {
        const qint64 code = codes[j];
        // These two take further values from the list. In 38;5;208;1 the foreground becomes
        // palette colour 208 and j stops on the 208, so the loop's ++j reads the 1 as bold.
        if (code == 38 || code == 48) {
            std::optional<TermColor> color;
            if (j + 2 < count && codes[j + 1] == 5) {
                color = TermColor::indexed(clampByte(codes[j + 2]));
                j += 2;
            } else if (j + 4 < count && codes[j + 1] == 2) {
                // 38;2;255;128;0 packs to 0xFF8000. Each value is clamped first, or one above 255
                // would spill into the neighbouring channel.
                const quint32 packed = quint32(clampByte(codes[j + 2]) << 16 | clampByte(codes[j + 3]) << 8
                                               | clampByte(codes[j + 4]));
                color = TermColor::rgb(packed);
                j += 4;
            }
            // Without enough values the 38 or 48 is ignored and what follows reads as codes.
            if (color)
                (code == 38 ? style.fg : style.bg) = color;
            continue;
        }
        switch (code) {
        case 0: style = Style{}; break;
        case 1: style.bold = true; break;
        case 2: style.dim = true; break;
        case 3: style.italic = true; break;
        case 4: style.underline = true; break;
        case 7: style.inverse = true; break;
        case 9: style.strike = true; break;
        // Shares its flag with 4, so 24 clears either.
        case 21: style.underline = true; break;
        case 22: style.bold = false; style.dim = false; break;
        case 23: style.italic = false; break;
        case 24: style.underline = false; break;
        case 27: style.inverse = false; break;
        case 29: style.strike = false; break;
        case 39: style.fg.reset(); break;
        case 49: style.bg.reset(); break;
        default:
            // 30-37 and 40-47 map to palette entries 0-7, 90-97 and 100-107 to 8-15: 91 gives 91 -
            // 82 = 9. A code outside these ranges changes nothing.
            if (code >= 30 && code <= 37)
                style.fg = TermColor::indexed(code - 30);
            else if (code >= 40 && code <= 47)
                style.bg = TermColor::indexed(code - 40);
            else if (code >= 90 && code <= 97)
                style.fg = TermColor::indexed(code - 82);
            else if (code >= 100 && code <= 107)
                style.bg = TermColor::indexed(code - 92);
            break;
        }
    }
}

QList<AnsiRenderer::Segment> AnsiRenderer::render(const QString &text, Style &style)
{
    const QList<uint> scalars = text.toUcs4();
    const qsizetype n = scalars.size();
    QList<Segment> out;
    QString buffer;
    auto flush = [&] {
        if (buffer.isEmpty())
            return;
        // The segment holds its own copy of the style, so later changes leave it alone.
        // Neighbouring segments can have equal styles, as when bold is set and cleared with no
        // text between.
        out.append({buffer, style});
        buffer.clear();
    };
    auto appendScalar = [&](uint s) { buffer.append(QStringView(QChar::fromUcs4(char32_t(s)))); };

    qsizetype i = 0;
    while (i < n) {
        // ESC alone starts special handling; newlines, tabs and a BEL outside a command stay in
        // the text.
        if (scalars[i] != ESC) {
            appendScalar(scalars[i]);
            ++i;
            continue;
        }
        if (i + 1 == n)
            break;
        const uint d = scalars[i + 1];
        if (d == U']') {
            // An operating-system command (a title, a hyperlink): up to BEL or ESC \.
            qsizetype p = i + 2;
            // Stays -1 when the text ends before a terminator. The outer loop then stops and the
            // remainder is dropped, but text gathered earlier is still flushed.
            qsizetype next = -1;
            while (p < n) {
                if (scalars[p] == BEL) {
                    next = p + 1;
                    break;
                }
                if (scalars[p] == ESC && p + 1 < n && scalars[p + 1] == U'\\') {
                    next = p + 2;
                    break;
                }
                ++p;
            }
            if (next < 0)
                break;
            i = next;
        } else if (d == U'[') {
            qsizetype k = i + 2;
            while (k < n && !(scalars[k] >= 64 && scalars[k] <= 126))
                ++k;
            if (k >= n)
                break;
            if (scalars[k] == U'm' && k - (i + 2) <= kMaxSequence) {
                // Must come before apply(), or the text already gathered would take the new style.
                flush();
                QList<qint64> codes;
                std::u32string piece;
                for (qsizetype p = i + 2; p < k && codes.size() < kMaxParameters; ++p) {
                    if (scalars[p] == U';' || scalars[p] == U':') {
                        codes.append(parameterValue(piece));
                        piece.clear();
                    } else {
                        piece.push_back(char32_t(scalars[p]));
                    }
                }
                // The last parameter has no separator after it, so it is added here unless the
                // limit is already reached.
                if (codes.size() < kMaxParameters)
                    codes.append(parameterValue(piece));
                apply(codes, style);
            }
            i = k + 1;
        } else {
            // A two-character escape (a character-set choice and the like).
            i += 2;
        }
    }
    flush();
    return out;
}

} // namespace quorvel
