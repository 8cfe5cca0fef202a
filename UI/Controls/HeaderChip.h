#pragma once

// A chip whose popover opens under it and toggles on its click.

#include "UI/Palette.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace quorvel {

// Popovers that open under a chip and toggle on its click: a press on the chip while the
// popover is open only closes it.
class HeaderChip : public QWidget {
    Q_OBJECT
public:
    explicit HeaderChip(QWidget *parent = nullptr);
    bool isOpen() const { return m_popover && m_popover->isVisible(); }
    bool isHovering() const { return m_hovering; }
    QWidget *popover() const { return m_popover; }
    // The fill behind the chip: lineBold while open, line while hovered, else none.
    std::optional<ui::ThemedColor> fill() const;
    void toggle();
    void close();

signals:
    // The popover opened or closed, or the pointer came or went.
    void lookChanged();

protected:
    virtual QWidget *makePopover() = 0;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_popover;
    bool m_hovering = false;
    bool m_pressed = false;
};

} // namespace quorvel
