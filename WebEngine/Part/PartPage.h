#pragma once

// The web engine part's page: a QWebEnginePage whose signals and decisions go to the
// application's PageEvents, and its profile when it has one of its own.

#include "WebEngine/Api/WebEngineApi.h"

#include <QHash>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>

#include <atomic>

class QWebEngineProfile;

namespace quorvel::web {

// Answers a profile's requests of the registered schemes through the application's handler.
class SchemeAdapter : public QWebEngineUrlSchemeHandler {
public:
    SchemeAdapter(SchemeHandler *handler, QObject *parent) : QWebEngineUrlSchemeHandler(parent), m_handler(handler) {}
    void requestStarted(QWebEngineUrlRequestJob *job) override;
    // `job` answered by `handler`.
    static void answer(QWebEngineUrlRequestJob *job, SchemeHandler *handler);

private:
    SchemeHandler *m_handler;
};

// One scheme on a profile that several pages share, each page's requests answered by that
// page's own handler: its interceptor (SchemeTagger) marks them with the page's tag. A request
// without a known tag (another page of the profile, a browser tab) is not found.
class SchemeRouter : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    static const QByteArray tagHeader;
    void requestStarted(QWebEngineUrlRequestJob *job) override;
    void add(const QByteArray &tag, SchemeHandler *handler) { m_pages.insert(tag, handler); }
    void remove(const QByteArray &tag) { m_pages.remove(tag); }

private:
    QHash<QByteArray, SchemeHandler *> m_pages;
};

// Marks a page's requests of one scheme with the page's tag, which no page can read or guess.
class SchemeTagger : public QWebEngineUrlRequestInterceptor {
public:
    SchemeTagger(QByteArray scheme, QByteArray tag, QObject *parent)
        : QWebEngineUrlRequestInterceptor(parent), m_scheme(std::move(scheme)), m_tag(std::move(tag))
    {
    }
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    QByteArray m_scheme;
    QByteArray m_tag;
};

// Lets through only the main frame's first navigation to a data address: a still's document.
class StillBlocker : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
    std::atomic<int> refused {0};

private:
    std::atomic<bool> m_documentLoaded {false};
};

class EnginePage : public QWebEnginePage {
public:
    EnginePage(QWebEngineProfile *profile, PageEvents *events);
    // From now on nothing reaches the application.
    void detach() { m_events = nullptr; }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    PageEvents *m_events;
};

// The shared profile of the tabs or of the agents' tabs, made once.
QWebEngineProfile *sharedProfile(Profile kind);

class PartPage final : public Page {
public:
    PartPage(const PageSetup &setup, PageEvents *events);
    ~PartPage() override;

    QObject *object() const override { return m_page; }
    QUrl url() const override;
    QString title() const override;
    bool canLoad() const override { return m_canLoad; }
    void load(const QUrl &url) override;
    void setHtml(const QString &html, const QUrl &base) override;
    bool canGoBack() const override;
    bool canGoForward() const override;
    void back() override;
    void forward() override;
    void reload() override;
    void stop() override;
    void runJavaScript(const QString &script, quint32 world, std::function<void(const QVariant &)> done) override;
    void putScript(const Script &script) override;
    void publish(const QString &name, QObject *object) override;
    void setZoomFactor(qreal factor) override;
    void setBackgroundColor(const QColor &colour) override;
    QWidget *view() const override;
    QWidget *makeView(QWidget *parent) override;
    QWidget *makeInspector() override;
    int refused() const override { return m_blocker ? m_blocker->refused.load() : 0; }

private:
    // A profile of the page's own (own, still), deleted after it.
    QWebEngineProfile *m_ownProfile = nullptr;
    // A page whose scheme is served on the tabs' profile: its tag there.
    QPointer<SchemeRouter> m_router;
    QByteArray m_tag;
    StillBlocker *m_blocker = nullptr;
    EnginePage *m_page = nullptr;
    bool m_canLoad = true;
};

} // namespace quorvel::web
