// The buttons beside the page's circle: attaching to the spoken conversation's next prompt
// (the real clipboard, the file dialogs, drag events on the page, the limit of four, the
// problem cards) and muting the microphone.

#include "InertContexts.h"
#include "Features/CommandCenter/Views/CommandCenterAttachViews.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/CommandCenter/Views/CommandCenterMuteButton.h"
#include "Features/CommandCenter/Views/CommandCenterPage.h"
#include "LinkClients/DemoLink.h"
#include "Link/MacLink.h"
#include "UI/Controls/ElidedLabel.h"
#include "tests/commandcenter/RestingEnvironment.h"
#include "tests/commandcenter/LinksHost.h"

#include <QBuffer>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

namespace {

// Encodes a small one-colour image in memory, so the tests hand over real PNG or TIFF bytes that
// can be decoded again. The buffer writes straight into the returned array; a format Qt has no
// writer for leaves it empty.
QByteArray picture(const char *format)
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(QColor(200, 120, 40));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

// Lists attachment names for comparing. Only the last extension of an image is cut, so "photo.png"
// becomes "photo", while a file such as "notes.txt" keeps its full name.
QStringList names(const std::vector<VoiceAttachment> &list)
{
    QStringList out;
    // An image is named with the extension of its encoding.
    for (const auto &a : list)
        out << (a.isImage ? QFileInfo(a.name).completeBaseName() : a.name);
    return out;
}

// Joins name and message into one string, as in "f4.txt: Only 4 can wait at once.", so that a
// single list comparison checks both along with the order.
QStringList problemTexts(const std::vector<CommandCenterAttaching::Problem> &list)
{
    QStringList out;
    for (const auto &p : list)
        out << p.name + u": "_s + p.message;
    return out;
}

} // namespace

// Drives a shown page over a controller at rest, with no voice provider or microphone. Tests put
// the talk into a live phase, then paste, drop or choose files, and look at two places: what was
// taken waits in the controller, what was refused or unreadable is a problem on the page. Both
// appear as cards in one strip. Attaching and laying out can finish on a later turn of the event
// loop, so most results are awaited with the QTRY macros.
class TestCommandCenterAttach : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared before the controller and so destroyed after it, because the controller is given a
    // bare pointer to this host.
    LinksHost m_host;
    std::unique_ptr<CommandCenterController> m_controller;
    // Declared last so that it is destroyed first: its context points at the controller.
    std::unique_ptr<CommandCenterPage> m_page;

    // The file is closed, and its bytes flushed, when f leaves scope, so the caller can use the
    // path at once. The path comes back even if the file could not be opened.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir->filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return path;
    }

    // Sets the phase directly, with no voice connection behind it. Events are processed once so
    // that updates the page has queued are handled before the test goes on.
    void live(bool on)
    {
        m_controller->setPhase(on ? VoicePhase(VoicePhaseKind::listening) : VoicePhase());
        QCoreApplication::processEvents();
    }

    // The caller owns the result: the clipboard takes it over in setMimeData, while the drop tests
    // keep it in a unique_ptr. Empty urls or text are left out altogether, so their format is
    // absent and not merely empty. An entry in formats is set even with no bytes, which the "an
    // image with no data" row needs.
    static QMimeData *mimeOf(const QList<QUrl> &urls, const QMap<QString, QByteArray> &formats, const QString &text = {})
    {
        auto *mime = new QMimeData;
        if (!urls.isEmpty())
            mime->setUrls(urls);
        for (auto it = formats.begin(); it != formats.end(); ++it)
            mime->setData(it.key(), it.value());
        if (!text.isEmpty())
            mime->setText(text);
        return mime;
    }

    // The hover count and the overlay are read between entering and dropping, the other two after
    // the drop.
    struct Dropped {
        bool accepted = false;
        std::optional<int> hovered;
        bool overlayShown = false;
        bool clearedAfter = false;
    };
    // A drag over the page and its drop.
    Dropped drop(const QMimeData &mime)
    {
        Dropped out;
        const QPoint at(m_page->width() / 2, m_page->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers before it returns, so the hover state can be read on the next line.
        // Both events keep a pointer to the mime data, which has to live until the drop is done.
        QCoreApplication::sendEvent(m_page.get(), &enter);
        out.hovered = m_page->dropZone()->hovering();
        out.overlayShown = m_page->dropZone()->overlay()->isVisible();
        // The drop is sent even when the page refused the drag on entering, so a refusal is tested
        // at both steps.
        QDropEvent dropEvent(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_page.get(), &dropEvent);
        out.clearedAfter = !m_page->dropZone()->hovering() && !m_page->dropZone()->overlay()->isVisible();
        out.accepted = dropEvent.isAccepted();
        return out;
    }

private slots:
    // Runs before each test and each row of a table, so no attachment, problem or phase carries
    // over.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_controller = std::make_unique<CommandCenterController>(restingEnvironment(m_dir->path()));
        CommandCenterPageContext context = inertPageContext(m_controller.get());
        m_page = std::make_unique<CommandCenterPage>(std::move(context));
        // The width matters to the card tests: a card alone must come out wider than 600, while a
        // full strip has cards of 260.
        m_page->resize(900, 700);
        // The page has to be shown, since the drop overlay is checked with isVisible, which is
        // false below a hidden parent.
        m_page->show();
        // The clipboard is shared by the whole process, so what the last test put there must go.
        // problemsGoWhenTheTalkEnds pastes from this empty clipboard to get its problem.
        QGuiApplication::clipboard()->clear();
    }

    // The page goes first because it uses the controller. The folder stays until the next init
    // replaces it, after both are gone.
    void cleanup()
    {
        m_page.reset();
        m_controller.reset();
    }

    void pasteChoosesFilesBeforeImages_data()
    {
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("attached");
        QTest::addColumn<QStringList>("problems");
        // The clipboard offers a file and a picture together, and just the file may be attached.
        QTest::newRow("a file and a picture") << true << u"image/png"_s << QStringList {u"notes.txt"_s} << QStringList {};
        QTest::newRow("png only") << false << u"image/png"_s << QStringList {u"Pasted image"_s} << QStringList {};
        QTest::newRow("tiff only") << false << u"image/tiff"_s << QStringList {u"Pasted image"_s} << QStringList {};
        // Text alone attaches nothing and must say so with a problem.
        QTest::newRow("plain text") << false << QString() << QStringList {}
                                    << QStringList {u"Clipboard: There is no image or file on the clipboard."_s};
    }

    void pasteChoosesFilesBeforeImages()
    {
        QFETCH(bool, withFile);
        QFETCH(QString, format);
        QFETCH(QStringList, attached);
        QFETCH(QStringList, problems);
        live(true);
        QList<QUrl> urls;
        if (withFile)
            urls << QUrl::fromLocalFile(writeFile(u"notes.txt"_s, "some notes\n"));
        QMap<QString, QByteArray> formats;
        if (!format.isEmpty())
            formats.insert(format, picture(format == u"image/png"_s ? "PNG" : "TIFF"));
        QGuiApplication::clipboard()->setMimeData(mimeOf(urls, formats, format.isEmpty() ? u"just words"_s : QString()));
        m_page->paste();
        // Waits on both lists joined together, since a row fills one or the other. The next line
        // then checks the problems alone, so that an entry in the wrong list is caught.
        QTRY_COMPARE(names(m_controller->attachments()) + problemTexts(m_page->problems()), attached + problems);
        QCOMPARE(problemTexts(m_page->problems()), problems);
        if (!attached.isEmpty() && !withFile)
            QVERIFY(m_controller->attachments().front().isImage);
    }

    // Pastes f0.txt to f4.txt one at a time. Each must arrive as an attachment or a problem before
    // the next is pasted, so the refused one is certain to be f4.txt.
    void theFifthWaitsNot()
    {
        live(true);
        for (int i = 0; i < 5; ++i) {
            QGuiApplication::clipboard()->setMimeData(mimeOf({QUrl::fromLocalFile(writeFile(u"f%1.txt"_s.arg(i), "x"))}, {}));
            m_page->paste();
            QTRY_COMPARE(int(m_controller->attachments().size() + m_page->problems().size()), i + 1);
        }
        QCOMPARE(m_controller->attachments().size(), size_t(4));
        QCOMPARE(problemTexts(m_page->problems()), QStringList {u"f4.txt: Only 4 can wait at once."_s});
        QTRY_VERIFY(!m_page->attachButton()->isEnabled());

        // The strip shows four attachment cards and the problem, each 260 points wide.
        QTRY_COMPARE(m_page->attachmentCards()->cards().size(), 5);
        for (QWidget *card : m_page->attachmentCards()->cards())
            QCOMPARE(card->width(), 260);
        QVERIFY(m_page->attachmentCards()->isVisibleTo(m_page.get()));
        // Each card's detail line is the kit's line: what it draws fits the card, ending in an
        // ellipsis where it must.
        for (QWidget *card : m_page->attachmentCards()->cards()) {
            // The cast gives null both when no child has this name and when it is another kind of
            // widget, so the check below covers both.
            auto *detail = qobject_cast<ui::ElidedLabel *>(card->findChild<QWidget *>(u"detail"_s));
            QVERIFY2(detail, "a card's detail line is not the kit's line");
            QCOMPARE(detail->elideMode(), Qt::ElideRight);
            QVERIFY(QFontMetrics(detail->font()).horizontalAdvance(detail->shownText()) <= detail->width());
        }

        // Removing a waiting one makes room again; the problem stays until dismissed.
        m_controller->removeAttachment(m_controller->attachments().front().id);
        QTRY_VERIFY(m_page->attachButton()->isEnabled());
        // Making room does not bring the refused file in: the problem is still there and no
        // attachment is added for it.
        QCOMPARE(m_page->problems().size(), size_t(1));
        m_page->dismissProblem(m_page->problems().front().id);
        QVERIFY(m_page->problems().empty());
    }

    // A card's name shows whole where the card holds it, and loses its start only where the
    // card is too narrow for it.
    void aCardsNameShowsWholeWhereItFits()
    {
        live(true);
        // Long enough to fit a card that has the strip to itself, but not one of 260.
        const QString name = u"quarterly-report-for-the-board-final.txt"_s;
        // What the card's title draws, laid out at the card's width.
        const auto shownName = [this](int card) {
            QWidget *title = m_page->attachmentCards()->cards().at(card)->findChild<QWidget *>(u"title"_s);
            // A parent still at x 0 has not been placed by its layout. The marker text returned
            // then matches no expected name, so the waiting checks try again.
            if (!title || title->parentWidget()->x() == 0)
                return u"(not laid out)"_s;
            // An elided label reports the text it really draws; a plain label can only report its
            // full text.
            if (auto *elided = qobject_cast<ui::ElidedLabel *>(title))
                return elided->shownText();
            auto *label = qobject_cast<QLabel *>(title);
            return label ? label->text() : u"(no title)"_s;
        };
        QGuiApplication::clipboard()->setMimeData(mimeOf({QUrl::fromLocalFile(writeFile(name, "x"))}, {}));
        m_page->paste();
        QTRY_COMPARE(m_page->attachmentCards()->cards().size(), 1);
        QTRY_VERIFY(m_page->attachmentCards()->cards().front()->width() > 600);
        QTRY_COMPARE(shownName(0), name);
        // Four cards are 260 wide each: the name gives way from its start and keeps its end,
        // where its kind is.
        for (int i = 0; i < 3; ++i) {
            // Each arg call fills the lowest placeholder left, so the names become s0-, s1- and
            // s2- followed by the long name, all different.
            QGuiApplication::clipboard()->setMimeData(mimeOf({QUrl::fromLocalFile(writeFile(u"s%1-%2"_s.arg(i).arg(name), "x"))}, {}));
            m_page->paste();
            // The first file already waits, so after round 0 there are 2.
            QTRY_COMPARE(int(m_controller->attachments().size()), i + 2);
        }
        QTRY_COMPARE(m_page->attachmentCards()->cards().size(), 4);
        QTRY_COMPARE(m_page->attachmentCards()->cards().back()->width(), 260);
        // Despite its name this holds when the start is cut: the last card has to open with an
        // ellipsis and still end in "board-final.txt".
        const auto middleOut = [&] {
            const QString shown = shownName(3);
            return shown.startsWith(u'\u2026') && shown.endsWith(u"board-final.txt"_s);
        };
        QTRY_VERIFY2(middleOut(), qPrintable(shownName(3)));
    }

    // The cards' own close buttons, clicked: a waiting attachment leaves the controller, a
    // problem leaves the page, and the strip goes once it holds nothing.
    void cardCloseButtonsRemoveAndDismiss()
    {
        live(true);
        QGuiApplication::clipboard()->setMimeData(mimeOf({QUrl::fromLocalFile(writeFile(u"notes.txt"_s, "x"))}, {}));
        m_page->paste();
        QTRY_COMPARE(m_controller->attachments().size(), size_t(1));
        QGuiApplication::clipboard()->setMimeData(mimeOf({}, {}, u"just words"_s));
        m_page->paste();
        QTRY_COMPARE(m_page->problems().size(), size_t(1));
        // Attachments come before problems in the strip, so the front card is notes.txt and the
        // second the clipboard problem.
        QTRY_COMPARE(m_page->attachmentCards()->cards().size(), 2);
        QTRY_VERIFY(m_page->attachmentCards()->isVisibleTo(m_page.get()));

        auto closeOf = [](QWidget *card) { return card->findChild<QToolButton *>(u"close"_s); };
        QToolButton *remove = closeOf(m_page->attachmentCards()->cards().front());
        QVERIFY(remove);
        // A card added to the shown strip shows on the next turn.
        QTRY_VERIFY(remove->isVisibleTo(m_page.get()));
        QCOMPARE(remove->accessibleName(), u"Remove notes.txt"_s);
        QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
        QTRY_VERIFY(m_controller->attachments().empty());
        // The controller lets go of the attachment first and the strip follows, so the card count
        // is awaited separately. The problem must survive the removal.
        QTRY_COMPARE(m_page->attachmentCards()->cards().size(), 1);
        QCOMPARE(m_page->problems().size(), size_t(1));

        // Looked up afresh because the first card has gone; the problem's card is now in front.
        QToolButton *dismiss = closeOf(m_page->attachmentCards()->cards().front());
        QVERIFY(dismiss);
        QTRY_VERIFY(dismiss->isVisibleTo(m_page.get()));
        QCOMPARE(dismiss->accessibleName(), u"Dismiss"_s);
        QTest::mouseClick(dismiss, Qt::LeftButton, {}, dismiss->rect().center());
        QTRY_VERIFY(m_page->problems().empty());
        QTRY_VERIFY(!m_page->attachmentCards()->isVisibleTo(m_page.get()));
    }

    void problemsGoWhenTheTalkEnds()
    {
        live(true);
        // Pastes from the clipboard that init emptied, which raises a problem.
        m_page->paste();
        QTRY_COMPARE(m_page->problems().size(), size_t(1));
        QTRY_VERIFY(m_page->attachmentCards()->isVisibleTo(m_page.get()));
        QVERIFY(m_page->attachButton()->isVisibleTo(m_page.get()));
        live(false);
        QTRY_VERIFY(m_page->problems().empty());
        QTRY_VERIFY(!m_page->attachmentCards()->isVisibleTo(m_page.get()));
        QVERIFY(!m_page->attachButton()->isVisibleTo(m_page.get()));
        // Going live again must start with no problems, not bring back those of the last talk.
        live(true);
        QVERIFY(m_page->problems().empty());
    }

    // open says whether the talk is live; image is "png" for real bytes, "empty" for the format
    // without bytes, or blank for none.
    void drops_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("attached");
        QTest::addColumn<QStringList>("problems");
        QTest::newRow("plain text") << true << 0 << QString() << u"hello"_s << false << QStringList {} << QStringList {};
        // A file that would be taken during a talk is refused when none is live, and without a
        // problem card.
        QTest::newRow("closed") << false << 1 << QString() << QString() << false << QStringList {} << QStringList {};
        QTest::newRow("three files") << true << 3 << QString() << QString() << true
                                     << QStringList {u"d0.txt"_s, u"d1.txt"_s, u"d2.txt"_s} << QStringList {};
        // As with pasting, the file wins over its picture and counts as one item.
        QTest::newRow("a file with its picture") << true << 1 << u"png"_s << QString() << true << QStringList {u"d0.txt"_s} << QStringList {};
        // The image data is attached, and its name comes from the address in the text: cat.png
        // becomes "cat" once names has cut the extension.
        QTest::newRow("a web image") << true << 0 << u"png"_s << u"https://example.test/cat.png"_s << true << QStringList {u"cat"_s}
                                     << QStringList {};
        QTest::newRow("an unnamed image") << true << 0 << u"png"_s << QString() << true << QStringList {u"image"_s} << QStringList {};
        // The drag is accepted because the image format is on offer; that it holds nothing shows
        // up later, as a problem.
        QTest::newRow("an image with no data") << true << 0 << u"empty"_s << QString() << true << QStringList {}
                                               << QStringList {u"image: Could not read this image."_s};
    }

    void drops()
    {
        QFETCH(bool, open);
        QFETCH(int, files);
        QFETCH(QString, image);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QStringList, attached);
        QFETCH(QStringList, problems);
        live(open);
        QList<QUrl> urls;
        for (int i = 0; i < files; ++i)
            urls << QUrl::fromLocalFile(writeFile(u"d%1.txt"_s.arg(i), "dropped"));
        QMap<QString, QByteArray> formats;
        if (image == u"png"_s)
            formats.insert(u"image/png"_s, picture("PNG"));
        else if (image == u"empty"_s)
            formats.insert(u"image/png"_s, QByteArray());
        // The drag events do not take ownership, so the data is held here until the test ends.
        std::unique_ptr<QMimeData> mime(mimeOf(urls, formats, text));
        const Dropped d = drop(*mime);
        QCOMPARE(d.accepted, accepted);
        // A refused drag must leave no hover count at all, which is different from a count of
        // zero.
        QCOMPARE(d.hovered.has_value(), accepted);
        QCOMPARE(d.overlayShown, accepted);
        QVERIFY(d.clearedAfter);
        // An image without a file counts as one item: 3 files give 3, and 0 files with a picture
        // give 1. Reading the optional is fine here because the comparison above has ended the
        // test if it was unset.
        if (accepted)
            QCOMPARE(*d.hovered, qMax(files, 1));
        QTRY_COMPARE(int(m_controller->attachments().size() + m_page->problems().size()), int(attached.size() + problems.size()));
        QStringList got = names(m_controller->attachments());
        // Sorted so that the order in which the files arrive does not matter.
        got.sort();
        QCOMPARE(got, attached);
        QCOMPARE(problemTexts(m_page->problems()), problems);
    }

    // Enters with three files and leaves without dropping: the note must count the items, and the
    // leave alone must end the hover.
    void dropNoteCountsItems()
    {
        live(true);
        QList<QUrl> urls;
        for (int i = 0; i < 3; ++i)
            urls << QUrl::fromLocalFile(writeFile(u"n%1.txt"_s.arg(i), "n"));
        std::unique_ptr<QMimeData> mime(mimeOf(urls, {}));
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_page.get(), &enter);
        auto *note = m_page->dropZone()->overlay()->findChild<QLabel *>(u"talk-drop-note"_s);
        QVERIFY(note);
        QVERIFY(note->text().startsWith(u"3 items. It goes with the next prompt Command Center sends"_s));
        QEvent leave(QEvent::DragLeave);
        QCoreApplication::sendEvent(m_page.get(), &leave);
        QVERIFY(!m_page->dropZone()->hovering());
    }

    void fileDialogs()
    {
        live(true);
        const QString a = writeFile(u"a.txt"_s, "a");
        const QString b = writeFile(u"b.txt"_s, "b");
        m_page->chooseFiles();
        // The dialog is open without blocking the test, so it is found by its object name.
        // QPointer turns null once the dialog is deleted, which is how the wait after reject shows
        // that it does not linger on the page.
        QPointer<QFileDialog> files = m_page->findChild<QFileDialog *>(u"talk-choose-files"_s);
        QVERIFY(files);
        QCOMPARE(files->fileMode(), QFileDialog::ExistingFiles);
        QVERIFY(files->windowModality() == Qt::WindowModal);
        files->reject();
        QTRY_VERIFY(!files);
        QVERIFY(m_controller->attachments().empty());

        m_page->chooseFiles();
        files = m_page->findChild<QFileDialog *>(u"talk-choose-files"_s);
        QVERIFY(files);
        // Emits the dialog's own signal in place of clicking through it, so only the page's answer
        // to a choice is tested.
        emit files->urlsSelected({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
        files->close();
        QTRY_COMPARE(m_controller->attachments().size(), size_t(2));

        // Photos: the Pictures folder, images only; a file that cannot be read is a problem.
        QVERIFY(QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)));
        m_page->choosePhotos();
        QPointer<QFileDialog> photos = m_page->findChild<QFileDialog *>(u"talk-choose-photos"_s);
        QVERIFY(photos);
        // Both sides go through QDir so that a different spelling of the same folder does not
        // count as a difference.
        QCOMPARE(QDir(photos->directory()).absolutePath(), QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)).absolutePath());
        QVERIFY(photos->nameFilters().join(u' ').contains(u"*.png"_s));
        QCOMPARE(photos->fileMode(), QFileDialog::ExistingFile);
        emit photos->fileSelected(writeFile(u"shot.png"_s, picture("PNG")));
        photos->close();
        QTRY_COMPARE(m_controller->attachments().size(), size_t(3));
        // The new attachment is the last in the list and is called "photo", not "shot" after its
        // file.
        QCOMPARE(names(m_controller->attachments()).back(), u"photo"_s);
        // Read off the main thread: the problem shows once the read has answered.
        m_page->loadPhoto(m_dir->filePath(u"missing.png"_s));
        QTRY_COMPARE(problemTexts(m_page->problems()), QStringList {u"Photo: Could not read this photo."_s});
    }

    void attachButtonMenu()
    {
        auto *button = m_page->attachButton();
        QVERIFY(!button->isVisibleTo(m_page.get()));
        live(true);
        QTRY_VERIFY(button->isVisibleTo(m_page.get()));
        QVERIFY(button->isEnabled());
        QCOMPARE(button->accessibleName(), u"Attach a photo or file"_s);
        QStringList items;
        // Separators have no text, so they are written as "-" to let the order and grouping be
        // compared in one list.
        for (QAction *a : button->menu()->actions())
            items << (a->isSeparator() ? u"-"_s : a->text());
        QCOMPARE(items, (QStringList {u"Choose File\u2026"_s, u"Choose from Photos\u2026"_s, u"-"_s, u"Paste"_s}));
        QGuiApplication::clipboard()->setMimeData(mimeOf({}, {{u"image/png"_s, picture("PNG")}}));
        // Paste is the last entry, as just checked, so this goes through the menu and not through
        // paste directly.
        button->menu()->actions().last()->trigger();
        QTRY_COMPARE(names(m_controller->attachments()), QStringList {u"Pasted image"_s});
        // One card alone spans the strip.
        QTRY_COMPARE(m_page->attachmentCards()->cards().size(), 1);
        // Compared with the viewport, the visible width inside the strip.
        QTRY_COMPARE(m_page->attachmentCards()->cards().front()->width(), m_page->attachmentCards()->viewport()->width());
    }

    void muteButton_data()
    {
        // The phase travels as an int and is cast back in the test, so its enum needs no meta type
        // of its own.
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("ready") << int(VoicePhaseKind::ready) << false;
        QTest::newRow("failed") << int(VoicePhaseKind::failed) << false;
        QTest::newRow("connecting") << int(VoicePhaseKind::connecting) << true;
        QTest::newRow("paused") << int(VoicePhaseKind::paused) << true;
    }

    void muteButton()
    {
        QFETCH(int, phase);
        QFETCH(bool, enabled);
        // The demo plays no audio, so muting reaches no device.
        std::unique_ptr<MacLink> demo(demoLink(PairedDaemon {}, {}, std::nullopt));
        // The host lists a bare pointer while demo keeps ownership, so the list has to be emptied
        // before this function returns.
        m_host.shown = {demo.get()};
        m_controller->setHost(&m_host, {});
        m_controller->setPhase(VoicePhase(VoicePhaseKind(phase)));
        QCoreApplication::processEvents();
        CommandCenterMuteButton *mute = m_page->muteButton();
        // The two buttons show the same state differently: the page's one hides when muting is not
        // possible, while the docked one stays and is disabled.
        QCOMPARE(mute->isVisibleTo(m_page.get()), enabled);
        CommandCenterMuteButton docked(m_controller.get(), 32, false);
        QCOMPARE(docked.isEnabled(), enabled);
        QCOMPARE(docked.toolTip(), enabled ? u"Mute"_s : u"Talking it through is off"_s);
        QCOMPARE(docked.accessibleName(), u"Mute the microphone"_s);
        // Clicking a disabled button does nothing, so in the ready and failed rows the controller
        // must stay unmuted.
        docked.click();
        QCOMPARE(m_controller->isMuted(), enabled);
        if (enabled) {
            QCOMPARE(docked.toolTip(), u"Unmute"_s);
            QCOMPARE(docked.accessibleName(), u"Unmute the microphone"_s);
            QVERIFY(docked.isChecked());
            // The page's button agrees and unmutes.
            QVERIFY(mute->isChecked());
            mute->click();
            QVERIFY(!m_controller->isMuted());
            QVERIFY(!docked.isChecked());
        }
        m_controller->setPhase(VoicePhase());
        // The demo link is destroyed when the test returns. The phase is back at rest and the
        // host, now empty, is set again first, so that the controller is not left with a link that
        // is gone.
        m_host.shown.clear();
        m_controller->setHost(&m_host, {});
    }
};

// Builds a full widget application, which the page, the clipboard and the file dialogs need.
QTEST_MAIN(TestCommandCenterAttach)
#include "test_command_center_attach.moc"
