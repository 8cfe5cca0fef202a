#pragma once

// Text written by terminal programs, with its escape sequences, as plain-text segments each
// carrying the display style in force for it. Only SGR sequences (colours and text
// attributes) have an effect; every other control sequence is removed. The caller owns the
// style, so a style set on one line carries over to the next.

#include <QList>
#include <QString>

#include <optional>

namespace quorvel {

struct AnsiRenderer {
    struct TermColor {
        enum class Kind { indexed, rgb };
        Kind kind = Kind::indexed;
        // indexed: the palette index (0-255); rgb: red << 16 | green << 8 | blue.
        qint64 value = 0;

        static TermColor indexed(qint64 index) { return {Kind::indexed, index}; }
        static TermColor rgb(quint32 packed) { return {Kind::rgb, qint64(packed)}; }
        bool operator==(const TermColor &) const = default;
    };

    struct Style {
        std::optional<TermColor> fg;
        std::optional<TermColor> bg;
        bool bold = false;
        bool dim = false;
        bool italic = false;
        bool underline = false;
        bool inverse = false;
        bool strike = false;
        bool operator==(const Style &) const = default;
    };

    struct Segment {
        QString text;
        Style style;
        bool operator==(const Segment &) const = default;
    };

    // Segments in text order; never empty ones. `style` is read as the starting style and
    // left as the text's last SGR sequence set it.
    static QList<Segment> render(const QString &text, Style &style);
    // Applies one SGR sequence's parameters.
    static void apply(const QList<qint64> &codes, Style &style);
};

} // namespace quorvel
