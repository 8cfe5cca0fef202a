#include "Features/Canvas/Views/CanvasPage.h"

#include "Features/Canvas/Model/CanvasScheme.h"

#include <QBuffer>
#include <QFile>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace quorvel {

CanvasSchemeHandler::CanvasSchemeHandler(QString folder, QString plugins, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent), m_folder(std::move(folder)), m_plugins(std::move(plugins))
{
}

void CanvasSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    // Read again on every request: a board rewritten on disk shows at its next load.
    auto reply = Canvas::answer(job->requestUrl(), m_folder, m_plugins);
    if (!reply) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto *buffer = new QBuffer(job);
    buffer->setData(std::move(reply->body));
    buffer->open(QIODevice::ReadOnly);
    job->reply(reply->contentType, buffer);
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

QWebEngineProfile *makeProfile(const QString &folder, QObject *owner)
{
    auto *profile = new QWebEngineProfile(owner);
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->installUrlSchemeHandler(Canvas::schemeName, new CanvasSchemeHandler(folder, Canvas::pluginsFolder(), profile));
    return profile;
}

} // namespace

CanvasPage::CanvasPage(const QString &folder, QObject *parent) : CanvasPage(makeProfile(folder, nullptr), folder, parent) {}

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
