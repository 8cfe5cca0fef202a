#include "Features/Canvas/Views/BoardStillView.h"

#include <QChildEvent>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

namespace quorvel {

// Lets through only the main frame's first navigation, the board's own document.
class BoardStillView::Blocker : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (!m_documentLoaded && info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame
            && info.requestUrl().scheme() == QLatin1String("data")) {
            m_documentLoaded = true;
            return;
        }
        ++blocked;
        info.block(true);
    }
    std::atomic<int> blocked {0};

private:
    std::atomic<bool> m_documentLoaded {false};
};

bool BoardStillView::standardBlocking(QWebEngineProfile *profile, QWebEngineUrlRequestInterceptor *blocker)
{
    profile->setUrlRequestInterceptor(blocker);
    return profile->isOffTheRecord();
}

BoardStillView::BoardStillView(const QString &html, QWidget *parent, const Blocking &blocking)
    : QWebEngineView(parent), m_profile(new QWebEngineProfile(this)), m_blocker(new Blocker(m_profile))
{
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    const bool blocked = blocking(m_profile, m_blocker);
    auto *page = new QWebEnginePage(m_profile, this);
    page->setBackgroundColor(Qt::transparent);
    page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    setPage(page);
    if (!blocked)
        return;
    m_loaded = true;
    page->setHtml(html, QUrl());
}

BoardStillView::~BoardStillView()
{
    // The page must go before its profile.
    delete page();
}

void BoardStillView::childEvent(QChildEvent *event)
{
    QWebEngineView::childEvent(event);
    if (event->added() && event->child()->isWidgetType())
        static_cast<QWidget *>(event->child())->setAttribute(Qt::WA_TransparentForMouseEvents);
}

int BoardStillView::blocked() const
{
    return m_blocker->blocked;
}

} // namespace quorvel
