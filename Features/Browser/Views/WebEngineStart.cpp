#include "Features/Browser/Views/WebEngineStart.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QQuickWidget>
#include <QLibraryInfo>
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

void prepareWindow(QWidget *window)
{
    if (!window || problem())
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
