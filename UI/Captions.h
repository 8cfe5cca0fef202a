#pragma once

// Small views many screens share: the one-point rule, the upper-cased caption, a caption
// between two rules, the accent badge and the round icon control.
//
// Platform symbols are drawn with the line icon standing in for the symbol name.

#include "UI/Glass.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QAbstractButton>
#include <QFont>
#include <QWidget>

#include <optional>

namespace quorvel::ui {

// A rule filled with Palette::well: one point across its axis, as long as it is offered.
class Hairline : public QWidget {
    Q_OBJECT

public:
    explicit Hairline(Qt::Orientation axis = Qt::Horizontal, QWidget *parent = nullptr);

    Qt::Orientation axis() const { return m_axis; }

    // Lays a horizontal rule over the host's top or bottom edge; it follows the host's width
    // and lets the pointer through.
    static Hairline *overEdge(QWidget *host, Qt::Edge edge);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Orientation m_axis;
};

// A caption in capitals, Typography::overline with 0.5 points between letters.
class Overline : public QWidget {
    Q_OBJECT

public:
    Overline(const QString &text, ThemedColor color, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    // The text as drawn: upper case, but for the unit of a running time at its end
    // ("Done · 46 min" is drawn "DONE · 46 min"), which upper case would turn into a word.
    QString shownText() const { return shown(m_text); }
    static QString shown(const QString &text);
    void setText(const QString &text);
    void setColor(ThemedColor color);

    static QFont captionFont();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_text;
    ThemedColor m_color;
};

// A caption between two rules that share the width left over; the caption is never cut.
class LabelDivider : public QWidget {
    Q_OBJECT

public:
    explicit LabelDivider(const QString &label, std::optional<QString> symbol = std::nullopt,
                          QWidget *parent = nullptr);

    Hairline *leadingRule() const { return m_leading; }
    Hairline *trailingRule() const { return m_trailing; }
    Overline *caption() const { return m_caption; }
    QWidget *labelGroup() const { return m_group; }
    QWidget *symbolView() const { return m_symbol; }

private:
    Hairline *m_leading;
    Hairline *m_trailing;
    QWidget *m_group;
    Overline *m_caption;
    QWidget *m_symbol = nullptr;
};

// A word or count in Typography::captionStrong on an accent glass capsule.
class Badge : public QWidget {
    Q_OBJECT

public:
    explicit Badge(const QString &text, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);

    static constexpr int horizontalPadding = 10;
    static constexpr int verticalPadding = 4;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_text;
};

// A symbol centred in a 44-point square that takes clicks and hover in the whole square,
// optionally on a round glass of `diameter` behind the symbol.
class ControlIcon : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int hitSide = 44;

    ControlIcon(const QString &systemImage, Typography::IconSize size, QFont::Weight weight,
                ThemedColor tint, std::optional<GlassTone> glass, qreal diameter,
                QWidget *parent = nullptr);

    QString systemImage() const { return m_systemImage; }
    Typography::IconSize iconSize() const { return m_size; }
    std::optional<GlassTone> glassTone() const { return m_glass; }
    qreal diameter() const { return m_diameter; }

    // The square the symbol is centred in and the glass fills.
    QRectF symbolSquare() const;
    // Whether the glass reacts to the pointer: exactly when controls here are enabled.
    bool glassIsInteractive() const { return m_glass && isEnabled(); }

    QSize sizeHint() const override { return {hitSide, hitSide}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_systemImage;
    Typography::IconSize m_size;
    QFont::Weight m_weight;
    ThemedColor m_tint;
    std::optional<GlassTone> m_glass;
    qreal m_diameter;
};

} // namespace quorvel::ui
