/*
 * Drives the attachment list through a fake uplink whose encoder and upload both finish a little
 * later on the event loop. Each test adds images, files or picked elements, checks what is visible
 * at once, then lets settle() run the loop until no upload is left and checks the final states.
 * The fake computer is shared between test and uplink, so a test can make it remote or refusing
 * and can count what reached it. It has to be declared before the attachments that point to it.
 */
#include "Features/Composer/Model/ComposerAttachments.h"
#include "UI/ImageEncoder.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using State = ComposerAttachment::State;

namespace {

// Encodes a plain filled image in memory. The format name picks the codec, so the same picture can
// arrive as PNG or as BMP.
QByteArray picture(const char *format, int w = 64, int h = 48)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

struct Upload {
    QString id, name, mime;
    qsizetype bytes = 0;
};

// The session's computer: keeps what was uploaded and answers with a path, or refuses.
struct Computer {
    std::vector<Upload> uploads;
    bool refuse = false;
    bool local = true;
};

// The view kit's encoder, started a moment later so that what happens before the encoding
// ends can be seen.
QCoro::Task<std::optional<EncodedImage>> encodeWithTheViewKit(QByteArray data, QString name)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(15));
    const auto e = co_await ui::ImageEncoder::encode(data, name);
    if (!e)
        co_return std::nullopt;
    co_return EncodedImage {e->data, e->mime, e->name};
}

// The lambdas keep the raw pointer, so the Computer must outlive every ComposerAttachments built
// on this uplink.
AttachmentUplink uplinkTo(Computer *computer)
{
    AttachmentUplink u;
    u.encode = encodeWithTheViewKit;
    u.upload = [computer](QString id, QString name, QString mime, QByteArray data) -> QCoro::Task<UploadOutcome> {
        // Recorded before the wait, so a test can see that an upload has begun before its answer
        // arrives.
        computer->uploads.push_back({id, name, mime, data.size()});
        // Copied before the coroutine suspends: changing refuse later does not alter an upload
        // already under way, and after the wait only the coroutine's own values are read, not the
        // lambda's capture.
        const bool refuse = computer->refuse;
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return refuse ? UploadOutcome::failed(QStringLiteral("That file is too large to send.")) : UploadOutcome::saved(QStringLiteral("/remote/") + name);
    };
    u.sessionIsLocal = [computer] { return computer->local; };
    u.computerName = [] { return QStringLiteral("Studio"); };
    // A fixed clock makes the generated screenshot name predictable: element-1700000000.png.
    u.now = [] { return QDateTime::fromSecsSinceEpoch(1700000000); };
    return u;
}

bool settle(ComposerAttachments &a)
{
    // Without this early return, a list with nothing running would wait the full ten seconds for a
    // signal that has already gone out or never will.
    if (a.runningUploads() == 0)
        return true;
    QSignalSpy settled(&a, &ComposerAttachments::uploadsSettled);
    return settled.wait(10000);
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    // The QFile is destroyed on return, which flushes and closes it before the caller uses the
    // path.
    return path;
}

} // namespace

class ComposerAttachmentsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void pastedImageIsEncodedAndUploaded_data();
    void pastedImageIsEncodedAndUploaded();
    void dataThatIsNoImageAddsNothing();
    void refusedUploadFails();
    void removedImageIsNotUploaded();
    void removedDuringUploadIsLeftAlone();
    void filesOnThisComputer();
    void filesForAnotherComputer();
    void imageFileGoesAsAnImage();
    void elements();
    void inboxInOrder();
    void inboxLeftForAnotherComposer();
};

void ComposerAttachmentsTest::pastedImageIsEncodedAndUploaded_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("encodedName");
    QTest::addColumn<QString>("mime");
    QTest::newRow("png stays png") << picture("PNG") << "Pasted image" << "Pasted image.png" << "image/png";
    // The encoder changes both type and extension here, so the final name and mime must come from
    // its result and not from the input.
    QTest::newRow("bmp becomes jpeg") << picture("BMP") << "Pasted image" << "Pasted image.jpg" << "image/jpeg";
    // An image without a name falls back to "image", to which the encoder's extension is added.
    QTest::newRow("empty name") << picture("PNG") << "" << "image.png" << "image/png";
}

void ComposerAttachmentsTest::pastedImageIsEncodedAndUploaded()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, name);
    QFETCH(QString, encodedName);
    QFETCH(QString, mime);
    Computer computer;
    ComposerAttachments a(uplinkTo(&computer));
    QVERIFY(a.addImage(data, name));
    QCOMPARE(a.attachments().size(), size_t(1));
    // No event loop has run since addImage, so this is the state the user sees first: an uploading
    // entry that already has its thumbnail.
    QCOMPARE(a.attachments()[0].state, State::uploading);
    QCOMPARE(a.attachments()[0].caption, QStringLiteral("Uploading\u2026"));
    QCOMPARE(a.attachments()[0].kind, PaneDrop::Kind::image);
    QVERIFY(!a.attachments()[0].thumbnail.isNull());
    QVERIFY(a.anyUploading());
    QVERIFY(settle(a));

    const ComposerAttachment &done = a.attachments()[0];
    QCOMPARE(done.state, State::ready);
    QCOMPARE(done.name, encodedName);
    QCOMPARE(done.path, std::optional<QString>(QStringLiteral("/remote/") + encodedName));
    QVERIFY(done.caption.endsWith(QStringLiteral(" \u00B7 uploaded")));
    // The caption begins with the last part of the encoded name in capitals: "Pasted image.jpg"
    // gives "JPG", then the middle dot.
    QVERIFY(done.caption.startsWith(encodedName.section(QLatin1Char('.'), -1).toUpper() + QStringLiteral(" \u00B7 ")));
    QCOMPARE(computer.uploads.size(), size_t(1));
    // The upload carries the attachment's own id, written without braces, which ties the stored
    // file to its entry.
    QCOMPARE(computer.uploads[0].id, done.id.toString(QUuid::WithoutBraces));
    QCOMPARE(computer.uploads[0].mime, mime);
    QCOMPARE(a.imagePaths(), QStringList {*done.path});
    QVERIFY(a.filePaths().isEmpty());
    QVERIFY(a.anyUploaded());
}

void ComposerAttachmentsTest::dataThatIsNoImageAddsNothing()
{
    Computer computer;
    ComposerAttachments a(uplinkTo(&computer));
    // Undecodable data is turned down at once with false, before any entry or upload exists.
    QVERIFY(!a.addImage(QByteArray("not a picture"), QStringLiteral("Pasted image")));
    QVERIFY(a.attachments().empty());
}

void ComposerAttachmentsTest::refusedUploadFails()
{
    Computer computer;
    computer.refuse = true;
    ComposerAttachments a(uplinkTo(&computer));
    a.addImage(picture("PNG"), QStringLiteral("shot"));
    QVERIFY(settle(a));
    QCOMPARE(a.attachments()[0].state, State::failed);
    // The caption is a general one; the reason given by the computer does not appear in it. The
    // failed entry stays in the list but offers no path to send.
    QCOMPARE(a.attachments()[0].caption, QStringLiteral("Could not upload"));
    QVERIFY(!a.attachments()[0].path);
    QVERIFY(a.imagePaths().isEmpty());
}

void ComposerAttachmentsTest::removedImageIsNotUploaded()
{
    Computer computer;
    ComposerAttachments a(uplinkTo(&computer));
    a.addImage(picture("PNG"), QStringLiteral("keep"));
    a.addImage(picture("PNG"), QStringLiteral("drop"));
    // Removed before the event loop has run, so the encoder is still in its 15 ms delay. When it
    // finishes, the entry is gone and its upload must not start, which is why only keep.png
    // arrives.
    a.removeAttachment(a.attachments()[1].id);
    QVERIFY(settle(a));
    QCOMPARE(a.attachments().size(), size_t(1));
    QCOMPARE(computer.uploads.size(), size_t(1));
    QCOMPARE(computer.uploads[0].name, QStringLiteral("keep.png"));
}

void ComposerAttachmentsTest::removedDuringUploadIsLeftAlone()
{
    Computer computer;
    ComposerAttachments a(uplinkTo(&computer));
    a.addImage(picture("PNG"), QStringLiteral("shot"));
    // Waits until the upload has been recorded, so the removal comes after encoding, unlike in the
    // test above. The late answer must neither bring the entry back nor keep uploadsSettled from
    // coming.
    QTRY_COMPARE_WITH_TIMEOUT(computer.uploads.size(), size_t(1), 10000);
    a.removeAttachment(a.attachments()[0].id);
    QVERIFY(settle(a));
    QVERIFY(a.attachments().empty());
}

void ComposerAttachmentsTest::filesOnThisComputer()
{
    Computer computer;
    ComposerAttachments a(uplinkTo(&computer));
    const QString pdf = writeFile(m_dir, QStringLiteral("report.pdf"), QByteArray(12, 'x'));
    const QString folder = m_dir.filePath(QStringLiteral("src"));
    QDir().mkpath(folder);

    a.addFile(QUrl::fromLocalFile(pdf));
    // The same path a second time is ignored, so four calls leave three entries.
    a.addFile(QUrl::fromLocalFile(pdf));
    a.addFile(QUrl::fromLocalFile(folder));
    // This file does not exist, yet it is still attached by path; only its caption loses the size.
    a.addFile(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("gone.txt"))));
    QCOMPARE(a.attachments().size(), size_t(3));
    QCOMPARE(a.attachments()[0].caption, QString::fromUtf8("PDF \xC2\xB7 12 bytes \xC2\xB7 by path"));
    QCOMPARE(a.attachments()[0].name, QStringLiteral("report.pdf"));
    // Files on the session's own computer are ready straight away, as there is nothing to upload
    // and no settling to wait for.
    QCOMPARE(a.attachments()[0].state, State::ready);
    QCOMPARE(a.attachments()[1].caption, QString::fromUtf8("Folder \xC2\xB7 by path"));
    QCOMPARE(a.attachments()[1].name, QStringLiteral("src"));
    // Unreadable size: the caption goes without it.
    QCOMPARE(a.attachments()[2].caption, QString::fromUtf8("TXT \xC2\xB7 by path"));
    // Folders count as file paths too, and the order is the one in which they were added.
    QCOMPARE(a.filePaths(), (QStringList {pdf, folder, m_dir.filePath(QStringLiteral("gone.txt"))}));
    QVERIFY(computer.uploads.empty());
    QVERIFY(!a.anyUploading());
}

void ComposerAttachmentsTest::filesForAnotherComputer()
{
    Computer computer;
    computer.local = false;
    ComposerAttachments a(uplinkTo(&computer));
    const QString pdf = writeFile(m_dir, QStringLiteral("far.pdf"), QByteArray(5, 'x'));
    a.addFile(QUrl::fromLocalFile(pdf));
    // Unlike for local files, a repeat is not merged here: both calls leave their own failed entry
    // without a path.
    a.addFile(QUrl::fromLocalFile(pdf));
    QCOMPARE(a.attachments().size(), size_t(2));
    for (const ComposerAttachment &att : a.attachments()) {
        QCOMPARE(att.state, State::failed);
        QCOMPARE(att.caption, QStringLiteral("Stays on this computer: only images go to Studio"));
        QVERIFY(!att.path);
    }
    QVERIFY(a.filePaths().isEmpty());
    QVERIFY(!a.anyUploaded());
}

void ComposerAttachmentsTest::imageFileGoesAsAnImage()
{
    Computer computer;
    computer.local = false;
    ComposerAttachments a(uplinkTo(&computer));
    const QString png = writeFile(m_dir, QStringLiteral("shot.v2.png"), picture("PNG"));
    a.addFile(QUrl::fromLocalFile(png));
    // Images are not merged either. Both copies are uploaded, and the same remote path is listed
    // twice.
    a.addFile(QUrl::fromLocalFile(png));
    // A missing image adds no entry at all, in contrast to the missing text file that is attached
    // by path.
    a.addFile(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("missing.png"))));
    QCOMPARE(a.attachments().size(), size_t(2));
    // Only the last suffix is dropped for the interim name, so "shot.v2.png" shows as "shot.v2"
    // until the encoder returns the full name.
    QCOMPARE(a.attachments()[0].name, QStringLiteral("shot.v2"));
    QVERIFY(settle(a));
    QCOMPARE(a.attachments()[0].name, QStringLiteral("shot.v2.png"));
    QCOMPARE(a.imagePaths(), (QStringList {QStringLiteral("/remote/shot.v2.png"), QStringLiteral("/remote/shot.v2.png")}));
}

void ComposerAttachmentsTest::elements()
{
    Computer computer;
    ComposerAttachments a(uplinkTo(&computer));
    PickedElement button;
    button.tag = QStringLiteral("button");
    a.addElement({button, picture("PNG")});
    a.addElement({button, std::nullopt});
    // An unreadable screenshot does not cost the element itself: it is kept, ready and without a
    // picture, just like one that came with none.
    a.addElement({button, QByteArray("no picture")});
    QCOMPARE(a.elements().size(), size_t(3));
    QCOMPARE(a.elements()[0].state, State::uploading);
    QCOMPARE(a.elements()[1].state, State::ready);
    QCOMPARE(a.elements()[2].state, State::ready);
    // Elements whose screenshot is still on its way count as uploading, although they are not in
    // attachments().
    QVERIFY(a.anyUploading());
    QVERIFY(settle(a));
    QCOMPARE(a.elements()[0].state, State::ready);
    QCOMPARE(a.elements()[0].screenshot, std::optional<QString>(QStringLiteral("/remote/element-1700000000.png")));
    QCOMPARE(computer.uploads.size(), size_t(1));
    QCOMPARE(computer.uploads[0].id, a.elements()[0].id.toString(QUuid::WithoutBraces));
    QVERIFY(!a.elements()[1].screenshot);

    // A refused screenshot leaves the element ready without a picture.
    computer.refuse = true;
    a.addElement({button, picture("PNG")});
    // Reads as ready, not failed, because the element's description is useful without its picture.
    QVERIFY(settle(a));
    QCOMPARE(a.elements()[3].state, State::ready);
    QVERIFY(!a.elements()[3].screenshot);
    // Elements never count as uploaded attachments.
    QVERIFY(!a.anyUploaded());
}

void ComposerAttachmentsTest::inboxInOrder()
{
    Computer computer;
    ComposerAttachments a(uplinkTo(&computer));
    const QString txt = writeFile(m_dir, QStringLiteral("a.txt"), "hi");
    PickedElement div;
    div.tag = QStringLiteral("div");
    a.addPending({PendingAttachment::file(QUrl::fromLocalFile(txt)),
                  PendingAttachment::image({QUuid::createUuid(), QByteArray("broken"), QStringLiteral("x")}),
                  PendingAttachment::image({QUuid::createUuid(), picture("PNG"), QStringLiteral("dropped")}),
                  PendingAttachment::element({div, std::nullopt})});
    QCOMPARE(a.attachments().size(), size_t(2));
    QCOMPARE(a.attachments()[0].kind, PaneDrop::Kind::file);
    // Compares only the start, since the name gains its extension once the encoder is done.
    QVERIFY(a.attachments()[1].name.startsWith(QStringLiteral("dropped")));
    QCOMPARE(a.elements().size(), size_t(1));
    QVERIFY(settle(a));
}

void ComposerAttachmentsTest::inboxLeftForAnotherComposer()
{
    Computer computer;
    ComposerAttachments a(uplinkTo(&computer));
    std::vector<PendingAttachment> inbox {PendingAttachment::file(QUrl::fromLocalFile(writeFile(m_dir, QStringLiteral("b.txt"), "b")))};
    int takes = 0;
    auto take = [&] {
        ++takes;
        // Taking empties the inbox, so whoever calls this owns the items and nobody else can get
        // them.
        return std::exchange(inbox, {});
    };
    // A composer the inbox is not meant for must not even call take, as that alone would lose the
    // items for the right one.
    a.takeInbox(false, take);
    QCOMPARE(takes, 0);
    QVERIFY(a.attachments().empty());
    a.takeInbox(true, take);
    QCOMPARE(takes, 1);
    QCOMPARE(a.attachments().size(), size_t(1));
    QVERIFY(inbox.empty());
}

// The tests need the application object and event loop this provides. The moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(ComposerAttachmentsTest)
#include "test_composer_attachments.moc"
