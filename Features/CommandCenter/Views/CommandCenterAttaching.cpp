/*
 * Turns a file URL or raw image bytes into an attachment ready for the next prompt, or into a
 * problem with a message to show. A URL is first sorted by kind: folders are refused, files
 * without an image extension go by path without being read, and image files are read on a worker
 * thread and handed to the overload for bytes. That overload encodes and makes the thumbnail on a
 * worker as well. Failures come back as values of the result, and cards and the overlay get their
 * wording here.
 */
#include "Features/CommandCenter/Views/CommandCenterAttaching.h"

#include "Features/System/Model/RegularFile.h"
#include "UI/ImageEncoder.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QUuid>
#include <QtConcurrent>

namespace quorvel {

using namespace Qt::StringLiterals;

namespace {

// A fresh id is made per call, so the same file attached twice gives two entries that can be
// removed separately.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

CommandCenterAttaching::Problem problem(const QString &name, const QString &message)
{
    return {newId(), name, message};
}

// A missing thumbnail is no failure: the image still goes, and its card falls back to an icon.
struct Encoded {
    ui::ImageEncoder::Encoded image;
    std::optional<QByteArray> thumbnail;
};

// Runs on a worker thread, so it touches nothing but its arguments. The thumbnail is made from the
// encoded result, not the input, and must be made before that result is moved into the return
// value.
std::optional<Encoded> encodeWithThumbnail(const QByteArray &data, const QString &name)
{
    auto encoded = ui::ImageEncoder::encodeNow(data, name);
    if (!encoded)
        return std::nullopt;
    std::optional<QByteArray> thumbnail;
    if (const auto image = ui::ImageEncoder::decode(encoded->data))
        thumbnail = ui::ImageEncoder::thumbnailJPEG(*image, CommandCenterAttaching::kThumbnailPixels);
    return Encoded {std::move(*encoded), std::move(thumbnail)};
}

} // namespace

// Judges by the extension without opening the file: "photo.png" gives false, while "notes.txt", a
// name without a known extension and a folder give true.
bool CommandCenterAttaching::goesByPath(const QString &path)
{
    if (QFileInfo(path).isDir())
        return true;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    return !type.isValid() || type.isDefault() || !type.name().startsWith("image/"_L1);
}

// The URL is taken by value because the coroutine suspends; a reference could outlive the caller's
// object.
QCoro::Task<CommandCenterAttaching::Result> CommandCenterAttaching::attachment(QUrl url)
{
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    const QString name = info.fileName();
    // Folders must be turned away before the next test, since goesByPath() answers true for them.
    if (info.isDir())
        co_return problem(name, u"A folder can't go with a prompt by voice."_s);
    if (goesByPath(path)) {
        const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
        VoiceAttachment a;
        a.id = newId();
        a.name = name;
        a.mime = type.isValid() && !type.isDefault() ? type.name() : u"application/octet-stream"_s;
        a.isImage = false;
        a.localPath = path;
        // A file that does not exist still goes by its path, with a size of 0.
        a.localBytes = info.exists() ? info.size() : 0;
        co_return a;
    }
    // Only a regular file of an image's size, read off the main thread.
    auto reading = QtConcurrent::run(&readRegularFile, info.absoluteFilePath(), kMaxImageFileBytes);
    RegularFileRead read = co_await std::move(reading);
    if (read.outcome != RegularFileRead::Outcome::read)
        co_return problem(name, u"Could not read this image."_s);
    const QByteArray bytes = std::move(read.data);
    // "cat.large.png" is passed on as "cat.large"; the final name is taken from the encoder's
    // result. The task is kept in a variable for the same reason as the future in the overload
    // below.
    QCoro::Task<Result> image = attachment(bytes, info.completeBaseName());
    Result result = co_await std::move(image);
    co_return result;
}

QCoro::Task<CommandCenterAttaching::Result> CommandCenterAttaching::attachment(QByteArray data, QString name)
{
    // The future is kept in a variable: a temporary inside the co_await expression does not
    // live through the suspension with this compiler.
    QFuture<std::optional<Encoded>> work = QtConcurrent::run(encodeWithThumbnail, data, name);
    const std::optional<Encoded> encoded = co_await work;
    if (!encoded)
        co_return problem(name, u"Could not read this image."_s);
    VoiceAttachment a;
    a.id = newId();
    // Name and type come from the encoder, as the format sent may differ from the one handed in.
    a.name = encoded->image.name;
    a.mime = encoded->image.mime;
    a.data = encoded->image.data;
    a.isImage = true;
    a.thumbnail = encoded->thumbnail;
    co_return a;
}

// Entries with a local path show their size even during an upload, because their contents aren't
// uploaded. In an English locale 1,500,000 bytes reads "1.5 MB", as SI units count in thousands.
QString CommandCenterAttaching::cardDetail(const VoiceAttachment &attachment, bool isUploading)
{
    if (isUploading && !attachment.localPath)
        return u"Uploading…"_s;
    const qint64 bytes = attachment.localPath ? attachment.localBytes.value_or(0) : attachment.data.size();
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat) + u" · goes with your next prompt"_s;
}

QString CommandCenterAttaching::summary(qsizetype count)
{
    return (count == 1 ? u"1 item"_s : QString::number(count) + u" items"_s)
        + u". It goes with the next prompt Command Center sends: images are uploaded, other files go by their path on this computer."_s;
}

} // namespace quorvel
