#pragma once

// Signals its owner once per event-loop turn that a tab's published mark, comment badge or plan
// title may have changed: a computer's published links, comment threads or plan files, or the
// clients themselves. The set of computers is read again whenever one comes or goes.

#include "App/Links.h"
#include "Features/Comments/Model/MacComments.h"
#include "Features/Plans/Model/MacPlans.h"
#include "Features/Publishing/Model/MacPublishing.h"
#include "Link/MacLink.h"
#include "Protocol/Observation.h"

#include <QPointer>

namespace quorvel {

class PublishedMarksWatch final : public QObject {
    Q_OBJECT
public:
    PublishedMarksWatch(Links &links, QObject *parent)
        : QObject(parent), m_links(&links), m_marks(new Watcher([this] { Q_EMIT changed(); }, this)),
          m_linkSet(new Watcher([this] {
              rearm();
              Q_EMIT changed();
          }, this))
    {
        rearm();
    }

Q_SIGNALS:
    void changed();

private:
    void rearm()
    {
        m_linkSet->stop();
        m_marks->stop();
        if (!m_links)
            return;
        m_linkSet->watch(m_links.data(), &Links::localLinkChanged);
        m_linkSet->watch(m_links.data(), &Links::remoteLinksChanged);
        for (MacLink *link : m_links->allLinks()) {
            if (!link)
                continue;
            m_linkSet->watch(link, &MacLink::clientsChanged);
            m_marks->watch(link, &MacLink::sessionsChanged);
            if (MacPublishing *p = link->client<MacPublishing>())
                m_marks->watch(p, &MacPublishing::linksChanged);
            if (MacComments *c = link->client<MacComments>())
                m_marks->watch(c, &MacComments::threadsChanged);
            if (MacPlans *p = link->client<MacPlans>())
                m_marks->watch(p, &MacPlans::filesChanged);
        }
    }

    QPointer<Links> m_links;
    Watcher *m_marks;
    // Watches the set of computers and each one's clients; a change re-arms both watchers.
    Watcher *m_linkSet;
};

} // namespace quorvel
