#pragma once

// A web page as the application holds it: the engine's page, made through the web engine part
// (webEngine::engine()), behind signals and calls of the application's own. Without an engine
// (it cannot start here) it is a page that loads and shows nothing. Its process ending
// abnormally is kept as `stopped()` until a process of its own runs again. Each kind of page
// (a browser tab's, a canvas's, a board still's) says where it may go and what it is refused.

#include "WebEngine/Api/WebEngineApi.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace quorvel {

class WebPage : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)

public:
    explicit WebPage(const web::PageSetup &setup, QObject *parent = nullptr);
    ~WebPage() override;

    // Whether the engine made the page.
    bool isMade() const { return bool(m_page); }
    // The engine's own page object, for what only the engine can answer (tests).
    QObject *engineObject() const;

    QUrl url() const;
    QString title() const;
    bool isLoading() const { return m_loading; }
    void load(const QUrl &url);
    void setHtml(const QString &html, const QUrl &base = QUrl());
    bool canGoBack() const;
    bool canGoForward() const;
    void back();
    void forward();
    void reload();
    void stop();
    void setZoomFactor(qreal factor);
    void setBackgroundColor(const QColor &colour);

    // The script's value; `done` gets an invalid one when the page cannot run it.
    void runJavaScript(const QString &script, quint32 world = web::mainWorld, std::function<void(const QVariant &)> done = {});
    // runJavaScript awaited; an invalid value when the page goes first.
    QCoro::Task<QVariant> evaluate(QString script, quint32 world);
    // The same with a deadline: none when the page has not answered in time (its scripts hold
    // it), an invalid value when it went first.
    QCoro::Task<std::optional<QVariant>> evaluateWithin(QString script, quint32 world, std::chrono::milliseconds deadline);
    void putScript(const web::Script &script);
    // An object of the application on the page's web channel, in its main world only.
    void publish(const QString &name, QObject *object);
    QString webChannelScript() const;

    // The view that shows the page now, if any.
    QWidget *view() const;
    // A new view of the page in `parent`; none without an engine.
    QWidget *makeView(QWidget *parent);
    // A window of the page's developer tools, deleted when closed; none without an engine.
    QWidget *makeInspector();
    // How many requests a still refused.
    int refused() const;
    // False for a page that loads nothing: no engine, or a still whose refusal did not hold.
    bool canLoad() const;

    // Why the page's process ended abnormally, until a process of its own runs again; empty
    // while well.
    const QString &stopped() const { return m_stopped; }

    // Deletes the page once no view shows it: a view lets go of it first.
    static void dispose(WebPage *page);

Q_SIGNALS:
    void urlChanged(const QUrl &url);
    void titleChanged(const QString &title);
    void loadStarted();
    void loadFinished(bool ok);
    // A load ended: stopped or succeeded (not failed), or failed with its message.
    void loadEnded(bool failed, const QString &message);
    void loadingChanged();
    // The page's process ended; `stopped()` tells why when it was abnormal.
    void processEnded();
    // After an abnormal end, a process of its own runs again: `stopped()` is empty again.
    void processStarted();
    // A script or link asked for a new window, which is never made; `userInitiated` when the
    // person's own click or key asked.
    void newWindowRequested(const QUrl &url, bool userInitiated);

protected:
    // Whether the page goes to `url`.
    virtual bool acceptNavigation(const QUrl &url, web::Navigation type, bool isMainFrame) = 0;
    // Whether the page is refused what it asks for (else the engine waits for an answer).
    virtual bool refuses(web::Feature feature) = 0;

private:
    class Events;
    // What the engine's page tells, turned into this page's signals; made before the page
    // and gone after it.
    std::unique_ptr<Events> m_events;
    std::unique_ptr<web::Page> m_page;
    bool m_loading = false;
    QString m_stopped;
};

} // namespace quorvel
