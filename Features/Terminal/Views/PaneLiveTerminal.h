#pragma once

// The body of a session pane while it shows the session's live terminal: the terminal in
// the session's theme (shell or agent, light or dark), the keyboard when the pane is the
// selected one, the session selected by a click into it, and a notice when the stream ended.

#include "Features/Terminal/Views/LiveTerminalHost.h"
#include "Protocol/Session.h"

namespace quorvel {

class PaneHost;

class PaneLiveTerminal : public LiveTerminalHost {
    Q_OBJECT
public:
    PaneLiveTerminal(MacLink *link, Session session, PaneHost *host, QWidget *parent = nullptr);

    void setSession(const Session &session);
    const Session &session() const { return m_session; }
    bool isSelected() const;

    static constexpr int kFocusTries = 5;

protected:
    TerminalTheme theme(bool light) const override;
    QString noticeText(const QString &reason) const override;
    void clicked() override;
    void built() override;

private:
    void focusIfSelected(bool guard);

    Session m_session;
    QPointer<PaneHost> m_host;
    bool m_wasSelected = false;
    bool m_active = false;
};

} // namespace quorvel
