#include "Features/Browser/Views/WebEngineStart.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QSurfaceFormat>
#include <QtGlobal>

#include <dlfcn.h>
#include <glob.h>
#include <unistd.h>

QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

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

namespace {

const std::optional<QString> &helperProblem()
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

// The part, once it was asked for: open, or why it could not be.
struct Part {
    bool tried = false;
    web::Engine *engine = nullptr;
    std::optional<QString> problem;
    QList<QByteArray> schemes;
};

Part &part()
{
    static Part p;
    return p;
}

// Opens the part through the application's run path (the build tree's lib folder, or the
// installed library folder beside the program), from this program's own code, so that its run
// path is the one searched.
web::Engine *openPart(QString *why)
{
    // Before the engine's libraries load: they look for the shared context as they load.
    // Drawn in software the engine never uses one (no OpenGL scene graph, no GPU in its
    // compositor), and making it would load the OpenGL driver for nothing: some 150 ms before
    // the first page under X, and 50 MiB. A context that is never created answers the look.
    if (softwareGraphics())
        placeholderShareContext();
    else
        shareOpenGlContexts();
    void *handle = ::dlopen(partName(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *error = ::dlerror();
        *why = error ? QString::fromLocal8Bit(error) : QStringLiteral("not found");
        return nullptr;
    }
    const auto entry = reinterpret_cast<web::Entry>(::dlsym(handle, web::entryName));
    if (!entry) {
        *why = QStringLiteral("it has no entry");
        return nullptr;
    }
    web::Start start;
    start.softwareGraphics = softwareGraphics();
    start.schemes = part().schemes;
    web::Engine *engine = entry(&start);
    if (!engine)
        *why = QStringLiteral("it belongs to another build");
    // Never closed: its pages, profiles and the engine live until the process ends.
    return engine;
}

} // namespace

std::optional<QString> problem()
{
    if (helperProblem())
        return helperProblem();
    return part().problem;
}

const char *partName()
{
    return "libquorvel-web-engine.so";
}

void declareScheme(const QByteArray &name)
{
    if (!part().schemes.contains(name))
        part().schemes.append(name);
    if (part().tried)
        qWarning("The scheme %s was declared after the web engine started: its pages cannot load.", name.constData());
}

web::Engine *engine()
{
    Part &p = part();
    if (p.tried || helperProblem())
        return p.engine;
    p.tried = true;
    QString why;
    p.engine = openPart(&why);
    if (!p.engine) {
        qWarning("The web engine cannot start: its part %s did not open: %s", partName(), qPrintable(why));
        p.problem = QStringLiteral("Web pages cannot be shown: the web engine of this installation did not open (")
            + why + QStringLiteral("). Install Quorvel again.");
    }
    return p.engine;
}

bool isOpen()
{
    return part().engine != nullptr;
}

namespace {

bool anyPath(const char *pattern)
{
    glob_t found {};
    const bool any = ::glob(pattern, GLOB_NOSORT, nullptr, &found) == 0 && found.gl_pathc > 0;
    ::globfree(&found);
    return any;
}

} // namespace

bool noGraphicsDevice()
{
    static const bool none = [] {
        // Indirect rendering draws in the X server, which may have a device of its own.
        if (!qEnvironmentVariableIsEmpty("LIBGL_ALWAYS_INDIRECT"))
            return false;
        return !anyPath("/dev/dri/card*") && !anyPath("/dev/dri/renderD*") && !anyPath("/dev/nvidia[0-9]*");
    }();
    return none;
}

void shareOpenGlContexts()
{
    if (QOpenGLContext::globalShareContext())
        return;
    // As the application object makes it when asked to share contexts from the start (the
    // attribute itself cannot be set once it runs: Qt only warns then); the engine and the
    // widgets share with this context whatever the attribute says.
    auto *shared = new QOpenGLContext(QCoreApplication::instance());
    shared->setFormat(QSurfaceFormat::defaultFormat());
    shared->create();
    qt_gl_set_global_share_context(shared);
}

void placeholderShareContext()
{
    if (!QOpenGLContext::globalShareContext())
        qt_gl_set_global_share_context(new QOpenGLContext(QCoreApplication::instance()));
    // The engine also asks whether OpenGL may run on threads, which under X makes a throwaway
    // context to check the driver (and so loads it) unless told not to; no context is used.
    if (qEnvironmentVariableIsEmpty("QT_OPENGL_NO_SANITY_CHECK"))
        qputenv("QT_OPENGL_NO_SANITY_CHECK", "1");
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
    // Qt Quick's own choice, as it reads it (the part has not set one yet).
    const QByteArray quick = qgetenv("QT_QUICK_BACKEND");
    if (quick == "software" || quick == "sw" || qgetenv("QMLSCENE_DEVICE") == "softwarecontext")
        return true;
    if (const QByteArray forced = qgetenv("LIBGL_ALWAYS_SOFTWARE"); !forced.isEmpty() && forced != "0"
        && forced.toLower() != "false")
        return true;
    // Without a device only the processor can draw, and asking a context would load the driver
    // that the first page is spared until then.
    if (noGraphicsDevice()) {
        qInfo("No graphics device here: web pages are drawn in software.");
        return true;
    }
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
    static const bool software = openGlInSoftware();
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
    // A page is drawn through a quick widget, whose window is flushed through OpenGL. An OpenGL
    // widget of its own, never shown, asks Qt for that same surface from the start, without
    // Qt Quick or the engine being loaded for it.
    auto *surface = new QOpenGLWidget(window);
    surface->setObjectName(QStringLiteral("WebSurface"));
    surface->setAttribute(Qt::WA_TransparentForMouseEvents);
    surface->setFocusPolicy(Qt::NoFocus);
    surface->hide();
}

} // namespace quorvel::webEngine
