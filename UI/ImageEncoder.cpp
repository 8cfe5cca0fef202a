/*
 * Turns picture bytes into a PNG or JPEG that fits a byte limit. The asynchronous entry runs the
 * synchronous one on the thread pool; that one returns a small PNG as it came, and otherwise
 * decodes once and encodes the same image at falling sizes until a result fits. Each stage reports
 * failure as an empty optional, which travels on as the future's result. The stages share no
 * mutable state.
 */
#include "UI/ImageEncoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPromise>
#include <QThreadPool>

#include <memory>

namespace quorvel::ui::ImageEncoder {

namespace {

// The length test comes first so that shorter input is never indexed. The cast matters where char
// is signed: 0x89 would otherwise compare as a negative number.
bool startsWithPngSignature(const QByteArray &bytes)
{
    return bytes.size() >= 4 && uchar(bytes[0]) == 0x89 && bytes[1] == 'P' && bytes[2] == 'N'
           && bytes[3] == 'G';
}

// JPEG has no transparency: transparent areas are flattened onto white.
QImage opaque(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    QImage out(image.size(), QImage::Format_RGB32);
    out.setDevicePixelRatio(1);
    // A new QImage holds uninitialised pixels, so the white must be laid down before the picture
    // is blended over it.
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, image);
    return out;
}

} // namespace

std::optional<QImage> decode(const QByteArray &bytes, int maxPixelSize)
{
    if (bytes.isEmpty())
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true); // the picture's orientation tag
    reader.setDecideFormatFromContent(true);
    // Nothing larger than the first size tried is ever written, so a large picture is decoded
    // straight to that size where the format can (JPEG), saving time and memory.
    const QSize full = reader.size();
    // With a limit of 2048, a 4000x3000 picture is read as 2048x1536. The limit is the same for
    // both sides, so an orientation that swaps them afterwards does not matter.
    if (maxPixelSize > 0 && full.isValid() && std::max(full.width(), full.height()) > maxPixelSize)
        reader.setScaledSize(full.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

std::optional<QByteArray> thumbnailJPEG(const QImage &source, int maxPixelSize)
{
    if (source.isNull() || maxPixelSize <= 0)
        return std::nullopt;
    QImage scaled = source;
    if (std::max(source.width(), source.height()) > maxPixelSize)
        scaled = source.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio,
                               Qt::SmoothTransformation);
    if (scaled.isNull())
        return std::nullopt;
    QByteArray out;
    QBuffer buffer(&out);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(jpegQuality);
    if (!writer.write(opaque(scaled)))
        return std::nullopt;
    return out;
}

std::optional<Encoded> encodeNow(const QByteArray &bytes, const QString &name)
{
    const QString base = name.isEmpty() ? QStringLiteral("image") : name;
    // Only the signature and the size are looked at: a small PNG goes through untouched.
    if (startsWithPngSignature(bytes) && bytes.size() <= sizeLimit)
        return Encoded{bytes, QStringLiteral("image/png"), base + QStringLiteral(".png")};

    const std::optional<QImage> image = decode(bytes, maxPixelSizes[0]);
    if (!image)
        return std::nullopt;
    // Every pass scales from the decoded image, not from the previous JPEG, so losses do not add
    // up. A 300x200 picture keeps its size for 2048, 1024 and 512 and first shrinks at 256. A pass
    // that fails to encode just moves on to the next size.
    for (int maxPixelSize : maxPixelSizes) {
        std::optional<QByteArray> jpeg = thumbnailJPEG(*image, maxPixelSize);
        if (jpeg && jpeg->size() <= sizeLimit)
            return Encoded{*jpeg, QStringLiteral("image/jpeg"), base + QStringLiteral(".jpg")};
    }
    return std::nullopt;
}

QFuture<std::optional<Encoded>> encode(const QByteArray &bytes, const QString &name)
{
    // QPromise can only be moved; sharing it keeps the task copyable and the promise alive until
    // the task has run.
    auto promise = std::make_shared<QPromise<std::optional<Encoded>>>();
    QFuture<std::optional<Encoded>> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, bytes, name] {
        // An empty optional is still added as a result, so a failed encoding also gives the future
        // a value to read.
        promise->addResult(encodeNow(bytes, name));
        promise->finish();
    });
    return future;
}

} // namespace quorvel::ui::ImageEncoder
