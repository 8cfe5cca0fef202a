/*
 * Resolves a display path to a local one and sends a D-Bus request without waiting for it, falling
 * back to opening the parent folder.
 */
#include "Features/Launcher/Views/RevealInFiles.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace quorvel {

void revealInFiles(const QString &path)
{
    // Only "~" alone or before a slash is expanded: "~/code" keeps its slash through mid(1), while
    // "~other/x" is left as it stands.
    QString local = path;
    if (local == QLatin1String("~"))
        local = QDir::homePath();
    else if (local.startsWith(QLatin1String("~/")))
        local = QDir::homePath() + local.mid(1);
    const QUrl url = QUrl::fromLocalFile(local);
    const QUrl parent = QUrl::fromLocalFile(QFileInfo(local).absolutePath());
    // Captures the URL by value, because the reply handler runs after this function has returned.
    auto openParent = [parent] { QDesktopServices::openUrl(parent); };

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openParent();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList {url.toString(QUrl::FullyEncoded)} << QString();
    // An unanswered call ends as an error after 5000 ms and takes the fallback too. The watcher
    // has no parent, so it deletes itself once finished.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [openParent](QDBusPendingCallWatcher *w) {
        if (w->isError())
            openParent();
        w->deleteLater();
    });
}

} // namespace quorvel
