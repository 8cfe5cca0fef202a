#include "Features/Browser/Views/WebEngineStart.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QWebEnginePage>
#include <QtGlobal>

#include <unistd.h>

namespace quorvel::webEngine {

QString rootNotice()
{
    return QStringLiteral("Quorvel runs as root: web pages run without the web engine's sandbox.");
}

bool prepareProcess()
{
    if (::geteuid() != 0)
        return false;
    // Chromium refuses a root browser process with the sandbox on and ends the whole process.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Without the sandbox no zygote is needed, and one whose helper cannot run ends the whole
    // application now and then ("Cannot communicate with zygote") where a page's process that
    // cannot start is reported and shown in its pane.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.split(' ').contains("--no-zygote"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags.isEmpty() ? flags : flags + ' ') + "--no-zygote");
    qInfo("%s", qPrintable(rootNotice()));
    return true;
}

QString helperProgram()
{
    // The engine's own search: only the variable's path when it is set, else beside the
    // application, then among Qt's helper programs.
    const QString name = QStringLiteral("QtWebEngineProcess");
    QStringList candidates;
    const QString fromEnvironment = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!fromEnvironment.isEmpty()) {
        candidates << fromEnvironment;
    } else {
        candidates << QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
        candidates << QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QLatin1Char('/') + name;
    }
    for (const QString &candidate : candidates)
        if (QFileInfo::exists(candidate))
            return candidate;
    return {};
}

const std::optional<QString> &problem()
{
    static const std::optional<QString> found = []() -> std::optional<QString> {
        if (!helperProgram().isEmpty())
            return std::nullopt;
        const QString fromEnvironment = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
        const QString where = !fromEnvironment.isEmpty()
            ? fromEnvironment
            : QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/QtWebEngineProcess");
        qWarning("The web engine cannot start: %s is missing.", qPrintable(where));
        return QStringLiteral("Web pages cannot be shown: the web engine's helper program is missing (") + where
            + QStringLiteral("). Install it (Debian: libqt6webenginecore6-bin) and open Quorvel again.");
    }();
    return found;
}

namespace {
constexpr const char *stoppedProperty = "quorvelWebEngineStopped";
}

void track(QWebEnginePage *page)
{
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, page,
                     [page](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
        if (status == QWebEnginePage::NormalTerminationStatus)
            return;
        page->setProperty(stoppedProperty, QStringLiteral("The web engine stopped before it could show this page (exit code %1). "
                                                          "Reload the page to try again.").arg(code));
    });
    QObject::connect(page, &QWebEnginePage::loadStarted, page, [page] { page->setProperty(stoppedProperty, QVariant()); });
}

QString stopped(const QWebEnginePage *page)
{
    return page ? page->property(stoppedProperty).toString() : QString();
}

namespace {

// Mesa's renderers that draw on the processor.
bool softwareRenderer(const QString &renderer)
{
    const QString name = renderer.toLower();
    for (const char *software : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (name.contains(QLatin1String(software)))
            return true;
    return false;
}

bool openGlInSoftware()
{
    const QByteArray quick = qgetenv("QT_QUICK_BACKEND");
    if (quick == "software" || quick == "sw" || QQuickWindow::sceneGraphBackend() == QLatin1String("software"))
        return true;
    if (const QByteArray forced = qgetenv("LIBGL_ALWAYS_SOFTWARE"); !forced.isEmpty() && forced != "0"
        && forced.toLower() != "false")
        return true;
    // With shared contexts the application object has already loaded the driver, so asking a
    // context of our own costs a few milliseconds and no memory.
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.create() || !surface.isValid() || !context.makeCurrent(&surface)) {
        qInfo("No OpenGL here: web pages are drawn in software.");
        return true;
    }
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    if (!softwareRenderer(renderer))
        return false;
    qInfo("OpenGL is drawn in software here (%s): web pages are drawn in software.", qPrintable(renderer));
    return true;
}

} // namespace

bool softwareGraphics()
{
    static const bool software = [] {
        const bool found = openGlInSoftware();
        // Before any quick widget or page exists: the scene graph keeps the first it is given.
        if (found)
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return found;
    }();
    return software;
}

void prepareWindow(QWidget *window)
{
    if (!window || problem())
        return;
    // Where OpenGL runs on the processor, composing every flush of the window through it costs
    // most of a core; the engine composes in software as well then, and a quick widget drawn in
    // software leaves the window's surface as it is, so the first page does not re-make it.
    if (softwareGraphics())
        return;
    // A page is drawn through a quick widget; one of its own, never shown, tells Qt from the
    // start that the window's surface is to be one that such widgets can draw through.
    auto *surface = new QQuickWidget(window);
    surface->setObjectName(QStringLiteral("WebSurface"));
    surface->setAttribute(Qt::WA_TransparentForMouseEvents);
    surface->setFocusPolicy(Qt::NoFocus);
    surface->hide();
}

} // namespace quorvel::webEngine
