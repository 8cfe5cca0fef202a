#pragma once

// Pictures sent to the service stay under 2 MiB: a PNG that already fits goes as it is;
// anything else is re-encoded as a JPEG, shrinking step by step until it fits.

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QString>

#include <optional>

namespace quorvel::ui {

namespace ImageEncoder {

struct Encoded {
    QByteArray data;
    QString mime; // "image/png" or "image/jpeg"
    QString name; // base name + ".png" or ".jpg"

    bool operator==(const Encoded &) const = default;
};

// An image of exactly this many bytes fits; one more does not.
inline constexpr qsizetype sizeLimit = 2 * 1024 * 1024;
// Longer sides tried in turn.
inline constexpr int maxPixelSizes[] = {2048, 1024, 512, 256, 128, 64};
inline constexpr int jpegQuality = 80;

// The first image of the bytes, decoded with its orientation applied and, when maxPixelSize
// is given, no larger than that on its longer side; nothing when the bytes are no image Qt
// can read.
std::optional<QImage> decode(const QByteArray &bytes, int maxPixelSize = 0);

// JPEG bytes of the image scaled so its longer side is at most maxPixelSize (never enlarged);
// nothing when it cannot be written.
std::optional<QByteArray> thumbnailJPEG(const QImage &source, int maxPixelSize);

// The encoding itself, on the calling thread.
std::optional<Encoded> encodeNow(const QByteArray &bytes, const QString &name);

// The same on the global thread pool; the future resolves exactly once.
QFuture<std::optional<Encoded>> encode(const QByteArray &bytes, const QString &name);

} // namespace ImageEncoder

} // namespace quorvel::ui
