#include "Features/Canvas/Views/CanvasPage.h"

#include "Features/Canvas/Model/CanvasScheme.h"

#include <QBuffer>
#include <QPointer>
#include <QFile>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

CanvasSchemeHandler::CanvasSchemeHandler(QString folder, QString plugins, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent), m_folder(std::move(folder)), m_plugins(std::move(plugins))
{
}

CanvasSchemeHandler::CanvasSchemeHandler(BoardSource source, QString plugins, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent), m_plugins(std::move(plugins)), m_source(std::move(source))
{
}

namespace {

void replyWith(QWebEngineUrlRequestJob *job, QByteArray body, const QByteArray &contentType)
{
    auto *buffer = new QBuffer(job);
    buffer->setData(std::move(body));
    buffer->open(QIODevice::ReadOnly);
    job->reply(contentType, buffer);
}

} // namespace

void CanvasSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    if (m_source && url.path(QUrl::FullyDecoded).startsWith(QLatin1String("/b/"))) {
        // Only board pages travel over the wire; the file name must be one plain component.
        const QString file = url.path(QUrl::FullyDecoded).mid(3);
        if (!Canvas::isBoardPage(url) || file.contains(QLatin1Char('/')) || file.startsWith(QLatin1Char('.'))) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        QPointer<QWebEngineUrlRequestJob> waiting(job);
        m_source(file, [waiting](std::optional<QByteArray> html) {
            if (!waiting)
                return;
            if (!html)
                waiting->fail(QWebEngineUrlRequestJob::UrlNotFound);
            else
                replyWith(waiting, Canvas::freezeBoard(*html), QByteArrayLiteral("text/html; charset=utf-8"));
        });
        return;
    }
    // Read again on every request, so a board rewritten on disk shows at its next load, and
    // off the main thread: a slow disk or a FIFO in the folder must not hold the window. The
    // job is answered back on the main thread while the engine still has it.
    QPointer<QWebEngineUrlRequestJob> waiting(job);
    QtConcurrent::run([url, folder = m_folder, plugins = m_plugins] { return Canvas::answer(url, folder, plugins); })
        .then(this, [waiting](std::optional<Canvas::Reply> reply) {
            if (!waiting)
                return;
            if (!reply)
                waiting->fail(QWebEngineUrlRequestJob::UrlNotFound);
            else
                replyWith(waiting, std::move(reply->body), reply->contentType);
        });
}

void Canvas::registerScheme()
{
    if (QWebEngineUrlScheme::schemeByName(Canvas::schemeName).name() == Canvas::schemeName)
        return;
    // Not a local scheme: a board in a sandboxed frame could not load its own pictures then.
    QWebEngineUrlScheme scheme(Canvas::schemeName);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Cross-origin requests are allowed so that the canvas page may fetch its own files.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

namespace {

QString webChannelScript()
{
    QFile f(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QWebEngineProfile *makeProfile(const std::function<CanvasSchemeHandler *(QObject *)> &handler)
{
    auto *profile = new QWebEngineProfile();
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->installUrlSchemeHandler(Canvas::schemeName, handler(profile));
    return profile;
}

} // namespace

CanvasPage::CanvasPage(const QString &folder, QObject *parent)
    : CanvasPage(makeProfile([folder](QObject *owner) { return new CanvasSchemeHandler(folder, Canvas::pluginsFolder(), owner); }), folder, parent)
{
}

CanvasPage::CanvasPage(CanvasSchemeHandler::BoardSource source, QObject *parent)
    : CanvasPage(makeProfile([source](QObject *owner) { return new CanvasSchemeHandler(source, Canvas::pluginsFolder(), owner); }), QString(), parent)
{
}

CanvasPage::CanvasPage(QWebEngineProfile *profile, const QString &folder, QObject *parent)
    : QWebEnginePage(profile, parent), m_folder(folder)
{
    // The profile lives as long as its page and goes after it.
    connect(this, &QObject::destroyed, profile, &QObject::deleteLater);
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // The channel's client, in the main frame only: frames inside the page never get it.
    QWebEngineScript channel;
    channel.setName(QStringLiteral("quorvel-channel"));
    channel.setInjectionPoint(QWebEngineScript::DocumentCreation);
    channel.setWorldId(QWebEngineScript::MainWorld);
    channel.setRunsOnSubFrames(false);
    channel.setSourceCode(webChannelScript()
                          + QStringLiteral("\n(function(){if(!window.qt||!qt.webChannelTransport)return;"
                                           "new QWebChannel(qt.webChannelTransport,function(c){"
                                           "var r=c.objects.quorvel;window.__quorvelPost=function(t){r.post(t);};"
                                           "window.dispatchEvent(new Event('quorvel-channel'));});})();"));
    scripts().insert(channel);
    // The element probe runs in the boards' frames, in a world their own scripts cannot see.
    QWebEngineScript probe;
    probe.setName(QStringLiteral("quorvel-probe"));
    probe.setInjectionPoint(QWebEngineScript::DocumentCreation);
    probe.setWorldId(QWebEngineScript::ApplicationWorld);
    probe.setRunsOnSubFrames(true);
    QFile probeFile(Canvas::pluginsFolder() + QStringLiteral("/_shared/probe.js"));
    if (probeFile.open(QIODevice::ReadOnly))
        probe.setSourceCode(QString::fromUtf8(probeFile.readAll()));
    scripts().insert(probe);
    m_bridge = new PluginBridge(this, this);
}

CanvasPage::~CanvasPage() = default;

void CanvasPage::start()
{
    load(Canvas::baseURL());
}

bool CanvasPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame)
{
    // The page stays the canvas page; frames may load only the canvas scheme.
    if (url.scheme() != QLatin1String(Canvas::schemeName))
        return false;
    if (isMainFrame)
        return url.path().isEmpty() || url.path() == QLatin1String("/") || url.path() == QLatin1String("/index.html");
    return true;
}

} // namespace quorvel
