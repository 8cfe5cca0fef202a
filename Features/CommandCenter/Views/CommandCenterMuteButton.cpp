/*
 * Draws a round microphone button and passes its clicks to a controller, which holds the mute
 * state. A click asks the controller to flip the mute; refresh() then reads phase and mute back
 * and derives the enabled, tooltip, accessible and checked states from them. The controller's own
 * signals lead to the same refresh(), so a mute changed elsewhere shows here too. The controller
 * sits in a QPointer and may be null or go first; refresh() then settles on disabled and unmuted.
 */
#include "Features/CommandCenter/Views/CommandCenterMuteButton.h"

#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Icons.h"
#include "UI/Palette.h"

#include <QPainter>

namespace quorvel {

using namespace Qt::StringLiterals;
namespace P = ui::Palette;

CommandCenterMuteButton::CommandCenterMuteButton(CommandCenterController *controller, int size, bool framed, QWidget *parent)
    : QAbstractButton(parent), m_controller(controller), m_size(size), m_framed(framed)
{
    setObjectName(u"talk-mute"_s);
    ui::tagComponent(this, u"CommandCenterMuteButton"_s);
    setFixedSize(size, size);
    // Checked while muted: the selected state assistive technology reads.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // QAbstractButton has already flipped the checked state when clicked arrives, so refresh()
    // sets it back to what the controller says, even where the toggle changed nothing and no
    // signal came.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_controller)
            m_controller->toggleMute(!m_controller->isMuted());
        refresh();
    });
    if (controller) {
        connect(controller, &CommandCenterController::mutedChanged, this, &CommandCenterMuteButton::refresh);
        connect(controller, &CommandCenterController::phaseChanged, this, &CommandCenterMuteButton::refresh);
    }
    refresh();
}

void CommandCenterMuteButton::refresh()
{
    const bool live = m_controller && m_controller->phase().isLive();
    const bool muted = m_controller && m_controller->isMuted();
    setEnabled(live);
    setToolTip(!live ? u"Talking it through is off"_s : muted ? u"Unmute"_s : u"Mute"_s);
    setAccessibleName(muted ? u"Unmute the microphone"_s : u"Mute the microphone"_s);
    setChecked(muted);
    update();
}

bool CommandCenterMuteButton::hitButton(const QPoint &pos) const
{
    // Compares squared distances, so the corners of the square widget do not press. At size 44 the
    // radius is 22: the point (0, 0) gives 968 against 484 and misses.
    const QPointF c = QRectF(rect()).center();
    const qreal dx = pos.x() - c.x(), dy = pos.y() - c.y();
    return dx * dx + dy * dy <= (m_size / 2.0) * (m_size / 2.0);
}

void CommandCenterMuteButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CommandCenterMuteButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CommandCenterMuteButton::paintEvent(QPaintEvent *)
{
    const bool muted = m_controller && m_controller->isMuted();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.38);
    // The half-pixel inset keeps the outer half of the 1-wide outline inside the widget.
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Muted wins over hovered, and hovered over framed; an unframed button at rest gets no fill at
    // all.
    std::optional<QColor> fill;
    if (muted) {
        QColor red = ui::ThemedColor(P::red).current();
        red.setAlphaF(0.85);
        fill = red;
    } else if (m_hovered) {
        fill = ui::ThemedColor(P::line).current();
    } else if (m_framed) {
        fill = ui::ThemedColor(P::raised).current();
    }
    p.setPen(m_framed && !muted ? QPen(ui::ThemedColor(P::lineStrong).current(), 1) : Qt::NoPen);
    p.setBrush(fill ? QBrush(*fill) : Qt::NoBrush);
    p.drawEllipse(circle);
    const QColor ink = muted ? ui::ThemedColor(P::white).current() : m_hovered ? ui::ThemedColor(P::ink).current() : ui::ThemedColor(P::inkSecondary).current();
    const qreal side = 13;
    ui::icons::paint(p, muted ? ui::Iconoir::microphoneMute : ui::Iconoir::microphoneLine,
                     QRectF((width() - side) / 2, (height() - side) / 2, side, side), ink);
}

} // namespace quorvel
