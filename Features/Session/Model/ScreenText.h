#pragma once

// A session's latest screen as the read-only terminal text: its styled rows (or its plain
// ones when the service sends none) through the ANSI renderer into a text document, in the
// terminal's colours. A peer's screen is bounded here: trailing blank rows are never drawn,
// only the last rows are kept, and each row is cut to a fixed length.

#include "Features/Session/Model/AnsiRenderer.h"

#include <QColor>
#include <QTextCharFormat>

#include <array>

class QTextDocument;

namespace quorvel {

struct Screen;

struct ScreenText {
    // Colours as 0xRRGGBB.
    struct Theme {
        bool isLight = false;
        QRgb background = 0;
        QRgb text = 0;
        std::array<QRgb, 16> ansi {};

        static const Theme &agentDark();
        static const Theme &agentLight();
    };

    // Rows drawn at most; the ones above them only bring the style up to date.
    static constexpr qsizetype kMaxRows = 2000;
    // Characters drawn of one row (the service formats rows at 500 columns at most); the rest
    // is cut.
    static constexpr qsizetype kMaxColumns = 1000;
    // Characters of one styled row read through the renderer; the rest is cut.
    static constexpr qsizetype kMaxStyledRow = 65536;

    // Replaces the document's text with the screen's.
    static void render(const Screen &screen, const Theme &theme, QTextDocument &document);
    // A colour as the theme draws it, opaque: 0-15 from its palette, 16-255 from the extended one.
    static QRgb color(const AnsiRenderer::TermColor &color, const Theme &theme);
    // The character format of one segment's style.
    static QTextCharFormat format(const AnsiRenderer::Style &style, const Theme &theme, const QTextCharFormat &base);
};

} // namespace quorvel
