// The application state's shelf actions against the stand-in service, started by the test on
// ports of its own: one refresh per change, hiding until more sessions need the person, turning
// off and back on, the phase and menu-bar rules, and the dock tile fed the same counts, read
// from the shelf's model.

#include "TestApplication.h"
#include "../application/ApplicationPeers.h"
#include "ShelfSessions.h"
#include "TestSupport.h"
#include "WindowManager.h"

#include "App/Application.h"
#include "App/Runtime.h"
#include "App/ShelfCoordinator.h"
#include "Features/Shelf/Model/ShelfController.h"
#include "Features/Shelf/Model/ShelfSettings.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/System/Views/DockIntegration.h"
#include "Link/MacLink.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

// Runs a whole Application in the test process and checks the shelf's model, the stored settings
// and the dock tile after each action. A test first scripts its sessions through startWith and may
// change them later with pushSessions; the news travels from the service over the local link into
// the application, and from there to the shelf. These steps take event-loop turns, so the tests
// wait with the QTRY macros before they compare anything that depends on them. The fixture object
// is shared by the tests, while the directory, service and application are made anew for each, and
// the application is ended before the service and directory it uses.
class TestShelfState : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StandinProcess> m_service;
    std::unique_ptr<Application> m_state;
    // The shelf's time once startWith has installed the clock. It moves only when a test adds to
    // it, so the timing of presses does not depend on the machine's speed.
    std::chrono::nanoseconds m_now = 1h;

    // Gives false if the application did not start or was not ready within 15 seconds. Ready does
    // not mean that the sessions have reached the shelf, which is why each test next waits for a
    // count.
    bool startWith(const QList<QJsonObject> &sessions)
    {
        QJsonArray scripted;
        for (const QJsonObject &s : sessions)
            scripted.append(QJsonObject {{QStringLiteral("session"), s}});
        if (!startStateAgainstStandin(m_dir->path(), QStringLiteral("0.2.0"), scripted, m_service, m_state))
            return false;
        // The lambda reads m_now at each call, so a test only has to advance the field.
        m_state->shelf()->setClock([this] { return m_now; });
        return QTest::qWaitFor([&] { return m_state->runtime().phase().isReady(); }, 15000);
    }

    // Sessions left out of a push keep their state: with a and b idle, pushing only a as working
    // gives one working and one idle. A failed QVERIFY in here returns from this helper, not from
    // the test that called it.
    void pushSessions(const QList<QJsonObject> &sessions) { QVERIFY(test::pushSessions(*m_service, sessions)); }

    // Asks the link, not the shelf, so a test can tell that a change has arrived apart from what
    // the shelf made of it. An unknown id gives nullopt.
    std::optional<SessionStatus> statusOf(const QString &id) const
    {
        if (const auto s = m_state->links().localLink()->session(id))
            return s->status;
        return std::nullopt;
    }

    ShelfController *shelf() const { return m_state->shelf(); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // The settings store outlives a single test, and turnedOffAndBackOn, for one, ends with
        // the menu-bar choice set. Left there, it would upset the next test, which expects to
        // begin with the strip.
        forgetShelfSettings();
    }
    void cleanup()
    {
        QVERIFY(quorvel::test::endApplication(m_state));
        m_service.reset();
        m_dir.reset();
    }

    void aSessionChangeGivesOneRefresh()
    {
        QVERIFY(startWith({sessionJson(QStringLiteral("a"), QStringLiteral("idle")), sessionJson(QStringLiteral("b"), QStringLiteral("idle"))}));
        // Before the link connected the strip stood for an unreachable computer already.
        QTRY_COMPARE(shelf()->counts().idle, 2);
        QCOMPARE(shelf()->mode(), ShelfController::Mode::strip);
        const QRectF available = QGuiApplication::primaryScreen()->availableGeometry();
        // The edge is x plus width, since QRect::right() is one less: for x 0 and width 1920 this
        // gives 1920, and the strip has to end at 1914.
        const double right = available.x() + available.width();
        QCOMPARE(shelf()->stripFrame().x() + shelf()->stripFrame().width(), right - 6);

        // Made only after the counts have settled, so the refreshes of the start are not in the
        // tally.
        QSignalSpy updated(shelf(), &ShelfController::updated);
        const int windows = int(QGuiApplication::allWindows().size());
        pushSessions({sessionJson(QStringLiteral("a"), QStringLiteral("working"))});
        QTRY_COMPARE(statusOf(QStringLiteral("a")), std::optional(SessionStatus::working));
        QTRY_COMPARE(updated.size(), 1);
        QTest::qWait(300); // nothing queued behind it
        // QTRY_COMPARE stops at the first match, so only this second look after the pause can
        // catch an extra refresh.
        QCOMPARE(updated.size(), 1);
        QCOMPARE(shelf()->counts().working, 1);
        QCOMPARE(shelf()->counts().idle, 1);
        // A refresh must reuse the windows there are, not add one.
        QCOMPARE(int(QGuiApplication::allWindows().size()), windows);

        // Several sessions changed in one go are still one refresh per turn that saw changes.
        updated.clear();
        pushSessions({sessionJson(QStringLiteral("a"), QStringLiteral("idle")), sessionJson(QStringLiteral("b"), QStringLiteral("working"))});
        QTRY_COMPARE(statusOf(QStringLiteral("b")), std::optional(SessionStatus::working));
        QTRY_VERIFY(updated.size() >= 1);
        QTest::qWait(300);
        // The two sessions may reach the link in one turn or in two, so one or two refreshes are
        // both right.
        QVERIFY(updated.size() <= 2);
        // The count was 1 before this push too, for a then and for b now; the wait on b's status
        // is what shows that the change came through.
        QCOMPARE(shelf()->counts().working, 1);

        // A setting is a change like any other.
        updated.clear();
        m_state->shelfSettings()->setInMenuBar(true);
        QTRY_COMPARE(updated.size(), 1);
        QCOMPARE(shelf()->mode(), ShelfController::Mode::menuBar);
        // An equal write notifies nobody and refreshes nothing.
        m_state->shelfSettings()->setInMenuBar(true);
        QTest::qWait(300);
        QCOMPARE(updated.size(), 1);
    }

    void hiddenUntilMoreSessionsNeedYou()
    {
        QVERIFY(startWith({sessionJson(QStringLiteral("w"), QStringLiteral("waiting"), QStringLiteral("answer")),
                           sessionJson(QStringLiteral("s"), QStringLiteral("idle")), sessionJson(QStringLiteral("t"), QStringLiteral("idle"))}));
        QTRY_COMPARE(shelf()->counts().needsYou, 1);
        QCOMPARE(shelf()->mode(), ShelfController::Mode::strip);

        m_state->shelfApp()->hideShelfUntilNeeded();
        // The hide remembers how many sessions needed the person when it began, here 1, and ends
        // only when the count goes above that. Below, w answering while s asks leaves 1, which is
        // not more than 1; t asking as well makes 2 and ends it.
        QCOMPARE(m_state->shelfApp()->shelfHide(), std::optional(ShelfHide {1}));
        QVERIFY(shelf()->notice());
        QCOMPARE(shelf()->notice()->words.line, QStringLiteral("Shelf hidden · back when a session needs you"));
        QCOMPARE(shelf()->notice()->words.key, std::optional<QString>(QStringLiteral("Ctrl+Alt+S")));
        QCOMPARE(shelf()->notice()->words.keyDoes, QStringLiteral("any time"));
        QTRY_COMPARE(shelf()->mode(), ShelfController::Mode::hidden);

        // The first answered and another asking: still one, still hidden.
        pushSessions({sessionJson(QStringLiteral("w"), QStringLiteral("idle")), sessionJson(QStringLiteral("s"), QStringLiteral("waiting"), QStringLiteral("answer"))});
        // The count of sessions in need reads 1 before and after this swap, so both statuses are
        // awaited to be sure it has happened.
        QTRY_COMPARE(statusOf(QStringLiteral("w")), std::optional(SessionStatus::idle));
        QTRY_COMPARE(statusOf(QStringLiteral("s")), std::optional(SessionStatus::waiting));
        QTest::qWait(200);
        QVERIFY(m_state->shelfApp()->shelfHide());
        QCOMPARE(shelf()->mode(), ShelfController::Mode::hidden);

        // A second one in need brings it back.
        pushSessions({sessionJson(QStringLiteral("t"), QStringLiteral("waiting"), QStringLiteral("answer"))});
        QTRY_COMPARE(m_state->shelfApp()->shelfHide(), std::nullopt);
        QTRY_COMPARE(shelf()->mode(), ShelfController::Mode::strip);
        QCOMPARE(shelf()->counts().needsYou, 2);
    }

    void turnedOffAndBackOn()
    {
        QVERIFY(startWith({sessionJson(QStringLiteral("a"), QStringLiteral("idle"))}));
        QTRY_COMPARE(shelf()->counts().idle, 1);
        QCOMPARE(shelf()->mode(), ShelfController::Mode::strip);

        m_state->shelfApp()->turnOffShelf();
        QCOMPARE(shelf()->notice()->words.line, QStringLiteral("Shelf off"));
        QCOMPARE(shelf()->notice()->words.keyDoes, QStringLiteral("turns it on again"));
        QVERIFY(!m_state->shelfSettings()->isOn());
        // Checked in the store as well as in the model, so the choice is known to have been
        // written and not just held in memory.
        QCOMPARE(SettingsStore::standard()->value(settings::shelfOn.key()).toBool(), false);
        QTRY_COMPARE(shelf()->mode(), ShelfController::Mode::hidden);

        const int openings = m_state->shelfApp()->shelfOpenings();
        // Planted so that the opening below can be seen to clear it.
        m_state->shelfApp()->setShelfSayId(QStringLiteral("say-1"));
        m_state->shelfApp()->showShelf();
        QVERIFY(m_state->shelfSettings()->isOn());
        QCOMPARE(SettingsStore::standard()->value(settings::shelfOn.key()).toBool(), true);
        // Compared without waiting: showShelf must have the strip back and the panel open when it
        // returns, whereas the hiding after turnOffShelf was allowed to come later.
        QCOMPARE(shelf()->mode(), ShelfController::Mode::strip);
        QVERIFY(shelf()->isPanelOpen());
        QCOMPARE(m_state->shelfApp()->shelfOpenings(), openings + 1);
        QCOMPARE(m_state->shelfApp()->shelfComputer(), std::optional<QString>(m_state->links().localLink()->id()));
        QCOMPARE(m_state->shelfApp()->shelfSayId(), std::nullopt);

        // A second press at once is the same press; a later one closes the panel.
        m_now += 100ms;
        m_state->shelfApp()->showShelf();
        QVERIFY(shelf()->isPanelOpen());
        // The ignored press came 100 ms after the first; this one comes 300 ms after the ignored
        // press and 400 ms after the first, and has to count as a new one.
        m_now += 300ms;
        m_state->shelfApp()->showShelf();
        QVERIFY(!shelf()->isPanelOpen());
        QCOMPARE(m_state->shelfApp()->shelfOpenings(), openings + 1);

        // Out of the ready phase the shelf stays away, whatever the settings say.
        m_state->runtime().setPhase(Runtime::Phase::starting());
        QTRY_COMPARE(shelf()->mode(), ShelfController::Mode::hidden);
        // In the ready phase this would switch the shelf to the menu bar, so it gives the phase
        // rule something to hold back.
        m_state->shelfSettings()->setInMenuBar(true);
        QTest::qWait(100);
        QCOMPARE(shelf()->mode(), ShelfController::Mode::hidden);
    }

    void theDockTileShowsTheShelfsCounts()
    {
        QVERIFY(startWith({sessionJson(QStringLiteral("w"), QStringLiteral("waiting"), QStringLiteral("answer")),
                           sessionJson(QStringLiteral("s"), QStringLiteral("idle"))}));
        // Starts from no icon, so one found later can only have come from the dock tile, and an
        // empty one means it was taken away again.
        QGuiApplication::setWindowIcon(QIcon());
        DockIntegration dock;
        m_state->shelfApp()->setDockTile([&dock](const DockCounts &counts) { dock.show(counts); });
        QTRY_COMPARE(shelf()->counts().needsYou, 1);
        // No wait of its own: once the shelf's counts have changed, the tile must already have the
        // same ones.
        QCOMPARE(dock.shown(), std::optional(shelf()->counts()));
        QVERIFY(!QGuiApplication::windowIcon().isNull());

        // A prompt opened in the second session changes the shelf and the ring alike.
        QJsonObject prompt {{QStringLiteral("type"), QStringLiteral("prompt")},
                            {QStringLiteral("sessionId"), QStringLiteral("s")},
                            {QStringLiteral("promptId"), QStringLiteral("p-s")},
                            {QStringLiteral("since"), kShelfSince},
                            {QStringLiteral("kind"), QStringLiteral("permission")}};
        // Posted by hand because pushSessions takes only sessions. No new status is sent for s, so
        // the open prompt alone must move it among those in need.
        const QJsonObject body {{QStringLiteral("frames"), QJsonArray {prompt}}};
        QCOMPARE(m_service->post(QStringLiteral("/test/push"), QJsonDocument(body).toJson(QJsonDocument::Compact)), 200);
        QTRY_COMPARE(shelf()->counts().needsYou, 2);
        QCOMPARE(dock.shown(), std::optional(shelf()->counts()));
        // A session counts under one kind only: 1 in need and 1 idle become 2 and 0.
        QCOMPARE(dock.shown()->idle, 0);

        // Hidden, the shelf keeps its counts and so does the ring; off, the plain icon comes back.
        m_state->shelfApp()->hideShelfUntilNeeded();
        QTRY_COMPARE(shelf()->mode(), ShelfController::Mode::hidden);
        QCOMPARE(dock.shown(), std::optional(shelf()->counts()));
        m_state->shelfApp()->turnOffShelf();
        QTRY_VERIFY(!dock.shown());
        QVERIFY(QGuiApplication::windowIcon().isNull());
        // The shelf goes on counting while it is off, so the tile went empty because of the
        // setting and not for want of counts.
        QCOMPARE(shelf()->counts().needsYou, 2);
        m_state->shelfApp()->showShelf();
        QCOMPARE(dock.shown(), std::optional(shelf()->counts()));
        // Out of the ready phase neither shows.
        m_state->runtime().setPhase(Runtime::Phase::starting());
        QTRY_VERIFY(!dock.shown());
        // The callback refers to dock, a local of this test, while the application lives on until
        // cleanup, so it is removed before dock is destroyed.
        m_state->shelfApp()->setDockTile({});
    }

    void aDroppedPlacementIsStoredAndApplied()
    {
        QVERIFY(startWith({sessionJson(QStringLiteral("a"), QStringLiteral("idle"))}));
        QTRY_COMPARE(shelf()->counts().idle, 1);
        QCOMPARE(shelf()->mode(), ShelfController::Mode::strip);
        m_state->shelfApp()->applyShelfPlacement({ShelfPlacement::Position::underMenuBar, ShelfPlacement::Side::left, 0.25});
        QCOMPARE(shelf()->placement().opens, ShelfPlacement::Opening::down);
        QVERIFY(!shelf()->placement().isVertical);
        SettingsStore *store = SettingsStore::standard();
        // Position and side are stored as words and the place along the edge as a number.
        QCOMPARE(store->value(settings::shelfPosition.key()).toString(), QStringLiteral("underMenuBar"));
        QCOMPARE(store->value(settings::shelfSide.key()).toString(), QStringLiteral("left"));
        QCOMPARE(store->value(settings::shelfAlong.key()).toDouble(), 0.25);
        const auto screen = ShelfScreen::main();
        QVERIFY(screen);
        // The same gap of 6 as at the screen's right edge, now measured on the y axis: a visible
        // area ending at 1000 puts the strip's edge at 994.
        QCOMPARE(ShelfPlacement::maxY(shelf()->stripFrame()), ShelfPlacement::maxY(screen->visible) - 6);
    }
};

// A desktop with a tray: the shelf's tray choice needs one to hold its dots.
int main(int argc, char **argv)
{
    quorvel::test::WindowManager *desktop = nullptr;
    return quorvel::test::runOnDesktop<TestShelfState, QApplication>(argc, argv, desktop, true);
}
#include "test_shelf_state.moc"
