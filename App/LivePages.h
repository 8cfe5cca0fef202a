#pragma once

// LivePages: every tool tab's live page (a browser tab's, a canvas's, an agent's tab), found one
// way: by the tab's kind and page key (the group id, "/" and the tab id). The kind's controller
// makes a page when a view first asks for it and adds it here; the kind's close action takes it
// out, and its move action carries it to its new key. Whoever adds, takes or carries a page, or
// sees a browser page's title or loading change, says so with `livePagesChanged`; the web view
// that hosts each page is kept beside it.

#include "Features/Toolbox/Model/ToolMoves.h"
#include "Features/Toolbox/Model/ToolboxRefs.h"
#include "Protocol/Observation.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <map>
#include <tuple>
#include <utility>

namespace quorvel {

class LivePages final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // A page's place: a browser tab and a canvas may share a page key (a group's shared tab).
    struct Key {
        Tool tool = Tool::browser;
        QString page;
        static Key of(const QString &group, const ToolTab &tab) { return {tab.tool, toolMoves::pageKey(group, tab)}; }
        bool operator<(const Key &other) const { return std::tie(tool, page) < std::tie(other.tool, other.page); }
    };

    // The tab's page, or none while no view has asked for one (or once it is gone).
    QObject *page(const Key &key) const
    {
        const auto it = m_pages.find(key);
        return it != m_pages.end() ? it->second.data() : nullptr;
    }
    template <class T> T *page(const QString &group, const ToolTab &tab) const
    {
        return qobject_cast<T *>(page(Key::of(group, tab)));
    }
    void add(const QString &group, const ToolTab &tab, QObject *page)
    {
        m_pages[Key::of(group, tab)] = page;
        Q_EMIT livePagesChanged();
    }
    // Lets go of the tab's page and hands it to the caller; none when it had none.
    QPointer<QObject> take(const QString &group, const ToolTab &tab)
    {
        const auto it = m_pages.find(Key::of(group, tab));
        if (it == m_pages.end())
            return nullptr;
        QPointer<QObject> page = std::exchange(it->second, nullptr);
        m_pages.erase(it);
        Q_EMIT livePagesChanged();
        return page;
    }
    // The same page object, with its document and history, under the tab's key in its new group.
    void carry(const QString &from, const ToolTab &tab, const QString &to, const ToolTab &arriving)
    {
        if (QPointer<QObject> page = take(from, tab))
            add(to, arriving, page);
    }

    const std::map<QString, QUuid> &pageHosts() const { return m_pageHosts; }
    void setPageHosts(const std::map<QString, QUuid> &value) { setIfChanged(m_pageHosts, value, this, &LivePages::pageHostsChanged); }
    // Changed in place: always notifies.
    template <class F> void changePageHosts(F &&f) { std::forward<F>(f)(m_pageHosts); Q_EMIT pageHostsChanged(); }

Q_SIGNALS:
    // A page was added, taken or carried, or a browser page's title or loading changed.
    void livePagesChanged();
    void pageHostsChanged();

private:
    std::map<Key, QPointer<QObject>> m_pages;
    std::map<QString, QUuid> m_pageHosts;
};

} // namespace quorvel
