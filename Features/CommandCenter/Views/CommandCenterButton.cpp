#include "Features/CommandCenter/Views/CommandCenterButton.h"

#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Link/MacLink.h"
#include "UI/Palette.h"

#include <QPainter>

namespace quorvel {

CommandCenterButton::CommandCenterButton(CommandCenterController *controller, std::function<void()> openSettings, int size, QWidget *parent)
    : QAbstractButton(parent), m_controller(controller), m_openSettings(std::move(openSettings)), m_size(size)
{
    setObjectName(QStringLiteral("talk-circle"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] { click(m_controller, m_openSettings); });
    if (controller) {
        connect(controller, &CommandCenterController::phaseChanged, this, qOverload<>(&QWidget::update));
        connect(controller, &CommandCenterController::levelChanged, this, qOverload<>(&QWidget::update));
        connect(controller, &CommandCenterController::mutedChanged, this, qOverload<>(&QWidget::update));
    }
}

void CommandCenterButton::setDiameter(int size)
{
    if (size == m_size)
        return;
    m_size = size;
    updateGeometry();
    update();
}

void CommandCenterButton::click(CommandCenterController *controller, const std::function<void()> &openSettings)
{
    if (!controller)
        return;
    switch (controller->phase().kind) {
    case VoicePhaseKind::listening:
    case VoicePhaseKind::thinking:
    case VoicePhaseKind::speaking:
        controller->pause(std::nullopt, 300);
        return;
    case VoicePhaseKind::connecting:
        return;
    case VoicePhaseKind::paused:
        controller->resume();
        return;
    case VoicePhaseKind::ready:
    case VoicePhaseKind::failed:
        break;
    }
    if (startsWithoutSettings(controller))
        controller->start();
    else if (openSettings)
        openSettings();
}

bool CommandCenterButton::startsWithoutSettings(CommandCenterController *controller)
{
    // A demo link needs no key.
    for (MacLink *link : controller->links())
        if (link && link->isDemo())
            return true;
    return controller->keyReachable();
}

bool CommandCenterButton::acts(CommandCenterController *controller, bool canOpenSettings)
{
    if (!controller)
        return false;
    switch (controller->phase().kind) {
    case VoicePhaseKind::connecting: return false;
    case VoicePhaseKind::ready:
    case VoicePhaseKind::failed: return canOpenSettings || startsWithoutSettings(controller);
    default: return true;
    }
}

bool CommandCenterButton::hitButton(const QPoint &pos) const
{
    const QPointF c = QRectF(rect()).center();
    const qreal r = m_size / 2.0;
    const QPointF d = QPointF(pos) - c;
    return d.x() * d.x() + d.y() * d.y() <= r * r;
}

void CommandCenterButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool live = m_controller && m_controller->phase().isLive();
    const QRectF circle(QRectF(rect()).center() - QPointF(m_size / 2.0, m_size / 2.0), QSizeF(m_size, m_size));
    p.setPen(Qt::NoPen);
    p.setBrush(ui::ThemedColor(live ? ui::ThemedColor(ui::Palette::gold) : ui::ThemedColor(ui::Palette::sunken)).current());
    p.drawEllipse(circle);
    p.setPen(QPen(ui::ThemedColor(ui::Palette::lineStrong).current(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace quorvel
