#pragma once

// The standard push button with a text label: a capsule with a fill, a thin border and a
// semibold label, in one of three kinds. CapsuleButtonStyle is the look; CapsuleButton is a
// QPushButton drawn in it. The button's text, action and enabled state stay the button's;
// a button inside a disabled container is disabled and draws so.

#include <QColor>
#include <QPainterPath>
#include <QPushButton>

namespace quorvel::ui {

struct CapsuleButtonStyle {
    enum class Kind { primary, secondary, destructive };

    Kind kind = Kind::primary;
    bool fillsWidth = false;

    struct Colors {
        QColor text;
        QColor fill;
        QColor border;  // transparent: none
    };
    Colors colors(bool enabled) const;

    static constexpr qreal sideInset = 16;
    static constexpr qreal minimumHeight = 30;
    static constexpr qreal pressedOpacity = 0.7;

    static QFont labelFont();
    // The button's size for a label of this size: 16 points either side, at least 30 high.
    static QSizeF sizeFor(QSizeF label);
    static QPainterPath capsule(const QRectF &rect);

    void paint(QPainter &painter, const QRectF &bounds, const QString &label, bool pressed,
               bool enabled) const;
    // Where the keyboard is: a ring just inside the capsule.
    static void paintFocusRing(QPainter &painter, const QRectF &bounds);
};

class CapsuleButton : public QPushButton {
    Q_OBJECT
public:
    CapsuleButton(const QString &text, CapsuleButtonStyle style = {}, QWidget *parent = nullptr);

    CapsuleButtonStyle buttonStyle() const { return m_style; }
    void setButtonStyle(CapsuleButtonStyle style);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    // Only points inside the capsule count as a click.
    bool hitButton(const QPoint &pos) const override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // The keyboard moved the focus here (a click shows its press instead).
    bool showsKeyboardFocus() const { return m_keyboardFocus && hasFocus(); }

private:
    CapsuleButtonStyle m_style;
    bool m_keyboardFocus = false;
};

} // namespace quorvel::ui
