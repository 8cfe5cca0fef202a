#pragma once

// One place of a window that shows sessions (MacLink::ShownPlace), and what it last told the
// link it shows them from: telling another link (or none) takes back what it told the first,
// and so does its end, so that no link goes on counting a session as shown by a place that
// shows it no more.

#include "Link/MacLink.h"

#include <QPointer>
#include <QString>

#include <set>
#include <utility>

namespace quorvel {

class ShownSessions {
public:
    explicit ShownSessions(MacLink::ShownPlace place) : m_place(place) {}
    ShownSessions(const ShownSessions &) = delete;
    ShownSessions &operator=(const ShownSessions &) = delete;
    ~ShownSessions() { show(nullptr, {}); }

    // `link`'s sessions on screen in this place now; none when `link` is null.
    void show(MacLink *link, std::set<QString> sessionIds)
    {
        if (m_link && m_link != link)
            m_link->setShown(m_place, {});
        m_link = link;
        if (link)
            link->setShown(m_place, std::move(sessionIds));
    }

    MacLink *link() const { return m_link; }

private:
    MacLink::ShownPlace m_place;
    QPointer<MacLink> m_link;
};

} // namespace quorvel
