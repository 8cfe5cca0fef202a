// The terminal widget: one paint per frame-clock tick however many writes came between, only
// damaged rows painted, keys, selection, copy and paste, mouse reports, links and the program's
// requests (bell, title, clipboard, replies), driven by Qt Test events.

#include "Features/Keyboard/Model/TerminalPaneMark.h"
#include "Features/Terminal/Views/LiveTerminal.h"
#include "Features/Terminal/Views/TerminalView.h"

#include "TestArtifacts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMainWindow>
#include <QSignalSpy>
#include <QtTest>

using namespace quorvel;

namespace {

// Ticks only when a test calls fire(), so a test can put any number of writes between two frames
// and then look at what one tick does. Without it the counts of paints and requests would depend
// on the machine's timing.
class ManualClock : public TerminalFrameClock {
public:
    using TerminalFrameClock::TerminalFrameClock;
    // Counts the request and does nothing else. The view stays unpainted by its clock until
    // fire(), which lets a test compare the number of writes with the number of frames asked for.
    void requestFrame() override { ++requests; }
    void fire() { emit tick(); }
    int requests = 0;
};

// Installed on a view as an event filter, it sees paint events before the view does. Tests install
// it after the view has been shown and drawn, so the first exposure is not in the count.
class PaintCounter : public QObject {
public:
    int paints = 0;
    QRegion last;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            ++paints;
            // The cast is valid because the type has just been checked. Only the latest region is
            // kept, so a test that reads it first makes sure there was exactly one paint.
            last = static_cast<QPaintEvent *>(e)->region();
        }
        // False passes the event on, so the view still paints itself; true would swallow the paint
        // being counted.
        return false;
    }
};

// Joins the first argument of every emission, so a test compares the whole byte stream and does
// not depend on how the view splits it over signals.
QByteArray joined(const QSignalSpy &spy)
{
    QByteArray out;
    for (const auto &args : spy) out += args.at(0).toByteArray();
    return out;
}

// Takes a zero-based column and row and gives widget coordinates. Half a cell in from the edges, a
// point cannot round into a neighbour: with cells of 8 by 16 pixels, column 2 of row 1 gives (20,
// 24).
QPoint cellCentre(const TerminalView &v, int x, int y)
{
    const QSize c = v.cellSize();
    return QPoint(x * c.width() + c.width() / 2, y * c.height() + c.height() / 2);
}

// `button` is the one that changed and `buttons` are those still held, as Qt reports them: a drag
// has NoButton and LeftButton, a release LeftButton and NoButton. The event is delivered before
// this returns, so callers can check the result on the next line.
void send(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
          Qt::KeyboardModifiers mods = {})
{
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

// A shown view of 40 columns by 10 rows on a manual clock. The clock is declared before the view
// because members are destroyed in reverse order, so it outlives the view that points to it.
struct Fixture {
    ManualClock clock;
    TerminalView view;
    explicit Fixture(bool parsesAway = false)
    {
        view.setParsesAway(parsesAway);
        view.setFrameClock(&clock);
        // Exact multiples of the cell size. Expected rows and columns in the tests below, such as
        // where text wraps or scrolls, are worked out from this 40 by 10 grid.
        view.resize(view.cellSize().width() * 40, view.cellSize().height() * 10);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Lets the first frame and the paint from showing the window happen now, so that they are
        // not counted in a test.
        clock.fire();
        QApplication::processEvents();
    }
};

} // namespace

// Qt Test runs the private slots in the order declared and feeds a test from the slot of the same
// name ending in _data. Tests that need a view build their own, so modes, scrollback and selection
// do not carry over; the clipboard is shared, and tests that use it set or clear it first.
class TestTerminalView : public QObject {
    Q_OBJECT

private slots:
    void onePaintPerTick();
    void echoAfterQuietIsDrawnAtOnce();
    void fewRowsDrawnAtOnceMoreWithTheWindow_data();
    void fewRowsDrawnAtOnceMoreWithTheWindow();
    void clockKeepsAFrameBetweenPictures();
    void onlyDamagedRowsPainted();
    void marksItselfATerminalPane();
    void sizeInCells();
    void keys_data();
    void keys();
    void ctrlKeysBeatApplicationShortcuts();
    void selectionAndCopy();
    void pasteBracketed();
    void mouseReports();
    void links();
    void wrappedLinks_data();
    void wrappedLinks();
    void programRequests();
    void scrolling();
    void wideEmojiInTheirCells();
    void zeroWidthCharactersAreCopied();
    void screenshot();
};

void TestTerminalView::onePaintPerTick()
{
    Fixture f;
    PaintCounter counter;
    f.view.installEventFilter(&counter);
    // The fixture's own frames may already have asked for ticks, so the count starts again here.
    f.clock.requests = 0;
    for (int i = 0; i < 500; ++i) f.view.feed(QByteArray("line ") + QByteArray::number(i) + "\r\n");
    // Gives any paint scheduled by the writes its chance to run; the zero below shows that writing
    // alone paints nothing before the tick.
    QApplication::processEvents();
    QCOMPARE(counter.paints, 0);
    QCOMPARE(f.clock.requests, 1); // one frame asked for, however many writes
    f.clock.fire();
    QTRY_COMPARE(counter.paints, 1);
    // QTRY_COMPARE stops as soon as the count is 1, so a second, late paint would go unseen
    // without this wait.
    QTest::qWait(50);
    QApplication::processEvents();
    QCOMPARE(counter.paints, 1);
    // The last line break leaves the caret on the empty bottom row, row 9, so the last line
    // written is on row 8.
    QCOMPARE(f.view.rowText(8, true), QStringLiteral("line 499"));
}

// With its own clock, the first change after a quiet spell (the echo of a typed letter) is
// drawn on the loop's next turn rather than a frame later; a stream of changes still gets
// one tick for many writes.
void TestTerminalView::echoAfterQuietIsDrawnAtOnce()
{
    TimerFrameClock clock;
    QSignalSpy ticks(&clock, &TerminalFrameClock::tick);
    // Two requests before the event loop runs must merge into one tick, and that tick must come in
    // a single pass of the loop, with no frame's delay.
    clock.requestFrame();
    clock.requestFrame();
    QApplication::processEvents();
    QCOMPARE(ticks.count(), 1);

    TerminalView view;
    view.resize(view.cellSize().width() * 40, view.cellSize().height() * 10);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Lets the frames caused by showing the window go by, so that the letter is the first change
    // after a quiet spell.
    QTest::qWait(50);
    PaintCounter counter;
    view.installEventFilter(&counter);
    view.feed("a");
    // One pass for the clock's tick and one for a paint that the tick may leave in the queue.
    QApplication::processEvents();
    QApplication::processEvents();
    QVERIFY(counter.paints >= 1);
    QCOMPARE(view.rowText(0, true), QStringLiteral("a"));
}

// Parsed on a thread, a change of a row or two (an echo and its caret) is drawn inside the
// frame's tick; a screenful, whose rows join into one rectangle, waits for the window's paint,
// which takes every view's changes at once.
void TestTerminalView::fewRowsDrawnAtOnceMoreWithTheWindow_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("a letter") << QByteArray("a") << true;
    QTest::newRow("a line and the next") << QByteArray("a\r\nb") << true;
    QTest::newRow("three rows") << QByteArray("a\r\nb\r\nc") << false;
    // Twelve lines on ten rows scroll by two, so row 0 ends up holding "3" and every row has
    // changed.
    QTest::newRow("a screenful scrolled") << QByteArray("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12") << false;
}

void TestTerminalView::fewRowsDrawnAtOnceMoreWithTheWindow()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, atOnce);
    Fixture f(true);
    f.clock.requests = 0;
    f.view.feed(bytes);
    // With parsing on a thread the request comes some time after feed() returns, so it is waited
    // for. Firing earlier would tick before there was anything to draw.
    QTRY_COMPARE(f.clock.requests, 1);
    PaintCounter counter;
    f.view.installEventFilter(&counter);
    f.clock.fire();
    // No event loop has run since fire(), so a count of 1 means the paint happened inside the tick
    // and 0 means it is still to come. The next line lets the loop deliver it.
    QCOMPARE(counter.paints, atOnce ? 1 : 0);
    QTRY_COMPARE(counter.paints, 1);
    QCOMPARE(f.view.rowText(0, true).isEmpty(), false);
}

// While changes stream in, the own clock leaves a whole display frame between two ticks, and
// between a picture painted late after its tick and the next tick.
void TestTerminalView::clockKeepsAFrameBetweenPictures()
{
    TimerFrameClock clock;
    clock.setFrameRate(25); // frames of 40 ms
    QElapsedTimer since;
    since.start();
    std::vector<qint64> ticks;
    // Each tick's time is taken inside the signal, since the polling of QTRY_COMPARE would notice
    // it some time later.
    connect(&clock, &TerminalFrameClock::tick, &clock, [&] { ticks.push_back(since.nsecsElapsed()); });
    constexpr qint64 frame = 40'000'000, slack = 1'000'000; // the clock starts its count just before it ticks
    clock.requestFrame();
    clock.requestFrame();
    QTRY_COMPARE(ticks.size(), size_t(1));
    clock.requestFrame();
    QTRY_COMPARE(ticks.size(), size_t(2));
    QVERIFY2(ticks[1] - ticks[0] >= frame - slack, qPrintable(QString::number(ticks[1] - ticks[0])));
    // The wait separates the two rules. Counted from the second tick, the next one would be due
    // about 15 ms after the picture (40 - 25) and the check below would fail; it passes only if
    // painted() starts the 40 ms afresh.
    QTest::qWait(25);
    const qint64 painted = since.nsecsElapsed();
    clock.painted();
    clock.requestFrame();
    QTRY_COMPARE(ticks.size(), size_t(3));
    QVERIFY2(ticks[2] - painted >= frame - slack, qPrintable(QString::number(ticks[2] - painted)));
}

void TestTerminalView::onlyDamagedRowsPainted()
{
    Fixture f;
    f.view.feed("\x1b[?25l"); // no caret, so that only the written row changes
    f.clock.fire();
    QApplication::processEvents();
    PaintCounter counter;
    f.view.installEventFilter(&counter);
    // The sequence counts from 1, so row 5 is row index 4 and its pixels run from 4h to 5h - 1.
    // The check below allows a pixel or two around that, but not a neighbouring row.
    f.view.feed("\x1b[5;3Hchanged");
    f.clock.fire();
    QTRY_COMPARE(counter.paints, 1);
    const QRect painted = counter.last.boundingRect();
    const int h = f.view.cellSize().height();
    QVERIFY2(painted.top() >= 4 * h - 1 && painted.bottom() <= 5 * h + 1,
             qPrintable(QStringLiteral("painted %1..%2").arg(painted.top()).arg(painted.bottom())));
}

void TestTerminalView::marksItselfATerminalPane()
{
    TerminalView v;
    // The mark is there from construction: this view has no parent, no clock set and has not been
    // shown.
    QVERIFY(isTerminalPane(&v));
    QCOMPARE(v.focusPolicy(), Qt::ClickFocus);
}

void TestTerminalView::sizeInCells()
{
    Fixture f;
    QSignalSpy sizes(&f.view, &TerminalView::sizeChanged);
    // The few pixels beyond 20 by 6 cells are less than a cell and are dropped from the size. The
    // second resize changes only that remainder, so it must not signal again.
    f.view.resize(f.view.cellSize().width() * 20 + 3, f.view.cellSize().height() * 6 + 2);
    QCOMPARE(sizes.size(), 1);
    QCOMPARE(sizes.at(0).at(0).toInt(), 20);
    QCOMPARE(sizes.at(0).at(1).toInt(), 6);
    QCOMPARE(f.view.columns(), 20);
    QCOMPARE(f.view.rowCount(), 6);
    f.view.resize(f.view.cellSize().width() * 20 + 5, f.view.cellSize().height() * 6 + 3);
    QCOMPARE(sizes.size(), 1); // the same cells
}

// `setup` is output fed to the view before the key, to switch modes. `bytes` is what the view must
// send. `text` matters only for a character outside ASCII; for other keys QTest works out the text
// from the key code.
void TestTerminalView::keys_data()
{
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("letter") << QByteArray() << int(Qt::Key_A) << 0 << "a" << QByteArray("a");
    QTest::newRow("ctrl c is the interrupt byte") << QByteArray() << int(Qt::Key_C) << int(Qt::ControlModifier) << "\x03" << QByteArray("\x03");
    QTest::newRow("alt as escape") << QByteArray() << int(Qt::Key_X) << int(Qt::AltModifier) << "x" << QByteArray("\x1bx");
    QTest::newRow("up") << QByteArray() << int(Qt::Key_Up) << 0 << "" << QByteArray("\x1b[A");
    // In this mode the arrow keys begin with ESC O instead of ESC [, so the view's parser state
    // has to reach its key handling.
    QTest::newRow("up in cursor-key mode") << QByteArray("\x1b[?1h") << int(Qt::Key_Up) << 0 << "" << QByteArray("\x1bOA");
    QTest::newRow("tab stays in the terminal") << QByteArray() << int(Qt::Key_Tab) << 0 << "\t" << QByteArray("\t");
    QTest::newRow("back tab") << QByteArray() << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "" << QByteArray("\x1b[Z");
    QTest::newRow("return") << QByteArray() << int(Qt::Key_Return) << 0 << "\r" << QByteArray("\r");
    QTest::newRow("backspace") << QByteArray() << int(Qt::Key_Backspace) << 0 << "\b" << QByteArray("\x7f");
    QTest::newRow("escape") << QByteArray() << int(Qt::Key_Escape) << 0 << "\x1b" << QByteArray("\x1b");
    QTest::newRow("F5") << QByteArray() << int(Qt::Key_F5) << 0 << "" << QByteArray("\x1b[15~");
    // The two UTF-8 bytes become one character, U+00E9, which takes the branch in keys() that
    // builds the event by hand; the view must encode it back to the same two bytes.
    QTest::newRow("accented letter") << QByteArray() << int(Qt::Key_Eacute) << 0 << "\xc3\xa9" << QByteArray("\xc3\xa9");
}

void TestTerminalView::keys()
{
    QFETCH(QByteArray, setup);
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    Fixture f;
    f.view.feed(setup);
    f.view.setFocus();
    QSignalSpy typed(&f.view, &TerminalView::typed);
    if (text.size() == 1 && text[0].unicode() >= 0x80) {
        // A letter outside ASCII: its text as the keyboard map gives it.
        QKeyEvent e(QEvent::KeyPress, key, Qt::KeyboardModifiers(mods), text);
        QApplication::sendEvent(&f.view, &e);
    } else {
        QTest::keyClick(&f.view, Qt::Key(key), Qt::KeyboardModifiers(mods));
    }
    QCOMPARE(joined(typed), bytes);
    // Matters most for Tab and Back Tab, which Qt would otherwise use to move the focus to another
    // widget.
    QVERIFY(f.view.hasFocus());
}

void TestTerminalView::ctrlKeysBeatApplicationShortcuts()
{
    QMainWindow window;
    // The window takes ownership of its central widget, so the view is not deleted here.
    auto *view = new TerminalView;
    window.setCentralWidget(view);
    QAction clear(QStringLiteral("Clear"));
    clear.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    window.addAction(&clear);
    QAction other(QStringLiteral("Other"));
    other.setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    window.addAction(&other);
    QSignalSpy cleared(&clear, &QAction::triggered);
    QSignalSpy othered(&other, &QAction::triggered);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    view->setFocus();
    QSignalSpy typed(view, &TerminalView::typed);
    QTest::keyClick(view, Qt::Key_L, Qt::ControlModifier);
    // Ctrl clears the upper bits of the letter: L is 0x4c, and 0x4c & 0x1f is 0x0c. The window has
    // a shortcut on the same keys, which must not fire while the terminal has the focus.
    QCOMPARE(joined(typed), QByteArray("\x0c"));
    QCOMPARE(cleared.size(), 0);
    // Ctrl+Shift+key reaches the application.
    QTest::keyClick(view, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(othered.size(), 1);
}

void TestTerminalView::selectionAndCopy()
{
    Fixture f;
    f.view.feed("hello world\r\nsecond \xe4\xb8\xad line");
    f.clock.fire();
    QSignalSpy typed(&f.view, &TerminalView::typed);

    // The cell under the pointer belongs to the selection at both ends, so dragging from column 0
    // to column 4 takes five characters.
    send(&f.view, QEvent::MouseButtonPress, cellCentre(f.view, 0, 0), Qt::LeftButton, Qt::LeftButton);
    send(&f.view, QEvent::MouseMove, cellCentre(f.view, 4, 0), Qt::NoButton, Qt::LeftButton);
    send(&f.view, QEvent::MouseButtonRelease, cellCentre(f.view, 4, 0), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(f.view.selectedText(), QStringLiteral("hello"));

    // Across rows: the first row's trailing blanks are left out, a line break joins them.
    send(&f.view, QEvent::MouseButtonPress, cellCentre(f.view, 6, 0), Qt::LeftButton, Qt::LeftButton);
    // "second " fills columns 0 to 6 and the wide character columns 7 and 8. The drag ends on its
    // right half, and the character is still copied whole.
    send(&f.view, QEvent::MouseMove, cellCentre(f.view, 8, 1), Qt::NoButton, Qt::LeftButton);
    send(&f.view, QEvent::MouseButtonRelease, cellCentre(f.view, 8, 1), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(f.view.selectedText(), QStringLiteral("world\nsecond \u4e2d"));

    // Double click: a word; triple click: the row.
    QTest::mouseDClick(&f.view, Qt::LeftButton, {}, cellCentre(f.view, 8, 0));
    QCOMPARE(f.view.selectedText(), QStringLiteral("world"));
    // A press straight after a double click at the same place counts as the third click, so
    // nothing slow may come between the two.
    QTest::mousePress(&f.view, Qt::LeftButton, {}, cellCentre(f.view, 8, 0));
    QTest::mouseRelease(&f.view, Qt::LeftButton, {}, cellCentre(f.view, 8, 0));
    QCOMPARE(f.view.selectedText(), QStringLiteral("hello world"));

    // Emptied first, so that the text found below can only come from this copy.
    QGuiApplication::clipboard()->clear();
    f.view.setFocus();
    QTest::keyClick(&f.view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("hello world"));
    QVERIFY(typed.isEmpty()); // neither selecting nor copying types anything

    // A plain click clears the selection.
    QTest::mouseClick(&f.view, Qt::LeftButton, {}, cellCentre(f.view, 2, 2));
    QVERIFY(!f.view.hasSelection());
}

void TestTerminalView::pasteBracketed()
{
    Fixture f;
    f.view.setFocus();
    QSignalSpy typed(&f.view, &TerminalView::typed);
    // The text holds a line break and the very sequence that ends a bracketed paste, which the two
    // modes treat differently.
    QGuiApplication::clipboard()->setText(QStringLiteral("ls\n\x1b[201~pwd"));
    QTest::keyClick(&f.view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    // Outside bracketed mode the line break becomes a carriage return, as the Return key sends,
    // and the escape character goes through unchanged.
    QCOMPARE(joined(typed), QByteArray("ls\r\x1b[201~pwd"));
    typed.clear();
    f.view.feed("\x1b[?2004h");
    QTest::keyClick(&f.view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    // In bracketed mode the text stands between the start and end markers, and its own escape
    // character is dropped. What is left, "[201~", is plain text, so the program sees the paste
    // end only at the real marker.
    QCOMPARE(joined(typed), QByteArray("\x1b[200~ls\r[201~pwd\x1b[201~"));
}

void TestTerminalView::mouseReports()
{
    Fixture f;
    QSignalSpy typed(&f.view, &TerminalView::typed);
    f.view.setMouseReporting(true);
    // The program has not asked: the mouse selects.
    QTest::mouseClick(&f.view, Qt::LeftButton, {}, cellCentre(f.view, 2, 1));
    QVERIFY(typed.isEmpty());

    // 1002 asks for presses, releases and drags; 1006 asks for the form that writes the numbers as
    // decimal text.
    f.view.feed("\x1b[?1002h\x1b[?1006h");
    QCOMPARE(f.view.mouseMode(), term::MouseMode::Drag);
    send(&f.view, QEvent::MouseButtonPress, cellCentre(f.view, 2, 1), Qt::LeftButton, Qt::LeftButton);
    send(&f.view, QEvent::MouseMove, cellCentre(f.view, 3, 1), Qt::NoButton, Qt::LeftButton);
    send(&f.view, QEvent::MouseButtonRelease, cellCentre(f.view, 3, 1), Qt::LeftButton, Qt::NoButton);
    // Cells count from 1 in a report, so column 2 of row 1 is "3;2". A drag adds 32 to the button
    // number, and a release ends in a small "m" instead of "M".
    QCOMPARE(joined(typed), QByteArray("\x1b[<0;3;2M\x1b[<32;4;2M\x1b[<0;4;2m"));
    QVERIFY(!f.view.hasSelection());

    // Shift selects even while the program tracks the mouse.
    typed.clear();
    send(&f.view, QEvent::MouseButtonPress, cellCentre(f.view, 0, 0), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    QVERIFY(typed.isEmpty());

    // With the switch off, the mouse selects.
    f.view.setMouseReporting(false);
    QTest::mouseClick(&f.view, Qt::LeftButton, {}, cellCentre(f.view, 2, 1));
    QVERIFY(typed.isEmpty());

    // 1000 reports presses and releases but not drags.
    f.view.setMouseReporting(true);
    f.view.feed("\x1b[?1000h\x1b[?1006l");
    send(&f.view, QEvent::MouseButtonPress, cellCentre(f.view, 0, 0), Qt::LeftButton, Qt::LeftButton);
    send(&f.view, QEvent::MouseMove, cellCentre(f.view, 1, 0), Qt::NoButton, Qt::LeftButton);
    send(&f.view, QEvent::MouseButtonRelease, cellCentre(f.view, 1, 0), Qt::LeftButton, Qt::NoButton);
    // With 1006 off, each number is one byte with 32 added: button 0 is a space and position 1 is
    // "!". A release has no button of its own and is sent as 3, giving "#", and column 2 gives a
    // double quote. The move adds nothing.
    QCOMPARE(joined(typed), QByteArray("\x1b[M !!\x1b[M#\"!"));
}

void TestTerminalView::links()
{
    Fixture f;
    QSignalSpy opened(&f.view, &TerminalView::linkActivated);
    // "link" takes columns 0 to 3 and carries its address in the escape sequence, not in the row's
    // text. The plain address starts at column 9 and is 15 characters long.
    f.view.feed("\x1b]8;;https://example.com/a\x1b\\link\x1b]8;;\x1b\\ see http://x.test/b\r\n");
    // Gets the rows' text and the index `r` of the row in question, and returns ranges as start
    // column, length and target. It cannot see the first link, so that one must come from the
    // view's own cells.
    f.view.setLinkFinder([](const QStringList &rows, int, int r) {
        std::vector<TerminalLinkRange> out;
        const QString &row = rows.at(r);
        const int at = int(row.indexOf(QStringLiteral("http://")));
        if (at >= 0) out.push_back({at, 15, row.mid(at, 15)});
        return out;
    });
    // A plain click opens nothing.
    QTest::mouseClick(&f.view, Qt::LeftButton, {}, cellCentre(f.view, 1, 0));
    QVERIFY(opened.isEmpty());
    QTest::mouseClick(&f.view, Qt::LeftButton, Qt::ControlModifier, cellCentre(f.view, 1, 0));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.at(0).at(0).toString(), QStringLiteral("https://example.com/a"));
    QTest::mouseClick(&f.view, Qt::LeftButton, Qt::ControlModifier, cellCentre(f.view, 12, 0));
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.at(1).at(0).toString(), QStringLiteral("http://x.test/b"));
    // Between them: nothing.
    QTest::mouseClick(&f.view, Qt::LeftButton, Qt::ControlModifier, cellCentre(f.view, 6, 0));
    QCOMPARE(opened.size(), 2);
}

// The live terminals' finder on the view's own lines (40 columns, 10 rows): an address that fills
// a row to its last column goes on in the next, on the screen or from the scrollback.
void TestTerminalView::wrappedLinks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QPoint>("click");
    QTest::addColumn<QString>("url");
    const QByteArray url = "https://example.com/" + QByteArray(30, 'a'); // 50 characters
    const QString full = QString::fromLatin1(url);
    // "see " leaves 36 columns, so 36 of the 50 characters are on row 0 and the other 14 on row 1,
    // columns 0 to 13. Column 16 of row 1 is therefore in "done", past the link.
    QTest::newRow("first row") << "see " + url + " done" << QPoint(10, 0) << full;
    QTest::newRow("second row") << "see " + url + " done" << QPoint(3, 1) << full;
    QTest::newRow("after it") << "see " + url + " done" << QPoint(16, 1) << QString();
    // The text ends on row 1 and nine line breaks take the caret one row past the bottom. One row
    // scrolls away, so row 0 of the screen shows the end of an address that begins in the
    // scrollback.
    QTest::newRow("first row in the scrollback") << "see " + url + QByteArray("\r\n").repeated(9) << QPoint(3, 0) << full;
    // One column short of full: the address ends with its row.
    const QByteArray shorter = "https://example.com/" + QByteArray(15, 'a'); // 35 characters, ends at column 38
    QTest::newRow("row not full") << "see " + shorter + "\r\nbbbb" << QPoint(2, 1) << QString();
    QTest::newRow("row not full, its own row") << "see " + shorter + "\r\nbbbb" << QPoint(10, 0)
                                               << QString::fromLatin1(shorter);
}

void TestTerminalView::wrappedLinks()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QPoint, click);
    QFETCH(QString, url);
    Fixture f;
    // The cases count on 40 columns; with another width the addresses would wrap elsewhere and the
    // clicks would miss.
    QCOMPARE(f.view.rowText(0).size(), 40);
    QSignalSpy opened(&f.view, &TerminalView::linkActivated);
    f.view.setLinkFinder(&LiveTerminal::findLinks);
    f.view.feed(bytes);
    QTest::mouseClick(&f.view, Qt::LeftButton, Qt::ControlModifier, cellCentre(f.view, click.x(), click.y()));
    if (url.isEmpty()) {
        QVERIFY(opened.isEmpty());
    } else {
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).at(0).toString(), url);
    }
}

void TestTerminalView::programRequests()
{
    Fixture f;
    QSignalSpy bells(&f.view, &TerminalView::bell);
    QSignalSpy titles(&f.view, &TerminalView::titleChanged);
    QSignalSpy copies(&f.view, &TerminalView::copyRequested);
    QSignalSpy typed(&f.view, &TerminalView::typed);
    // There are three BEL bytes here but one bell: the second and third end the title and the
    // clipboard request. None of it moves the caret, so the position asked for last is still row
    // 1, column 1.
    f.view.feed("\x07\x1b]2;build \xe2\x9c\x93\x07\x1b]52;c;Y29weQ==\x07\x1b[6n");
    QCOMPARE(bells.size(), 1);
    QCOMPARE(titles.size(), 1);
    QCOMPARE(f.view.title(), QStringLiteral("build \u2713"));
    QCOMPARE(copies.size(), 1);
    QCOMPARE(copies.at(0).at(0).toByteArray(), QByteArray("copy"));
    QCOMPARE(joined(typed), QByteArray("\x1b[1;1R")); // the reply goes back as input
}

void TestTerminalView::scrolling()
{
    Fixture f;
    QVERIFY(!f.view.canScroll());
    // Thirty lines and the empty one after them need 31 rows, so 21 go to the scrollback and the
    // view stays at the bottom, which is position 1.0 and offset 0.
    for (int i = 0; i < 30; ++i) f.view.feed("row " + QByteArray::number(i) + "\r\n");
    QVERIFY(f.view.canScroll());
    QCOMPARE(f.view.scrollPosition(), 1.0);
    // An angle of 120 is one notch of a wheel and scrolls back three rows. The pixel delta is left
    // empty, so the view has to go by the angle.
    QWheelEvent wheel(QPointF(10, 10), f.view.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&f.view, &wheel);
    QCOMPARE(f.view.scrollOffset(), 3);
    QVERIFY(f.view.scrollPosition() < 1.0);
    f.view.setFocus();
    // Typing brings the view back to the bottom, where the caret is.
    QTest::keyClick(&f.view, Qt::Key_A);
    QCOMPARE(f.view.scrollOffset(), 0);
    // The alternate screen has no scrollback to scroll.
    f.view.feed("\x1b[?1049h");
    QVERIFY(!f.view.canScroll());
    QApplication::sendEvent(&f.view, &wheel);
    QCOMPARE(f.view.scrollOffset(), 0);
}

// Coloured pixels (an emoji's, not the grey text's or the dark background's) in cells
// [from, to) of a row.
static int colouredPixels(const QImage &image, const TerminalView &v, int row, int from, int to)
{
    const QSize c = v.cellSize();
    // Cell sizes are in logical pixels and the image is in device pixels, so on a scaled display
    // the edges must be multiplied to stay on the same cells.
    const qreal dpr = image.devicePixelRatio();
    int n = 0;
    for (int y = int(row * c.height() * dpr); y < int((row + 1) * c.height() * dpr); ++y)
        for (int x = int(from * c.width() * dpr); x < int(to * c.width() * dpr); ++x) {
            const QColor p = image.pixelColor(x, y);
            // Grey has no saturation and a dark background has a low value, so a pixel must pass
            // both limits. The result, 0 or 1, is added to the count.
            n += p.hsvSaturation() > 120 && p.value() > 120;
        }
    return n;
}

void TestTerminalView::wideEmojiInTheirCells()
{
    // A face, a bolt (a text face has one in black and white) and a rocket, each in two cells,
    // then CJK: the emoji in colour inside their own two cells.
    Fixture f;
    // The literals are split because a hex escape takes in every hex digit after it: without the
    // break, "b", "c", "d" and "e" would become part of the byte before them. The emoji start at
    // columns 1, 4 and 7, the CJK character at 10.
    f.view.feed("a\xf0\x9f\x99\x82" "b\xe2\x9a\xa1" "c\xf0\x9f\x9a\x80" "d\xe4\xb8\xad" "e");
    f.clock.fire();
    QApplication::processEvents();
    const QImage image = f.view.grab().toImage();
    const QSize c = f.view.cellSize();
    const int area = c.width() * 2 * c.height();
    for (int at : {1, 4, 7}) {
        // A tenth of the two cells is enough to tell a colour picture from a black and white
        // glyph, without depending on the emoji font's exact shape.
        QVERIFY2(colouredPixels(image, f.view, 0, at, at + 2) > area / 10, qPrintable(QString::number(at)));
        QCOMPARE(colouredPixels(image, f.view, 0, at + 2, at + 3), 0); // nothing spills into the next cell
    }
    QCOMPARE(colouredPixels(image, f.view, 0, 0, 1), 0);
    QCOMPARE(colouredPixels(image, f.view, 0, 10, 13), 0); // the CJK character and "e" in the text colour
}

void TestTerminalView::zeroWidthCharactersAreCopied()
{
    Fixture f;
    // U+200B and U+2060 take no cell of their own, so x, y and z are in columns 0 to 2 while the
    // copied text has five characters.
    f.view.feed("x\xe2\x80\x8by\xe2\x81\xa0z");
    f.clock.fire();
    QCOMPARE(f.view.rowText(0, true), QStringLiteral("x\u200by\u2060z"));
    QTest::mouseDClick(&f.view, Qt::LeftButton, {}, cellCentre(f.view, 1, 0));
    QTest::mousePress(&f.view, Qt::LeftButton, {}, cellCentre(f.view, 1, 0));
    QTest::mouseRelease(&f.view, Qt::LeftButton, {}, cellCentre(f.view, 1, 0));
    QCOMPARE(f.view.selectedText(), QStringLiteral("x\u200by\u2060z"));
}

// Draws styles, wide and combining characters, line drawing and a selection in one picture for a
// person to look at. The test itself checks only that the picture was saved.
void TestTerminalView::screenshot()
{
    Fixture f;
    f.view.feed("\x1b[1mbold\x1b[0m \x1b[3mitalic\x1b[0m \x1b[4munder\x1b[0m \x1b[31mred\x1b[42m on green\x1b[0m\r\n"
                "wide: \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80 combining: e\xcc\x81\r\n"
                "\x1b(0lqqk\x1b(B \x1b[7mreverse\x1b[0m \x1b[9mstrike\x1b[0m\r\n$ ");
    // Column 7 is inside "italic", so the picture also shows a selected word.
    QTest::mouseDClick(&f.view, Qt::LeftButton, {}, cellCentre(f.view, 7, 0));
    f.clock.fire();
    QApplication::processEvents();
    const QString path = test::saveArtifact(&f.view, QStringLiteral("terminal_view"));
    QVERIFY(QFile::exists(path));
}

// Provides the QApplication that widgets and the clipboard need before the test slots run.
QTEST_MAIN(TestTerminalView)
#include "test_terminal_view.moc"
