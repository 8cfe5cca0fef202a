#include "Features/Highlights/Model/HighlightCache.h"

#include "Features/Highlights/Model/HighlightPicture.h"
#include "Features/Storage/Model/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace quorvel {

HighlightCache::HighlightCache()
{
    // Never the shared temporary folder: without a cache folder of this user's, nothing is kept.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!base.isEmpty())
        m_folder = QDir(base).filePath(QStringLiteral("Highlights"));
}

QString HighlightCache::path(const QString &id) const
{
    if (m_folder.isEmpty())
        return {};
    return QDir(m_folder).filePath(id + QStringLiteral(".jpg"));
}

std::optional<QByteArray> HighlightCache::data(const QString &id) const
{
    // An id that would leave the folder is never read or written.
    if (m_folder.isEmpty() || id.isEmpty() || id.contains(QLatin1Char('/')) || id == QLatin1StringView(".."))
        return std::nullopt;
    QFile file(path(id));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // A file that does not read as a picture would stand in for the real one for a week.
    if (!HighlightPicture::hasReadableHeader(bytes)) {
        file.close();
        QFile::remove(path(id));
        return std::nullopt;
    }
    return bytes;
}

void HighlightCache::store(const QByteArray &data, const QString &id) const
{
    if (m_folder.isEmpty() || id.isEmpty() || id.contains(QLatin1Char('/')) || id == QLatin1StringView("..")
        || !HighlightPicture::isReadable(data))
        return;
    writePrivateFile(path(id), data);
}

void HighlightCache::remove(const QString &id) const
{
    if (m_folder.isEmpty() || id.isEmpty() || id.contains(QLatin1Char('/')) || id == QLatin1StringView(".."))
        return;
    QFile::remove(path(id));
}

void HighlightCache::prune(const QDateTime &now) const
{
    if (m_folder.isEmpty())
        return;
    const QDateTime limit = now.addSecs(-604800);
    const QFileInfoList files = QDir(m_folder).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &info : files) {
        const QDateTime modified = info.lastModified();
        if (modified.isValid() && modified < limit)
            QFile::remove(info.absoluteFilePath());
    }
}

} // namespace quorvel
