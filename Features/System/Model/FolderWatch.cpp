/*
 * Keeps a QFileSystemWatcher in step with a set of folders and merges its signals into one.
 * setFolders stores a normalized list and calls rearm, which works out the wanted paths and
 * applies only the difference. A notification goes to noticed, which queues one later call that
 * rearms first and then emits changed, so listeners find the watches up to date.
 */
#include "Features/System/Model/FolderWatch.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace quorvel {

FolderWatch::FolderWatch(QObject *parent) : QObject(parent)
{
    m_watcher.setObjectName(QStringLiteral("folderWatch"));
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FolderWatch::noticed);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &FolderWatch::noticed);
}

void FolderWatch::setFolders(QStringList folders)
{
    // Cleaned, deduplicated and sorted, the same folders given in another order compare equal and
    // leave the watches alone.
    for (QString &f : folders)
        f = QDir::cleanPath(f);
    folders.removeDuplicates();
    folders.sort();
    if (folders == m_folders)
        return;
    m_folders = std::move(folders);
    rearm();
}

QStringList FolderWatch::watchedPaths() const
{
    QStringList all = m_watcher.directories() + m_watcher.files();
    all.sort();
    return all;
}

void FolderWatch::rearm()
{
    QSet<QString> wanted;
    for (const QString &folder : m_folders) {
        if (!QDir::isAbsolutePath(folder))
            continue;
        QFileInfo info(folder);
        if (info.isDir()) {
            wanted.insert(folder);
            const QDir dir(folder);
            const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
            for (qsizetype i = 0; i < files.size() && i < filesPerFolder; ++i)
                wanted.insert(dir.filePath(files.at(i)));
            continue;
        }
        // Not there yet: the nearest folder above it that is, whose change may be its making.
        QString up = folder;
        // For /a/b/c with only /a present the climb ends at /a; once b is made, the next rearm
        // moves the watch to /a/b. The root is its own parent, which stops the loop.
        while (!QFileInfo(up).isDir()) {
            const QString parent = QFileInfo(up).path();
            if (parent == up)
                break;
            up = parent;
        }
        if (QFileInfo(up).isDir())
            wanted.insert(up);
    }
    // The watcher's own lists are compared, because it drops a file that was removed or renamed;
    // one replaced under the same name is therefore added again.
    QSet<QString> have;
    for (const QString &p : m_watcher.directories() + m_watcher.files())
        have.insert(p);
    const QSet<QString> gone = have - wanted;
    const QSet<QString> added = wanted - have;
    if (!gone.isEmpty())
        m_watcher.removePaths(gone.values());
    if (!added.isEmpty())
        m_watcher.addPaths(added.values());
}

void FolderWatch::noticed()
{
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(this, [this] {
        // Cleared first, so that a change noticed from within a listener queues another round.
        m_pending = false;
        // The change may have made, removed or replaced what is watched.
        rearm();
        Q_EMIT changed();
    }, Qt::QueuedConnection);
}

} // namespace quorvel
