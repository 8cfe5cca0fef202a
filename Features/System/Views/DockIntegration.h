#pragma once

// Keeps the icon's ring and the launcher's count in step with the sessions of every
// computer's link: recomputed once per event-loop turn after any change of the links, their
// sessions, prompts or connections.

#include "Features/System/Model/DockCounts.h"
#include "Protocol/Observation.h"

#include <QIcon>
#include <QObject>

#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

class LauncherBadge;
class MacLink;

class DockIntegration : public QObject {
    Q_OBJECT

public:
    // `links`: every computer's link, this computer's first. `watchLinkList` arms the given
    // watcher on whatever announces a change of that list.
    DockIntegration(std::function<std::vector<MacLink *>()> links, std::function<void(Watcher *)> watchLinkList,
                    QObject *parent = nullptr);

    static std::vector<DockComputer> computers(const std::vector<MacLink *> &links);
    const std::optional<DockCounts> &shown() const { return m_shown; }

    void refresh();

signals:
    // The window icon changed: the ring was drawn anew or the plain icon came back.
    void iconChanged();

private:
    std::function<std::vector<MacLink *>()> m_links;
    std::function<void(Watcher *)> m_watchLinkList;
    Watcher *m_watcher;
    LauncherBadge *m_badge;
    QIcon m_base;
    std::optional<DockCounts> m_shown;
};

} // namespace quorvel
