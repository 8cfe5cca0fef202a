#pragma once

// Highlight pictures kept on disk: one file per highlight id (the id and ".jpg") in one folder
// shared by every computer's client. Every failure here is ignored: a picture that cannot be
// kept is asked for again. Only bytes that read as a picture are written, and a file that does
// not read counts as absent and is removed.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace quorvel {

class HighlightCache {
public:
    // The "Highlights" folder in the user's caches folder, kept 0700 with 0600 files; with no
    // caches folder there is no cache (nothing is read or kept).
    HighlightCache();
    explicit HighlightCache(QString folder) : m_folder(std::move(folder)) {}

    const QString &folder() const { return m_folder; }
    QString path(const QString &id) const;

    std::optional<QByteArray> data(const QString &id) const;
    void store(const QByteArray &data, const QString &id) const;
    void remove(const QString &id) const;
    // Removes the files last changed more than seven days before now.
    void prune(const QDateTime &now) const;

private:
    QString m_folder;
};

} // namespace quorvel
