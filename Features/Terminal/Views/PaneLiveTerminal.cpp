/*
 * Ties a hosted terminal to the pane selection: gaining the selection, a request for the
 * composer's focus, the application becoming active and a newly built terminal each lead to
 * focusIfSelected, while a click into the terminal selects its session. m_wasSelected and m_active
 * remember the last state, so that only a change to selected or active counts.
 */
#include "Features/Terminal/Views/PaneLiveTerminal.h"

#include "Features/Feed/Views/PaneHost.h"
#include "UI/Controls/ComponentTag.h"

#include <QTimer>

namespace quorvel {

// The base is initialised before m_session, so session.id is read before the session is moved
// from.
PaneLiveTerminal::PaneLiveTerminal(MacLink *link, Session session, PaneHost *host, QWidget *parent)
    : LiveTerminalHost(link, session.id, QMargins(8, 4, 0, 4), parent), m_session(std::move(session)), m_host(host)
{
    setObjectName(QStringLiteral("PaneLiveTerminal"));
    ui::tagComponent(this, QStringLiteral("PaneLiveTerminal"));
    if (m_host) {
        connect(m_host, &PaneHost::selectionChanged, this, [this] {
            const bool selected = isSelected();
            if (selected && !m_wasSelected)
                focusIfSelected(false);
            m_wasSelected = selected;
        });
        connect(m_host, &PaneHost::composerFocusRequested, this, [this] { focusIfSelected(false); });
        connect(m_host, &PaneHost::changed, this, [this] {
            // The application coming to the front: a text field being edited keeps the keyboard.
            const bool active = m_host->isActive();
            if (active && !m_active)
                focusIfSelected(true);
            m_active = active;
        });
        // Taken from the host now, so that its first signal is compared with the real state and
        // not with false.
        m_active = m_host->isActive();
    }
    m_wasSelected = isSelected();
}

// Redraws only when something visible depends on the change: the theme turns on shell or not, and
// the notice on the status. The session must keep its id, as the base goes on using the one it was
// built with.
void PaneLiveTerminal::setSession(const Session &session)
{
    const bool themeChanges = (session.agent == AgentKind::shell()) != (m_session.agent == AgentKind::shell());
    m_session = session;
    if (themeChanges || ended())
        refresh();
}

bool PaneLiveTerminal::isSelected() const
{
    return m_host && m_host->selection() == m_session.id;
}

TerminalTheme PaneLiveTerminal::theme(bool light) const
{
    return m_session.agent == AgentKind::shell() ? TerminalTheme::forShell(light) : TerminalTheme::forAgent(light);
}

QString PaneLiveTerminal::noticeText(const QString &reason) const
{
    // A stream that closed for another reason still reads as ended once the session is gone.
    return reason == QLatin1String("ended") || m_session.status == SessionStatus::gone ? QStringLiteral("This session has ended.")
                                                                                        : QStringLiteral("Couldn't open the terminal.");
}

void PaneLiveTerminal::clicked()
{
    if (m_host && m_host->selection() != m_session.id)
        m_host->select(m_session.id);
}

void PaneLiveTerminal::built()
{
    focusIfSelected(false);
}

void PaneLiveTerminal::focusIfSelected(bool guard)
{
    if (!isSelected())
        return;
    // After the event that selected the session: a click in the sidebar gives the keyboard to
    // the list it lands in once its handlers have run, and the terminal takes it from there.
    QPointer<PaneLiveTerminal> self(this);
    // Selection is checked again here and before each try, since it can move on while the call
    // waits.
    QTimer::singleShot(0, this, [self, guard] {
        if (self && self->isSelected())
            self->focusSoon(kFocusTries, guard, [self] { return self && self->isSelected(); });
    });
}

} // namespace quorvel
