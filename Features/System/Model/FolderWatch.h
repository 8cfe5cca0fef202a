#pragma once

// Tells when something changes in a few folders on this disk: a file made, renamed, removed or
// written directly inside one, or the folder itself made or removed. It follows the kernel's
// notifications (inotify, through QFileSystemWatcher) and never polls. A folder that does not
// exist yet is watched through its nearest existing ancestor, so that its making is seen; the
// watches follow each change. At most `filesPerFolder` files of a folder are watched for
// writes in place (a file replaced by a rename is seen through its folder anyway).

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>

namespace quorvel {

class FolderWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int filesPerFolder = 512;

    explicit FolderWatch(QObject *parent = nullptr);
    // The folders to watch, as absolute paths; none: nothing is watched.
    void setFolders(QStringList folders);
    const QStringList &folders() const { return m_folders; }
    // What the kernel watches now: the folders (or their nearest existing ancestors) and the
    // files in them.
    QStringList watchedPaths() const;

Q_SIGNALS:
    // Something changed; once per turn of the event loop however many changes came.
    void changed();

private:
    void rearm();
    void noticed();

    QFileSystemWatcher m_watcher;
    QStringList m_folders;
    bool m_pending = false;
};

} // namespace quorvel
