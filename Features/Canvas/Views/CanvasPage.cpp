#include "Features/Canvas/Views/CanvasPage.h"

#include "Features/Browser/Views/WebEngineStart.h"
#include "Features/Canvas/Model/CanvasScheme.h"

#include <QFile>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

CanvasSchemeHandler::CanvasSchemeHandler(QString folder, QString plugins, QObject *parent)
    : QObject(parent), m_folder(std::move(folder)), m_plugins(std::move(plugins))
{
}

CanvasSchemeHandler::CanvasSchemeHandler(BoardSource source, QString plugins, QObject *parent)
    : QObject(parent), m_plugins(std::move(plugins)), m_source(std::move(source))
{
}

void CanvasSchemeHandler::request(const QUrl &url, std::function<void(Answer)> reply)
{
    if (m_source && url.path(QUrl::FullyDecoded).startsWith(QLatin1String("/b/"))) {
        // Only board pages travel over the wire; the file name must be one plain component.
        const QString file = url.path(QUrl::FullyDecoded).mid(3);
        if (!Canvas::isBoardPage(url) || file.contains(QLatin1Char('/')) || file.startsWith(QLatin1Char('.'))) {
            reply(std::nullopt);
            return;
        }
        m_source(file, [reply](std::optional<QByteArray> html) {
            if (!html)
                reply(std::nullopt);
            else
                reply(std::pair {QByteArrayLiteral("text/html; charset=utf-8"), Canvas::freezeBoard(*html)});
        });
        return;
    }
    // Read again on every request, so a board rewritten on disk shows at its next load, and
    // off the main thread: a slow disk or a FIFO in the folder must not hold the window. The
    // request is answered back on the main thread, where the engine drops an answer to a
    // request it no longer has.
    QtConcurrent::run([url, folder = m_folder, plugins = m_plugins] { return Canvas::answer(url, folder, plugins); })
        .then(this, [reply](std::optional<Canvas::Reply> answer) {
            if (!answer)
                reply(std::nullopt);
            else
                reply(std::pair {answer->contentType, std::move(answer->body)});
        });
}

void Canvas::registerScheme()
{
    webEngine::declareScheme(Canvas::schemeName);
}

CanvasPage::CanvasPage(const QString &folder, QObject *parent)
    : CanvasPage(new CanvasSchemeHandler(folder, Canvas::pluginsFolder()), folder, parent)
{
}

CanvasPage::CanvasPage(CanvasSchemeHandler::BoardSource source, QObject *parent)
    : CanvasPage(new CanvasSchemeHandler(std::move(source), Canvas::pluginsFolder()), QString(), parent)
{
}

CanvasPage::CanvasPage(CanvasSchemeHandler *handler, const QString &folder, QObject *parent)
    : WebPage(web::PageSetup {web::Profile::own, Canvas::schemeName, handler, {}}, parent), m_folder(folder)
{
    handler->setParent(this);
    // The channel's client, in the main frame only: frames inside the page never get it.
    putScript({QStringLiteral("quorvel-channel"),
               webChannelScript()
                   + QStringLiteral("\n(function(){if(!window.qt||!qt.webChannelTransport)return;"
                                    "new QWebChannel(qt.webChannelTransport,function(c){"
                                    "var r=c.objects.quorvel;window.__quorvelPost=function(t){r.post(t);};"
                                    "window.dispatchEvent(new Event('quorvel-channel'));});})();"),
               web::mainWorld, false});
    // The element probe runs in the boards' frames, in a world their own scripts cannot see.
    QFile probeFile(Canvas::pluginsFolder() + QStringLiteral("/_shared/probe.js"));
    putScript({QStringLiteral("quorvel-probe"), probeFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(probeFile.readAll()) : QString(),
               web::applicationWorld, true});
    m_bridge = new PluginBridge(this, this);
}

CanvasPage::~CanvasPage() = default;

void CanvasPage::start()
{
    load(Canvas::baseURL());
}

bool CanvasPage::acceptNavigation(const QUrl &url, web::Navigation, bool isMainFrame)
{
    // The page stays the canvas page; frames may load only the canvas scheme.
    if (url.scheme() != QLatin1String(Canvas::schemeName))
        return false;
    if (isMainFrame)
        return url.path().isEmpty() || url.path() == QLatin1String("/") || url.path() == QLatin1String("/index.html");
    return true;
}

} // namespace quorvel
