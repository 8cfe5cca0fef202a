/*
 * Checks picture bytes through Qt, decodes them for drawing and writes the files used for sharing.
 * Each of the reading functions begins with Reader::open, which turns away bytes by their header
 * and size, and then goes as deep as it needs: no further, a tiny decode, or a decode for the box.
 */
#include "Features/Highlights/Model/HighlightPicture.h"
#include "Features/Storage/Model/PrivateFolder.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <memory>

namespace quorvel::HighlightPicture {

namespace {

bool isJpeg(const QByteArray &bytes) { return bytes.startsWith("\xFF\xD8"); }

bool hasJpegEnd(const QByteArray &bytes)
{
    // Encoders may pad after the end marker; look in the last few bytes.
    const qsizetype from = std::max<qsizetype>(0, bytes.size() - 64);
    return bytes.indexOf("\xFF\xD9", from) >= 0;
}

// A reader over the bytes with the picture's size, when the bytes may be read at all: not a
// JPEG without its end marker, nor a picture larger than Qt's allocation limit.
struct Reader {
    // Declared before the reader, which points to it: members are destroyed in reverse order, so
    // the reader goes first.
    QBuffer buffer;
    QImageReader reader;
    QSize size;

    static std::unique_ptr<Reader> open(const QByteArray &bytes)
    {
        if (bytes.isEmpty() || (isJpeg(bytes) && !hasJpegEnd(bytes)))
            return nullptr;
        // Kept on the heap because the reader holds the buffer's address, so the pair must stay
        // where it was built.
        auto r = std::make_unique<Reader>();
        r->buffer.setData(bytes);
        r->buffer.open(QIODevice::ReadOnly);
        r->reader.setDevice(&r->buffer);
        // Takes the size without decoding the pixels; a format that cannot tell its size this way
        // is refused below.
        r->size = r->reader.size();
        if (!r->size.isValid() || r->size.isEmpty())
            return nullptr;
        // Reckoned at four bytes a pixel, in the megabytes Qt's limit uses: 8000 by 4000 comes to
        // about 122. Doubles keep the product from overflowing an int. A limit of 0 means Qt sets
        // none, so the test is skipped.
        const double megabytes = double(r->size.width()) * double(r->size.height()) * 4.0 / (1024.0 * 1024.0);
        if (QImageReader::allocationLimit() > 0 && megabytes > QImageReader::allocationLimit())
            return nullptr;
        return r;
    }
};

} // namespace

bool hasReadableHeader(const QByteArray &bytes)
{
    return Reader::open(bytes) != nullptr;
}

bool isReadable(const QByteArray &bytes)
{
    const auto r = Reader::open(bytes);
    if (!r)
        return false;
    // A small decode proves the data past the header reads too (JPEG scales while decoding).
    r->reader.setScaledSize(r->size.scaled(QSize(64, 64), Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return !r->reader.read().isNull();
}

QImage decode(const QByteArray &bytes, const QSize &box, bool cover)
{
    const auto r = Reader::open(bytes);
    if (!r)
        return {};
    if (box.isValid() && !box.isEmpty()) {
        // A 4000 by 3000 picture in a 400 by 400 box becomes 533 by 400 to cover it, or 400 by 300
        // to fit. Comparing widths is enough as the proportions are kept, and a very thin picture
        // still gets a side of at least 1. An empty or invalid box decodes at full size.
        const QSize scaled = r->size.scaled(box, cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
        if (scaled.width() < r->size.width())
            r->reader.setScaledSize(scaled.expandedTo(QSize(1, 1)));
    }
    return r->reader.read();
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
    // An id such as "a/b" gets a name of 64 hex digits, the same each time, so sharing it again
    // finds the same file.
    const QString name = plain.match(id).hasMatch()
        ? id
        : QString::fromLatin1(QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex());
    // An absent type counts as JPEG, as does any type other than PNG.
    const QString extension = mime == QStringLiteral("image/png") ? QStringLiteral("png") : QStringLiteral("jpg");
    return QDir(shareFolder()).filePath(name + QLatin1Char('.') + extension);
}

QString writeShareFile(const QString &id, const std::optional<QString> &mime, const QByteArray &bytes)
{
    const QString folder = shareFolder();
    if (!makePrivateFolder(folder))
        return {};
    const QString path = shareFilePath(id, mime);
    const QFileInfo info(path);
    if (info.exists() && info.size() == bytes.size())
        return path;
    if (!writePrivateFile(path, bytes))
        return {};
    return path;
}

} // namespace quorvel::HighlightPicture
