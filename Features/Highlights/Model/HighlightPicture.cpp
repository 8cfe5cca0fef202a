#include "Features/Highlights/Model/HighlightPicture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace quorvel::HighlightPicture {

namespace {

bool isJpeg(const QByteArray &bytes) { return bytes.startsWith("\xFF\xD8"); }

bool hasJpegEnd(const QByteArray &bytes)
{
    // Encoders may pad after the end marker; look in the last few bytes.
    const qsizetype from = std::max<qsizetype>(0, bytes.size() - 64);
    return bytes.indexOf("\xFF\xD9", from) >= 0;
}

// The size Qt would allocate for the picture, when it is within Qt's limit.
std::optional<QSize> headerSize(QImageReader &reader)
{
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    const double megabytes = double(size.width()) * double(size.height()) * 4.0 / (1024.0 * 1024.0);
    if (QImageReader::allocationLimit() > 0 && megabytes > QImageReader::allocationLimit())
        return std::nullopt;
    return size;
}

} // namespace

bool hasReadableHeader(const QByteArray &bytes)
{
    if (bytes.isEmpty() || (isJpeg(bytes) && !hasJpegEnd(bytes)))
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return headerSize(reader).has_value();
}

bool isReadable(const QByteArray &bytes)
{
    if (bytes.isEmpty() || (isJpeg(bytes) && !hasJpegEnd(bytes)))
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const auto size = headerSize(reader);
    if (!size)
        return false;
    // A small decode proves the data past the header reads too (JPEG scales while decoding).
    reader.setScaledSize(size->scaled(QSize(64, 64), Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return !reader.read().isNull();
}

QImage decode(const QByteArray &bytes, const QSize &box, bool cover)
{
    if (bytes.isEmpty() || (isJpeg(bytes) && !hasJpegEnd(bytes)))
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const auto size = headerSize(reader);
    if (!size)
        return {};
    if (box.isValid() && !box.isEmpty()) {
        QSize scaled = size->scaled(box, cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
        if (scaled.width() < size->width())
            reader.setScaledSize(scaled.expandedTo(QSize(1, 1)));
    }
    return reader.read();
}

QString shareFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.cache/Quorvel");
    return QDir(base).filePath(QStringLiteral("Shared"));
}

QString shareFilePath(const QString &id, const std::optional<QString> &mime)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    const QString name = plain.match(id).hasMatch()
        ? id
        : QString::fromLatin1(QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex());
    const QString extension = mime == QStringLiteral("image/png") ? QStringLiteral("png") : QStringLiteral("jpg");
    return QDir(shareFolder()).filePath(name + QLatin1Char('.') + extension);
}

QString writeShareFile(const QString &id, const std::optional<QString> &mime, const QByteArray &bytes)
{
    const QString folder = shareFolder();
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString path = shareFilePath(id, mime);
    const QFileInfo info(path);
    if (info.exists() && info.size() == bytes.size())
        return path;
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        file.commit();
    }
    return path;
}

} // namespace quorvel::HighlightPicture
