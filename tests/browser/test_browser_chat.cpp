// The chat strip over the full-screen toolbox, over the real application state and a link to
// the stand-in service: its tucking as a table on a hand-driven clock; waking when the session
// works again and by the rest pill; the status card with its catcher and Escape; the stopped
// turn's answers; the words of a Linux computer's session; screenshots in both appearances.

#include "LinkClients/FeatureClients.h"
#include "tests/link/LinkPeers.h"

#include "App/AppHosts.h"
#include "App/Application.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"
#include "App/BrowserChat.h"
#include "App/BrowserColumn.h"
#include "App/WorkspaceView.h"
#include "Features/Browser/Views/StatusPillView.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Feed/Views/FeedCards.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Link/LinkClock.h"
#include "TestApplication.h"
#include "PictureProbe.h"
#include "TestArtifacts.h"
#include "UI/Appearance.h"
#include "UI/Palette.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Typography.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

namespace {

// Builds one session record as the service would send it. A null waitingFor or because leaves its
// key out altogether, so session("idle", "idle") carries neither. The agent matters beyond its
// name: agentsOffered gives activity reports to codex and not to claude, and the card a stopped
// turn opens differs with it.
QJsonObject session(const char *id, const char *status, const char *waitingFor = nullptr, const char *because = nullptr,
                    const char *agent = "claude")
{
    QJsonObject s = sessionJson(QString::fromLatin1(id), QString::fromLatin1(status));
    s.insert("agent", agent);
    s.insert("title", QStringLiteral("Fix the login page"));
    if (waitingFor)
        s.insert("waitingFor", waitingFor);
    if (because)
        s.insert("stoppedBecause", because);
    return s;
}

// Takes its argument by value, so it can wrap a fresh record in place. The group name "g" has to
// match the one aCanvasInFrontLiftsTheFieldButNotTheRestPill opens its canvas in.
QJsonObject grouped(QJsonObject s)
{
    s.insert("group", "g");
    return s;
}

// The tests find these sessions by id, one for each state the strip tells apart. "slept" and
// "stopped" both report a stop through sleep and differ in the agent alone: the first opens a
// PaneStatusCard, the second a StoppedTurnCard. The list is built anew on each call because
// initTestCase sends it twice, at the start and again with the activity.
QJsonArray sessions()
{
    return {session("idle", "idle"),
            session("done", "waiting", "done"),
            grouped(session("working", "working")),
            grouped(session("asking", "waiting", "answer")),
            session("slept", "waiting", "stopped", "sleep"),
            // Codex reports its activity: its feed's live row speaks.
            session("stopped", "waiting", "stopped", "sleep", "codex")};
}

// Claude without activity reports, Codex with them.
const QJsonObject agentsOffered {{"agents", QJsonArray {QJsonObject {{"kind", "claude"}, {"name", "Claude Code"}},
                                                 QJsonObject {{"kind", "codex"}, {"name", "Codex"}, {"activity", true}}}}};

} // namespace

// One service, application and link serve all the tests here, and Qt Test runs the private slots
// in the order they are declared. A test that changes a session, the selection, the toolbox or the
// colour scheme therefore puts it back where a later one relies on it. Strips and clocks are made
// anew for each test or table row.
class TestBrowserChat : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared before the application and the hosts, so it is destroyed after them;
    // cleanupTestCase does not reset it.
    std::unique_ptr<LinkService> m_service;
    std::unique_ptr<Application> m_app;
    std::unique_ptr<AppHosts> m_hosts;
    // A plain pointer to the link that initTestCase also sets as the application's local link.
    // Strips and direct checks therefore see the same sessions, activity and outbox.
    MacLink *m_link = nullptr;

    // Makes a strip in a window of its own, with no parent, so the returned pointer is its owner.
    // The strip keeps time by the caller's clock: declare the clock before the strip, so that the
    // strip is destroyed first.
    std::unique_ptr<BrowserChat> strip(const char *id, ManualClock &clock)
    {
        auto chat = std::make_unique<BrowserChat>(m_app.get(), m_hosts->composer, m_link, QString::fromLatin1(id), nullptr, &clock);
        chat->resize(900, 600);
        chat->show();
        return chat;
    }

private slots:
    void initTestCase()
    {
        ui::loadFonts();
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
        // The service has to be running before makeLink, which takes its record to find it.
        m_service = std::make_unique<LinkService>();
        QVERIFY(m_service->start(agentsOffered, sessions()));
        m_app = makeApplication(m_dir.path());
        m_hosts = std::make_unique<AppHosts>(m_app.get());
        m_link = makeLink(m_service->record());
        // Set before connect, so that the first connection already runs on the short timings.
        m_link->setConnectionTimings(fastTimings());
        m_app->links().setLocalLink(m_link);
        m_link->connect();
        QVERIFY(waitConnected(*m_link));
        // A connection alone does not mean that the sessions have arrived. Waiting for one of them
        // shows that the list is in before the state is replaced below.
        QTRY_VERIFY(m_link->session("stopped").has_value());
        // The stopped Codex turn, with the prompt it was answering, sent with the subscription.
        const QJsonArray turn {QJsonObject {{"kind", "asked"}, {"text", "Tidy the header"}, {"at", "2026-01-01T09:58:00.000Z"}},
                               QJsonObject {{"kind", "said"}, {"text", "Looking at it"}, {"at", "2026-01-01T09:59:00.000Z"}}};
        // Posts the same sessions again together with the activity of "stopped". The subscription
        // that follows then brings both entries, the count the last check waits for.
        m_service->control("POST", "/test/state", {{"sessions", sessions()}, {"activity", QJsonObject {{"stopped", turn}}}});
        m_link->subscribe("stopped");
        QTRY_VERIFY(m_link->activity().count("stopped") && m_link->activity().at("stopped").entries.size() == 2);
    }

    void cleanupTestCase()
    {
        // The hosts were built on the application's pointer, so they go before it.
        m_hosts.reset();
        m_app.reset();
    }

    // Each row gives a session, what the person is doing with the strip, the milliseconds to
    // advance, and the two states expected then. Tucking has two steps: at 5000 ms the strip
    // counts as tucked, and 220 ms later the rest pill shows. The 60000 ms rows lie far past both,
    // so a strip still untucked there is being held open, not merely late.
    void tucking_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("use");
        QTest::addColumn<int>("after");
        QTest::addColumn<bool>("tucked");
        QTest::addColumn<bool>("restPill");
        QTest::newRow("idle, just before") << "idle" << "" << 4999 << false << false;
        QTest::newRow("idle, at 5 s: tucking") << "idle" << "" << 5000 << true << false;
        QTest::newRow("idle, tucked") << "idle" << "" << 5220 << true << true;
        QTest::newRow("turn done") << "done" << "" << 5220 << true << true;
        QTest::newRow("working") << "working" << "" << 60000 << false << false;
        QTest::newRow("needs you") << "asking" << "" << 60000 << false << false;
        QTest::newRow("stopped partway") << "slept" << "" << 60000 << false << false;
        QTest::newRow("hovering") << "idle" << "hover" << 60000 << false << false;
        QTest::newRow("holding a draft") << "idle" << "draft" << 60000 << false << false;
        QTest::newRow("card open") << "idle" << "open" << 60000 << false << false;
    }
    void tucking()
    {
        QFETCH(QString, id);
        QFETCH(QString, use);
        QFETCH(int, after);
        QFETCH(bool, tucked);
        QFETCH(bool, restPill);
        // Nothing moves this clock but advance, so the 4999 ms and 5000 ms rows fall exactly on
        // either side of the limit however slow the machine is.
        ManualClock clock;
        auto chat = strip(qPrintable(id), clock);
        if (use == "hover")
            chat->setHovering(true);
        else if (use == "draft")
            chat->composer()->textField()->setPlainText("half a thought");
        else if (use == "open")
            chat->openStatus();
        QVERIFY(!chat->isTucked());
        // One jump has to carry the strip through both steps: the 5220 ms rows expect the pill,
        // whose delay begins only at 5000 ms.
        clock.advance(std::chrono::milliseconds(after));
        QCOMPARE(chat->isTucked(), tucked);
        QCOMPARE(chat->showsRestPill(), restPill);
        // The panel is hidden from the moment tucking begins. At 5000 ms neither the panel nor the
        // pill is visible; at 5220 ms the pill is.
        QCOMPARE(chat->panel()->isVisible(), !tucked);
        QCOMPARE(chat->restPill()->isVisible(), restPill);
    }

    void theWaitStartsAgainWhenThePersonLetsGo()
    {
        ManualClock clock;
        auto chat = strip("idle", clock);
        chat->setHovering(true);
        // Twice the tucking time passes under the pointer and must not count. The 4999 ms and the
        // 1 ms that follow show that a full 5 seconds run from letting go.
        clock.advance(10s);
        chat->setHovering(false);
        clock.advance(4999ms);
        QVERIFY(!chat->isTucked());
        clock.advance(1ms);
        QVERIFY(chat->isTucked());
        // A draft that comes up while tucking brings the field straight back.
        chat->composer()->textField()->setPlainText("one more thing");
        // No advance is needed here, unlike waking from the rest pill, which takes 150 ms: the
        // clock stands at the start of tucking, before the pill is due.
        QVERIFY(!chat->isTucked());
        QCOMPARE(chat->wakes(), 1);
        clock.advance(60s);
        QVERIFY(!chat->isTucked());
    }

    void theRestPillBringsTheFieldBackWithTheFocus()
    {
        ManualClock clock;
        auto chat = strip("idle", clock);
        // The text field can take the keyboard focus only in an active window, and the focus is
        // checked further down.
        QVERIFY(QTest::qWaitForWindowActive(chat.get()));
        clock.advance(5220ms);
        QVERIFY(chat->showsRestPill());
        // The count belongs to the shared presentation and may already have grown in other tests,
        // so the click is measured as a difference.
        const int requests = m_app->presentation().composerFocusRequest();
        QTest::mouseClick(chat->restPill(), Qt::LeftButton, {}, QPoint(20, 16));
        QCOMPARE(m_app->presentation().composerFocusRequest(), requests + 1);
        QVERIFY(!chat->showsRestPill());
        // Waking is a state of its own. The pill is gone at once, but the strip still counts as
        // tucked until 150 ms have passed.
        QVERIFY(chat->isTucked() && chat->isWaking());
        clock.advance(150ms);
        QVERIFY(!chat->isTucked());
        QVERIFY(chat->panel()->isVisible());
        QTRY_VERIFY(chat->composer()->textField()->hasFocus());
        // Left alone again, it tucks again after another 5 seconds.
        chat->composer()->textField()->clearFocus();
        // The hand-driven clock stood still while the focus came and went, so the whole 5 seconds
        // are still ahead: 4999 ms leave the field up and one more tucks it.
        clock.advance(4999ms);
        QVERIFY(!chat->isTucked());
        clock.advance(1ms);
        QVERIFY(chat->isTucked());
    }

    void aSessionThatStartsWorkingWakesTheField()
    {
        ManualClock clock;
        auto chat = strip("idle", clock);
        clock.advance(5220ms);
        QVERIFY(chat->showsRestPill());
        // The change travels over the real link, so the next check polls in real time. The strip's
        // own clock stays at 5220 ms meanwhile, which keeps the 150 ms of waking exact.
        m_service->push(typed("session.updated", {{"session", session("idle", "working")}}));
        QTRY_VERIFY(!chat->showsRestPill());
        QVERIFY(chat->isTucked());
        clock.advance(150ms);
        QVERIFY(!chat->isTucked());
        clock.advance(60s);
        QVERIFY(!chat->isTucked());
        // The service is shared, so the session goes back to idle for the tests after this one.
        // Waiting until the link has the change keeps a late update from reaching the next strip.
        m_service->push(typed("session.updated", {{"session", session("idle", "idle")}}));
        QTRY_COMPARE(m_link->session("idle")->status, SessionStatus::idle);
    }

    void theCardOpensWithACatcherAndClosesOnEscape()
    {
        ManualClock clock;
        auto chat = strip("slept", clock);
        QVERIFY(!chat->card() && !chat->catcher()->isVisible());
        QTest::mouseClick(chat->statusLine(), Qt::LeftButton, {}, QPoint(20, 16));
        QVERIFY(chat->isOpen());
        // The session's agent sends no activity, so its stop gets the general status card;
        // theStoppedTurnCardAnswers has the other kind.
        QVERIFY(qobject_cast<PaneStatusCard *>(chat->card()));
        QVERIFY(chat->catcher()->isVisible());
        QVERIFY(!chat->statusLine()->isVisible());
        // The first click outside the card only closes it.
        QTest::mouseClick(chat->catcher(), Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!chat->isOpen());
        QVERIFY(!chat->card() && !chat->catcher()->isVisible());
        chat->openStatus();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // The key goes straight to the composer's field, whether or not it has the focus. A true
        // result means that the strip took the key instead of letting it go on.
        QVERIFY(QCoreApplication::sendEvent(chat->composer()->textField(), &escape));
        QVERIFY(!chat->isOpen());
    }

    void aLinuxComputersSessionNamesItsComputer()
    {
        ManualClock clock;
        auto chat = strip("slept", clock);
        // The second half of the words comes from the session's stoppedBecause, "sleep". The Codex
        // session with the same reason shows just "Stopped" on its line.
        QCOMPARE(chat->statusLine()->shownWord(), QStringLiteral("Stopped partway \u00B7 Computer slept"));
        QCOMPARE(chat->statusLine()->tint(), statusPill::Tint::gold);
    }

    void theStoppedTurnCardAnswers()
    {
        ManualClock clock;
        auto chat = strip("stopped", clock);
        QCOMPARE(chat->statusLine()->shownWord(), QStringLiteral("Stopped"));
        chat->openStatus();
        auto *card = qobject_cast<StoppedTurnCard *>(chat->card());
        QVERIFY(card);
        QCOMPARE(card->turn().reason, QStringLiteral("Your computer went to sleep, and the request didn't come back."));
        // The prompt comes from the activity subscribed to in initTestCase: of its two entries,
        // the "asked" one is offered and the "said" one is not.
        QCOMPARE(card->turn().resend, std::optional<QString>("Tidy the header"));
        QVERIFY(card->continueButton() && card->resendButton());
        card->continueButton()->click();
        // The service's record of inputs adds up over the whole run. The counts of 1 here and 2
        // below, and the places first and at(1), hold as long as no earlier test sends an input.
        QTRY_COMPARE_WITH_TIMEOUT(m_service->received(QStringLiteral("input")).size(), 1, 10000);
        QCOMPARE(m_service->received(QStringLiteral("input")).first().toObject().value("text").toString(), QStringLiteral("continue"));
        // The first prompt must have left the outbox before the session is set back to stopped, or
        // the resend would start with one still pending.
        QTRY_VERIFY(!m_link->outbox().hasPending("stopped"));
        // The service may set the session to work on the prompt; stopped again, it offers the resend.
        m_service->push(typed("session.updated", {{"session", session("stopped", "waiting", "stopped", "sleep", "codex")}}));
        QTRY_COMPARE(m_link->session("stopped")->waitingFor, std::optional(WaitingFor::stopped));
        // Closing and opening again builds the card from the session as it is now. The earlier
        // card pointer must not be used after this, so it is fetched afresh.
        chat->closeStatus();
        chat->openStatus();
        card = qobject_cast<StoppedTurnCard *>(chat->card());
        QVERIFY(card);
        // The resend sends the turn's last prompt as the card gives it.
        QVERIFY(card->turn().resend);
        // Copied before the click, so the comparison does not depend on the card outliving its own
        // button.
        const QString resend = *card->turn().resend;
        card->resendButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_service->received(QStringLiteral("input")).size(), 2, 10000);
        QCOMPARE(m_service->received(QStringLiteral("input")).at(1).toObject().value("text").toString(), resend);
    }

    void theFullScreenToolboxDocksTheSelectedSession()
    {
        // A whole workspace of this test's own, on the shared application. It is the column that
        // makes and removes the strip here, so the strip runs without a hand-driven clock and the
        // checks poll.
        WorkspaceView view(m_app.get(), *m_hosts);
        view.resize(1400, 900);
        view.show();
        m_app->selection().setSelection(QStringLiteral("working"));
        m_app->toolbox()->toggleToolbox();
        auto *column = view.findChild<BrowserColumn *>();
        QVERIFY(column);
        QTRY_VERIFY(column->toolbox());
        QVERIFY(!column->chat());
        m_app->presentation().setBrowserFullScreen(true);
        QTRY_VERIFY(column->chat());
        // A guarded pointer turns null when its strip is deleted. That is how the test sees that
        // the old strip really went, rather than being given the new session.
        QPointer<BrowserChat> first = column->chat();
        QCOMPARE(first->sessionId(), QStringLiteral("working"));
        // Another session gets a strip of its own.
        m_app->selection().setSelection(QStringLiteral("asking"));
        QTRY_VERIFY(!first);
        QTRY_VERIFY(column->chat());
        QCOMPARE(column->chat()->sessionId(), QStringLiteral("asking"));
        m_app->presentation().setBrowserFullScreen(false);
        QTRY_VERIFY(!column->chat());
        // Closes the toolbox again, since its state lives in the shared application and not in
        // this view.
        m_app->toolbox()->toggleToolbox();
    }

    void aCanvasInFrontLiftsTheFieldButNotTheRestPill()
    {
        ManualClock clock;
        m_app->selection().setSelection(QStringLiteral("working"));
        auto chat = strip("working", clock);
        QCOMPARE(chat->bottomInset(), 0);
        // QRect::bottom() is the last row inside the rectangle, one less than top plus height. In
        // a strip 600 high, a panel standing on the edge has its bottom at 599, hence the + 1 here
        // and below.
        QCOMPARE(chat->panel()->geometry().bottom() + 1, chat->height());
        const ToolTab canvas {Tool::canvas, QStringLiteral("canvas-1")};
        // "g" is the group of the "working" session selected above, so this canvas comes to the
        // front beside this strip.
        m_app->browsers()->show(canvas, QStringLiteral("g"));
        QTRY_COMPARE(chat->bottomInset(), BrowserChat::canvasInset);
        QTRY_COMPARE(chat->panel()->geometry().bottom() + 1, chat->height() - BrowserChat::canvasInset);
        // The rest pill stands 16 points above the bottom edge whatever is in front.
        QCOMPARE(chat->restPill()->geometry().top() + StatusPill::height, chat->height() - BrowserChat::restPillLift);
        chat->openStatus();
        // The catcher ends where the panel does, so it leaves the band below to the canvas.
        QCOMPARE(chat->catcher()->geometry().bottom() + 1, chat->height() - BrowserChat::canvasInset);
        chat->closeStatus();
        // An empty layout takes the canvas away, which must bring the field down again. It also
        // clears the group for later tests.
        m_app->browsers()->setLayout(QStringLiteral("g"), [](ToolboxLayout &l) { l = ToolboxLayout {}; });
        QTRY_COMPARE(chat->bottomInset(), 0);
        m_app->selection().setSelection(std::nullopt);
    }

    void escapeWithTheCardClosedGoesOn()
    {
        ManualClock clock;
        auto chat = strip("idle", clock);
        // What the field does not take goes on to the strip's parents, unhandled by the strip.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Calls the filter directly, because its return value is the point: false lets the key go
        // on to the field and beyond, true stops it. The same key gives false with the card closed
        // and true with it open.
        QVERIFY(!chat->eventFilter(chat->composer()->textField(), &escape));
        chat->openStatus();
        QVERIFY(chat->eventFilter(chat->composer()->textField(), &escape));
        QVERIFY(!chat->isOpen());
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        ui::EffectiveAppearance::instance().setChosenScheme(dark ? ui::ColorScheme::dark : ui::ColorScheme::light);
        ManualClock clock;
        // Declared after the clock and parent to the strip below, so the strip is deleted with the
        // page while its clock still exists.
        QWidget page;
        page.setAutoFillBackground(true);
        QPalette p = page.palette();
        // A ground set by the test itself, so that the check near the top of the page has a known
        // colour to compare with.
        p.setColor(QPalette::Window, dark ? QColor(0x1a, 0x1c, 0x20) : QColor(0xf4, 0xf5, 0xf7));
        page.setPalette(p);
        page.resize(900, 560);
        auto *chat = new BrowserChat(m_app.get(), m_hosts->composer, m_link, QStringLiteral("working"), &page, &clock);
        chat->setGeometry(page.rect());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTest::qWait(50);
        // Closed: the status word and the composer's words, readable on their grounds,
        // and the page's own ground around them.
        QImage shot = picture(&page);
        QVERIFY2(textInk(shot, &page, QStringLiteral("WORKING")) >= 20, qPrintable(textInkSeen(shot, &page, QStringLiteral("WORKING"))));
        // The placeholder, right of the caret at its start.
        QWidget *field = chat->composer()->textField();
        // The 6 points cut from the left leave the caret out; its ink would otherwise count
        // towards the placeholder's 30 pixels.
        QVERIFY(readableInk(shot, &page, field, field->rect().adjusted(6, 0, 0, 0)) >= 30);
        // A point in the middle, 40 below the top, far above the closed strip's field. It must
        // still show the page's colour, so the strip may paint no ground of its own there.
        QVERIFY(colourDistance(colourAt(shot, &page, &page, QPointF(page.width() / 2.0, 40)), page.palette().color(QPalette::Window)) < 8);
        saveArtifact(shot, dark ? QStringLiteral("browser-chat-dark") : QStringLiteral("browser-chat-light"));
        chat->openStatus();
        QTest::qWait(50);
        // Open: the card says it in blue, with the time it has been at it.
        shot = picture(&page);
        QVERIFY(chat->card() && chat->card()->isVisible());
        // The search is limited to the card and includes the dot after the word, so the plain
        // status word checked above cannot satisfy it.
        QVERIFY2(textInk(shot, &page, QStringLiteral("WORKING \u00B7"), chat->card()) >= 30,
                 qPrintable(textInkSeen(shot, &page, QStringLiteral("WORKING \u00B7"), chat->card())));
        QVERIFY(inkedPixels(shot, &page, chat->card(), ui::Palette::blue.color()) >= 30);
        saveArtifact(shot, dark ? QStringLiteral("browser-chat-card-dark") : QStringLiteral("browser-chat-card-light"));
        // The appearance belongs to the whole process, so the dark row must not leave it changed.
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
    }
};

// Supplies a main that creates the application object and runs the slots. The moc include after it
// is needed because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestBrowserChat)
#include "test_browser_chat.moc"
