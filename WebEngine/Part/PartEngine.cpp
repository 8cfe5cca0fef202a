// The web engine part's entry: opened by the application with its first web page, it sets up
// what must come before any engine object (the drawing API of Qt Quick, the schemes) and makes
// the pages.

#include "WebEngine/Part/PartPage.h"

#include <QCoreApplication>
#include <QFile>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineUrlScheme>

QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

namespace quorvel::web {

namespace {

// Off the record (no storage name): cookies and caches stay in memory. Nothing is downloaded.
QWebEngineProfile *offTheRecordProfile()
{
    auto *profile = new QWebEngineProfile(QCoreApplication::instance());
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                     [](QWebEngineDownloadRequest *download) { download->cancel(); });
    return profile;
}

class PartEngine final : public Engine {
public:
    explicit PartEngine(const Start &start)
    {
        // Loaded before the application object, the engine would make the OpenGL context its
        // pages share with the windows as the application object starts. Opened later, it finds
        // the one the application object made (Qt::AA_ShareOpenGLContexts, set by main()); a
        // program that did not ask for one gets it now, before any page, as the engine would
        // have made it. Drawn in software, none is needed (the application gives one that is
        // never created, which loads no driver).
        if (!start.softwareGraphics && !QOpenGLContext::globalShareContext()) {
            auto *shared = new QOpenGLContext(QCoreApplication::instance());
            shared->create();
            qt_gl_set_global_share_context(shared);
        }
        // One renderer process for the pages of a profile: the engine would otherwise start one
        // of about 110 MiB for every page (each browser tab, the first canvas beside them).
        // Pages of different profiles still never share one. Before any engine object: the
        // engine reads its switches as it makes its first.
        const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--renderer-process-limit") && !flags.contains("--process-per-") && !flags.contains("--single-process"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags.isEmpty() ? flags : flags + ' ') + "--renderer-process-limit=1");
        // Before any quick widget or page: the scene graph keeps the first API it is given.
        if (start.softwareGraphics)
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        for (const QByteArray &name : start.schemes) {
            if (QWebEngineUrlScheme::schemeByName(name).name() == name)
                continue;
            // Not a local scheme: a board in a sandboxed frame could not load its own pictures
            // then. Cross-origin requests are allowed so that a page may fetch its own files.
            QWebEngineUrlScheme scheme(name);
            scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
            scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
            QWebEngineUrlScheme::registerScheme(scheme);
        }
    }

    Page *makePage(const PageSetup &setup, PageEvents *events) override { return new PartPage(setup, events); }

    QString webChannelScript() const override
    {
        QFile f(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

} // namespace

QWebEngineProfile *sharedProfile(Profile kind)
{
    static QPointer<QWebEngineProfile> tabs, agents;
    QPointer<QWebEngineProfile> &profile = kind == Profile::agents ? agents : tabs;
    if (!profile)
        profile = offTheRecordProfile();
    return profile;
}

} // namespace quorvel::web

extern "C" Q_DECL_EXPORT quorvel::web::Engine *quorvelWebEngineStart(const quorvel::web::Start *start)
{
    if (!start || start->apiVersion != quorvel::web::apiVersion)
        return nullptr;
    static quorvel::web::PartEngine engine(*start);
    return &engine;
}
