#pragma once

// The application's on/off control. MacSwitch draws the switch (a capsule track and a round
// knob) for a value and animates every change of it; it takes no clicks. MacSwitchToggle is
// a toggle drawn in the switch style: its label on the left, the switch on the right, and
// the whole row a click target that flips the value. Assistive technologies see the row as
// one check box with the label.

#include <QAbstractButton>
#include <QVariantAnimation>
#include <QWidget>

namespace quorvel::ui {

class MacSwitch : public QWidget {
    Q_OBJECT
public:
    explicit MacSwitch(bool isOn = false, QWidget *parent = nullptr);

    bool isOn() const { return m_isOn; }
    // Animated whenever the value changes, whoever changes it.
    void setOn(bool on);

    // 0 at off, 1 at on; in between while the change animates.
    qreal progress() const { return m_progress; }
    QVariantAnimation *animation() { return &m_animation; }

    static constexpr QSizeF trackSize{38, 22};
    static constexpr qreal knobSide = 18;
    static constexpr qreal knobInset = 2;
    static constexpr int animationMs = 180;

    // The knob's rectangle in a track at `track` for a progress.
    static QRectF knobRect(const QRectF &track, qreal progress);
    // Draws the switch into `track` at a progress (0 off, 1 on).
    static void paint(QPainter &painter, const QRectF &track, qreal progress);

    QSize sizeHint() const override { return trackSize.toSize(); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_isOn;
    qreal m_progress;
    QVariantAnimation m_animation;
};

class MacSwitchToggle : public QAbstractButton {
    Q_OBJECT
public:
    explicit MacSwitchToggle(const QString &label, QWidget *parent = nullptr);

    static constexpr qreal spacing = 12;
    static constexpr qreal disabledOpacity = 0.5;

    qreal switchProgress() const { return m_progress; }
    // Where the switch is drawn.
    QRectF switchRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void changeEvent(QEvent *) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    qreal m_progress = 0;
    QVariantAnimation m_animation;
};

} // namespace quorvel::ui
