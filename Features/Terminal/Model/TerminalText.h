#pragma once

// Terminal rows as the service sends them, as read-only styled text: one block per row, in the
// JetBrains Mono faces, with the colours, weights and decorations of the rows' SGR escapes,
// adjusted on the light theme so that text stays readable, and with web addresses as links.
// A peer's rows are bounded here: trailing blank rows are never drawn, only the last rows are
// kept, and each row is cut to a fixed length.

#include "Features/Terminal/Model/AnsiRenderer.h"
#include "Features/Terminal/Model/TerminalTheme.h"

#include <QFont>
#include <QTextCharFormat>

#include <memory>
#include <optional>
#include <vector>

class QTextCursor;
class QTextDocument;

namespace quorvel {

struct Screen;

struct TerminalText {
    // Never changed once built; two texts are told apart by the identity of this object.
    std::shared_ptr<const QTextDocument> document;
    std::optional<qint64> top;
    std::optional<qint64> epoch;

    // Rows drawn at most; the ones above them only bring the style up to date.
    static constexpr qsizetype kMaxRows = 2000;
    // Characters drawn of one row (the service formats rows at 500 columns at most).
    static constexpr qsizetype kMaxColumns = 1000;
    // Characters of one styled row read through the renderer; the rest is cut.
    static constexpr qsizetype kMaxStyledRow = 65536;

    // The screen's rows up to its last non-blank one; links joined over rows `cols` wide.
    static TerminalText make(const Screen &screen, const TerminalTheme &theme);
    // A page of older styled rows, started in the style its context rows leave; it ends with
    // an empty block so that it goes in front of the text below it.
    static TerminalText makePage(qint64 start, qint64 epoch, const std::vector<QString> &styled,
                                 const std::vector<QString> &context, const TerminalTheme &theme);
    // Writes the rows at the cursor, one block per row, and returns each row's plain text.
    static QStringList render(QTextCursor &cursor, const std::vector<QString> &rows, qsizetype count, bool styled,
                              const std::vector<QString> &context, const TerminalTheme &theme);
    // The character format of one segment's style.
    static QTextCharFormat attributed(const AnsiRenderer::Style &style, const TerminalTheme &theme);

    static const QFont &font(bool bold, bool italic);
    // The width of "0" in the regular face: how wide one column is.
    static qreal cellWidth();
    static constexpr qreal kLineSpacing = 2;

    // Colours as 0xRRGGBB; HSL components from 0 to 1.
    struct Hsl {
        double hue = 0, saturation = 0, lightness = 0;
    };
    static quint32 resolve(const AnsiRenderer::TermColor &color, const TerminalTheme &theme);
    static Hsl hslComponents(quint32 rgb);
    static quint32 hexColor(double hue, double saturation, double lightness);
    static double relativeLuminance(quint32 rgb);
    static double contrastRatio(quint32 a, quint32 b);
    // The colour when it reaches a contrast of 5 on `background`; else a grey gives `fallback`
    // and any other colour the lightest darker shade of its hue that does.
    static quint32 readableColor(quint32 color, quint32 background, quint32 fallback);
    // On the light theme, dark cell backgrounds become pale tints of their hue.
    static quint32 cellBackground(quint32 color, const TerminalTheme &theme);
};

} // namespace quorvel
