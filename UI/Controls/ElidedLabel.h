#pragma once

// Text that a peer sends can be any length, and laying a line out costs time in its length
// whatever the width shows. A line is cut to a display limit before it is laid out, and it is
// measured and elided once per change of text, font or width, never per paint. The value the
// caller set stays whole: copying, searching and the wire see all of it.

#include <QFont>
#include <QStaticText>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

namespace quorvel::ui {

// Far more characters than any width of a window shows on one line.
constexpr int singleLineDisplayLimit = 4096;
// Far more than a wrapped label shows in a card.
constexpr int wrappedDisplayLimit = 8192;

// `text` cut to `limit` code units keeping the part the mode shows (the tail for ElideLeft,
// both ends for ElideMiddle, the head otherwise), never inside a surrogate pair. A text
// within the limit comes back as it is.
QString displayCut(const QString &text, Qt::TextElideMode mode = Qt::ElideRight,
                   int limit = singleLineDisplayLimit);

// A file's path or name elided to `width`: the folder gives way first, from its start, so the
// file's name stays whole ("…/plans/refunds.md"); a name that does not fit alone keeps its end
// ("…unds.md").
QString elidedPath(const QString &path, const QFont &font, qreal width);

// The cached elision for views that paint their text themselves.
class ElidedText {
public:
    // `text` elided to `width` in `font`; the same arguments give the cached answer.
    const QString &elided(const QString &text, const QFont &font, qreal width,
                          Qt::TextElideMode mode = Qt::ElideRight);
    // The same for a file's path or name (`elidedPath`).
    const QString &elidedPath(const QString &text, const QFont &font, qreal width);

private:
    QString m_text;
    QFont m_font;
    qreal m_width = -1;
    Qt::TextElideMode m_mode = Qt::ElideRight;
    bool m_path = false;
    bool m_valid = false;
    QString m_elided;
};

// A label of one line (or wrapped, for cards that wrap), elided to its width with the mode
// it is given; ElideNone clips as a plain label does.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = {}, QWidget *parent = nullptr);

    // The whole text, as set.
    const QString &text() const { return m_text; }
    void setText(const QString &text);
    // What is drawn at the current width.
    QString shownText() const;

    Qt::TextElideMode elideMode() const { return m_mode; }
    void setElideMode(Qt::TextElideMode mode);
    // The text is a file's path or name, elided as one (`elidedPath`); it implies eliding.
    bool elidesPath() const { return m_path; }
    void setElidesPath(bool path);
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);
    bool wordWrap() const { return m_wrap; }
    void setWordWrap(bool wrap);
    // The size hint measures every digit as the widest one, so a counting clock keeps its
    // size and lays out only itself while the count keeps its number of digits.
    void setSteadyDigits(bool steady);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wrap; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QSize measure() const;
    void textOrFontChanged();
    qreal room() const;

    QString m_text;
    QString m_cut;
    Qt::TextElideMode m_mode = Qt::ElideNone;
    bool m_path = false;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_wrap = false;
    bool m_steadyDigits = false;
    mutable std::optional<QSize> m_hint;
    mutable std::optional<QSize> m_minimum;
    mutable std::optional<std::pair<int, int>> m_heightForWidth;
    mutable ElidedText m_elision;
    mutable QStaticText m_static;
};

} // namespace quorvel::ui
