#pragma once

// The web engine as the application reaches it. The engine's libraries (Qt WebEngine, Qt
// WebChannel, Qt Quick) are linked only into the web engine part, a shared library the
// application opens when it makes its first web page (webEngine::engine()), so that a window
// that never shows a page never maps them. Both sides are built from this one header in the
// same build and talk only through it: plain abstract classes and Qt value types, no Qt meta
// objects of either side's own, nothing the part would have to find in the application.

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

class QObject;
class QWidget;

namespace quorvel::web {

// Changes with every change of this header that either side could notice; a part of another
// build is refused.
inline constexpr int apiVersion = 1;

// The script worlds (the engine's own numbers): the page's own, and one of the application's
// that the page's scripts cannot see.
inline constexpr quint32 mainWorld = 0;
inline constexpr quint32 applicationWorld = 1;

enum class Navigation { linkClicked, typed, formSubmitted, backForward, reload, redirect, other };

// What a page may ask the person for.
enum class Feature { camera, microphone, cameraAndMicrophone, location, notifications, screen, screenAndAudio, mouseLock, other };

// How a page's profile is made.
enum class Profile {
    // The person's browser tabs share one, off the record; nothing is downloaded.
    tabs,
    // The tabs agents drive share another one, off the record too.
    agents,
    // A page whose requests of `PageSetup::schemeName` go to `PageSetup::scheme` alone; its
    // scripts open no windows, and local content reaches nothing remote. The first such page
    // of the process is on the tabs' profile (and shares their renderer); every later one has
    // a profile of its own, off the record, without an HTTP cache.
    own,
    // A still picture: one of the page's own, off the record, whose requests are all refused
    // but the main frame's first document (a data address); no windows, a clear background.
    still,
};

// Answers a page's requests of the registered schemes, on the main thread.
class SchemeHandler {
public:
    // The content type and body, or nothing: the page sees the request fail as not found.
    using Answer = std::optional<std::pair<QByteArray, QByteArray>>;
    // `reply` is called once, now or later, on the main thread; a reply after the page went is
    // dropped.
    virtual void request(const QUrl &url, std::function<void(Answer)> reply) = 0;

protected:
    ~SchemeHandler() = default;
};

struct PageSetup {
    Profile profile = Profile::tabs;
    // With `own`: the handler of the scheme of this name (one of `Start::schemes`), which must
    // outlive the page.
    QByteArray schemeName;
    SchemeHandler *scheme = nullptr;
    // With `still`: puts the refusal of requests (`blocker`) on the still's profile and says
    // whether it holds; empty for the engine's own. Handed the engine's profile and
    // interceptor. A still whose refusal does not hold loads nothing.
    std::function<bool(QObject *profile, QObject *blocker)> blocking;
};

// What a page tells the application, on the main thread, from its making to its end.
class PageEvents {
public:
    virtual void urlChanged(const QUrl &url) = 0;
    virtual void titleChanged(const QString &title) = 0;
    virtual void loadStarted() = 0;
    // Every load's end: `ok` only when it succeeded.
    virtual void loadFinished(bool ok) = 0;
    // The same end told apart: stopped counts as not failed; a failure has its message.
    virtual void loadEnded(bool failed, const QString &message) = 0;
    // The page's process ended; `abnormal` when it crashed, was killed or did not start.
    virtual void processEnded(bool abnormal, int exitCode) = 0;
    // A process of the page's own runs (again), ready to draw it.
    virtual void processStarted() = 0;
    // A script or link asked for a new window; none is ever made. `userInitiated`: the request
    // came from the person's own click or key (a user gesture), not from a script on its own.
    virtual void newWindowRequested(const QUrl &url, bool userInitiated) = 0;
    // Whether the page goes to `url`.
    virtual bool acceptNavigation(const QUrl &url, Navigation type, bool isMainFrame) = 0;
    // Whether the page is refused what it asked for (else the person is asked).
    virtual bool refuses(Feature feature) = 0;

protected:
    ~PageEvents() = default;
};

// A script the page runs as each document is made.
struct Script {
    QString name;
    QString source;
    quint32 world = mainWorld;
    bool subFrames = true;
};

// One page of the engine. Deleting it deletes the page (and a profile of its own) at once.
class Page {
public:
    virtual ~Page() = default;
    // The engine's own page object (a QWebEnginePage), for what only the engine can answer.
    virtual QObject *object() const = 0;
    virtual QUrl url() const = 0;
    virtual QString title() const = 0;
    // False for a still whose refusal of requests did not hold: it loads nothing.
    virtual bool canLoad() const = 0;
    virtual void load(const QUrl &url) = 0;
    virtual void setHtml(const QString &html, const QUrl &base) = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual void back() = 0;
    virtual void forward() = 0;
    virtual void reload() = 0;
    virtual void stop() = 0;
    // `done` gets the script's value, or an invalid one; never when the page goes first.
    virtual void runJavaScript(const QString &script, quint32 world, std::function<void(const QVariant &)> done) = 0;
    // Replaces the script of the same name, or adds it.
    virtual void putScript(const Script &script) = 0;
    // Puts `object` on the page's web channel under `name`, in the main world only, where the
    // channel's client script (Engine::webChannelScript) reaches it through
    // `qt.webChannelTransport`. Before anything loads.
    virtual void publish(const QString &name, QObject *object) = 0;
    virtual void setZoomFactor(qreal factor) = 0;
    virtual void setBackgroundColor(const QColor &colour) = 0;
    // The view that shows the page, while one does.
    virtual QWidget *view() const = 0;
    // A new view of the page, in `parent`, showing it from now on.
    virtual QWidget *makeView(QWidget *parent) = 0;
    // A window of the page's developer tools (the web inspector), deleted when closed.
    virtual QWidget *makeInspector() = 0;
    // How many requests a still refused; 0 for other pages.
    virtual int refused() const = 0;
};

class Engine {
public:
    // A new page; none when the engine cannot make one.
    virtual Page *makePage(const PageSetup &setup, PageEvents *events) = 0;
    // The engine's client script of the web channel.
    virtual QString webChannelScript() const = 0;

protected:
    ~Engine() = default;
};

// What the application hands the part as it opens it.
struct Start {
    int apiVersion = web::apiVersion;
    // Pages drawn in software: set for Qt Quick before any quick widget exists.
    bool softwareGraphics = false;
    // Schemes the pages' own profiles serve (host syntax, secure, cross-origin requests
    // allowed), registered before any engine object exists.
    QList<QByteArray> schemes;
};

// The part's one exported function: the engine, or none for a `Start` of another build.
inline constexpr const char *entryName = "quorvelWebEngineStart";
using Entry = Engine *(*)(const Start *start);

} // namespace quorvel::web
