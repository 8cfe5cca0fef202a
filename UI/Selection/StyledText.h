#pragma once

// Styled text as the selectable pieces take it: a plain string (offsets are UTF-16 code
// units, as QString counts them) plus format runs over it. A run's QTextCharFormat carries
// the presentation (font, weight, italic, colour, strike-out); a link is a run whose format
// has isAnchor() set and the address in anchorHref().

#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QUrl>

namespace quorvel::ui {

struct StyledText {
    QString text;
    QList<QTextLayout::FormatRange> formats;

    StyledText() = default;
    StyledText(QString plain) : text(std::move(plain)) {}
    StyledText(const char *plain) : text(QString::fromUtf8(plain)) {}

    // Appends `part` with `format`; an empty format adds no run.
    StyledText &append(const QString &part, const QTextCharFormat &format = {})
    {
        if (!part.isEmpty() && format.propertyCount() > 0)
            formats.append({int(text.size()), int(part.size()), format});
        text += part;
        return *this;
    }

    // Appends `part` as a link to `href`, on top of `format`.
    StyledText &appendLink(const QString &part, const QString &href, QTextCharFormat format = {})
    {
        format.setAnchor(true);
        format.setAnchorHref(href);
        return append(part, format);
    }

    friend bool operator==(const StyledText &a, const StyledText &b)
    {
        return a.text == b.text && a.formats == b.formats;
    }
    friend bool operator!=(const StyledText &a, const StyledText &b) { return !(a == b); }
};

} // namespace quorvel::ui
