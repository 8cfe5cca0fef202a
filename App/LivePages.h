#pragma once

// LivePages: the browser tabs' live pages, by page key (the group id, "/" and the tab id),
// and the web view that hosts each page. Pages come and go with their tabs; whoever makes or
// closes one, or sees its title or loading change, says so with `livePagesChanged`.

#include "Protocol/Observation.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <map>

namespace quorvel {

class LivePages final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    std::map<QString, QPointer<QObject>> pages;

    const std::map<QString, QUuid> &pageHosts() const { return m_pageHosts; }
    void setPageHosts(const std::map<QString, QUuid> &value) { setIfChanged(m_pageHosts, value, this, &LivePages::pageHostsChanged); }
    // Changed in place: always notifies.
    template <class F> void changePageHosts(F &&f) { std::forward<F>(f)(m_pageHosts); Q_EMIT pageHostsChanged(); }

Q_SIGNALS:
    // A browser page was made or closed, or its title or loading changed.
    void livePagesChanged();
    void pageHostsChanged();

private:
    std::map<QString, QUuid> m_pageHosts;
};

} // namespace quorvel
