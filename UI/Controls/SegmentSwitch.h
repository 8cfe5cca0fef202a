#pragma once

// The segmented control: mutually exclusive choices in a pill-shaped well, the chosen one
// raised on a glass capsule. It works on any value kind: each option carries its value (in a
// QVariant, compared with ==), its title and optionally a platform symbol name. Choosing a
// segment writes the value through `chosen` (the owner's binding) every time, also when it
// is already the current one; the owner tells the control the current value with
// setSelection(), which is drawn at once, unanimated. From the keyboard each segment is a Tab
// stop, Space chooses the focused one, and the arrow keys choose the neighbouring segment and
// take the focus with them, as a group of radio buttons does.

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace quorvel::ui {

struct SegmentOption {
    QVariant value;
    QString title;
    std::optional<QString> systemImage;

    QVariant id() const { return value; }

    template <class T>
    static SegmentOption of(const T &value, QString title, std::optional<QString> systemImage = {})
    {
        return {QVariant::fromValue(value), std::move(title), std::move(systemImage)};
    }
};

class SegmentButton : public QAbstractButton {
    Q_OBJECT
public:
    SegmentButton(SegmentOption option, QWidget *parent = nullptr);

    const SegmentOption &option() const { return m_option; }
    bool isSelected() const { return m_selected; }
    // Selected or not; animated with the shared quick spring when `animated`.
    void setSelected(bool selected, bool animated);
    // How far the glass shows, 0 to 1.
    qreal glassOpacity() const { return m_glass; }

    static constexpr qreal segmentHeight = 28;
    static constexpr qreal imageWidth = 36;
    static constexpr qreal textInset = 10;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    bool hitButton(const QPoint &pos) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    SegmentOption m_option;
    bool m_selected = false;
    bool m_hovered = false;
    qreal m_glass = 0;
    QVariantAnimation m_animation;
};

class SegmentSwitch : public QWidget {
    Q_OBJECT
public:
    SegmentSwitch(const QString &title, QList<SegmentOption> options, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    const QList<SegmentOption> &options() const { return m_options; }
    QList<SegmentButton *> segments() const { return m_segments; }

    QVariant selection() const { return m_selection; }
    void setSelection(const QVariant &value);

    static constexpr qreal inset = 2;
    static constexpr qreal spacing = 2;

    // Chooses the segment `step` places from `from` (no wrap at the ends) and gives it the
    // focus; false when there is none that way.
    bool chooseBeside(SegmentButton *from, int step);

signals:
    // A segment was clicked: the binding takes this value.
    void chosen(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void choose(const QVariant &value);
    void sync(bool animated);

    QString m_title;
    QList<SegmentOption> m_options;
    QList<SegmentButton *> m_segments;
    QVariant m_selection;
};

} // namespace quorvel::ui
