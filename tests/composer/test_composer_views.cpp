// The composer's pieces on their own and the composer on a link that is not connected:
// the send button's faces, the field's look, the flow of chips, the tray's tiles, queued
// rows, shared drafts, the history walk and the keys, and how it all looks.

#include "ComposerViewSupport.h"
#include "TestComposerHost.h"

#include "Features/Comments/Views/ShareCommentChip.h"
#include "Features/Composer/Views/CanvasChips.h"

#include <QEnterEvent>
#include <QPointer>

#include "Features/Composer/Model/PromptHistory.h"
#include "Features/Composer/Views/ComposerControls.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Plans/Views/PlanChip.h"
#include "Features/Composer/Views/PaneSlots.h"
#include "Features/Composer/Views/PromptSlot.h"
#include "Features/Composer/Views/QueuedPromptsView.h"
#include "LinkClients/FeatureClients.h"
#include "Link/MacLink.h"

#include <QBuffer>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace quorvel::views;
using State = ComposerAttachment::State;

namespace {

// A QImage starts with undefined pixels, so the fill has to come before the save. The buffer
// writes straight into the local byte array and must be open for writing before the PNG is encoded
// into it.
QByteArray picture(QColor color, int w = 320, int h = 200)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The name given here comes back word for word in a caption the tests expect, "Waiting for Attic ·
// sends when it reconnects", so changing it breaks that comparison.
PairedDaemon attic()
{
    PairedDaemon d;
    d.id = QStringLiteral("attic");
    d.name = QStringLiteral("Attic");
    return d;
}

// Each call draws a fresh random id, so two attachments built from the same arguments are still
// two different ones. Only the image kind gets a thumbnail, decoded from a blue PNG made by
// picture(); a file keeps an empty one. Without a path argument the path stays unset, which the
// tooltip checks on the tiles rely on.
ComposerAttachment attachment(PaneDrop::Kind kind, const QString &name, const QString &caption, State state,
                              std::optional<QString> path = std::nullopt)
{
    ComposerAttachment a;
    a.id = QUuid::createUuid();
    a.kind = kind;
    a.name = name;
    a.caption = caption;
    a.state = state;
    a.path = std::move(path);
    if (kind == PaneDrop::Kind::image)
        a.thumbnail = QImage::fromData(picture(QColor(0x5b, 0x9c, 0xf6)));
    return a;
}

} // namespace

// Each private slot is one test, and a slot ending in _data feeds the slot of the same name one
// row at a time; initTestCase runs once before them. The class has no fields: each test builds its
// own link, history, host and widgets as locals, so a test can run alone without another having
// prepared anything.
class TestComposerViews : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepareViews(); }

    // The four rows cover each pairing of the two flags. The third column is the text the click
    // must leave behind, and the last is the object name, which is expected only while the button
    // shows stop and is empty for both arrows.
    void sendButtonFaces_data()
    {
        QTest::addColumn<bool>("showsStop");
        QTest::addColumn<bool>("canSend");
        QTest::addColumn<QString>("ran");
        QTest::addColumn<QString>("name");
        QTest::newRow("stop, nothing to send") << true << false << "stop" << "stop-s1";
        QTest::newRow("stop wins over send") << true << true << "stop" << "stop-s1";
        QTest::newRow("grey arrow") << false << false << "" << "";
        QTest::newRow("gold arrow") << false << true << "send" << "";
    }
    void sendButtonFaces()
    {
        QFETCH(bool, showsStop);
        QFETCH(bool, canSend);
        QFETCH(QString, ran);
        QFETCH(QString, name);
        // Both signals append to the same string, so the comparison also counts them: a click that
        // fired both would leave "stopsend" or "sendstop", and a grey arrow that fired at all
        // would no longer match the empty text.
        QString what;
        ComposerSendButton b(QStringLiteral("s1"));
        connect(&b, &ComposerSendButton::sendClicked, &b, [&] { what += QStringLiteral("send"); });
        connect(&b, &ComposerSendButton::stopClicked, &b, [&] { what += QStringLiteral("stop"); });
        b.setShowsStop(showsStop);
        b.setCanSend(canSend);
        b.show();
        QTest::mouseClick(&b, Qt::LeftButton);
        QCOMPARE(what, ran);
        QCOMPARE(b.objectName(), name);
        QCOMPARE(b.accessibleName(), showsStop ? QStringLiteral("Stop") : QStringLiteral("Send"));
        // Without a shortcut for the interrupt the tooltip is exactly "Stop".
        QCOMPARE(b.toolTip(), showsStop ? QStringLiteral("Stop") : QStringLiteral("Send"));
    }

    void fieldLook_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("focused");
        QTest::newRow("selected and focused") << true << true;
        QTest::newRow("selected") << true << false;
        QTest::newRow("focused") << false << true;
        QTest::newRow("neither") << false << false;
    }
    void fieldLook()
    {
        QFETCH(bool, selected);
        QFETCH(bool, focused);
        ComposerField f;
        f.setSelected(selected);
        f.setFocused(focused);
        // The two flags are independent: selection alone decides the fill and focus alone decides
        // the outline. With all four pairings in the data, a field that mixed them up fails at
        // least one row.
        QVERIFY(f.fill() == (selected ? ui::ThemedColor(ui::Palette::sunken) : ui::ThemedColor(ui::Palette::background)));
        QVERIFY(f.outline() == (focused ? ui::ThemedColor(ui::Palette::gold.opacity(0.45)) : ui::ThemedColor(ui::Palette::lineStrong)));
        f.show();
        QCOMPARE(f.height(), 40);
    }

    // The widths imply a gap of 8 between neighbours: 100 + 8 + 100 = 208 fits in 208 and wraps in
    // 207. For the thumbnails 280 + 8 + 280 = 568 fits in 600, while a third would need 856, hence
    // two rows of two.
    void flowRows_data()
    {
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<QList<int>>("rowSizes");
        QTest::newRow("four thumbnails in 600") << QList<int> {280, 280, 280, 280} << 600 << QList<int> {2, 2};
        QTest::newRow("exact fit stays") << QList<int> {100, 100} << 208 << QList<int> {2};
        QTest::newRow("one point over wraps") << QList<int> {100, 100} << 207 << QList<int> {1, 1};
        // An item wider than the whole row is neither dropped nor shrunk but gets a row to itself.
        // The 50 after it starts a third row, since nothing fits beside 700 in a width of 300.
        QTest::newRow("too wide alone") << QList<int> {50, 700, 50} << 300 << QList<int> {1, 1, 1};
        // The column holds plain ints, so -1 stands for "no width"; the test turns any negative
        // value into an empty optional before it calls pack().
        QTest::newRow("no width never wraps") << QList<int> {500, 500, 500} << -1 << QList<int> {3};
    }
    void flowRows()
    {
        QFETCH(QList<int>, widths);
        QFETCH(int, maxWidth);
        QFETCH(QList<int>, rowSizes);
        std::vector<QSize> sizes;
        for (int w : widths)
            sizes.push_back(QSize(w, 160));
        const auto rows = FlowLayout::pack(sizes, maxWidth < 0 ? std::nullopt : std::optional<int>(maxWidth));
        QList<int> got;
        for (const auto &r : rows)
            got << int(r.indices.size());
        QCOMPARE(got, rowSizes);
        // This part runs for one row of the data only and checks the real layout against the
        // packing: two rows of 160 with a gap of 8 give 160 + 8 + 160 = 328, which leaves nothing
        // over for margins.
        if (QTest::currentDataTag() == QByteArray("four thumbnails in 600")) {
            QWidget host;
            auto *flow = new FlowLayout(&host);
            for (int i = 0; i < 4; ++i) {
                auto *w = new QWidget;
                w->setFixedSize(280, 160);
                flow->addWidget(w);
            }
            QCOMPARE(flow->heightForWidth(600), 328);
        }
    }

    void tilesShowTheirState()
    {
        QTemporaryDir dir;
        // The order matters, because the checks below go by index: 0 has no path and so shows its
        // name as tooltip, 1 shows its path instead, 2 has a name too long for its tile, and 3 has
        // failed and so has a red caption.
        std::vector<ComposerAttachment> list {
            attachment(PaneDrop::Kind::image, QStringLiteral("screenshot"), QStringLiteral("Uploading…"), State::uploading),
            attachment(PaneDrop::Kind::image, QStringLiteral("header.png"), QStringLiteral("PNG · 48 KB · uploaded"), State::ready,
                       QStringLiteral("/home/me/.quorvel/attachments/s1/header.png")),
            attachment(PaneDrop::Kind::file, QStringLiteral("a-very-long-requirements-name-for-the-checkout.pdf"),
                       QStringLiteral("PDF · 340 KB · by path"), State::ready, dir.filePath(QStringLiteral("spec.pdf"))),
            attachment(PaneDrop::Kind::file, QStringLiteral("notes.txt"), QStringLiteral("Stays on this computer: only images go to Attic"),
                       State::failed),
        };
        std::vector<QUuid> removed;
        AttachmentTray tray;
        connect(&tray, &AttachmentTray::removeClicked, &tray, [&](const QUuid &id) { removed.push_back(id); });
        tray.setAttachments(list);
        QCOMPARE(tray.tiles().size(), size_t(4));
        // This is a copy of the container, so the old tile pointers stay at hand for comparison
        // after the tray has been given other lists.
        const auto tiles = tray.tiles();
        QCOMPARE(tiles[0]->toolTip(), QStringLiteral("screenshot"));
        QCOMPARE(tiles[1]->toolTip(), QStringLiteral("/home/me/.quorvel/attachments/s1/header.png"));
        QCOMPARE(tiles[0]->removeButton()->accessibleName(), QStringLiteral("Remove image"));
        QCOMPARE(tiles[3]->removeButton()->accessibleName(), QStringLiteral("Remove file"));
        QVERIFY(tiles[3]->captionLabel()->tone() == ui::ThemedColor(ui::Palette::red));
        QVERIFY(tiles[1]->captionLabel()->tone() == ui::ThemedColor(ui::Palette::inkMuted));
        // How much of a name is shown depends on the width its label really gets, so the tray is
        // sized, shown and given a moment for layout before the shortened text is read.
        tray.resize(4 * 180 + 40, tray.sizeHint().height());
        tray.show();
        QTest::qWait(20);
        // Long names keep their extension.
        QVERIFY(tiles[2]->nameLabel()->shownText().endsWith(QStringLiteral(".pdf")));
        // The character is the ellipsis. Together with the ending checked above, it shows that the
        // name is cut somewhere before its extension and not at its end.
        QVERIFY(tiles[2]->nameLabel()->shownText().contains(QChar(0x2026)));
        // The click only reports the id; the test itself then takes the entry out of its list and
        // hands the shorter list back. The id has to be compared before that erase, since
        // afterwards index 2 is the next attachment.
        QTest::mouseClick(tiles[2]->removeButton(), Qt::LeftButton);
        QCOMPARE(removed, std::vector<QUuid> {list[2].id});
        // The same list again keeps the tiles that stay.
        list.erase(list.begin() + 2);
        tray.setAttachments(list);
        QCOMPARE(tray.tiles()[0], tiles[0]);
        // With the third entry gone, the failed file moves from index 3 to 2. Comparing pointers
        // proves that its widget was kept and not built anew with the same content.
        QCOMPARE(tray.tiles()[2], tiles[3]);
        // The entry put back has a new random id, so it counts as a new attachment although its
        // path is the same. It only serves to fill the tray with four tiles again for the picture.
        list.insert(list.begin() + 2, attachment(PaneDrop::Kind::file, QStringLiteral("spec.pdf"), QStringLiteral("PDF · 340 KB · by path"),
                                                 State::ready, dir.filePath(QStringLiteral("spec.pdf"))));
        tray.setAttachments(list);
        tray.resize(4 * 180 + 40, tray.sizeHint().height());
        screenshotBoth(&tray, QStringLiteral("attachment-tray"), 4 * 180 + 40);
    }

    // The kinds travel as ints and are cast back in the test, so the enum needs no metatype
    // registration. A prompt being sent offers neither button, and only a failed one offers a
    // retry.
    void queuedRows_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("retry");
        QTest::addColumn<bool>("remove");
        QTest::newRow("waiting") << int(OutgoingPrompt::State::Kind::waiting) << false << true;
        QTest::newRow("sending") << int(OutgoingPrompt::State::Kind::sending) << false << false;
        QTest::newRow("sent") << int(OutgoingPrompt::State::Kind::sent) << false << true;
        QTest::newRow("failed") << int(OutgoingPrompt::State::Kind::failed) << true << true;
    }
    void queuedRows()
    {
        QFETCH(int, kind);
        QFETCH(bool, retry);
        QFETCH(bool, remove);
        OutgoingPrompt p;
        p.id = QStringLiteral("o1");
        p.sessionId = QStringLiteral("s1");
        p.text = QStringLiteral("Rename the module\nand update the imports\nand the docs");
        p.state.kind = OutgoingPrompt::State::Kind(kind);
        p.state.reason = QStringLiteral("The session has ended.");
        p.isShown = true;
        int deletes = 0;
        int retries = 0;
        PaneQueuedPromptRow row(p, p.caption(QStringLiteral("Attic"), false));
        connect(&row, &PaneQueuedPromptRow::deleteRequested, &row, [&] { ++deletes; });
        connect(&row, &PaneQueuedPromptRow::retryRequested, &row, [&] { ++retries; });
        row.resize(480, row.sizeHint().height());
        // isVisible() is true only when the parents are shown as well, so the row must be on
        // screen before its buttons are asked; otherwise every row that expects a button would
        // fail.
        row.show();
        QCOMPARE(row.retryButton()->isVisible(), retry);
        QCOMPARE(row.deleteButton()->isVisible(), remove);
        // The action is called directly and not through its button, so it is also tried while the
        // prompt is being sent and the button is hidden. In that state it must do nothing, which
        // is the 0 expected below.
        row.deleteAction();
        QCOMPARE(deletes, remove ? 1 : 0);
        if (retry) {
            QTest::mouseClick(row.retryButton(), Qt::LeftButton);
            QCOMPARE(retries, 1);
        }
        screenshotBoth(&row, QStringLiteral("queued-prompt-") + QString::fromLatin1(QTest::currentDataTag()), 480);
    }

    // Each drag is cut into 10 steps. 120 points at 40 ms a step take about 400 ms and pass the 96
    // points, so distance decides. 60 points at the same pace fall short and spring back. 40
    // points are shorter still but come with no pause between the moves, so there speed decides.
    void swipeToDelete_data()
    {
        QTest::addColumn<int>("distance");
        QTest::addColumn<int>("stepMs");
        QTest::addColumn<bool>("deletes");
        QTest::newRow("slow past 96 points") << 120 << 40 << true;
        QTest::newRow("slow and short springs back") << 60 << 40 << false;
        QTest::newRow("quick flick from a short drag") << 40 << 1 << true;
    }
    void swipeToDelete()
    {
        QFETCH(int, distance);
        QFETCH(int, stepMs);
        QFETCH(bool, deletes);
        OutgoingPrompt p;
        p.id = QStringLiteral("o1");
        p.text = QStringLiteral("Rename the module");
        p.state = OutgoingPrompt::State::waiting();
        int deleted = 0;
        QWidget host;
        // The host has no layout on purpose of the geometry set below: nothing pulls the row back
        // into place while the drag shifts it, and the host is 120 points wider than the row.
        auto *row = new PaneQueuedPromptRow(p, QStringLiteral("Queued"), &host);
        connect(row, &PaneQueuedPromptRow::deleteRequested, row, [&] { ++deleted; });
        host.resize(600, 80);
        row->setGeometry(0, 10, 480, 50);
        host.show();
        QTest::qWait(10);
        // Pointer events with their screen positions, as the window system delivers them.
        const auto send = [row](QEvent::Type type, QPointF global, Qt::MouseButtons buttons) {
            // The local position is worked out from the screen position again for each event, so
            // it stays true even when the row has moved since the last one. A local position fixed
            // at the start would drift by the row's own offset.
            QMouseEvent e(type, row->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(row, &e);
        };
        const QPointF start(300, 300);
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        const int steps = 10;
        for (int i = 1; i <= steps; ++i) {
            if (stepMs > 1)
                QTest::qWait(stepMs);
            // Multiplying before dividing keeps the integer steps even: 120 gives 12, 24 and so on
            // up to 120, and 60 gives 6, 12 up to 60. The last move therefore lands exactly where
            // the release happens.
            send(QEvent::MouseMove, start + QPointF(distance * i / steps, 1), Qt::LeftButton);
        }
        send(QEvent::MouseButtonRelease, start + QPointF(distance, 1), Qt::NoButton);
        // The count is read right after the release without running the event loop, so the request
        // must have been sent by the time the release is handled, not at the end of an animation.
        // The way back to 0 may take time, which is why the offset is polled.
        QCOMPARE(deleted, deletes ? 1 : 0);
        if (!deletes)
            QTRY_COMPARE(row->offset(), 0.0);
    }

    void paneSlotsFilled()
    {
        MacLink link(attic());
        // Each test that builds a link attaches the feature clients before it creates a composer
        // on it; keep that order in new tests.
        attachFeatureClients(link);
        QWidget pane;
        auto *column = new QVBoxLayout(&pane);
        auto *cardSlot = new QWidget(&pane);
        cardSlot->setLayout(new QVBoxLayout);
        auto *composerSlot = new QWidget(&pane);
        composerSlot->setLayout(new QVBoxLayout);
        column->addWidget(cardSlot);
        column->addWidget(composerSlot);
        PromptHistory history(nullptr, {});
        TestComposerHost host;
        const PaneSlotViews views = fillPaneSlots(cardSlot, composerSlot, &link, QStringLiteral("s1"), &history, &host);
        QVERIFY(views.card && views.composer);
        QCOMPARE(views.card->parentWidget(), cardSlot);
        QCOMPARE(views.composer->parentWidget(), composerSlot);
        // No open prompt: no card.
        QVERIFY(!views.card->card());
        QCOMPARE(views.composer->textField()->objectName(), QStringLiteral("composer-s1"));
    }

    // Selecting a pane focuses its field once the selection settles, and only while it holds it.
    void focusFollowsTheSettledSelection()
    {
        MacLink link(attic());
        attachFeatureClients(link);
        PromptHistory history(nullptr, {});
        TestComposerHost host;
        // The window is declared after the link, the history and the host, so it is destroyed
        // first and takes its composers with it while the objects they point to still exist.
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *a = new PaneComposer(&link, QStringLiteral("s1"), &history, &host);
        auto *b = new PaneComposer(&link, QStringLiteral("s2"), &history, &host);
        column->addWidget(a);
        column->addWidget(b);
        window.show();
        // A widget reports focus only inside the active window, so without this wait the focus
        // checks could fail for reasons that have nothing to do with the composer.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        a->setSelected(true);
        QTRY_VERIFY(a->textField()->hasFocus());

        // Moved on before the event loop ran: the pane left behind does not take the focus back.
        b->setSelected(true);
        // These flips happen without the event loop running in between. They end with the first
        // composer unselected, so a focus request left over from its short selection must find
        // that it no longer holds.
        a->setSelected(false);
        a->setSelected(true);
        a->setSelected(false);
        QTRY_VERIFY(b->textField()->hasFocus());
        // The polling above stops at the first moment the second field has focus. The extra wait
        // lets a late request from the first composer arrive, and the repeated check catches it if
        // it takes the focus away.
        QTest::qWait(20);
        QVERIFY(b->textField()->hasFocus());
    }

    // The caret's blink repaints the text area alone, not the field, the pane and the window
    // under it, and the text area shows the field's colour, selected or not.
    void caretBlinkRepaintsTheTextAlone_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::newRow("not selected") << false;
        QTest::newRow("selected") << true;
    }
    void caretBlinkRepaintsTheTextAlone()
    {
        QFETCH(bool, selected);
        MacLink link(attic());
        attachFeatureClients(link);
        PromptHistory history(nullptr, {});
        TestComposerHost host;
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *composer = new PaneComposer(&link, QStringLiteral("s1"), &history, &host);
        column->addWidget(composer);
        window.resize(600, 160);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        composer->setSelected(selected);
        ComposerTextEdit *edit = composer->textField();
        QTest::keyClicks(edit, QStringLiteral("draft"));

        // Counts paint events per widget. Returning false lets each event go on to its widget, so
        // the painting itself is not disturbed. A widget gets an entry in the map only once it has
        // painted.
        struct Paints : QObject {
            std::map<QObject *, int> by;
            bool eventFilter(QObject *o, QEvent *e) override
            {
                if (e->type() == QEvent::Paint)
                    ++by[o];
                return false;
            }
        } paints;
        // Showing, selecting and typing leave repaints waiting. They are worked off before the
        // filters go in, otherwise they would be counted as if the blink had caused them.
        QCoreApplication::processEvents();
        for (QWidget *w = edit->viewport(); w; w = w->parentWidget())
            w->installEventFilter(&paints);
        // What the text edit asks for on each blink: its caret's rectangle.
        edit->viewport()->update(edit->cursorRect());
        QTRY_COMPARE(paints.by[edit->viewport()], 1);
        QCoreApplication::processEvents();
        // The walk starts at the text edit and not at its viewport, which is the one widget meant
        // to paint. It asks count() because the index operator would add an entry for every widget
        // it looks up.
        for (QWidget *w = edit; w; w = w->parentWidget())
            QVERIFY2(!paints.by.count(w), w->metaObject()->className());

        // The empty end of the text area is the field's own colour.
        auto *field = composer->findChild<ComposerField *>();
        QVERIFY(field);
        const QImage picture = window.grab().toImage();
        // Four points from the right edge at half height lies well past the short word typed
        // above, so neither letters nor caret are hit. The grabbed image is in device pixels,
        // hence the factor on the next line: at a ratio of 2, point (100, 40) is pixel (200, 80).
        const QPoint inside = edit->viewport()->mapTo(&window, QPoint(edit->viewport()->width() - 4, edit->viewport()->height() / 2));
        QCOMPARE(QColor(picture.pixel(inside * picture.devicePixelRatio())).name(), field->fillColor().current().name());
    }

    void draftsAreSharedAndHistoryWalks()
    {
        MacLink link(attic());
        attachFeatureClients(link);
        PromptHistory history(nullptr, {QStringLiteral("oldest"), QStringLiteral("middle"), QStringLiteral("newest")});
        TestComposerHost host;
        // Both composers are on session s1, which is why text typed in one turns up in the other,
        // and why sending from one empties both.
        PaneComposer a(&link, QStringLiteral("s1"), &history, &host);
        PaneComposer b(&link, QStringLiteral("s1"), &history, &host);
        a.show();
        b.show();
        a.textField()->setFocus();
        QTest::keyClicks(a.textField(), QStringLiteral("draft"));
        QCOMPARE(b.textField()->toPlainText(), QStringLiteral("draft"));
        QCOMPARE(a.textField()->placeholder(), QStringLiteral("Not connected · sends when the computer is back"));

        // Presses a key in the first composer, lets the event loop run briefly and returns the
        // text that results, so each step of the walk is a single comparison.
        const auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = {}) {
            QTest::keyClick(a.textField(), k, m);
            QTest::qWait(5);
            return a.textField()->toPlainText();
        };
        // The history is ordered from oldest to newest, and Up starts at its end. The walk stops
        // at the oldest entry and does not wrap round, and Down past the newest brings back the
        // unsent draft, where it stops as well.
        QCOMPARE(key(Qt::Key_Up), QStringLiteral("newest"));
        QCOMPARE(key(Qt::Key_Up), QStringLiteral("middle"));
        QCOMPARE(key(Qt::Key_Up), QStringLiteral("oldest"));
        QCOMPARE(key(Qt::Key_Up), QStringLiteral("oldest"));
        QCOMPARE(key(Qt::Key_Down), QStringLiteral("middle"));
        QCOMPARE(key(Qt::Key_Down), QStringLiteral("newest"));
        QCOMPARE(key(Qt::Key_Down), QStringLiteral("draft"));
        QCOMPARE(key(Qt::Key_Down), QStringLiteral("draft"));
        // Up with a modifier does not walk.
        QCOMPARE(key(Qt::Key_Up, Qt::AltModifier), QStringLiteral("draft"));

        // Shift+Return breaks the line; Up on the second line moves the caret instead.
        key(Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(a.textField(), QStringLiteral("more"));
        QCOMPARE(a.textField()->toPlainText(), QStringLiteral("draft\nmore"));
        // The unchanged text is the proof: had Up walked the history from the second line, the
        // field would now read "newest".
        QCOMPARE(key(Qt::Key_Up), QStringLiteral("draft\nmore"));
        QCOMPARE(b.textField()->toPlainText(), QStringLiteral("draft\nmore"));

        // Return sends: into the outbox while not connected, listed above the composer.
        key(Qt::Key_Return);
        QCOMPARE(a.textField()->toPlainText(), QString());
        QCOMPARE(b.textField()->toPlainText(), QString());
        QCOMPARE(link.outbox().shown(QStringLiteral("s1")).size(), size_t(1));
        // The outbox lists the prompt with its line break turned into a space, "draft more", while
        // the history keeps the break, so that walking back restores what was typed.
        QCOMPARE(link.outbox().shown(QStringLiteral("s1")).front().text, QStringLiteral("draft\nmore").replace(QLatin1Char('\n'), QLatin1Char(' ')));
        QCOMPARE(history.entries().last(), QStringLiteral("draft\nmore"));
        // The second composer did not send, yet must list the prompt too. Its rows may follow a
        // little later than the outbox, hence the polling.
        QTRY_COMPARE(b.queued()->rows().size(), size_t(1));
        QCOMPARE(b.queued()->rows().front()->captionLabel()->fullText(), QStringLiteral("Waiting for Attic · sends when it reconnects"));
        // A blank prompt is not sent.
        QTest::keyClicks(a.textField(), QStringLiteral("   "));
        QVERIFY(!a.sendButton()->canSend());
        key(Qt::Key_Return);
        // Still the one prompt from before: Return on three spaces added nothing to the outbox.
        QCOMPARE(link.outbox().prompts.size(), size_t(1));
    }

    void composerShowsTheCanvasAndItsMarks()
    {
        MacLink link(attic());
        attachFeatureClients(link);
        PromptHistory history(nullptr, {});
        CanvasAnnotate::Mark stroke;
        stroke.id = QStringLiteral("m1");
        stroke.file = QStringLiteral("R2A · Cards.html");
        stroke.board = QStringLiteral("R2A · Cards");
        stroke.color = CanvasAnnotate::Ink::blue;
        // The note starts as a copy of the stroke, so both share file, board and colour and differ
        // in id, kind and text.
        CanvasAnnotate::Mark note = stroke;
        note.id = QStringLiteral("m2");
        note.kind = CanvasAnnotate::Mark::Kind::note;
        note.text = QStringLiteral("Less padding");
        TestComposerHost host;
        host.marks = {stroke, note};
        host.design = true;
        host.canvasTab = QStringLiteral("Pricing");
        host.folder = QStringLiteral("/srv/shop/.quorvel/canvas");
        PaneComposer composer(&link, QStringLiteral("s1"), &history, &host);
        composer.resize(620, 200);
        composer.show();
        // The canvas chip is not expected while the field is empty, although the host has its
        // design flag set; it is awaited only once the text asks for a design. The marks bring
        // their chip without any text.
        QVERIFY(!composer.canvasChip());
        QTRY_VERIFY(composer.annotationsChip());
        QCOMPARE(composer.annotationsChip()->count(), 2);
        composer.textField()->setPlainText(QStringLiteral("design a pricing page"));
        QTRY_VERIFY(composer.canvasChip());
        QCOMPARE(composer.canvasChip()->name(), QStringLiteral("Pricing"));
        QCOMPARE(composer.canvasChip()->toolTip(), QStringLiteral("Designs on the canvas: /srv/shop/.quorvel/canvas"));
        screenshotBoth(&composer, QStringLiteral("composer-canvas-chips"), 620);

        // The list's remove and Clear All go to the host; the chip changes only with the marks.
        QPointer<AnnotationsChip> chip = composer.annotationsChip();
        QTest::mouseClick(chip, Qt::LeftButton);
        QVERIFY(chip->showsList());
        QTest::mouseClick(chip->list()->removeButtons().front(), Qt::LeftButton);
        QCOMPARE(host.removed, QStringList {QStringLiteral("m1")});
        // The host only noted the request, so the test removes the mark itself and calls refresh()
        // to have the composer read the marks again. The same chip must stay, with its list open,
        // its count down from 2 to 1 and the note as its first row.
        host.marks.erase(host.marks.begin());
        composer.refresh();
        QCOMPARE(composer.annotationsChip(), chip.data());
        QCOMPARE(chip->count(), 1);
        QVERIFY(chip->showsList());
        QCOMPARE(chip->list()->rowTitles().front(), QStringList {QStringLiteral("Less padding")});
        QTest::mouseClick(chip->list()->clearButton(), Qt::LeftButton);
        QCOMPARE(host.cleared, 1);
        host.marks.clear();
        composer.refresh();
        QVERIFY(!composer.annotationsChip());

        // Removing the canvas chip sends the next prompt without the canvas.
        CanvasChip *canvas = composer.canvasChip();
        QTRY_VERIFY(canvas->isVisible());
        // The chip's remove button is expected once the pointer is over the chip. No real pointer
        // moves here, so the enter event is sent by hand before the button is checked and clicked.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), canvas->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(canvas, &enter);
        QVERIFY(canvas->removeButton()->isVisible());
        QTest::mouseClick(canvas->removeButton(), Qt::LeftButton);
        QTRY_VERIFY(!composer.canvasChip());
        // The model is asked too, because a chip that had merely vanished from view would not show
        // that the choice was recorded.
        QVERIFY(!composer.model()->showsCanvasChip());
    }

    void composerWithChipsAndAttachments()
    {
        MacLink link(attic());
        attachFeatureClients(link);
        PromptHistory history(nullptr, {});
        QTemporaryDir dir;
        QFile spec(dir.filePath(QStringLiteral("checkout-spec.pdf")));
        QVERIFY(spec.open(QIODevice::WriteOnly));
        // These 2048 bytes are what the caption expected below gives as "2 KB". The file is closed
        // first, so that they are on disk when its size is read.
        spec.write(QByteArray(2048, 'x'));
        spec.close();

        PickedElement element;
        element.tag = QStringLiteral("button");
        element.classes = QStringLiteral("buy-now");
        TestComposerHost host;
        // The two entries part ways: the picked element becomes a chip named after tag and class,
        // "button.buy-now", and the file becomes an attachment. That is why each of the two lists
        // is expected to hold exactly one.
        host.inbox = {
            PendingAttachment::element({element, std::nullopt}),
            PendingAttachment::file(QUrl::fromLocalFile(spec.fileName())),
        };
        QueuedShareComment queued;
        queued.thread.id = QStringLiteral("thread-1");
        queued.thread.comments.push_back({QStringLiteral("c1"), {QStringLiteral("mal"), QStringLiteral("Mal"), false}, QStringLiteral("Too tight"), {}});
        host.comments = {queued};
        host.plan = true;
        host.local = true;
        PaneComposer composer(&link, QStringLiteral("s1"), &history, &host);
        composer.setSelected(true);
        QTRY_COMPARE(composer.attachments()->attachments().size(), size_t(1));
        QCOMPARE(composer.attachments()->attachments().front().caption, QStringLiteral("PDF · 2 KB · by path"));
        QVERIFY(composer.chips().empty());
        QCOMPARE(composer.shareChips().size(), size_t(1));
        QCOMPARE(composer.shareChips().front()->accessibleName(), QStringLiteral("Comments from Mal"));
        QVERIFY(composer.planChip());
        QCOMPARE(composer.planChip()->title(), QStringLiteral("Plan"));
        QCOMPARE(composer.elementChips().size(), size_t(1));
        QCOMPARE(composer.elementChips().front()->name(), QStringLiteral("button.buy-now"));
        QCOMPARE(composer.textField()->placeholder(), QStringLiteral("Not connected · sends when the computer is back"));
        // Something goes with the prompt, so it may be sent without text.
        QVERIFY(composer.sendButton()->canSend());
        composer.attachments()->addImage(picture(QColor(0xf0, 0xb3, 0x41)), QStringLiteral("mock-up"));
        QTest::mouseClick(composer.shareChips()[0]->removeButton(), Qt::LeftButton);
        QCOMPARE(host.unqueued, QStringList {QStringLiteral("thread-1")});
        // The test leaves the host's comments alone here and only refreshes. The comment's chip
        // must be gone, while the element's chip, which nobody removed, has to survive the same
        // refresh.
        composer.refresh();
        QCOMPARE(composer.shareChips().size(), size_t(0));
        QCOMPARE(composer.elementChips().size(), size_t(1));
        composer.textField()->setPlainText(QStringLiteral("Make the buy button match the mock-up"));
        composer.resize(620, composer.sizeHint().height());
        screenshotBoth(&composer, QStringLiteral("composer-chips-attachments"), 620);
        // Removing the Plan chip hides it until the plan leaves the front and comes back.
        composer.planChip()->removeButton()->click();
        // The host's plan flag is still set, so only the click on the chip can have turned this
        // off.
        QVERIFY(!composer.model()->showsPlanChip());
    }
};

// Supplies main() and runs the slots of the class. As the class is declared in a source file and
// not in a header, its generated meta-object code has to be included after it.
QTEST_MAIN(TestComposerViews)
#include "test_composer_views.moc"
