/*
 * Passes the application's calls on to the engine's page and turns what that page reports into Qt
 * signals. Calls go out through `m_page`; reports come back through Events, which updates
 * `m_loading` and `m_stopped` before it emits, so that a slot reads the new state. Questions about
 * navigation and features go on to the subclass. When the constructor got no engine page, each
 * call falls back to doing nothing or to an empty answer, so callers need no check of their own.
 */
#include "Features/Browser/Views/WebPage.h"

#include "Features/Browser/Views/WebEngineStart.h"
#include "Link/PendingRequests.h"

#include <QCoroFuture>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace quorvel {

// The receiver handed to the engine's page. Being nested, it may write WebPage's private state and
// call its protected virtuals. It holds a plain pointer back, so it must not be called once the
// WebPage is gone.
class WebPage::Events final : public web::PageEvents {
public:
    explicit Events(WebPage *page) : m_page(page) {}

    void urlChanged(const QUrl &url) override { Q_EMIT m_page->urlChanged(url); }
    void titleChanged(const QString &title) override { Q_EMIT m_page->titleChanged(title); }
    void loadStarted() override
    {
        // The exchange sets the flag and yields the old one. A second start during a load (true to
        // true) emits `loadStarted` again but not `loadingChanged`, which is kept for real
        // changes.
        const bool changed = !std::exchange(m_page->m_loading, true);
        Q_EMIT m_page->loadStarted();
        if (changed)
            Q_EMIT m_page->loadingChanged();
    }
    void loadFinished(bool ok) override
    {
        const bool changed = std::exchange(m_page->m_loading, false);
        Q_EMIT m_page->loadFinished(ok);
        if (changed)
            Q_EMIT m_page->loadingChanged();
    }
    void loadEnded(bool failed, const QString &message) override { Q_EMIT m_page->loadEnded(failed, message); }
    void processEnded(bool abnormal, int exitCode) override
    {
        // A normal end leaves `m_stopped` as it was, and processStarted() then has nothing to
        // announce unless an earlier abnormal end is still recorded.
        if (abnormal)
            m_page->m_stopped = QStringLiteral("The web engine stopped before it could show this page (exit code %1). "
                                               "Reload the page to try again.")
                                    .arg(exitCode);
        Q_EMIT m_page->processEnded();
    }
    void processStarted() override
    {
        // Only a process that runs again can draw the page: a view made for it before then
        // would have nothing to show (and the engine ends the application making one).
        if (m_page->m_stopped.isEmpty())
            return;
        m_page->m_stopped.clear();
        Q_EMIT m_page->processStarted();
    }
    void newWindowRequested(const QUrl &url, bool userInitiated) override { Q_EMIT m_page->newWindowRequested(url, userInitiated); }
    bool acceptNavigation(const QUrl &url, web::Navigation type, bool isMainFrame) override
    {
        return m_page->acceptNavigation(url, type, isMainFrame);
    }
    bool refuses(web::Feature feature) override { return m_page->refuses(feature); }

private:
    WebPage *m_page;
};

// `m_events` is declared before `m_page`, so it exists when makePage() is given its raw pointer
// and, members being destroyed in reverse order, outlives the engine's page.
WebPage::WebPage(const web::PageSetup &setup, QObject *parent) : QObject(parent), m_events(std::make_unique<Events>(this))
{
    // This may be the call that opens the web engine part. With no engine `m_page` stays null for
    // this object's whole life, as nothing sets it later.
    if (web::Engine *engine = webEngine::engine())
        m_page.reset(engine->makePage(setup, m_events.get()));
}

WebPage::~WebPage()
{
    // The engine's page goes first, before anything it could still tell reaches a page that
    // is no more.
    m_page.reset();
}

QObject *WebPage::engineObject() const
{
    return m_page ? m_page->object() : nullptr;
}

QUrl WebPage::url() const
{
    return m_page ? m_page->url() : QUrl();
}

QString WebPage::title() const
{
    return m_page ? m_page->title() : QString();
}

void WebPage::load(const QUrl &url)
{
    if (m_page)
        m_page->load(url);
}

void WebPage::setHtml(const QString &html, const QUrl &base)
{
    if (m_page)
        m_page->setHtml(html, base);
}

bool WebPage::canGoBack() const
{
    return m_page && m_page->canGoBack();
}

bool WebPage::canGoForward() const
{
    return m_page && m_page->canGoForward();
}

void WebPage::back()
{
    if (m_page)
        m_page->back();
}

void WebPage::forward()
{
    if (m_page)
        m_page->forward();
}

void WebPage::reload()
{
    if (m_page)
        m_page->reload();
}

void WebPage::stop()
{
    if (m_page)
        m_page->stop();
}

void WebPage::setZoomFactor(qreal factor)
{
    if (m_page)
        m_page->setZoomFactor(factor);
}

void WebPage::setBackgroundColor(const QColor &colour)
{
    if (m_page)
        m_page->setBackgroundColor(colour);
}

void WebPage::runJavaScript(const QString &script, quint32 world, std::function<void(const QVariant &)> done)
{
    if (m_page) {
        m_page->runJavaScript(script, world, std::move(done));
        return;
    }
    // `done` is called from the event loop, not from inside this call, so a caller can finish its
    // own setup first. With `this` as the timer's context, a page destroyed before then never
    // calls it.
    if (done)
        QTimer::singleShot(0, this, [done = std::move(done)] { done(QVariant()); });
}

// The script is taken by value because a coroutine may outlive its caller's arguments; the frame
// keeps its own copy.
QCoro::Task<QVariant> WebPage::evaluate(QString script, quint32 world)
{
    OneShot<QVariant> shot;
    QFuture<QVariant> future = shot.future();
    runJavaScript(script, world, [shot](const QVariant &value) { shot.resume(value); });
    co_return co_await awaitValue(future, QVariant());
}

QCoro::Task<std::optional<QVariant>> WebPage::evaluateWithin(QString script, quint32 world, std::chrono::milliseconds deadline)
{
    // The two empty results differ: `nullopt` means the deadline passed, while an optional holding
    // an invalid QVariant means that the page went or could not run the script.
    OneShot<std::optional<QVariant>> shot;
    QFuture<std::optional<QVariant>> future = shot.future();
    runJavaScript(script, world, [shot](const QVariant &value) { shot.resume(value); });
    // A page whose scripts never give the thread back never calls back.
    QTimer::singleShot(std::max(deadline, std::chrono::milliseconds(1)), this, [shot] { shot.resume(std::nullopt); });
    co_return co_await awaitValue(future, std::optional<QVariant>(QVariant()));
}

void WebPage::putScript(const web::Script &script)
{
    if (m_page)
        m_page->putScript(script);
}

void WebPage::publish(const QString &name, QObject *object)
{
    if (m_page)
        m_page->publish(name, object);
}

QString WebPage::webChannelScript() const
{
    // The engine is asked only on behalf of a page it made; otherwise the script is empty.
    web::Engine *engine = m_page ? webEngine::engine() : nullptr;
    return engine ? engine->webChannelScript() : QString();
}

QWidget *WebPage::view() const
{
    return m_page ? m_page->view() : nullptr;
}

QWidget *WebPage::makeView(QWidget *parent)
{
    return m_page ? m_page->makeView(parent) : nullptr;
}

QWidget *WebPage::makeInspector()
{
    return m_page ? m_page->makeInspector() : nullptr;
}

int WebPage::refused() const
{
    return m_page ? m_page->refused() : 0;
}

bool WebPage::canLoad() const
{
    return m_page && m_page->canLoad();
}

void WebPage::dispose(WebPage *page)
{
    if (!page)
        return;
    // A view must never show a page that is being deleted: it lets go of it first.
    delete page->view();
    // The view is deleted at once but the page only from the event loop, so dispose() may be
    // called from a slot of the page's own signals.
    page->deleteLater();
}

} // namespace quorvel
