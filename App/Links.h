#pragma once

// Links: the computers' links as the application holds them. This computer's link, the paired
// computers and their links, which computer is shown, and the lookups over them; also the
// shell sessions behind toolbox terminal tabs, which the terminals controller keeps up to date
// so the session lists can leave them out without asking it.
//
// Observation: each property has its own change signal. `localLink` notifies on every write;
// the others store an equal value and notify nobody. Made by the application; the links themselves
// are deleted by their owner's end (`deleteLinks`) or by whoever replaces them. Everything
// runs on the main thread.

#include "Features/Pairing/Model/ComputerStore.h"
#include "Features/Toolbox/Model/ToolboxRefs.h"
#include "Protocol/Observation.h"
#include "Protocol/Session.h"

#include <QObject>
#include <QString>

#include <optional>
#include <set>
#include <vector>

namespace quorvel {

class MacLink;

class Links final : public QObject {
    Q_OBJECT

public:
    explicit Links(QObject *parent = nullptr) : QObject(parent) {}

    MacLink *localLink() const { return m_localLink; }
    // Marks the link as this computer's; notifies on every write.
    void setLocalLink(MacLink *value);
    const std::vector<RemoteComputer> &remoteComputers() const { return m_remoteComputers; }
    void setRemoteComputers(const std::vector<RemoteComputer> &value) { setIfChanged(m_remoteComputers, value, this, &Links::remoteComputersChanged); }
    const std::vector<MacLink *> &remoteLinks() const { return m_remoteLinks; }
    void setRemoteLinks(const std::vector<MacLink *> &value) { setIfChanged(m_remoteLinks, value, this, &Links::remoteLinksChanged); }
    const std::optional<QString> &shownComputer() const { return m_shownComputer; }
    void setShownComputer(const std::optional<QString> &value) { setIfChanged(m_shownComputer, value, this, &Links::shownComputerChanged); }

    // ---- lookups (computed on every read) --------------------------------------------------------
    // The shown computer's link; this computer's while none (or an unknown one) is shown.
    MacLink *shownLink() const;
    // Links of every computer, this computer's first.
    std::vector<MacLink *> allLinks() const;
    // The computer ids: this computer's link first (while it exists), then the paired ones.
    std::vector<QString> computerIds() const;
    // The links in the order the session and group lookups ask them: the shown one, then the
    // rest as allLinks has them.
    std::vector<MacLink *> linksShownFirst() const;
    // The link that lists the session (any status, connected or not), the shown computer's
    // first: session ids are unique per computer only.
    MacLink *linkForSession(const QString &sessionId) const;
    // The link that lists a live session of the group, in the same order.
    MacLink *linkForGroup(const QString &group) const;
    // The shown computer is connected and its service has listed no session.
    bool isShownComputerEmpty() const;
    // A terminal tab's shell session, from the link that lists it; none for other tabs.
    std::optional<Session> terminalSession(const ToolTab &tab) const;
    // A terminal tab's title: its session's last folder, else "Terminal".
    QString terminalTitle(const ToolTab &tab) const;

    // ---- the shell sessions behind toolbox terminal tabs ----------------------------------------
    const std::set<QString> &terminalSessions() const { return m_terminalSessions; }
    // Written by the terminals controller whenever the toolbox layouts change; not observed.
    void setTerminalSessions(std::set<QString> ids) { m_terminalSessions = std::move(ids); }
    // The list without the terminal sessions, order kept; one stays listed when its group has
    // no other session in the list.
    std::vector<Session> withoutTerminalSessions(const std::vector<Session> &sessions) const;

    // Deletes every link without a signal: the owner's end, while those the links report to
    // are still whole.
    void deleteLinks();

Q_SIGNALS:
    void localLinkChanged();
    void remoteComputersChanged();
    void remoteLinksChanged();
    void shownComputerChanged();

private:
    MacLink *m_localLink = nullptr;
    std::vector<RemoteComputer> m_remoteComputers;
    std::vector<MacLink *> m_remoteLinks;
    std::optional<QString> m_shownComputer;
    std::set<QString> m_terminalSessions;
};

} // namespace quorvel
