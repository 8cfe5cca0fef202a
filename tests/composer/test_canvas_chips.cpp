// The composer's canvas chip, element chip with its details, and annotations chip with its
// list: what each shows, when its remove button shows, what a click does, and how they look in
// both appearances.

#include "ComposerViewSupport.h"
#include "tests/support/PictureProbe.h"

#include "Features/Composer/Views/CanvasChips.h"
#include "Features/Composer/Views/ComposerKit.h"
#include "UI/Controls/MiniSpinner.h"

#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

using namespace quorvel;
using namespace quorvel::views;
using namespace quorvel::test;

namespace {

// Fills in only the fields the tests compare. A mark made with the defaults is red, has no text
// and carries number 0, and its `element` stays as constructed until a test assigns one.
CanvasAnnotate::Mark mark(const char *id, CanvasAnnotate::Mark::Kind kind, const char *file, const char *board,
                          CanvasAnnotate::Ink ink = CanvasAnnotate::Ink::red, const char *text = "", int number = 0)
{
    CanvasAnnotate::Mark m;
    m.id = QString::fromLatin1(id);
    m.kind = kind;
    m.file = QString::fromUtf8(file);
    m.board = QString::fromUtf8(board);
    m.color = ink;
    m.text = QString::fromUtf8(text);
    m.number = number;
    return m;
}

// Delivers the enter or leave event directly and synchronously, so a widget has already reacted
// when this returns and the next line can check it. The real pointer is not moved, which keeps the
// result independent of where it happens to be.
void hover(QWidget *w, bool on)
{
    if (on) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(w, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(w, &leave);
    }
}

// An opaque picture with a second colour in one area, so that it has visible content when scaled.
// For 480 by 200 the inner rectangle starts at (10, 10) and measures 240 by 66, the height being
// 200 / 3 in whole numbers.
QImage swatch(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(0x5B, 0x9C, 0xF6));
    QPainter p(&image);
    p.fillRect(QRect(10, 10, size.width() / 2, size.height() / 3), QColor(0xF0, 0xB3, 0x41));
    return image;
}

// The text of one picked element: an opening tag with attributes, then one "key: value" pair on
// each line. The `text` value holds a colon of its own, so a reader that split at every colon
// would lose part of "Buy: now". The `screenshot` line is there to be left out of the details.
const QString kBlock = QStringLiteral(
    "<picked-element name=\"button.cta\" page=\"/pricing\" viewport=\"1280px\">\n"
    "selector: main > button.cta \u00B7 120\u00D740\n"
    "text: \"Buy: now\"\n"
    "html: <button class=\"cta\">Buy</button>\n"
    "screenshot: /home/me/.quorvel/attachments/s1/element-1.png\n"
    "</picked-element>");

} // namespace

// Each test builds its own host widget and chips, but the appearance belongs to the whole
// application. A test that switches to dark therefore ends by choosing light again, so the next
// one starts from the same state.
class TestCanvasChips : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots. Fonts have to be loaded before a chip is measured, since
    // the tests compare widths taken from `sizeHint`.
    void initTestCase() { prepareViews(); }

    void annotationsListHasASectionPerBoard()
    {
        using K = CanvasAnnotate::Mark::Kind;
        // Marks 1, 2 and 4 share the file a.html, though 4 gives the board another name. Two
        // sections are expected, not three: "A", titled after the file's first mark and holding 1,
        // 2 and 4, and "B" holding 3.
        std::vector<CanvasAnnotate::Mark> marks {
            mark("1", K::ink, "a.html", "A", CanvasAnnotate::Ink::yellow),
            mark("2", K::note, "a.html", "A", CanvasAnnotate::Ink::blue, "Make this\nbigger, and the second line a little longer"),
            mark("3", K::comment, "b.html", "B", CanvasAnnotate::Ink::green, "Wrong colour", 4),
            mark("4", K::ink, "a.html", "A (later name)", CanvasAnnotate::Ink::red),
        };
        // Only mark 3 points at an element. Its selector is expected to be shortened to the last
        // step, so "main > div.card > span.price" becomes "span.price".
        marks[2].element = CanvasAnnotate::Element {QStringLiteral("span"), QStringLiteral("main > div.card > span.price"), 10, 10};
        QStringList removed;
        int cleared = 0;
        bool closedBeforeClear = false;
        QWidget host;
        auto *chip = new AnnotationsChip(4, marks, false, false, &host);
        // A chip that is not editable opens nothing, and the help says what the chip is.
        QCOMPARE(chip->toolTip(), QStringLiteral("Canvas annotations"));
        host.show();
        QTest::mouseClick(chip, Qt::LeftButton);
        QVERIFY(!chip->showsList());
        // Deleting the chip also takes it out of `host`, so the editable one below is the host's
        // only chip.
        delete chip;

        // Lets the clear handler look at the chip while the signal is being delivered, and reads
        // as null should the chip be gone by then.
        QPointer<AnnotationsChip> open;
        chip = new AnnotationsChip(4, marks, false, true, &host);
        connect(chip, &AnnotationsChip::removeClicked, chip, [&](const QString &id) { removed << id; });
        connect(chip, &AnnotationsChip::clearClicked, chip, [&] {
            ++cleared;
            // Has to be sampled inside the handler: once the click has returned, the list is
            // closed either way and the order of closing and clearing can no longer be told.
            closedBeforeClear = open && !open->showsList();
        });
        open = chip;
        // No layout holds this chip, so it is given its preferred size by hand.
        // `QTest::mouseClick` without a position aims at the middle of the widget, which depends
        // on that size.
        chip->resize(chip->sizeHint());
        QCOMPARE(chip->toolTip(), QStringLiteral("Your canvas marks go with this message \u00B7 click to see them"));
        QCOMPARE(chip->accessibleName(), QStringLiteral("4 annotations"));
        QTest::mouseClick(chip, Qt::LeftButton);
        QVERIFY(chip->showsList());
        AnnotationsList *list = chip->list();
        QCOMPARE(list->sectionTitles(), (QStringList {QStringLiteral("A"), QStringLiteral("B")}));
        // A pen stroke has no text and is named by its colour, while a note shows its whole text,
        // line break included. The second title is compared with the mark's own text for that
        // reason.
        QCOMPARE(list->rowTitles().at(0), (QStringList {QStringLiteral("Pen stroke in yellow"), marks[1].text, QStringLiteral("Pen stroke in red")}));
        QCOMPARE(list->rowTitles().at(1), QStringList {QStringLiteral("Wrong colour")});
        // One flat list over all sections, with an empty string for a row without an element. Mark
        // 3 is third in `marks` but its row comes last, because section B follows the three rows
        // of A.
        QCOMPARE(list->elementPaths(), (QStringList {QString(), QString(), QString(), QStringLiteral("span.price")}));
        QCOMPARE(list->width(), 340);
        for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            // Runs the event loop so that the widgets can repaint in the new appearance before
            // their pictures are taken.
            QTest::qWait(30);
            const QString suffix = scheme == ui::ColorScheme::light ? QStringLiteral("-light") : QStringLiteral("-dark");
            saveArtifact(list, QStringLiteral("canvas-annotations-list") + suffix);
            saveArtifact(chip, QStringLiteral("canvas-annotations-chip") + suffix);
            {
                // The list reads its rows' titles; the chip is drawn.
                QVERIFY(textInk(picture(list), list, QStringLiteral("Pen stroke in yellow")) >= 40);
                QVERIFY(textInk(picture(list), list, QStringLiteral("Wrong colour")) >= 40);
                const QImage shot = picture(chip);
                // The reference colour is read from the middle of the chip itself, so the check
                // needs no fixed colour for either appearance.
                QVERIFY(pixelsBeyond(shot, chip, chip, colourAt(shot, chip, chip, QPointF(chip->width() / 2.0, chip->height() / 2.0))) >= 20);
            }
        }
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
        // The rows' remove buttons name their marks, in the sections' order.
        QCOMPARE(list->removeButtons().size(), size_t(4));
        // The index counts rows as listed, not positions in `marks`: the rows are 1, 2, 4, 3, so
        // index 2 is mark 4.
        QTest::mouseClick(list->removeButtons()[2], Qt::LeftButton);
        QCOMPARE(removed, QStringList {QStringLiteral("4")});
        // Clicking the chip again closes the list.
        QTest::mouseClick(chip, Qt::LeftButton);
        QVERIFY(!chip->showsList());
        QTest::mouseClick(chip, Qt::LeftButton);
        QVERIFY(chip->showsList());
        // The list is asked for again after reopening, so the test does not rely on the earlier
        // pointer surviving the close.
        QTest::mouseClick(chip->list()->clearButton(), Qt::LeftButton);
        QCOMPARE(cleared, 1);
        QVERIFY(closedBeforeClear);
        QVERIFY(!chip->showsList());
    }

    // The count is a value of its own and not the number of marks: the chip says 7 while its mark
    // list is empty.
    void annotationsChipShowsTheCountGivenAndSpinsWhileSending()
    {
        QWidget host;
        auto *chip = new AnnotationsChip(7, {}, false, false, &host);
        QCOMPARE(chip->count(), 7);
        QCOMPARE(chip->accessibleName(), QStringLiteral("7 annotations"));
        // `isVisible` is false for anything inside a window that is not shown, so the spinner
        // checks below need the host on screen. The chip was made before this call and is shown
        // along with it.
        host.show();
        const int wide = chip->sizeHint().width();
        chip->setValues(1, {}, true);
        QCOMPARE(chip->accessibleName(), QStringLiteral("1 annotations"));
        QVERIFY(chip->isSending());
        QVERIFY(chip->spinner()->isVisible());
        // Both counts have one digit, so this catches a spinner that takes room beyond what the
        // resting chip used.
        QVERIFY(chip->sizeHint().width() <= wide);
        chip->setValues(1, {}, false);
        QVERIFY(!chip->spinner()->isVisible());
    }

    void canvasChipShowsItsRemoveButtonOnlyUnderThePointer()
    {
        QWidget host;
        auto *row = new QVBoxLayout(&host);
        int removed = 0;
        // Built from the home directory of whoever runs the test, so the help text can be expected
        // to start with "~". The second chip's path under /srv covers a folder that must stay
        // written in full.
        const QString inside = QDir::homePath() + QStringLiteral("/project/.quorvel/canvas");
        auto *chip = new CanvasChip(inside, QStringLiteral("Pricing"), true, &host);
        connect(chip, &CanvasChip::removeClicked, chip, [&] { ++removed; });
        auto *fixed = new CanvasChip(QStringLiteral("/srv/work/.quorvel/canvas"), QStringLiteral("Canvas"), false, &host);
        auto *longName = new CanvasChip(inside, QStringLiteral("A canvas whose name goes on and on well past its room"), false, &host);
        row->addWidget(chip);
        row->addWidget(fixed);
        row->addWidget(longName);
        host.show();
        QCOMPARE(chip->toolTip(), QStringLiteral("Designs on the canvas: ~/project/.quorvel/canvas"));
        QCOMPARE(fixed->toolTip(), QStringLiteral("Designs on the canvas: /srv/work/.quorvel/canvas"));
        QCOMPARE(chip->accessibleName(), QStringLiteral("Canvas: Pricing"));
        QCOMPARE(chip->height(), 24);
        QVERIFY(!chip->removeButton()->isVisible());
        // The resting width is kept as the baseline: the chip must grow by 12 under the pointer
        // and come back to exactly this width afterwards.
        const int rest = chip->sizeHint().width();
        hover(chip, true);
        QVERIFY(chip->removeButton()->isVisible());
        QCOMPARE(chip->sizeHint().width(), rest + 12);
        QCOMPARE(chip->removeButton()->toolTip(), QStringLiteral("Talk without the canvas"));
        QCOMPARE(chip->removeButton()->accessibleName(), QStringLiteral("Remove the canvas"));
        QTest::mouseClick(chip->removeButton(), Qt::LeftButton);
        QCOMPARE(removed, 1);
        hover(chip, false);
        QVERIFY(!chip->removeButton()->isVisible());
        QCOMPARE(chip->sizeHint().width(), rest);
        // Without a remove action the chip keeps its size under the pointer.
        QVERIFY(!fixed->removeButton());
        const int fixedWidth = fixed->sizeHint().width();
        hover(fixed, true);
        QCOMPARE(fixed->sizeHint().width(), fixedWidth);
        // A long name is cut at 180 points: the chip is no wider than that and its padding.
        QCOMPARE(longName->sizeHint().width(), 8 + 14 + 4 + 180 + 10);
        // Puts the remove button back so that it appears in the pictures; the host is then resized
        // to make room for the wider chip.
        hover(chip, true);
        host.adjustSize();
        screenshotBoth(&host, QStringLiteral("canvas-chips"), 320);
    }

    // The rows cover the states where the flags could interfere: uploading together with failed,
    // where the spinner has to win, and failed with no picture, where the details must do without
    // one.
    void elementChipOpensItsDetails_data()
    {
        QTest::addColumn<bool>("uploading");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("withImage");
        QTest::addColumn<QString>("artefact");
        QTest::newRow("ready with a screenshot") << false << false << true << QStringLiteral("element-chip-ready");
        QTest::newRow("uploading, also failed") << true << true << true << QStringLiteral("element-chip-uploading");
        QTest::newRow("failed without a screenshot") << false << true << false << QStringLiteral("element-chip-failed");
    }

    void elementChipOpensItsDetails()
    {
        QFETCH(bool, uploading);
        QFETCH(bool, failed);
        QFETCH(bool, withImage);
        QFETCH(QString, artefact);
        QWidget host;
        auto *row = new QVBoxLayout(&host);
        int removed = 0;
        // A null image is how a missing screenshot is passed, even though `kBlock` names a
        // screenshot file in every row.
        const QImage image = withImage ? swatch(QSize(480, 200)) : QImage();
        auto *chip = new ElementChip(QStringLiteral("button.cta"), kBlock, image, uploading, failed, true, &host);
        connect(chip, &ElementChip::removeClicked, chip, [&] { ++removed; });
        row->addWidget(chip);
        host.show();
        QCOMPARE(chip->mainButton()->toolTip(), QStringLiteral("Picked element \u00B7 click for details"));
        QCOMPARE(chip->mainButton()->accessibleName(), QStringLiteral("Picked element button.cta"));
        // The spinner shows while uploading, even when the upload also failed.
        auto *spinner = chip->spinner();
        QCOMPARE(spinner != nullptr && spinner->isVisible(), uploading);
        QVERIFY(!chip->removeButton()->isVisible());
        const int rest = chip->sizeHint().width();
        hover(chip, true);
        QVERIFY(chip->removeButton()->isVisible());
        // The terms add up to 10 more than at rest: a chip 150 wide would become 160 under the
        // pointer.
        QCOMPARE(chip->sizeHint().width(), rest - 10 + 2 + 14 + 4);
        QCOMPARE(chip->removeButton()->accessibleName(), QStringLiteral("Remove element"));
        hover(chip, false);

        QTest::mouseClick(chip->mainButton(), Qt::LeftButton);
        QVERIFY(chip->showsDetails());
        // Open details keep the border strong with the pointer away.
        QVERIFY(chip->outlinedStrongly());
        // Collects every descendant widget because the details show text through two label types.
        // A `ToneLabel` is asked for its full text, so the comparison does not depend on how much
        // of it fits.
        const auto labels = chip->details()->findChildren<QWidget *>();
        QStringList texts;
        for (QWidget *w : labels) {
            if (auto *tone = qobject_cast<ToneLabel *>(w))
                texts << tone->fullText();
            else if (auto *label = qobject_cast<QLabel *>(w); label && !label->text().isEmpty())
                texts << label->text();
        }
        for (const QString &expected : {QStringLiteral("button.cta"), QStringLiteral("selector"), QStringLiteral("main > button.cta \u00B7 120\u00D740"),
                                        QStringLiteral("text"), QStringLiteral("\"Buy: now\""), QStringLiteral("html")})
            QVERIFY2(texts.contains(expected), qPrintable(expected));
        QVERIFY(!texts.contains(QStringLiteral("screenshot")));
        // The picture follows the image passed in, not the path in the block, so the row without
        // an image must have no such label.
        QCOMPARE(chip->details()->findChild<QLabel *>(QStringLiteral("element-screenshot")) != nullptr, withImage);
        for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            QTest::qWait(30);
            const QString suffix = scheme == ui::ColorScheme::light ? QStringLiteral("-light") : QStringLiteral("-dark");
            saveArtifact(chip->details(), artefact + QStringLiteral("-details") + suffix);
            saveArtifact(chip, artefact + suffix);
            QVERIFY2(textInk(picture(chip->details()), chip->details(), QStringLiteral("\"Buy: now\"")) >= 40, qPrintable(shownWords(chip->details())));
        }
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
        // The pointer was sent away before the details opened, so closing them removes the last
        // reason for the strong border.
        QTest::mouseClick(chip->mainButton(), Qt::LeftButton);
        QVERIFY(!chip->showsDetails());
        QVERIFY(!chip->outlinedStrongly());
        // The remove button is hidden without the pointer, so the hover has to come back before it
        // can be clicked.
        hover(chip, true);
        QTest::mouseClick(chip->removeButton(), Qt::LeftButton);
        QCOMPARE(removed, 1);
    }

    // The last flag is off here, so there is no remove button to make room for and hovering must
    // leave the width unchanged.
    void elementChipWithoutRemoveKeepsItsPadding()
    {
        QWidget host;
        auto *chip = new ElementChip(QStringLiteral("div#plan"), kBlock, {}, false, false, false, &host);
        host.show();
        const int rest = chip->sizeHint().width();
        hover(chip, true);
        QVERIFY(!chip->removeButton());
        QCOMPARE(chip->sizeHint().width(), rest);
    }
};

QTEST_MAIN(TestCanvasChips)
#include "test_canvas_chips.moc"
