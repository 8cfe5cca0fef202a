/*
 * Holds the composer's attachments and elements and brings them to the point where they can be
 * sent. Coroutines decode, encode and upload through the functions of the AttachmentUplink and
 * write the result back to the tile, found by its id. Such work can outlive both the tile and this
 * object, so after a wait the code checks first the object, then the tile. uploadsSettled comes
 * when the last running task ends.
 */
#include "Features/Composer/Model/ComposerAttachments.h"

#include "Features/Composer/Model/PromptAssembly.h"
#include "Features/System/Model/RegularFile.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QBuffer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <sys/stat.h>

namespace quorvel {

namespace {

// Tiles are 168 points wide; twice that covers a dense screen.
constexpr int kThumbnailSide = 336;

// Fits a larger picture into the square with its proportions kept: 4032 x 3024 becomes 336 x 252.
// Smaller ones are not enlarged. Data that does not decode gives nullopt.
std::optional<QImage> thumbnailOf(const QByteArray &data)
{
    QImage image = QImage::fromData(data);
    if (image.isNull())
        return std::nullopt;
    if (image.width() > kThumbnailSide || image.height() > kThumbnailSide)
        image = image.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// What the worker gives back for an image file: its bytes and thumbnail, or why not.
struct ImageFileRead {
    QByteArray data;
    std::optional<QImage> thumbnail;
    QString problem;
};

QString problemOf(RegularFileRead::Outcome outcome)
{
    switch (outcome) {
    case RegularFileRead::Outcome::notRegular:
        return ComposerAttachments::kNotAFile;
    case RegularFileRead::Outcome::tooLarge:
        return ComposerAttachments::kTooLarge;
    default:
        return ComposerAttachments::kUnreadable;
    }
}

// Gives either data and thumbnail together or a problem. Runs on a worker thread, so it touches no
// member state. Kind and size are judged again here because the file may have changed since
// addImageFile() looked.
ImageFileRead readImageFile(const QString &path)
{
    ImageFileRead out;
    RegularFileRead read = readRegularFile(path, ComposerAttachments::kMaxImageFileBytes);
    if (read.outcome != RegularFileRead::Outcome::read) {
        out.problem = problemOf(read.outcome);
        return out;
    }
    out.thumbnail = thumbnailOf(read.data);
    if (!out.thumbnail)
        out.problem = ComposerAttachments::kUnreadable;
    else
        out.data = std::move(read.data);
    return out;
}

QString pathOf(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.path();
}

} // namespace

ComposerAttachments::ComposerAttachments(AttachmentUplink uplink, QObject *parent)
    : QObject(parent), m_uplink(std::move(uplink))
{
}

ComposerAttachment *ComposerAttachments::findAttachment(const QUuid &id)
{
    auto it = std::find_if(m_attachments.begin(), m_attachments.end(), [&](const ComposerAttachment &a) { return a.id == id; });
    return it == m_attachments.end() ? nullptr : &*it;
}

ComposerElement *ComposerAttachments::findElement(const QUuid &id)
{
    auto it = std::find_if(m_elements.begin(), m_elements.end(), [&](const ComposerElement &e) { return e.id == id; });
    return it == m_elements.end() ? nullptr : &*it;
}

// Pairs with began(). The coroutines below call it on each way out while the object lives; where
// self is gone they return without it, since members may no longer be touched. A missed call would
// keep uploadsSettled from being emitted.
void ComposerAttachments::ended()
{
    if (--m_running == 0)
        emit uploadsSettled();
}

// Decodes on the calling thread. False means the data did not decode and nothing was added.
bool ComposerAttachments::addImage(const QByteArray &data, const QString &name)
{
    auto thumbnail = thumbnailOf(data);
    if (!thumbnail)
        return false;
    addDecodedImage(data, *thumbnail, name);
    return true;
}

void ComposerAttachments::addDecodedImage(const QByteArray &data, const QImage &thumbnail, const QString &name)
{
    ComposerAttachment a;
    a.id = QUuid::createUuid();
    a.kind = PaneDrop::Kind::image;
    a.name = name;
    a.thumbnail = thumbnail;
    a.caption = kUploading;
    a.state = ComposerAttachment::State::uploading;
    // The tile goes in before the upload starts: uploadImage() finds it by id and takes a missing
    // one as removed.
    m_attachments.push_back(a);
    emit attachmentsChanged();
    uploadImage(a.id, data, name);
}

void ComposerAttachments::addPastedImage(QByteArray data, QImage image, QString name)
{
    decodeAndAddImage(std::move(data), std::move(image), std::move(name));
}

// No tile shows while a paste is being decoded, and data that does not decode adds none. The
// arguments come by value because the coroutine goes on after its caller has returned.
QCoro::Task<> ComposerAttachments::decodeAndAddImage(QByteArray data, QImage image, QString name)
{
    began();
    QPointer<ComposerAttachments> self(this);
    struct Decoded {
        QByteArray data;
        std::optional<QImage> thumbnail;
    };
    auto decoding = QtConcurrent::run([data = std::move(data), image = std::move(image)]() mutable {
        Decoded out;
        // A picture without encoded bytes is written out as PNG, so both cases carry on as bytes;
        // when bytes came along they are used and the image is ignored.
        if (data.isEmpty() && !image.isNull()) {
            QBuffer buffer(&out.data);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        } else {
            out.data = std::move(data);
        }
        if (!out.data.isEmpty())
            out.thumbnail = thumbnailOf(out.data);
        return out;
    });
    Decoded decoded = co_await std::move(decoding);
    if (!self)
        co_return;
    if (decoded.thumbnail)
        addDecodedImage(decoded.data, *decoded.thumbnail, name);
    // Comes after addDecodedImage(), whose upload has already called began(), so the running count
    // does not touch zero in between.
    ended();
}

// Takes a tile from uploading to ready or failed. An uplink without an encode function ends like
// an image that cannot be encoded.
QCoro::Task<> ComposerAttachments::uploadImage(QUuid id, QByteArray data, QString name)
{
    began();
    QPointer<ComposerAttachments> self(this);
    std::optional<EncodedImage> encoded;
    if (m_uplink.encode)
        encoded = co_await m_uplink.encode(data, name);
    if (!self)
        co_return;
    ComposerAttachment *a = findAttachment(id);
    if (!encoded) {
        if (a) {
            a->state = ComposerAttachment::State::failed;
            a->caption = kUnreadable;
            emit attachmentsChanged();
        }
        ended();
        co_return;
    }
    // Removed while it was being encoded: the person no longer wants it sent.
    if (!a) {
        ended();
        co_return;
    }
    a->name = encoded->name;
    a->caption = encodedCaption(*encoded);
    emit attachmentsChanged();

    // Stays in force when there is no upload function, so the tile then ends as failed.
    UploadOutcome outcome = UploadOutcome::failed(QString());
    if (m_uplink.upload)
        outcome = co_await m_uplink.upload(id.toString(QUuid::WithoutBraces), encoded->name, encoded->mime, encoded->data);
    if (!self)
        co_return;
    if ((a = findAttachment(id))) {
        if (outcome.path) {
            a->path = outcome.path;
            a->state = ComposerAttachment::State::ready;
        } else {
            a->state = ComposerAttachment::State::failed;
            a->caption = kUploadFailed;
        }
        emit attachmentsChanged();
    }
    ended();
}

// Images take the upload path; other files are not uploaded. In a local session the tile carries
// the file's own path and is ready at once; otherwise it is shown as failed, with a caption that
// says why, and gets no path.
void ComposerAttachments::addFile(const QUrl &url)
{
    const QString path = pathOf(url);
    if (PaneDrop::kind(url) == PaneDrop::Kind::image) {
        addImageFile(path);
        return;
    }
    // A tile without a path matches nothing, so this stops a second copy of a file already held by
    // its path.
    for (const ComposerAttachment &a : m_attachments) {
        if (a.path == path)
            return;
    }
    const QFileInfo info(path);
    const bool exists = info.exists();
    const bool isFolder = exists && info.isDir();
    std::optional<qint64> size;
    if (exists && !isFolder)
        size = info.size();
    // A folder URL that ends in a slash has no file name: for /work/docs/ both the URL and the
    // file info give an empty one, and the cleaned path /work/docs yields "docs".
    QString name = url.fileName();
    if (name.isEmpty())
        name = info.fileName().isEmpty() ? QDir::cleanPath(path).section(QLatin1Char('/'), -1) : info.fileName();

    ComposerAttachment a;
    a.id = QUuid::createUuid();
    a.kind = PaneDrop::Kind::file;
    a.name = name;
    if (m_uplink.sessionIsLocal && m_uplink.sessionIsLocal()) {
        a.caption = PaneDrop::caption(PaneDrop::Kind::file, name, size, isFolder);
        a.state = ComposerAttachment::State::ready;
        a.path = path;
    } else {
        a.caption = staysHereCaption(m_uplink.computerName ? m_uplink.computerName() : QStringLiteral("Computer"));
        a.state = ComposerAttachment::State::failed;
    }
    m_attachments.push_back(a);
    emit attachmentsChanged();
}

void ComposerAttachments::addImageFile(const QString &path)
{
    // Looking does not open: a FIFO or device under an image's name is refused here, and a
    // name that is not there adds nothing.
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return;
    ComposerAttachment a;
    a.id = QUuid::createUuid();
    a.kind = PaneDrop::Kind::image;
    // Drops the last suffix: trip.day1.png becomes trip.day1. Once encoded, the tile takes the
    // encoded image's name.
    a.name = QFileInfo(path).completeBaseName();
    // stat() follows links, so a link is judged by its target. A file of exactly
    // kMaxImageFileBytes still passes. A refused file keeps a failed tile to show the reason.
    if (!S_ISREG(st.st_mode) || st.st_size > kMaxImageFileBytes) {
        a.caption = S_ISREG(st.st_mode) ? kTooLarge : kNotAFile;
        a.state = ComposerAttachment::State::failed;
        m_attachments.push_back(a);
        emit attachmentsChanged();
        return;
    }
    a.caption = kUploading;
    a.state = ComposerAttachment::State::uploading;
    m_attachments.push_back(a);
    emit attachmentsChanged();
    readAndUploadImageFile(a.id, path, a.name);
}

QCoro::Task<> ComposerAttachments::readAndUploadImageFile(QUuid id, QString path, QString name)
{
    began();
    QPointer<ComposerAttachments> self(this);
    // Read and decoded off the main thread: a large picture or a slow disk must not hold the window.
    ImageFileRead read = co_await QtConcurrent::run(readImageFile, path);
    if (!self)
        co_return;
    ComposerAttachment *a = findAttachment(id);
    if (a && !read.thumbnail) {
        a->state = ComposerAttachment::State::failed;
        a->caption = read.problem;
        emit attachmentsChanged();
    } else if (a) {
        a->thumbnail = *read.thumbnail;
        emit attachmentsChanged();
        // Starts before ended() below, so uploadsSettled is not emitted between the read and the
        // upload.
        uploadImage(id, std::move(read.data), name);
    }
    ended();
}

// An element can go without a picture, so a missing or undecodable screenshot makes it ready at
// once instead of failed.
void ComposerAttachments::addElement(const PendingElement &pending)
{
    std::optional<QImage> thumbnail;
    if (pending.screenshot)
        thumbnail = thumbnailOf(*pending.screenshot);
    ComposerElement e;
    e.id = QUuid::createUuid();
    e.element = pending.element;
    if (thumbnail)
        e.thumbnail = *thumbnail;
    e.state = thumbnail ? ComposerAttachment::State::uploading : ComposerAttachment::State::ready;
    m_elements.push_back(e);
    emit elementsChanged();
    if (thumbnail)
        uploadScreenshot(e.id, *pending.screenshot);
}

// The element ends as ready whether or not the encoding and upload succeed; what differs is
// whether its screenshot holds a path. Until then anyUploading() counts it.
QCoro::Task<> ComposerAttachments::uploadScreenshot(QUuid id, QByteArray data)
{
    began();
    QPointer<ComposerAttachments> self(this);
    const QString name = PromptAssembly::elementScreenshotName(m_uplink.now ? m_uplink.now() : QDateTime::currentDateTimeUtc());
    std::optional<EncodedImage> encoded;
    if (m_uplink.encode)
        encoded = co_await m_uplink.encode(data, name);
    if (!self)
        co_return;
    ComposerElement *e = findElement(id);
    if (!e) {
        ended();
        co_return;
    }
    if (!encoded) {
        e->screenshot.reset();
        e->state = ComposerAttachment::State::ready;
        emit elementsChanged();
        ended();
        co_return;
    }
    UploadOutcome outcome = UploadOutcome::failed(QString());
    if (m_uplink.upload)
        outcome = co_await m_uplink.upload(id.toString(QUuid::WithoutBraces), encoded->name, encoded->mime, encoded->data);
    if (!self)
        co_return;
    if ((e = findElement(id))) {
        e->screenshot = outcome.path;
        e->state = ComposerAttachment::State::ready;
        emit elementsChanged();
    }
    ended();
}

void ComposerAttachments::addPending(const std::vector<PendingAttachment> &items)
{
    for (const PendingAttachment &item : items) {
        if (const PendingImage *image = item.asImage())
            addImage(image->data, image->name);
        else if (const QUrl *url = item.asFile())
            addFile(*url);
        else if (const PendingElement *element = item.asElement())
            addElement(*element);
    }
}

// The check comes before take(), so a composer that takes no attachments leaves the source
// untouched.
void ComposerAttachments::takeInbox(bool takesAttachments, const std::function<std::vector<PendingAttachment>()> &take)
{
    if (!takesAttachments || !take)
        return;
    addPending(take());
}

// Does not stop a running upload: its coroutine finds the id gone after its next wait and lets the
// result drop. An unknown id emits nothing.
void ComposerAttachments::removeAttachment(const QUuid &id)
{
    const auto before = m_attachments.size();
    std::erase_if(m_attachments, [&](const ComposerAttachment &a) { return a.id == id; });
    if (m_attachments.size() != before)
        emit attachmentsChanged();
}

void ComposerAttachments::removeElement(const QUuid &id)
{
    const auto before = m_elements.size();
    std::erase_if(m_elements, [&](const ComposerElement &e) { return e.id == id; });
    if (m_elements.size() != before)
        emit elementsChanged();
}

// Works by id, so items added since the ids were gathered stay. Both lists are trimmed before
// either signal, so a listener sees them in step.
void ComposerAttachments::removeSent(const std::vector<QUuid> &attachmentIds, const std::vector<QUuid> &elementIds)
{
    auto in = [](const std::vector<QUuid> &ids, const QUuid &id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    const auto attachmentsBefore = m_attachments.size();
    const auto elementsBefore = m_elements.size();
    std::erase_if(m_attachments, [&](const ComposerAttachment &a) { return in(attachmentIds, a.id); });
    std::erase_if(m_elements, [&](const ComposerElement &e) { return in(elementIds, e.id); });
    if (m_attachments.size() != attachmentsBefore)
        emit attachmentsChanged();
    if (m_elements.size() != elementsBefore)
        emit elementsChanged();
}

// Leaves the running count alone: tasks under way still reach ended(), and uploadsSettled follows.
void ComposerAttachments::clear()
{
    if (!m_attachments.empty()) {
        m_attachments.clear();
        emit attachmentsChanged();
    }
    if (!m_elements.empty()) {
        m_elements.clear();
        emit elementsChanged();
    }
}

// Goes by the tiles' states and not the running count, so a paste still being decoded, which has
// no tile yet, does not count.
bool ComposerAttachments::anyUploading() const
{
    return std::any_of(m_attachments.begin(), m_attachments.end(), [](const ComposerAttachment &a) { return a.state == ComposerAttachment::State::uploading; })
        || std::any_of(m_elements.begin(), m_elements.end(), [](const ComposerElement &e) { return e.state == ComposerAttachment::State::uploading; });
}

// Goes by the path, whatever gave it: a local file counts, an element's screenshot does not.
bool ComposerAttachments::anyUploaded() const
{
    return std::any_of(m_attachments.begin(), m_attachments.end(), [](const ComposerAttachment &a) { return a.path.has_value(); });
}

// Images still uploading or failed have no path and are left out.
QStringList ComposerAttachments::imagePaths() const
{
    QStringList out;
    for (const ComposerAttachment &a : m_attachments) {
        if (a.kind == PaneDrop::Kind::image && a.path)
            out << *a.path;
    }
    return out;
}

QStringList ComposerAttachments::filePaths() const
{
    QStringList out;
    for (const ComposerAttachment &a : m_attachments) {
        if (a.kind == PaneDrop::Kind::file && a.path)
            out << *a.path;
    }
    return out;
}

// The suffix needs a dot with text on both sides: "shot.png" gives "PNG", while "shot", ".png" and
// "shot." give "File".
QString ComposerAttachments::encodedCaption(const EncodedImage &encoded)
{
    const qsizetype dot = encoded.name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot > 0 && dot < encoded.name.size() - 1 ? encoded.name.mid(dot + 1).toUpper() : QStringLiteral("File");
    return ext + QStringLiteral(" \u00B7 ") + PaneDrop::byteCountText(encoded.data.size()) + QStringLiteral(" \u00B7 uploaded");
}

QString ComposerAttachments::staysHereCaption(const QString &computerName)
{
    return QStringLiteral("Stays on this computer: only images go to ") + computerName;
}

} // namespace quorvel
