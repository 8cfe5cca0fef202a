#pragma once

// Runs its owner's pass after a computer's sessions or connection changed, a computer came or
// went, or another signal it was told to watch fired: at most once per display frame, and
// never while nothing changes. The set of computers is read again whenever one comes or goes.
// What a watcher once did each second (the plan, terminal and changes watchers) it does so when
// there is something new to look at.

#include "App/Links.h"
#include "Link/MacLink.h"
#include "Protocol/FrameCoalescer.h"

#include <QPointer>

#include <functional>
#include <vector>

namespace quorvel {

class LinksWatch final : public QObject {
public:
    LinksWatch(Links *links, std::function<void()> pass, QObject *parent)
        : QObject(parent), m_computers(links), m_pass(new FrameCoalescer(std::move(pass), this))
    {
        connect(links, &Links::localLinkChanged, this, [this] { rearm(); });
        connect(links, &Links::remoteLinksChanged, this, [this] { rearm(); });
        rearm();
    }

    template <class Sender, class Signal>
    void alsoWatch(Sender *sender, Signal signal)
    {
        connect(sender, signal, this, [this] { m_pass->request(); });
    }
    // Another signal of every computer's link, such as its activity.
    void alsoWatchLinks(void (MacLink::*signal)())
    {
        m_linkSignals.push_back(signal);
        rearm();
    }

    // Runs the pass now if one is due (tests and synchronous callers).
    void flush() { m_pass->flush(); }

private:
    void rearm()
    {
        for (const auto &c : m_links)
            disconnect(c);
        m_links.clear();
        if (m_computers)
            for (MacLink *link : m_computers->allLinks()) {
                if (!link)
                    continue;
                for (auto signal : m_linkSignals)
                    m_links.push_back(connect(link, signal, this, [this] { m_pass->request(); }));
            }
        m_pass->request();
    }

    QPointer<Links> m_computers;
    FrameCoalescer *m_pass;
    std::vector<void (MacLink::*)()> m_linkSignals {&MacLink::sessionsChanged, &MacLink::connectionStateChanged, &MacLink::clientsChanged};
    std::vector<QMetaObject::Connection> m_links;
};

} // namespace quorvel
