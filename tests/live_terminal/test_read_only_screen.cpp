// The read-only screen of a session whose computer streams no live terminal, against the
// stand-in service started without terminals: it follows the bottom, pages older rows in from
// the scrollback window without moving the rows in view, offers "Jump to latest" only when
// newer output arrived while the person read above, asks for the width it can show when the
// session's own computer's service knows the request, and selects the session when clicked.

#include "LinkClients/FeatureClients.h"
#include "LinkClients/DemoLink.h"
#include "Features/Feed/Views/PaneHost.h"
#include "Features/Terminal/Views/PaneTerminal.h"
#include "LinkPeers.h"
#include "TestSupport.h"
#include "UI/Appearance.h"
#include "UI/Controls/CapsuleButton.h"
#include "tests/support/PictureProbe.h"
#include "tests/support/TestArtifacts.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The id also serves as the name, and both timestamps are fixed, so sessions built here differ
// only in id and status from run to run.
QJsonObject agentSession(const QString &id, const QString &status = QStringLiteral("working"))
{
    return QJsonObject {{"id", id}, {"name", id}, {"agent", "claude"}, {"cwd", "/tmp"}, {"status", status},
                        {"statusSince", "2026-01-01T10:00:00.000Z"}, {"lastLine", ""}, {"createdAt", "2026-01-01T10:00:00.000Z"}};
}

// Numbering starts at 0, so 30 rows of "screen" run from "screen row 0" to "screen row 29".
QStringList screenRows(const QString &word, int n)
{
    QStringList rows;
    for (int i = 0; i < n; ++i)
        rows << QStringLiteral("%1 row %2").arg(word).arg(i);
    return rows;
}

// Where a row is drawn in the visible area.
qreal rowY(TerminalTextView *view, int row)
{
    // The layout gives the top of the block in document coordinates. Taking off the scroll value
    // turns it into a position in the view, which stays the same when rows go in front and the
    // scroll value grows by their height.
    const QTextBlock block = view->document()->findBlockByNumber(row);
    return view->document()->documentLayout()->blockBoundingRect(block).top() - view->verticalScrollBar()->value();
}

// Counts the frames in which the key holds a number (present true), or in which it is absent or
// not a number (present false). For one frame with cols 100 and one without cols, either question
// gives 1.
int requestsFor(const QJsonArray &frames, const QString &key, bool present)
{
    int n = 0;
    for (const QJsonValue &f : frames)
        n += f.toObject().value(key).isDouble() == present;
    return n;
}

} // namespace

// Each private slot is a test, and a slot ending in _data supplies the rows for the test of the
// same name. Tests that need the protocol call connect_ first, while notices and screenshots build
// a demo link of their own and need no service.
class TestReadOnlyScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<LinkService> m_service;
    std::unique_ptr<MacLink> m_link;
    ManualClock m_clock;

    // A stand-in without terminal streams, of the given version, with session a1: a screen of
    // 30 rows below 1500 numbered history rows.
    void connect_(const QString &version)
    {
        m_service = std::make_unique<LinkService>();
        // With 1500 history rows numbered 0 to 1499, the first row of the screen is absolute row
        // 1500. The paging test counts down from that number.
        QVERIFY(m_service->start({}, {}, QJsonObject {{"sessions", QJsonArray {QJsonObject {
            {"session", agentSession("a1")}, {"screen", QJsonArray::fromStringList(screenRows("screen", 30))},
            {"terminal", QJsonObject {{"history", 1500}, {"epoch", 4}}}}}}},
            {QStringLiteral("--without"), QStringLiteral("term"), QStringLiteral("--version"), version}));
        m_link = std::unique_ptr<MacLink>(makeLink(m_service->record(), &m_clock));
        m_link->setConnectionTimings(fastTimings());
        m_link->connect();
        QVERIFY(waitConnected(*m_link));
        // Leaving out "term" is what makes the link report no terminal streaming, the condition
        // under which these tests exercise the pane.
        QVERIFY(!m_link->streamsTerminal());
        QTRY_VERIFY_WITH_TIMEOUT(m_link->session(QStringLiteral("a1")), 10000);
        // The screen is awaited after subscribing, so a pane created once connect_ has returned
        // finds a screen already recorded in the link.
        m_link->subscribe(QStringLiteral("a1"));
        QTRY_VERIFY_WITH_TIMEOUT(m_link->screens().count(QStringLiteral("a1")), 10000);
    }

    void cleanup()
    {
        m_link.reset();
        m_service.reset();
    }

private slots:
    void initTestCase()
    {
        // The appearance object is shared by the whole process. Starting from dark gives the
        // comparisons with agentDark a known scheme, and tests that switch to light set dark again
        // at their end.
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::dark);
    }

    void pagesOlderRowsAndJumpsToLatest()
    {
        connect_(QStringLiteral("1.0.12"));
        // A failed QVERIFY inside connect_ returns from connect_ only, not from the test that
        // called it. Without this check the test would go on and dereference a session that may
        // not be there.
        if (QTest::currentTestFailed())
            return;
        SamplePaneHost host;
        host.setLocalLink(m_link.get());
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        // The window owns the pane as its child. It is declared after the host, so it is destroyed
        // first and the pane never outlives the host it was given.
        auto *pane = new PaneTerminal(m_link.get(), *m_link->session(QStringLiteral("a1")), &host, &window);
        column->addWidget(pane);
        window.resize(700, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<TerminalTextView> view = pane->textView();
        QTRY_VERIFY(view->isVisible());
        QVERIFY(!pane->notice()->isVisible());
        QCOMPARE(view->document()->lastBlock().text(), QStringLiteral("screen row 29"));
        // top() is the absolute number of the first row in the document. Only the 30 screen rows
        // are loaded so far, so it equals the count of history rows.
        QCOMPARE(view->top(), std::optional<qint64>(1500));
        // It follows the bottom.
        QTRY_COMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
        QVERIFY(view->isFollowing());

        // Scrolling to the top pages in 500 older rows above without moving the rows in view,
        // and never shows "Jump to latest" on its own.
        // A selection in the screen's rows, to move with them when pages go in front.
        QTextCursor select(view->document());
        select.setPosition(view->document()->findBlockByNumber(5).position());
        // "screen row 5" is 12 characters long, so the selection covers exactly that row and not
        // the block separator after it.
        select.setPosition(view->document()->findBlockByNumber(5).position() + 12, QTextCursor::KeepAnchor);
        view->setTextCursor(select);
        QCOMPARE(view->textCursor().selectedText(), QStringLiteral("screen row 5"));
        // triggerAction emits actionTriggered as well as moving the slider, as scrolling by hand
        // does; setValue alone would not emit it.
        view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        QVERIFY(!view->isFollowing());
        // Measured before waiting for the page, while block 0 is still "screen row 0". The same
        // row is measured again below, under its new block number.
        const qreal readingAt = rowY(view, 0);
        // One page is 500 rows, so the top moves from 1500 to 1000.
        QTRY_COMPARE_WITH_TIMEOUT(view->top(), std::optional<qint64>(1000), 10000);
        QCOMPARE(view->document()->firstBlock().text(), QStringLiteral("history row 1000"));
        // With 500 rows in front, the former block 0 is now block 500. Its position in the view
        // may differ by less than one pixel, which leaves room for fractional row heights against
        // a whole-number scroll value.
        QVERIFY2(std::abs(rowY(view, 500) - readingAt) < 1, qPrintable(QStringLiteral("%1 %2").arg(rowY(view, 500)).arg(readingAt)));
        QCOMPARE(view->document()->findBlockByNumber(500).text(), QStringLiteral("screen row 0"));
        QVERIFY(!pane->jumpButton()->isVisible());
        // The stand-in colours every tenth row: the colour reaches the page.
        QTextBlock colouredRow = view->document()->firstBlock();
        // Row 1000 is a multiple of ten and so one of the coloured rows. QColor::rgb() returns an
        // opaque alpha in the top byte, hence the 0xFF000000 added to the theme's value before
        // comparing.
        QCOMPARE(colouredRow.begin().fragment().charFormat().foreground().color().rgb(),
                 0xFF000000u | TerminalTheme::agentDark().ansiHex[2]);

        // Paging on to row 0: the rows the service already sent come from the window, and once
        // the text begins at row 0 nothing more is asked.
        for (qint64 expected : {500, 0}) {
            view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
            QTRY_COMPARE_WITH_TIMEOUT(view->top(), std::optional<qint64>(expected), 10000);
        }
        QCOMPARE(view->document()->firstBlock().text(), QStringLiteral("history row 0"));
        // The selection was made at block 5 and 1500 rows have since gone in front, yet it must
        // still cover the same text, not the same offsets.
        QCOMPARE(view->textCursor().selectedText(), QStringLiteral("screen row 5"));
        view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        QVERIFY(!view->isLoading());
        // Three pages were shown but only two requests reached the service, so one page came from
        // rows already held. The first request asked for rows before 1500, the original top.
        QTRY_COMPARE_WITH_TIMEOUT(m_service->received(QStringLiteral("history")).size(), 2, 10000);
        QCOMPARE(m_service->received(QStringLiteral("history"))[0].toObject().value("before").toInteger(), 1500);

        // A new screen while reading above does not move the text and shows "Jump to latest".
        const int value = view->verticalScrollBar()->value();
        m_service->control("POST", QStringLiteral("/test/screen"),
                           {{"sessionId", "a1"}, {"lines", QJsonArray::fromStringList(screenRows("newer", 30))}});
        // The button appearing shows that the new screen has reached the pane. Only then do the
        // checks below, that neither text nor scroll value changed, mean anything.
        QTRY_VERIFY_WITH_TIMEOUT(pane->jumpButton()->isVisible(), 10000);
        QVERIFY(pane->isBehind());
        QCOMPARE(view->verticalScrollBar()->value(), value);
        QCOMPARE(view->document()->firstBlock().text(), QStringLiteral("history row 0"));
        QCOMPARE(pane->jumpButton()->text(), QStringLiteral("Jump to latest"));
        QCOMPARE(pane->jumpButton()->toolTip(), QStringLiteral("Shows the latest output and follows it"));

        // Pressing it shows the newest screen at the bottom, sideways scroll reset, and hides it.
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
        QTest::mouseClick(pane->jumpButton(), Qt::LeftButton);
        // The jump replaces the document instead of appending to it: the 1500 history rows paged
        // in above are gone and the first block is the first row of the newest screen. It is
        // compared without waiting, so the click must take effect at once.
        QCOMPARE(view->document()->firstBlock().text(), QStringLiteral("newer row 0"));
        QCOMPARE(view->document()->lastBlock().text(), QStringLiteral("newer row 29"));
        QVERIFY(view->isFollowing());
        QCOMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
        QCOMPARE(view->horizontalScrollBar()->value(), 0);
        QTRY_VERIFY(!pane->jumpButton()->isVisible());

        // Following, a new screen shows at once.
        m_service->control("POST", QStringLiteral("/test/screen"),
                           {{"sessionId", "a1"}, {"lines", QJsonArray::fromStringList(screenRows("latest", 3))}});
        QTRY_COMPARE_WITH_TIMEOUT(view->document()->lastBlock().text(), QStringLiteral("latest row 2"), 10000);
        QVERIFY(!pane->jumpButton()->isVisible());
        // A selection survives a new screen where its range still fits.
        select = QTextCursor(view->document());
        select.setPosition(view->document()->findBlockByNumber(1).position());
        // Every row here is 12 characters plus a separator, so row 1 covers positions 13 to 25
        // both before and after the next screen. The selection is kept by position, which is why
        // the text selected afterwards is "second row 1" and not "latest row 1".
        select.setPosition(view->document()->findBlockByNumber(1).position() + 12, QTextCursor::KeepAnchor);
        view->setTextCursor(select);
        m_service->control("POST", QStringLiteral("/test/screen"),
                           {{"sessionId", "a1"}, {"lines", QJsonArray::fromStringList(screenRows("second", 3))}});
        QTRY_COMPARE_WITH_TIMEOUT(view->document()->lastBlock().text(), QStringLiteral("second row 2"), 10000);
        QCOMPARE(view->textCursor().selectedText(), QStringLiteral("second row 1"));

        // A click in the text selects the session.
        QCOMPARE(host.selection(), std::nullopt);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(30, 10));
        QCOMPARE(host.selection(), std::optional<QString>(QStringLiteral("a1")));
    }

    void themeSwitchRerendersAndFollows()
    {
        connect_(QStringLiteral("1.0.12"));
        if (QTest::currentTestFailed())
            return;
        SamplePaneHost host;
        PaneTerminal pane(m_link.get(), *m_link->session(QStringLiteral("a1")), &host);
        pane.resize(700, 300);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        TerminalTextView *view = pane.textView();
        // Leaves the bottom first, so that following again after the switch is a change made by
        // the new rendering and not the state the pane started in.
        view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        QVERIFY(!view->isFollowing());
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
        // Checked directly after the switch with no waiting: the pane must render again within the
        // call that sets the scheme.
        QVERIFY(view->isFollowing());
        QCOMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
        QCOMPARE(view->palette().color(QPalette::Base), TerminalTheme::color(TerminalTheme::agentLight().backgroundHex));
        // The first screen row carries no colour of its own, so its text must have the light
        // theme's default text colour. This catches a document that kept the formats of the dark
        // rendering.
        QCOMPARE(pane.text()->document->firstBlock().begin().fragment().charFormat().foreground().color().rgb(),
                 0xFF000000u | TerminalTheme::agentLight().textHex);
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::dark);
    }

    void widthRequest_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("sends");
        // The limit is inclusive: 1.0.12 itself gets the request and 1.0.11 does not. 1.2.0 counts
        // as newer although its last number is smaller, because the middle number decides first.
        QTest::newRow("exactly 1.0.12") << "1.0.12" << true;
        QTest::newRow("newer") << "1.2.0" << true;
        QTest::newRow("older") << "1.0.11" << false;
        QTest::newRow("the stand-in's default") << "0.1.10" << false;
    }

    void widthRequest()
    {
        QFETCH(QString, version);
        QFETCH(bool, sends);
        connect_(version);
        if (QTest::currentTestFailed())
            return;
        SamplePaneHost host;
        // A child, so that its sizes change at once (a window's wait for the platform).
        QWidget window;
        window.resize(1000, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *pane = new PaneTerminal(m_link.get(), *m_link->session(QStringLiteral("a1")), &host, &window);
        // Several sizes within the delay send only the last one.
        pane->resize(500, 300);
        pane->show();
        pane->resize(600, 300);
        pane->resize(900, 300);
        const qreal scroller = pane->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, pane->textView());
        // Worked out from the cell width and scroll bar of the running style, so the expected
        // number fits whatever font the machine has. The optional is dereferenced directly, which
        // relies on 900 being wide enough to give a value.
        const int cols = *PaneTerminal::columns(900, TerminalText::cellWidth(), scroller);
        if (sends) {
            // Three sizes were set in a row but one request is expected, and its cols must belong
            // to the last width, 900.
            QTRY_COMPARE_WITH_TIMEOUT(m_service->received(QStringLiteral("resize")).size(), 1, 10000);
            const QJsonObject frame = m_service->received(QStringLiteral("resize"))[0].toObject();
            QCOMPARE(frame.value("cols").toInteger(), cols);
            // Only the width is asked for; the frame must leave the number of rows out.
            QVERIFY(!frame.contains("rows"));
            QCOMPARE(m_link->widths().at(QStringLiteral("a1")), qint64(cols));
        }
        // Hiding withdraws a recorded width: a resize without cols, only when one was sent.
        pane->hide();
        // A version that gets no request offers no frame to wait for. The marker screen is posted
        // after hiding, and its arrival in the link gives both cases a definite point at which to
        // count the frames.
        m_service->control("POST", QStringLiteral("/test/screen"), {{"sessionId", "a1"}, {"lines", QJsonArray {"marker"}}});
        QTRY_VERIFY_WITH_TIMEOUT(m_link->screens().at(QStringLiteral("a1")).lines == std::vector<QString> {QStringLiteral("marker")}, 10000);
        const QJsonArray resizes = m_service->received(QStringLiteral("resize"));
        QCOMPARE(requestsFor(resizes, QStringLiteral("cols"), true), sends ? 1 : 0);
        // When widths are sent, the two frames are one with cols from showing and one without from
        // hiding, giving 1 and 1. Otherwise both counts are 0, so hiding must not withdraw a width
        // that was never sent.
        QCOMPARE(requestsFor(resizes, QStringLiteral("cols"), false), sends ? 1 : 0);
        // The entry must be absent from the map, not left there with a zero.
        QVERIFY(!m_link->widths().count(QStringLiteral("a1")));
    }

    void columns_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("cell");
        QTest::addColumn<qreal>("scroller");
        // The test column is a plain int, so -1 stands for std::nullopt and is turned back into it
        // when comparing.
        QTest::addColumn<int>("cols"); // -1: none
        QTest::newRow("900 wide, overlay scrollers") << 900.0 << 7.2 << 0.0 << 105;
        QTest::newRow("900 wide, a 15-point scroller") << 900.0 << 7.2 << 15.0 << 103;
        QTest::newRow("below 20 columns") << 150.0 << 7.2 << 0.0 << -1;
        // The width is 176.5, which must give exactly 20, the smallest count accepted. The row
        // above, at 150 wide, falls below it and gives none.
        QTest::newRow("exactly 20 columns") << 32.5 + 20 * 7.2 << 7.2 << 0.0 << 20;
        // One point per cell would leave room for well over 500 columns in 900, so the upper limit
        // decides the result.
        QTest::newRow("capped at 500") << 900.0 << 1.0 << 0.0 << 500;
        QTest::newRow("no cell width") << 900.0 << 0.0 << 0.0 << -1;
    }

    void columns()
    {
        QFETCH(qreal, width);
        QFETCH(qreal, cell);
        QFETCH(qreal, scroller);
        QFETCH(int, cols);
        QCOMPARE(PaneTerminal::columns(width, cell, scroller), cols < 0 ? std::nullopt : std::optional<int>(cols));
    }

    void notices_data()
    {
        QTest::addColumn<bool>("gone");
        QTest::addColumn<bool>("hasScreen");
        QTest::addColumn<QString>("notice"); // empty: the text view
        QTest::newRow("waiting") << false << false << QStringLiteral("Waiting for the screen…");
        QTest::newRow("gone without a screen") << true << false << QStringLiteral("This session has ended.");
        // A screen that has arrived but holds only blanks is different from no screen: the notice
        // stays hidden and the text view is shown, with nothing in it.
        QTest::newRow("a blank screen shows an empty text") << false << true << QString();
    }

    void notices()
    {
        QFETCH(bool, gone);
        QFETCH(bool, hasScreen);
        QFETCH(QString, notice);
        Session s;
        s.id = QStringLiteral("s1");
        s.agent = AgentKind::claude();
        s.status = gone ? SessionStatus::gone : SessionStatus::working;
        PairedDaemon d;
        d.id = QStringLiteral("here");
        std::unique_ptr<MacLink> link(demoLink(d, {s}, std::vector<Prompt> {}));
        if (hasScreen) {
            Screen screen;
            screen.sessionId = s.id;
            screen.lines = {QStringLiteral("   "), QStringLiteral("\t")};
            // Set before the pane is built, so the pane must pick the screen up from the link when
            // it is created, not from a later change.
            link->setScreen(screen);
        }
        // The host is null here, so a pane must be able to be built and shown without one.
        PaneTerminal pane(link.get(), s, nullptr);
        pane.resize(400, 200);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        // Exactly one of the notice and the text view is visible, whichever the row of data names.
        QCOMPARE(pane.notice()->isVisible(), !notice.isEmpty());
        QCOMPARE(pane.textView()->isVisible(), notice.isEmpty());
        if (notice.isEmpty())
            QVERIFY(pane.textView()->document()->isEmpty());
        else
            QCOMPARE(pane.notice()->text(), notice);
        // A demo link reports no service version: no width goes out.
        QVERIFY(link->widths().empty());
    }

    void screenshots()
    {
        Session s;
        s.id = QStringLiteral("s1");
        s.agent = AgentKind::claude();
        s.status = SessionStatus::working;
        PairedDaemon d;
        d.id = QStringLiteral("here");
        std::unique_ptr<MacLink> link(demoLink(d, {s}, std::vector<Prompt> {}));
        // The escape character that opens each style code below. For example, 1 is bold, 2 dim, 4
        // underlined, 7 inverse, 32 green text, and 0 ends all of them.
        const QString e = QChar(27);
        Screen screen;
        screen.sessionId = s.id;
        screen.cols = 80;
        screen.lines = {QStringLiteral("✻ Claude Code  ~/web"), QString(), QStringLiteral("● Read src/login.ts (120 lines)"),
                        QStringLiteral("● Update src/login.ts  -1 +3"), QStringLiteral("  日本語 wide text 🙂 see https://example.com/docs"),
                        QStringLiteral(" inverse  on blue "), QStringLiteral("> ")};
        // Holds one entry for each entry of lines, in the same order and including the empty
        // second row, so both lists have seven.
        screen.styled = std::vector<QString> {
            e + "[1;38;5;209m✻ Claude Code" + e + "[0m  " + e + "[2m~/web" + e + "[0m", QString(),
            e + "[32m●" + e + "[0m Read " + e + "[1msrc/login.ts" + e + "[0m (120 lines)",
            e + "[32m●" + e + "[0m Update " + e + "[4msrc/login.ts" + e + "[0m  " + e + "[31m-1" + e + "[0m " + e + "[32m+3" + e + "[0m",
            QStringLiteral("  日本語 wide text 🙂 see https://example.com/docs"),
            e + "[7m inverse " + e + "[0m " + e + "[93;44m on blue " + e + "[0m", e + "[1m>" + e + "[0m "};
        link->setScreen(screen);
        for (const auto scheme : {ui::ColorScheme::dark, ui::ColorScheme::light}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            // A new pane is built for each scheme after the switch, so this covers the first
            // rendering in a scheme; themeSwitchRerendersAndFollows covers switching under a live
            // pane.
            PaneTerminal pane(link.get(), s, nullptr);
            pane.resize(600, 220);
            pane.show();
            QVERIFY(QTest::qWaitForWindowExposed(&pane));
            QTextCursor select(pane.textView()->document());
            const QTextBlock row = pane.textView()->document()->findBlockByNumber(4);
            select.setPosition(row.position() + 2);
            // Offsets count UTF-16 units. Position 2 skips the leading spaces, and the 13 units up
            // to 15 are three Japanese characters, a space, "wide", a space and "text". The range
            // ends before the emoji, which takes two units.
            select.setPosition(row.position() + 15, QTextCursor::KeepAnchor);
            pane.textView()->setTextCursor(select);
            QCOMPARE(select.selectedText(), QStringLiteral("日本語 wide text"));
            // Runs the event loop briefly so that the new selection can be painted before the
            // picture is taken.
            QTest::qWait(50);
            saveArtifact(&pane, QStringLiteral("read-only-screen-") + (scheme == ui::ColorScheme::dark ? "dark" : "light"));
            {
                // The screen's text is drawn, and the selection shows as a highlighted band.
                const QImage shot = picture(&pane);
                QWidget *port = pane.textView()->viewport();
                const QPalette colours = pane.textView()->palette();
                // A lower bound and not an exact count, because the number of pixels depends on
                // the font and its smoothing.
                QVERIFY(inkedPixels(shot, &pane, port, colours.color(QPalette::Highlight)) >= 100);
                // The reference colour is read from the picture itself, 2 points in from the
                // bottom right corner of the view, a spot the short rows are expected to leave
                // empty.
                QVERIFY(pixelsBeyond(shot, &pane, port, colourAt(shot, &pane, port, QPointF(port->width() - 2, port->height() - 2))) >= 100);
            }
        }
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::dark);
    }
};

// Creates the QApplication that the widgets need and runs the slots of the class. Since the
// Q_OBJECT class is defined in a source file, its generated moc code has to be included below it.
QTEST_MAIN(TestReadOnlyScreen)
#include "test_read_only_screen.moc"
