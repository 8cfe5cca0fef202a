/*
 * Opens, places and closes a popover that a subclass makes, and paints the chip's rounded fill. A
 * left click reaches toggle, which closes an open popover or makes a new one, filters its events
 * and shows it. Closing ends in eventFilter, where the popover's Hide event clears m_popover, so a
 * popover that closes by itself is tidied up the same way.
 */
#include "UI/Controls/HeaderChip.h"
#include "UI/Controls/OffscreenReport.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace quorvel {

using namespace ui;

HeaderChip::HeaderChip(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(20);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    // A chip opens its popover as a menu button opens its menu.
    ui::reportOffscreen(this, QAccessible::ButtonMenu);
}

std::optional<ThemedColor> HeaderChip::fill() const
{
    if (isOpen())
        return ThemedColor(Palette::lineBold);
    if (m_hovering)
        return ThemedColor(Palette::line);
    return std::nullopt;
}

void HeaderChip::toggle()
{
    if (isOpen()) {
        close();
        return;
    }
    QWidget *popover = makePopover();
    if (!popover)
        return;
    m_popover = popover;
    popover->installEventFilter(this);
    // Centring below needs the popover's final width, so it takes its size before it is shown.
    popover->adjustSize();
    const QPoint bottom = mapToGlobal(QPoint(width() / 2, height()));
    QPoint at(bottom.x() - popover->width() / 2, bottom.y() + 4);
    if (const QScreen *screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        // On a screen from x 0, a popover 300 wide under a chip centred at 100 would start at -50
        // and is moved to 0. The inner max matters when the popover is wider than the screen:
        // std::clamp needs an upper bound no lower than the lower one.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - popover->width())));
    }
    popover->move(at);
    popover->show();
    update();
    emit lookChanged();
}

void HeaderChip::close()
{
    if (m_popover)
        m_popover->close();
}

bool HeaderChip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_popover) {
        if (event->type() == QEvent::MouseButtonPress) {
            // A press on the chip itself closes the popover and must not reach the chip to open it again.
            const auto *press = static_cast<QMouseEvent *>(event);
            if (rect().contains(mapFromGlobal(press->globalPosition().toPoint())))
                m_popover->setAttribute(Qt::WA_NoMouseReplay);
        } else if (event->type() == QEvent::Hide) {
            m_popover->removeEventFilter(this);
            // Deleted later, as the popover is still handling this very event.
            m_popover->deleteLater();
            m_popover = nullptr;
            update();
            emit lookChanged();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HeaderChip::paintEvent(QPaintEvent *)
{
    const auto color = fill();
    if (!color)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color->current());
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

void HeaderChip::enterEvent(QEnterEvent *)
{
    m_hovering = true;
    update();
    emit lookChanged();
}

void HeaderChip::leaveEvent(QEvent *)
{
    m_hovering = false;
    update();
    emit lookChanged();
}

void HeaderChip::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
}

void HeaderChip::mouseReleaseEvent(QMouseEvent *event)
{
    // Both press and release must be the left button's, and a release outside the chip cancels the
    // click.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        toggle();
}

} // namespace quorvel
