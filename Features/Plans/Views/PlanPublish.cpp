/*
 * Draws the plan bar's publish button and keeps its popover in step with the host. A click changes
 * just the host's record of which session's popover is open; show() then reads that record, the
 * session's share link and the publishing client, and opens or closes the popover to match.
 * Because of this, show() has to run after the record changes before anything is seen. When a
 * popover is destroyed, the record is cleared in turn if it still names that session.
 */
#include "Features/Plans/Views/PlanPublish.h"

#include "Features/Plans/Model/MacPlans.h"
#include "Features/Plans/Views/PlanHost.h"
#include "Features/Publishing/Model/MacPublishing.h"
#include "Features/Publishing/Model/PublishWording.h"
#include "Features/Publishing/Views/PublishPopover.h"
#include "Link/MacLink.h"
#include "UI/Controls/ComponentTag.h"

#include <QTimer>

namespace quorvel::views {

PlanPublishButton::PlanPublishButton(PlanHost *host, QWidget *parent) : QPushButton(parent), m_host(host)
{
    setObjectName(QStringLiteral("PlanPublishButton"));
    ui::tagComponent(this, QStringLiteral("PlanPublishButton"));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(28);
    // Gives up its word before the bar's other controls are squeezed.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QPushButton::clicked, this, [this] {
        const bool open = m_host->planPublishPopover() == m_sessionId;
        m_host->setPlanPublishPopover(open ? std::nullopt : std::optional<QString>(m_sessionId));
    });
}

// Empty when the session has no computer link, no publishing client or no plan link in that
// client's list; callers can't tell these cases apart.
std::optional<PublishedLink> PlanPublishButton::link() const
{
    MacLink *l = m_host->link(m_sessionId);
    return l && l->client<MacPublishing>() ? l->client<MacPublishing>()->linkForPlanSession(m_sessionId) : std::nullopt;
}

void PlanPublishButton::show(const QString &sessionId, const QString &title, bool hasFile)
{
    // Set first, because link(), the size hint and showPopover() all read it.
    m_sessionId = sessionId;
    m_title = title;
    MacLink *l = m_host->link(sessionId);
    m_available = l && l->client<MacPublishing>() && l->client<MacPublishing>()->isOffered() && l->client<MacPlans>() && l->client<MacPlans>()->isOffered();
    setEnabled(m_available && hasFile);
    setToolTip(m_available ? QStringLiteral("Publish this plan to a secret link anyone can open")
                           : QStringLiteral("Update Quorvel on this computer to publish plans: run quorvel update"));
    const auto published = link();
    setAccessibleName(published ? QStringLiteral("Published plan") : QStringLiteral("Publish plan"));
    setText(published ? QStringLiteral("Published") : QStringLiteral("Publish"));
    showPublishProgress(this, published);
    updateGeometry();
    update();
    // A button that gets disabled, for instance because the plan has no file, closes its open
    // popover too.
    showPopover(isEnabled() && m_host->planPublishPopover() == sessionId);
}

void PlanPublishButton::showPopover(bool shown)
{
    if (!shown) {
        if (m_popover) {
            m_popover->hide();
            m_popover->deleteLater();
        }
        return;
    }
    MacLink *l = m_host->link(m_sessionId);
    // Redraws come through here while the popover is open, so an existing one is kept rather than
    // rebuilt.
    if (m_popover || !l || !l->client<MacPublishing>())
        return;
    m_popover = new PublishPopover(l->client<MacPublishing>(), PublishPopover::PlanTarget {m_sessionId, m_title}, this);
    m_popover->setWindowFlags(Qt::Popup);
    m_popover->setAttribute(Qt::WA_DeleteOnClose);
    // A click outside closes the popover; the open plan popover follows.
    connect(m_popover, &QObject::destroyed, this, [this, id = m_sessionId] {
        // Checks one event-loop turn later, so a popover opened meanwhile, or a host that has
        // moved on to another session, is left alone. The id is captured because m_sessionId may
        // have changed by then.
        QTimer::singleShot(0, this, [this, id] {
            if (m_host->planPublishPopover() == id && !m_popover)
                m_host->setPlanPublishPopover(std::nullopt);
        });
    });
    m_popover->adjustSize();
    // Centred under the button, in global coordinates because a popup is its own window: a 300
    // wide popover under an 80 wide button starts 110 to the left of it.
    m_popover->move(mapToGlobal(QPoint(width() / 2 - m_popover->width() / 2, height() + 4)));
    m_popover->show();
}

QSize PlanPublishButton::sizeHint() const { return publishButtonSize(text(), link()); }

QSize PlanPublishButton::minimumSizeHint() const { return publishButtonLeast(); }

void PlanPublishButton::paintEvent(QPaintEvent *) { paintPublishButton(this, link(), 0.45); }

} // namespace quorvel::views
