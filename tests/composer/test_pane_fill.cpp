// A real session pane filled by this feature: the prompt card and composer in their places,
// the drop zone over the whole pane with its overlay, dropped files reaching that pane's
// composer, and the sent prompt's row of the feed showing its attachments, whose pictures
// are read only for a session on this computer.

#include "ComposerViewSupport.h"
#include "TestComposerHost.h"
#include "tests/support/LateFifoWriter.h"
#include "tests/support/PictureProbe.h"

#include "Features/Composer/Model/PromptHistory.h"
#include "Features/Composer/Views/ComposerControls.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Composer/Views/PaneDropZone.h"
#include "Features/Session/Views/Pane/PaneFill.h"
#include "Features/Composer/Views/PromptSlot.h"
#include "Features/Composer/Views/SentViews.h"
#include "Features/Session/Views/Pane/ActivityFeed.h"
#include "Features/Feed/Views/PaneHost.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "LinkClients/DemoLink.h"
#include "Link/MacLink.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <QTimer>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;
using namespace quorvel::views;

namespace {

const QDateTime t0 = QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);

Session session(SessionStatus status)
{
    Session s;
    s.id = QStringLiteral("s1");
    s.name = QStringLiteral("fix-login");
    s.title = QStringLiteral("Fix the login form");
    s.agent = AgentKind::claude();
    s.cwd = QStringLiteral("/home/ada/code/app");
    s.status = status;
    s.statusSince = t0;
    s.createdAt = t0.addSecs(-600);
    return s;
}

PairedDaemon attic()
{
    PairedDaemon d;
    d.id = QStringLiteral("attic");
    d.name = QStringLiteral("Attic");
    return d;
}

// A link that already knows the session and its feed, with one sent prompt in it.
std::unique_ptr<MacLink> linkWithFeed(const Session &s, const QString &sentText)
{
    std::unique_ptr<MacLink> link(demoLink(attic(), {s}, std::vector<Prompt> {}));
    AgentCapabilities caps = AgentCapabilities::standard();
    caps.agents.front().activity = true;
    link->setAgents(caps);
    ActivityEntry asked;
    asked.kind = ActivityEntry::Kind::asked;
    asked.text = sentText;
    asked.at = t0;
    link->applyActivity(s.id, {asked}, true);
    return link;
}

QString writePicture(const QTemporaryDir &dir, const QString &name)
{
    QImage image(640, 360, QImage::Format_RGB32);
    image.fill(QColor(0x5b, 0x9c, 0xf6));
    const QString path = dir.filePath(name);
    image.save(path, "PNG");
    return path;
}

void drag(QWidget *pane, QMimeData *mime, QEvent::Type type)
{
    if (type == QEvent::DragEnter) {
        QDragEnterEvent e(QPoint(120, 120), Qt::CopyAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(pane, &e);
    } else if (type == QEvent::DragLeave) {
        QDragLeaveEvent e;
        QApplication::sendEvent(pane, &e);
    }
}

} // namespace

class TestPaneFill : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepareViews(); }

    void filledPane_data()
    {
        QTest::addColumn<bool>("here");
        QTest::addColumn<QString>("hint");
        QTest::newRow("session on this computer") << true
                                                  << "1 item. Images are uploaded; other files are passed by their path on this computer.";
        QTest::newRow("session on another computer") << false << "1 item. Images are uploaded to Attic; other files stay on this computer.";
    }
    void filledPane()
    {
        QFETCH(bool, here);
        QFETCH(QString, hint);
        QTemporaryDir dir;
        const QString picture = writePicture(dir, QStringLiteral("header.png"));
        const QString shot = writePicture(dir, QStringLiteral("element-1.png"));
        const QString notes = dir.filePath(QStringLiteral("notes.txt"));
        {
            QFile f(notes);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("steps to reproduce");
        }
        const QString sent = QStringLiteral("Match the header\n\n<picked-element name=\"SaveButton\">\nselector: main > button\nscreenshot: ")
            + shot + QStringLiteral("\n</picked-element> (attached image: ") + picture + QStringLiteral(") (attached file: /home/ada/spec.pdf)");
        const Session s = session(SessionStatus::idle);
        std::unique_ptr<MacLink> link = linkWithFeed(s, sent);
        std::unique_ptr<MacLink> local(demoLink(PairedDaemon {}, {}, std::vector<Prompt> {}));
        SamplePaneHost host;
        host.setLocalLink(here ? link.get() : local.get());
        // The window shows the session's computer, which the hint names.
        host.setShownLink(link.get());
        PaneView pane(link.get(), s, &host);
        PromptHistory history(nullptr, {});
        TestComposerHost composerHost;
        composerHost.local = here;
        const PaneFill fill = fillPane(&pane, link.get(), s.id, &history, &composerHost);
        composerHost.taker = fill.composer;
        QVERIFY(fill.card && fill.composer && fill.dropZone);
        QCOMPARE(fill.card->parentWidget(), pane.promptCardSlot());
        QCOMPARE(fill.composer->parentWidget(), pane.composerSlot());
        QCOMPARE(paneSessionIsLocal(fill.composer->textField()), std::optional<bool>(here));
        QVERIFY(pane.acceptDrops());

        pane.resize(560, 760);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        pane.refresh();

        // The sent prompt's row: the element chip, the thumbnail and the file card.
        const auto rows = pane.activity()->findChildren<views::SentAttachments *>();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0]->chipTitles(), (std::vector<QString> {QStringLiteral("SaveButton")}));
        const auto images = rows[0]->findChildren<SentImage *>();
        QCOMPARE(images.size(), 1);
        QTRY_VERIFY(images[0]->state() != SentImage::State::waiting);
        QCOMPARE(images[0]->state(), here ? SentImage::State::shown : SentImage::State::elsewhere);
        const auto element = rows[0]->findChildren<SentElementChip *>();
        QCOMPARE(element.size(), 1);
        QTRY_VERIFY(element[0]->isSettled());
        QCOMPARE(element[0]->hasImage(), here);
        QCOMPARE(element[0]->isElsewhere(), !here);
        const auto files = rows[0]->findChildren<SentFile *>();
        QCOMPARE(files.size(), 1);
        QCOMPARE(files[0]->accessibleName(), QStringLiteral("Attached file spec.pdf"));
        QTest::qWait(30);
        saveArtifact(&pane, here ? QStringLiteral("pane-sent-attachments-here") : QStringLiteral("pane-sent-attachments-elsewhere"));
        // The sent file's chip is drawn in the row.
        {
            const QImage shot = quorvel::test::picture(&pane);
            QVERIFY(pixelsBeyond(shot, &pane, files[0], colourAt(shot, &pane, rows[0], QPointF(1, 1))) >= 20);
        }

        // A file dragged over the pane: the overlay covers it and says what a drop does.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(notes)});
        QDragEnterEvent enter(QPoint(120, 120), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(&pane, &enter);
        QVERIFY(enter.isAccepted());
        PaneDropOverlay *overlay = paneDropOverlay(&pane);
        QVERIFY(overlay);
        QCOMPARE(overlay->hover(), PaneDrop::Hover::attachments(1));
        QCOMPARE(overlay->title(), QStringLiteral("Drop to attach to Fix the login form"));
        QCOMPARE(overlay->hintText(), hint);
        QTRY_COMPARE(overlay->geometry(), pane.rect());
        QTest::qWait(30);
        saveArtifact(&pane, here ? QStringLiteral("pane-drop-here") : QStringLiteral("pane-drop-elsewhere"));
        // The overlay reads over the pane: what a drop does, and where the files go.
        QVERIFY2(textInk(quorvel::test::picture(&pane), &pane, QStringLiteral("Drop to attach to Fix the login form"), overlay) >= 40,
                 qPrintable(textInkSeen(quorvel::test::picture(&pane), &pane, QStringLiteral("Drop to attach to Fix the login form"), overlay)));
        QVERIFY2(textInk(quorvel::test::picture(&pane), &pane, hint, overlay) >= 40, qPrintable(textInkSeen(quorvel::test::picture(&pane), &pane, hint, overlay)));

        // Leaving takes the overlay away; a drop takes it away and hands the file over.
        drag(&pane, nullptr, QEvent::DragLeave);
        QVERIFY(!paneDropOverlay(&pane));
        // Over the composer's field too, the pane takes the file rather than the field its
        // path as text, which file managers send along.
        QMimeData withText;
        withText.setUrls({QUrl::fromLocalFile(notes)});
        withText.setText(notes);
        QDragEnterEvent overField(QPoint(20, 10), Qt::CopyAction, &withText, Qt::LeftButton, {});
        QApplication::sendEvent(fill.composer->textField()->viewport(), &overField);
        QVERIFY(overField.isAccepted());
        QVERIFY(paneDropOverlay(&pane));
        drag(&pane, nullptr, QEvent::DragLeave);
        QVERIFY(!paneDropOverlay(&pane));
        drag(&pane, &mime, QEvent::DragEnter);
        QVERIFY(paneDropOverlay(&pane));
        QDropEvent drop(QPointF(120, 120), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(&pane, &drop);
        QVERIFY(drop.isAccepted());
        QVERIFY(!paneDropOverlay(&pane));
        QTRY_COMPARE(fill.composer->attachments()->attachments().size(), size_t(1));
        const ComposerAttachment &a = fill.composer->attachments()->attachments().front();
        QCOMPARE(a.name, QStringLiteral("notes.txt"));
        QCOMPARE(a.path, here ? std::optional<QString>(notes) : std::nullopt);
    }

    // A FIFO named like a picture, dropped on the pane: the window goes on (a timer fires
    // while nobody writes to the FIFO) and its tile says the item cannot be attached; a real
    // picture dropped with it still attaches with its thumbnail.
    void droppedFifoNamedLikeAPicture()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("shot.png"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString picture = writePicture(dir, QStringLiteral("header.png"));
        const Session s = session(SessionStatus::idle);
        std::unique_ptr<MacLink> link = linkWithFeed(s, QStringLiteral("hello"));
        SamplePaneHost host;
        host.setLocalLink(link.get());
        PaneView pane(link.get(), s, &host);
        PromptHistory history(nullptr, {});
        TestComposerHost composerHost;
        composerHost.local = true;
        const PaneFill fill = fillPane(&pane, link.get(), s.id, &history, &composerHost);
        composerHost.taker = fill.composer;
        pane.resize(560, 760);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));

        // Should the drop open the FIFO, this writer ends the wait after a while, and the test
        // sees that the timer had not fired before it came.
        LateFifoWriter writer(fifo, std::chrono::milliseconds(10000));
        std::optional<bool> firedBeforeWriter;
        QTimer::singleShot(0, &pane, [&] { firedBeforeWriter = !writer.came(); });

        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(fifo), QUrl::fromLocalFile(picture)});
        drag(&pane, &mime, QEvent::DragEnter);
        QDropEvent drop(QPointF(120, 120), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(&pane, &drop);
        QTRY_VERIFY(firedBeforeWriter.has_value());
        writer.stop();
        QVERIFY(*firedBeforeWriter);

        AttachmentTray *tray = fill.composer->tray();
        QTRY_COMPARE(tray->tiles().size(), size_t(2));
        AttachmentTile *refused = tray->tiles()[0];
        QCOMPARE(refused->nameLabel()->fullText(), QStringLiteral("shot"));
        QCOMPARE(refused->captionLabel()->fullText(), QStringLiteral("Not a file that can be attached"));
        QTRY_VERIFY(refused->captionLabel()->isVisible());
        QVERIFY(!refused->captionLabel()->visibleRegion().isEmpty());
        // The picture is named by its file without the extension until it is encoded, then by
        // the encoded name; both come from threads of their own, so only the end is awaited.
        QTRY_VERIFY(!tray->tiles()[1]->attachment().thumbnail.isNull());
        QTRY_COMPARE(tray->tiles()[1]->nameLabel()->fullText(), QStringLiteral("header.png"));
        AttachmentTile *attached = tray->tiles()[1];
        QVERIFY(attached->captionLabel()->fullText() != QStringLiteral("Not a file that can be attached"));
        QCOMPARE(attached->attachment().thumbnail.width(), 336);
    }

    void endedSessionRefusesFiles()
    {
        const Session s = session(SessionStatus::gone);
        std::unique_ptr<MacLink> link = linkWithFeed(s, QStringLiteral("bye"));
        SamplePaneHost host;
        host.setLocalLink(link.get());
        PaneView pane(link.get(), s, &host);
        PromptHistory history(nullptr, {});
        TestComposerHost composerHost;
        composerHost.local = true;
        const PaneFill fill = fillPane(&pane, link.get(), s.id, &history, &composerHost);
        pane.resize(480, 400);
        pane.show();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(&pane, &enter);
        QVERIFY(!enter.isAccepted());
        QVERIFY(!paneDropOverlay(&pane));
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(&pane, &drop);
        QVERIFY(!drop.isAccepted());
        QTest::qWait(20);
        QVERIFY(fill.composer->attachments()->attachments().empty());
    }

    // A pane that nobody filled cannot tell where its session runs: its pictures stay unread.
    void unfilledPaneReadsNothing()
    {
        QTemporaryDir dir;
        const QString picture = writePicture(dir, QStringLiteral("header.png"));
        const Session s = session(SessionStatus::idle);
        std::unique_ptr<MacLink> link = linkWithFeed(s, QStringLiteral("Look (attached image: ") + picture + QLatin1Char(')'));
        SamplePaneHost host;
        host.setLocalLink(link.get());
        PaneView pane(link.get(), s, &host);
        pane.resize(480, 500);
        pane.show();
        pane.refresh();
        QVERIFY(!paneSessionIsLocal(pane.activity()));
        const auto images = pane.findChildren<SentImage *>();
        QCOMPARE(images.size(), 1);
        QTRY_VERIFY(images[0]->state() != SentImage::State::waiting);
        QCOMPARE(images[0]->state(), SentImage::State::elsewhere);
    }
};

QTEST_MAIN(TestPaneFill)
#include "test_pane_fill.moc"
