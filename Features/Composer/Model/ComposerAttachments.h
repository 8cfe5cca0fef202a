#pragma once

// The images, files and picked elements that wait in one composer to go with its next
// prompt. Images are re-encoded off the main thread and uploaded to the session's computer;
// files go by their path, and only for a session on this computer; an element's screenshot
// is uploaded and its block names the uploaded path.

#include "Features/Composer/Model/PaneDrop.h"
#include "Features/Composer/Model/PendingAttachment.h"

#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

struct ComposerAttachment {
    enum class State { uploading, ready, failed };

    QUuid id; // also the upload id
    PaneDrop::Kind kind = PaneDrop::Kind::file;
    QString name;
    QImage thumbnail; // the picture of an image; a file's icon is drawn from its path
    QString caption;
    State state = State::uploading;
    std::optional<QString> path;

    bool operator==(const ComposerAttachment &) const = default;
};

struct ComposerElement {
    QUuid id;
    PickedElement element;
    QImage thumbnail;
    ComposerAttachment::State state = ComposerAttachment::State::ready;
    std::optional<QString> screenshot;

    bool operator==(const ComposerElement &) const = default;
};

// An image ready to upload: at most 2 MiB, PNG as it came or JPEG.
struct EncodedImage {
    QByteArray data;
    QString mime;
    QString name;
};

// Where an upload landed on the session's computer, or why it did not.
struct UploadOutcome {
    std::optional<QString> path;
    QString message;
    static UploadOutcome saved(QString path) { return {std::move(path), {}}; }
    static UploadOutcome failed(QString message) { return {std::nullopt, std::move(message)}; }
};

// What the attachments need from the session's link and the view kit.
struct AttachmentUplink {
    // Runs the encoding off the main thread.
    std::function<QCoro::Task<std::optional<EncodedImage>>(QByteArray data, QString name)> encode;
    // Uploads to the session's computer (upload id, name, mime, bytes).
    std::function<QCoro::Task<UploadOutcome>(QString id, QString name, QString mime, QByteArray data)> upload;
    // The session runs on this computer: files may go by path.
    std::function<bool()> sessionIsLocal;
    // The display name of the session's computer.
    std::function<QString()> computerName;
    // The clock that names element screenshots.
    std::function<QDateTime()> now;
};

class ComposerAttachments : public QObject {
    Q_OBJECT

public:
    static inline const QString kUploading = QStringLiteral("Uploading\u2026");
    static inline const QString kUnreadable = QStringLiteral("Could not read this image");
    static inline const QString kUploadFailed = QStringLiteral("Could not upload");
    static inline const QString kPastedImageName = QStringLiteral("Pasted image");
    static inline const QString kNotAFile = QStringLiteral("Not a file that can be attached");
    static inline const QString kTooLarge = QStringLiteral("Too large to attach");
    // The largest image file read to be encoded; what is sent is at most 2 MiB.
    static constexpr qint64 kMaxImageFileBytes = 64 * 1024 * 1024;

    explicit ComposerAttachments(AttachmentUplink uplink, QObject *parent = nullptr);

    const std::vector<ComposerAttachment> &attachments() const { return m_attachments; }
    const std::vector<ComposerElement> &elements() const { return m_elements; }

    // Adds an image and starts its upload; data that is no image adds nothing.
    bool addImage(const QByteArray &data, const QString &name);
    // A pasted picture, its bytes or (without them) the clipboard's decoded image: decoded and
    // encoded off the main thread, since a huge picture would hold the window; then added as
    // addImage adds one.
    void addPastedImage(QByteArray data, QImage image, QString name);
    // An image file is read off the main thread and added as an image (a path that is not a
    // regular file, or one too large, stays as a failed tile that says why); any other file
    // or folder by its path.
    void addFile(const QUrl &url);
    // Adds a picked element and uploads its screenshot when it has one.
    void addElement(const PendingElement &pending);
    // Every item taken from the inbox, in order.
    void addPending(const std::vector<PendingAttachment> &items);

    // When the inbox revision or takesAttachments changes. A composer that does not take
    // attachments leaves them for another composer of the same session.
    struct InboxKey {
        qint64 revision = 0;
        bool takes = false;
        bool operator==(const InboxKey &) const = default;
    };
    void takeInbox(bool takesAttachments, const std::function<std::vector<PendingAttachment>()> &take);

    void removeAttachment(const QUuid &id);
    void removeElement(const QUuid &id);
    // Only the given ones, so items added while a send was prepared stay.
    void removeSent(const std::vector<QUuid> &attachmentIds, const std::vector<QUuid> &elementIds);
    void clear();

    bool anyUploading() const;
    bool anyUploaded() const;
    // Paths that go into the prompt, in the order added.
    QStringList imagePaths() const;
    QStringList filePaths() const;

    // The caption of an encoded image: "PNG · 1.2 MB · uploaded".
    static QString encodedCaption(const EncodedImage &encoded);
    // The caption of a file held for another computer.
    static QString staysHereCaption(const QString &computerName);

    // Waits until no upload is under way; used where a caller must see the outcome.
    int runningUploads() const { return m_running; }

signals:
    void attachmentsChanged();
    void elementsChanged();
    void uploadsSettled();

private:
    QCoro::Task<> uploadImage(QUuid id, QByteArray data, QString name);
    void addDecodedImage(const QByteArray &data, const QImage &thumbnail, const QString &name);
    QCoro::Task<> decodeAndAddImage(QByteArray data, QImage image, QString name);
    QCoro::Task<> uploadScreenshot(QUuid id, QByteArray data);
    void addImageFile(const QString &path);
    QCoro::Task<> readAndUploadImageFile(QUuid id, QString path, QString name);
    ComposerAttachment *findAttachment(const QUuid &id);
    ComposerElement *findElement(const QUuid &id);
    void began() { ++m_running; }
    void ended();

    AttachmentUplink m_uplink;
    std::vector<ComposerAttachment> m_attachments;
    std::vector<ComposerElement> m_elements;
    int m_running = 0;
};

} // namespace quorvel
