// What a sent prompt shows besides its text, the quote chips and their popover, and the drop
// zone over a pane with its overlay.

#include "ComposerViewSupport.h"
#include "tests/support/PictureProbe.h"

#include "Features/Composer/Views/CanvasChips.h"

#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Composer/Views/PaneDropZone.h"
#include "Features/Composer/Views/SentViews.h"
#include "Features/Sidebar/Model/SidebarDrop.h"
#include "LinkClients/FeatureClients.h"
#include "Link/MacLink.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace quorvel;
using namespace quorvel::test;
using namespace quorvel::views;

namespace {

// Writes an 800 by 400 picture of one colour into dir and returns its full path. The format is
// given as PNG, so the ending of name does not choose the encoding. The file goes away with dir,
// so dir has to outlive each view that still has to load the path.
QString writePicture(const QTemporaryDir &dir, const QString &name)
{
    QImage image(800, 400, QImage::Format_RGB32);
    image.fill(QColor(0x5b, 0x9c, 0xf6));
    const QString path = dir.filePath(name);
    image.save(path, "PNG");
    return path;
}

// Builds the least a test needs of a session: the name repeats the id, and fields not set here
// keep their defaults.
Session session(const QString &id, SessionStatus status)
{
    Session s;
    s.id = id;
    s.name = id;
    s.agent = AgentKind::claude();
    s.status = status;
    return s;
}

// Stands in for the desktop's opener of a scheme, so that nothing is launched.
class Opener : public QObject {
    Q_OBJECT
public:
    // The addresses received, in order of arrival; an empty list means nothing asked the desktop
    // to open anything.
    QList<QUrl> opened;
public slots:
    // QDesktopServices finds this slot by the name given to setUrlHandler and calls it with one
    // QUrl, so the name, the parameter and its place under slots all have to stay.
    void open(const QUrl &url) { opened << url; }
};

// A pane's session as the drop zone reads it.
struct DropHost : PaneDropHost {
    explicit DropHost(Session s) : session(std::move(s)) {}
    // Hands out a copy, so a caller can't change the host's session through it.
    Session paneSession() const override { return session; }
    // Inside the struct this name hides the session() helper above; the tests call the helper from
    // outside and pass its result in.
    Session session;
};

} // namespace

// The tests share no members: folders, links, panes and inboxes are locals of each one. What does
// reach past a test is process-wide state, the URL handlers and the chosen colour scheme, and the
// tests that change it set it back at their end.
class TestSentAndDrop : public QObject {
    Q_OBJECT

private slots:
    // QTest runs this once before the first test, so the preparation is done before any view is
    // built.
    void initTestCase() { prepareViews(); }

    // The 3 comes from the count attribute: the block's body is prose and lists no single marks.
    // The chip has therefore nothing to open, and a click must leave it closed.
    void sentMarksShowTheirCountOnly()
    {
        const SentPrompt sent = SentPrompt::parse(QStringLiteral("Fix these\n\n<canvas-annotations count=\"3\">\nMy feedback on the canvas boards in /p.\n"
                                                                 "Act on these in the boards.\n</canvas-annotations>"));
        SentAttachments view(sent);
        view.show();
        const auto chips = view.chipRow()->findChildren<AnnotationsChip *>();
        QCOMPARE(chips.size(), 1);
        QCOMPARE(chips[0]->count(), 3);
        QCOMPARE(chips[0]->toolTip(), QStringLiteral("Canvas annotations"));
        QTest::mouseClick(chips[0], Qt::LeftButton);
        QVERIFY(!chips[0]->showsList());
        QCOMPARE(view.chipTitles(), std::vector<QString> {QStringLiteral("3 annotations")});
    }

    // One sent text carries a quote, a canvas, two pictures and a file, and each has to land in
    // its own row. The picture paths are in one comma-separated list, the file in a group of its
    // own.
    void sentPromptRows()
    {
        QTemporaryDir dir;
        const QString shot = writePicture(dir, QStringLiteral("header.png"));
        const QString text = QStringLiteral("Match the header to the docs\n\n"
                                            "<picked-text url=\"https://www.example.com/guide\" title=\"Style guide\">\n"
                                            "Headers use the display face at 26 points.\n</picked-text>\n\n"
                                            "<design-canvas folder=\"/home/me/.quorvel/canvas/a\">board</design-canvas>"
                                            " (attached images: %1, /nowhere/missing.png) (attached file: /home/me/spec.pdf)")
                                 .arg(shot);
        const SentPrompt sent = SentPrompt::parse(text);
        // Both paths count, though /nowhere/missing.png does not exist: a missing file shows up
        // only later, in its own box.
        QCOMPARE(sent.imagePaths.size(), 2);
        SentAttachments view(sent);
        view.resize(640, 600);
        view.show();
        QVERIFY(view.chipRow());
        // The canvas comes first although the quote stands before it in the text, so the order of
        // the chips does not follow the order of the blocks.
        QCOMPARE(view.chipTitles(), (std::vector<QString> {QStringLiteral("Canvas"), QStringLiteral("\u201CHeaders use the display face at 26 points.\u201D")}));
        // The sent canvas chip has no remove button; its help names the folder.
        const auto canvases = view.chipRow()->findChildren<CanvasChip *>();
        QCOMPARE(canvases.size(), 1);
        QVERIFY(!canvases[0]->removeButton());
        QCOMPARE(canvases[0]->toolTip(), QStringLiteral("Designs on the canvas: /home/me/.quorvel/canvas/a"));
        const auto images = view.imageRow()->findChildren<SentImage *>();
        QCOMPARE(images.size(), 2);
        // The pictures settle some time after the view is shown, hence the polling. One that can't
        // be loaded still keeps its place in the row.
        QTRY_VERIFY(images[0]->hasImage());
        QTRY_VERIFY(images[1]->isMissing());
        // The spoken name holds only the file's name, without its folder.
        QCOMPARE(images[1]->accessibleName(), QStringLiteral("Attached image missing.png"));
        const auto files = view.fileRow()->findChildren<SentFile *>();
        QCOMPARE(files.size(), 1);
        QCOMPARE(files[0]->toolTip(), QStringLiteral("/home/me/spec.pdf"));
        screenshotBoth(&view, QStringLiteral("sent-attachments"), 640);

        // Files only: no chip row, no image row; the file row is there even when empty.
        SentAttachments filesOnly(SentPrompt::parse(QStringLiteral("Read these (attached files: /a/one.txt, /a/two.txt)")));
        // This view and the next are never shown: their rows are there, or null, as soon as the
        // constructor has run.
        QVERIFY(!filesOnly.chipRow());
        QVERIFY(!filesOnly.imageRow());
        QCOMPARE(filesOnly.fileRow()->findChildren<SentFile *>().size(), 2);
        SentAttachments nothing(SentPrompt::parse(QStringLiteral("Just text")));
        QVERIFY(nothing.fileRow());
        QCOMPARE(nothing.fileRow()->findChildren<SentFile *>().size(), 0);
    }

    // A path from the service's text names anything it likes: only a regular image within
    // the upload limit becomes a thumbnail, and nothing on this computer is opened for a
    // session on another one.
    void sentImagePaths_data()
    {
        // "what" picks the kind of file the test makes, "here" is the answer to whether the
        // session runs on this computer, and "state" is the expected SentImage state, carried as
        // an int and compared as one.
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("here");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("shown");
        using S = SentImage::State;
        QTest::newRow("small image") << "image" << true << int(S::shown) << "";
        // Opening a FIFO for reading blocks until something writes to it, and here nothing does. A
        // view that opened it without looking at its type first would hang instead of ending as
        // missing.
        QTest::newRow("FIFO") << "fifo" << true << int(S::missing) << "pipe.png";
        QTest::newRow("folder") << "dir" << true << int(S::missing) << "shots.png";
        // This device never reaches an end, so a reader that waits for one would never finish.
        QTest::newRow("device") << "device" << true << int(S::missing) << "zero";
        QTest::newRow("over the upload limit") << "large" << true << int(S::missing) << "large.png";
        // The same good picture as in the first row; only the answer about the computer differs,
        // so that alone must lead to "elsewhere".
        QTest::newRow("session on another computer") << "image" << false << int(S::elsewhere) << "small.png\nNot on this computer";
    }
    void sentImagePaths()
    {
        QFETCH(QString, what);
        QFETCH(bool, here);
        QFETCH(int, state);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        QString path;
        if (what == QLatin1String("image")) {
            path = writePicture(dir, QStringLiteral("small.png"));
        } else if (what == QLatin1String("fifo")) {
            path = dir.filePath(QStringLiteral("pipe.png"));
            // mkfifo is a plain system call: it takes the path in the file system's encoding and
            // returns 0 on success.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (what == QLatin1String("dir")) {
            path = dir.filePath(QStringLiteral("shots.png"));
            // A folder whose name ends like a picture's, so the ending alone can't make it pass
            // for one.
            QVERIFY(QDir().mkpath(path));
        } else if (what == QLatin1String("device")) {
            path = QStringLiteral("/dev/zero");
        } else if (what == QLatin1String("large")) {
            // A picture that decodes, padded past the limit after its end.
            path = writePicture(dir, QStringLiteral("large.png"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::Append));
            // The zeros alone fill the whole limit, so with the picture in front of them the file
            // is over it by the picture's own size.
            f.write(QByteArray(int(MacLink::kMaxUploadBytes), '\0'));
            // Closing writes out what is still buffered, so the file has its full size before
            // anything reads it.
            f.close();
            // Shows that the padded file still decodes; the missing state expected below then
            // comes from its size and not from a broken picture.
            QVERIFY(!QImage(path).isNull());
        }
        // Set by the callback, so the test can tell when the view asks, besides what it does with
        // the answer.
        bool asked = false;
        SentImage view(path, [&] {
            asked = true;
            return here;
        });
        // Building the view neither asks about the computer nor settles the state; both wait until
        // it is shown.
        QCOMPARE(view.state(), SentImage::State::waiting);
        QVERIFY(!asked);
        view.show();
        QTRY_VERIFY(view.state() != SentImage::State::waiting);
        QVERIFY(asked);
        QCOMPARE(int(view.state()), state);
        QCOMPARE(view.shownText(), shown);
        // The help keeps the full path in every state, also where the box shows just a file name
        // or no picture at all.
        QCOMPARE(view.toolTip(), path);
        if (!here) {
            QCOMPARE(view.accessibleDescription(), QStringLiteral("Not on this computer"));
            saveArtifact(&view, QStringLiteral("sent-image-elsewhere"));
            {
                // The box says where the picture is instead of showing an empty frame.
                const QImage shot = picture(&view);
                // The reference colour is read from the box itself, one pixel below the middle of
                // its top edge, so the check is not tied to a fixed colour of the theme.
                QVERIFY(pixelsBeyond(shot, &view, &view, colourAt(shot, &view, &view, QPointF(view.width() / 2.0, 1))) >= 20);
            }
        }
    }

    void sentElementScreenshots_data()
    {
        // "image" says whether the chip ends up with a picture. It is true only for a real picture
        // and a session on this computer.
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("here");
        QTest::addColumn<bool>("image");
        QTest::newRow("screenshot here") << "image" << true << true;
        QTest::newRow("screenshot on another computer") << "image" << false << false;
        // Neither a picture nor "elsewhere": the session is on this computer, but the path does
        // not lead to a regular file.
        QTest::newRow("FIFO for a screenshot") << "fifo" << true << false;
        QTest::newRow("no screenshot line") << "none" << true << false;
    }
    void sentElementScreenshots()
    {
        QFETCH(QString, what);
        QFETCH(bool, here);
        QFETCH(bool, image);
        QTemporaryDir dir;
        QString shot;
        if (what == QLatin1String("image")) {
            shot = writePicture(dir, QStringLiteral("element-1.png"));
        } else if (what == QLatin1String("fifo")) {
            shot = dir.filePath(QStringLiteral("element-2.png"));
            QCOMPARE(::mkfifo(QFile::encodeName(shot).constData(), 0600), 0);
        }
        // The screenshot line is written only when a path was made. For "none" the block holds
        // just the selector, which has to parse as an element too.
        const QString block = QStringLiteral("<picked-element name=\"SaveButton\">\nselector: main > button\n")
            + (shot.isEmpty() ? QString() : QStringLiteral("screenshot: ") + shot + QLatin1Char('\n')) + QStringLiteral("</picked-element>");
        const SentPrompt sent = SentPrompt::parse(QStringLiteral("Make it gold\n\n") + block);
        QCOMPARE(sent.elements.size(), size_t(1));
        SentAttachments view(sent, [here] { return here; });
        view.resize(520, 80);
        view.show();
        const auto chips = view.chipRow()->findChildren<SentElementChip *>();
        QCOMPARE(chips.size(), 1);
        SentElementChip *chip = chips[0];
        QCOMPARE(chip->accessibleName(), QStringLiteral("Picked element SaveButton"));
        // The answers of hasImage and isElsewhere are compared only once the chip has settled;
        // read earlier, they could still change.
        QTRY_VERIFY(chip->isSettled());
        QCOMPARE(chip->hasImage(), image);
        // Only a picture of a session on another computer counts as elsewhere. The FIFO row and
        // the row without a path expect false.
        QCOMPARE(chip->isElsewhere(), what == QLatin1String("image") && !here);
        QTest::mouseClick(chip, Qt::LeftButton);
        QVERIFY(chip->showsDetails());
        QCOMPARE(bool(chip->details()->findChild<QLabel *>(QStringLiteral("element-screenshot"))), image);
        // The popover agrees with the chip: it holds the picture, or the note that it is
        // elsewhere, or neither, as in the FIFO row.
        QCOMPARE(bool(chip->details()->findChild<QWidget *>(QStringLiteral("element-screenshot-elsewhere"))), chip->isElsewhere());
        if (image)
            saveArtifact(chip->details(), QStringLiteral("sent-element-details"));
        chip->details()->close();
    }

    // The popover's address opens only what the feed opens; anything else is text.
    void quoteLinkSchemes_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("link");
        QTest::newRow("https") << "https://www.example.com/guide" << true;
        QTest::newRow("http") << "http://example.org/a" << true;
        QTest::newRow("mailto") << "mailto:ada@example.com" << true;
        // QUrl turns the scheme into lower case, so this address reaches the handler registered
        // for "https" and equals QUrl(url) in the comparison.
        QTest::newRow("capital scheme") << "HTTPS://example.com/b" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("ftp") << "ftp://example.com/x" << false;
        QTest::newRow("custom scheme") << "vscode://file/home/ada/x" << false;
    }
    void quoteLinkSchemes()
    {
        QFETCH(QString, url);
        QFETCH(bool, link);
        Opener opener;
        // Holds the scheme of every row, refused ones included. An address opened by mistake would
        // then be recorded by the opener and fail the test, and no program would start.
        const QStringList schemes {"https", "http", "mailto", "file", "javascript", "ftp", "vscode"};
        for (const QString &scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, &opener, "open");
        QuoteDetails details(SentQuote {QStringLiteral("A passage"), url, QStringLiteral("Page")});
        details.show();
        auto *address = qobject_cast<QLabel *>(details.addressView());
        QVERIFY(address);
        // A label that opens links by itself goes straight to the desktop and would bypass the
        // popover's own check of the scheme.
        QVERIFY(!address->openExternalLinks());
        QCOMPARE(address->objectName(), link ? QStringLiteral("quote-link") : QStringLiteral("quote-address"));
        QCOMPARE(QuoteDetails::opensAddress(QUrl(url)), link);
        if (link) {
            // A click on the address's first letters follows the link.
            QTest::mouseClick(address, Qt::LeftButton, {}, QPoint(3, address->fontMetrics().height() / 2));
            // Exactly one opening per click; a second handler on the same signal would make it
            // two.
            QTRY_COMPARE(opener.opened.size(), 1);
            QCOMPARE(opener.opened.first(), QUrl(url));
        } else {
            QTest::mouseClick(address, Qt::LeftButton, {}, QPoint(3, address->fontMetrics().height() / 2));
            // A plain text label does not send this signal on a click, so it is sent by hand.
            // Together with the direct call of openAddress below, it shows that the refusal does
            // not rest only on there being no link to click.
            Q_EMIT address->linkActivated(url);
            QVERIFY(!details.openAddress());
            // Gives an opening that was merely queued the time to arrive before the list is
            // checked for being empty.
            QTest::qWait(20);
            QVERIFY(opener.opened.isEmpty());
            // The address stands as it was given, with no link markup around it.
            QCOMPARE(address->text(), url);
        }
        // The handlers belong to the whole process and point at this test's local opener, so they
        // are taken back before it goes out of scope.
        for (const QString &scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    void quoteChip_data()
    {
        // "source" is what the chip's help names, "header" is the popover's title, and "address"
        // is the object name of its address view, which tells a link from plain text.
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("address");
        QTest::newRow("secure page with title") << "https://www.example.com/a" << "Docs" << "example.com" << "Docs" << "quote-link";
        // Without a title the header falls back to the source, here the host.
        QTest::newRow("no title") << "https://news.example.org/x" << "" << "news.example.org" << "news.example.org" << "quote-link";
        // Without a scheme QUrl finds no host in this text, so the whole of it serves as the
        // source, and the address is text, not a link.
        QTest::newRow("no scheme") << "example.com/page" << "" << "example.com/page" << "example.com/page" << "quote-address";
        QTest::newRow("no address") << "" << "Notes" << "" << "Notes" << "";
    }
    void quoteChip()
    {
        QFETCH(QString, url);
        QFETCH(QString, title);
        QFETCH(QString, source);
        QFETCH(QString, header);
        QFETCH(QString, address);
        // Starts with two line breaks and has two lines of words: the excerpt has to skip the
        // blank lines and stop at the end of the first line that holds text.
        SentQuote q {QStringLiteral("\n\nFirst line with text\nsecond line"), url, title};
        QuoteChip chip(q);
        chip.resize(chip.sizeHint());
        chip.show();
        QCOMPARE(chip.toolTip(), QStringLiteral("Quote from ") + source + QStringLiteral(" · click to read it"));
        QCOMPARE(chip.accessibleName(), QStringLiteral("Quote from ") + source + QStringLiteral(": First line with text"));
        QCOMPARE(chip.excerptText(), QStringLiteral("\u201CFirst line with text\u201D"));
        QTest::mouseClick(&chip, Qt::LeftButton);
        QVERIFY(chip.showsDetails());
        QCOMPARE(chip.details()->titleText(), header);
        // A quote may have no address view. Null is turned into an empty name here, so that case
        // can be compared like the others.
        QCOMPARE(chip.details()->addressView() ? chip.details()->addressView()->objectName() : QString(), address);
        // The same click that opened the popover closes it again.
        QTest::mouseClick(&chip, Qt::LeftButton);
        QVERIFY(!chip.showsDetails());
    }

    void dropClassification_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("sessionDrag");
        QTest::addColumn<bool>("ended");
        // One number holds the whole expectation: below zero the drag is refused, 0 is a session
        // drag, and a number above zero is how many attachments are announced.
        QTest::addColumn<int>("hover"); // -1 none, 0 session, n attachments
        // The folder counts as one item like the files. None of these paths has to exist, since
        // the count follows from the addresses in the drag.
        QTest::newRow("three files") << QStringList {"/a/one.pdf", "/a/two.png", "/a/folder"} << false << false << 3;
        QTest::newRow("files on an ended session") << QStringList {"/a/one.pdf"} << false << true << -1;
        // Unlike files, a dragged session is taken even where the pane's own session has ended.
        QTest::newRow("session over an ended session") << QStringList {} << true << true << 0;
        QTest::newRow("nothing it takes") << QStringList {} << false << false << -1;
    }
    void dropClassification()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, sessionDrag);
        QFETCH(bool, ended);
        QFETCH(int, hover);
        PairedDaemon d;
        d.id = QStringLiteral("attic");
        d.name = QStringLiteral("Attic");
        MacLink link(d);
        attachFeatureClients(link);
        QWidget pane;
        // Pairs of the session id and the attachment, in the order the zone sends them. It is
        // declared before the zone, whose signal writes into it by reference.
        std::vector<std::pair<QString, PendingAttachment>> inbox;
        const DropHost host(session(QStringLiteral("s1"), ended ? SessionStatus::gone : SessionStatus::idle));
        // The zone gets plain pointers to the link, the pane and the host. All three are declared
        // before it and so are destroyed after it.
        PaneDropZone zone(&link, &pane, &host);
        connect(&zone, &PaneDropZone::attachmentDropped, &zone,
                [&](const QString &id, PendingAttachment a) { inbox.emplace_back(id, std::move(a)); });
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString &f : files)
            urls << QUrl::fromLocalFile(f);
        // In the row with nothing to take no address list is set at all, so the drag carries no
        // data of any kind.
        if (!urls.isEmpty())
            mime.setUrls(urls);
        // The dragged session is s2 and the pane shows s1, so this is one session dropped on
        // another.
        if (sessionDrag)
            mime.setData(SessionDragItem::mimeType, SessionDragItem {QStringLiteral("s2"), {}, {}}.toJson());
        // The result is empty when the zone refuses the drag, so it is tested before it is read.
        const auto h = zone.hover(&mime);
        if (hover < 0)
            QVERIFY(!h);
        else if (hover == 0)
            QVERIFY(h && h->what == PaneDrop::Hover::Case::session);
        else
            QVERIFY(h && *h == PaneDrop::Hover::attachments(hover));
        // The drop must keep what the hover announced. Three files give hover 3, taken, and 3
        // attachments; a session gives 0, taken, but no attachment, as it does not arrive through
        // this signal; files on an ended session give -1, not taken, and none.
        const bool taken = zone.perform(&mime);
        QCOMPARE(taken, hover >= 0);
        QCOMPARE(int(inbox.size()), hover > 0 ? hover : 0);
        for (size_t i = 0; i < inbox.size(); ++i) {
            QCOMPARE(inbox[i].first, QStringLiteral("s1"));
            // Each file arrives as its own signal, in the order of the drag, and keeps its address
            // unchanged.
            QCOMPARE(*inbox[i].second.asFile(), urls[int(i)]);
        }
    }

    // A picture dragged as pixels, with neither a file nor a text beside it. With no address to
    // name it after, it gets the plain name "image".
    void droppedImageData()
    {
        PairedDaemon d;
        MacLink link(d);
        attachFeatureClients(link);
        QWidget pane;
        std::vector<PendingAttachment> inbox;
        const DropHost host(session(QStringLiteral("s1"), SessionStatus::working));
        PaneDropZone zone(&link, &pane, &host);
        connect(&zone, &PaneDropZone::attachmentDropped, &zone, [&](const QString &, PendingAttachment a) { inbox.push_back(std::move(a)); });
        QMimeData mime;
        QImage image(10, 10, QImage::Format_RGB32);
        image.fill(Qt::red);
        mime.setImageData(image);
        QVERIFY(zone.perform(&mime));
        QCOMPARE(inbox.size(), size_t(1));
        QCOMPARE(inbox[0].asImage()->name, QStringLiteral("image"));
        // The attachment holds encoded bytes, not raw pixels: they decode with no format given.
        QVERIFY(!QImage::fromData(inbox[0].asImage()->data).isNull());
    }

    // Files and a picture dragged together from a page: each is an item, the files by path in
    // their order and then the picture, named after its address.
    void filesWithImageData()
    {
        PairedDaemon d;
        MacLink link(d);
        attachFeatureClients(link);
        QWidget pane;
        std::vector<PendingAttachment> inbox;
        const DropHost host(session(QStringLiteral("s1"), SessionStatus::idle));
        PaneDropZone zone(&link, &pane, &host);
        connect(&zone, &PaneDropZone::attachmentDropped, &zone, [&](const QString &, PendingAttachment a) { inbox.push_back(std::move(a)); });
        QMimeData mime;
        const QList<QUrl> urls {QUrl::fromLocalFile("/a/one.pdf"), QUrl::fromLocalFile("/a/two.txt"), QUrl::fromLocalFile("/a/folder")};
        mime.setUrls(urls);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::blue);
        mime.setImageData(image);
        // The picture's own address comes as the text of the drag. Its last part without the
        // ending gives the name, so harbour.jpeg becomes "harbour".
        mime.setText(QStringLiteral("https://example.com/pictures/harbour.jpeg"));
        const auto h = zone.hover(&mime);
        QVERIFY(h);
        // Three addresses and one picture make 4; the hover has to count both kinds, as the drop
        // delivers both.
        QCOMPARE(*h, PaneDrop::Hover::attachments(4));
        QVERIFY(zone.perform(&mime));
        QCOMPARE(inbox.size(), size_t(4));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(inbox[size_t(i)].asFile());
            QCOMPARE(*inbox[size_t(i)].asFile(), urls[i]);
        }
        // The picture comes last, at index 3, although the drag offers the files and the picture
        // side by side.
        QVERIFY(inbox[3].asImage());
        QCOMPARE(inbox[3].asImage()->name, QStringLiteral("harbour"));
        QVERIFY(!QImage::fromData(inbox[3].asImage()->data).isNull());
    }

    void overlays()
    {
        QWidget pane;
        pane.resize(420, 360);
        // The overlay is built before its pane is shown and gets no size from the test; it has to
        // fill the pane by itself.
        PaneDropOverlay files(PaneDrop::Hover::attachments(4), QStringLiteral("Fix the checkout"), QStringLiteral("Attic"), &pane);
        QCOMPARE(files.title(), QStringLiteral("Drop to attach to Fix the checkout"));
        QCOMPARE(files.hintText(), QStringLiteral("4 items. Images are uploaded to Attic; other files stay on this computer."));
        pane.show();
        QTest::qWait(20);
        QCOMPARE(files.geometry(), pane.rect());
        for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            // The appearance object is one for the whole process; the short wait that follows lets
            // the views repaint in the new colours before they are pictured.
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            QTest::qWait(20);
            saveArtifact(&pane, QStringLiteral("pane-drop-overlay-") + (scheme == ui::ColorScheme::light ? QStringLiteral("light") : QStringLiteral("dark")));
            // Looks for the words in the painted pane, so a text that is set but can't be told
            // from its background in one of the schemes fails here.
            QVERIFY(textInk(picture(&pane), &pane, QStringLiteral("Drop to attach to Fix the checkout")) >= 40);
            QVERIFY(textInk(picture(&pane), &pane, QStringLiteral("Images are uploaded to Attic")) >= 40);
        }
        // Puts the light scheme back, so that what runs later does not start in the dark one.
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
        // With no computer name the hint is worded differently and not left with a gap, and a
        // single item is "1 item". This overlay has no pane and is never shown, so its texts are
        // ready from construction.
        PaneDropOverlay one(PaneDrop::Hover::attachments(1), QStringLiteral("api"), std::nullopt);
        QCOMPARE(one.hintText(), QStringLiteral("1 item. Images are uploaded; other files are passed by their path on this computer."));
    }
};

// Two classes with Q_OBJECT are defined in this source file itself, so the moc output has to be
// included at its end; without it their meta-object code would be missing when linking.
QTEST_MAIN(TestSentAndDrop)
#include "test_sent_and_drop.moc"
