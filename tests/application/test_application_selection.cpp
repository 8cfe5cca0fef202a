// The application state's observation rules, the write effects of its selection and view
// flags, its lookups, and how it keeps a sensible selection when a computer's sessions change.

#include "TestApplication.h"
#include "TestSupport.h"

#include "App/Application.h"
#include "App/Presentation.h"
#include "App/Drafts.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "Features/Sidebar/Model/SidebarSettings.h"
#include "App/ShelfCoordinator.h"
#include "App/ComputersController.h"
#include "App/CanvasController.h"
#include "App/ToolboxController.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/Keyboard/Model/KeymapSettings.h"
#include "LinkClients/FeatureClients.h"
#include "Link/MacLink.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;

namespace {

using Ids = QStringList;
using OptText = std::optional<QString>;

// The name and folder follow from the id and both times are fixed, so two calls with the same
// arguments build the same session. Group and order matter to the reconciliation rows, and the
// status to cases about gone sessions.
Session session(const QString &id, std::optional<QString> group = std::nullopt, std::optional<qint64> order = std::nullopt,
                SessionStatus status = SessionStatus::idle)
{
    Session s;
    s.id = id;
    s.name = id;
    s.agent = AgentKind::claude();
    s.cwd = QStringLiteral("/home/dev/") + id;
    s.status = status;
    s.statusSince = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    s.createdAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    s.group = std::move(group);
    s.order = order;
    return s;
}

// Lets a data row write opt(nullptr) for "no value", which stays distinct from an empty text.
OptText opt(const char *text) { return text ? OptText(QString::fromLatin1(text)) : std::nullopt; }

} // namespace

// Qt Test calls init and cleanup around each test function and each data row, so no case sees the
// selection, flags or settings another one left. Cases drive the state directly: they put sessions
// on a link by hand and then call sessionsChanged with the earlier list, since no service is
// connected.
class TestApplicationSelection : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Application> m_state;
    // The link installed as this computer's own. It is a plain pointer that cleanup only forgets;
    // the one case that takes the link out of the state deletes it itself.
    MacLink *m_local = nullptr;

    Application &state() { return *m_state; }

private slots:
    // Builds the state on a fresh folder and gives it a local link named "here". That id matters
    // later: a stored computer with the same id counts as this computer and is not loaded as a
    // remote one.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // Every case starts from empty settings: the test's home outlives one run.
        for (const QString &key : SettingsStore::standard()->keys())
            SettingsStore::standard()->remove(key);
        // Only the folder and the test flag differ from the standard environment, which is why
        // firstValues can still expect the standard ports.
        Application::Environment environment = Application::Environment::standard();
        environment.folder = m_dir->path();
        environment.underTest = true;
        m_state = std::make_unique<Application>(environment);
        m_local = makeLink(test::pairedRecord(QStringLiteral("here")));
        m_state->links().setLocalLink(m_local);
    }
    void cleanup()
    {
        // The state ends before its folder is removed, because its stores point at files inside
        // that folder.
        QVERIFY(quorvel::test::endApplication(m_state));
        m_local = nullptr;
        m_dir.reset();
    }

    // Pins what a state holds before anything is started or selected. Later cases lean on these
    // values, for example when they write false to a flag and expect no notice.
    void firstValues()
    {
        QCOMPARE(state().runtime().phase(), Runtime::Phase::starting());
        QVERIFY(!state().presentation().isSidebarCollapsed());
        QVERIFY(state().runtime().isActive());
        QVERIFY(state().promptHistory() != nullptr);
        QCOMPARE(state().selection().recentSessions.position, -1);
        QCOMPARE(state().canvases()->annotateInk(), CanvasAnnotate::Ink::red);
        QVERIFY(!state().runtime().watcher().has_value());
        QVERIFY(state().links().remoteLinks().empty());
        QVERIFY(state().drafts().composerDrafts().empty());
        QCOMPARE(state().shelfApp()->shelfOpenings(), 0);
        QVERIFY(!state().runtime().onboarding());
        QVERIFY(!state().computers()->discovery()->isBrowsing());
        // Both stores take their place from the environment's folder, so a test cannot touch the
        // pairing or computer list of the user who runs it.
        QCOMPARE(state().runtime().store().url, m_dir->path() + QStringLiteral("/pairing.json"));
        QCOMPARE(state().computers()->computerStore().url, m_dir->path() + QStringLiteral("/computers.json"));
        QCOMPARE(state().runtime().daemon().port, 7788);
        QCOMPARE(state().runtime().daemon().controlPort, 7789);
    }

    // Constructing a state may read its folder but must not connect, watch or write. A second
    // state is built here because the one from init already had a link put into it.
    void buildingStartsNothing()
    {
        // A keymap.json that does not read leaves the default bindings.
        QFile keymap(m_dir->path() + QStringLiteral("/keymap.json"));
        QVERIFY(keymap.open(QIODevice::WriteOnly));
        keymap.write("{ not json");
        keymap.close();
        Application::Environment environment = Application::Environment::standard();
        environment.folder = m_dir->path();
        environment.underTest = true;
        Application fresh(environment);
        QCOMPARE(fresh.keymap()->keymap(), KeymapSettings(KeymapCatalog::standard()).keymap());
        QVERIFY(!fresh.links().localLink());
        QVERIFY(!fresh.runtime().watcher());
        QVERIFY(fresh.runtime().activeObservers().empty());
        // Runs the event loop for a moment, so that work queued by the constructor would show up
        // in the two checks below.
        QTest::qWait(100);
        QCOMPARE(fresh.runtime().phase(), Runtime::Phase::starting());
        QVERIFY(!QFile::exists(m_dir->path() + QStringLiteral("/pairing.json")));
    }

    // Plain values notify only when they change, while object pointers, in-place changes and
    // request counters notify on each write. A view that relies on one of these rules would miss
    // an update or redraw needlessly if a setter moved to the other group.
    void equalWriteNotifiesNobody()
    {
        Application &s = state();
        QSignalSpy phase(&s.runtime(), &Runtime::phaseChanged);
        s.runtime().setPhase(Runtime::Phase::needsUpdate(QStringLiteral("0.1.9")));
        s.runtime().setPhase(Runtime::Phase::needsUpdate(QStringLiteral("0.1.9")));
        QCOMPARE(phase.count(), 1);
        // The version is part of the phase's value: the same kind of phase with 0.1.8 instead of
        // 0.1.9 is a change and brings the count to 2.
        s.runtime().setPhase(Runtime::Phase::needsUpdate(QStringLiteral("0.1.8")));
        QCOMPARE(phase.count(), 2);

        QSignalSpy searching(&s.presentation(), &Presentation::isSearchingChanged);
        // False is already the starting value, so this first write is an equal one too.
        s.presentation().setSearching(false);
        QCOMPARE(searching.count(), 0);
        s.presentation().setSearching(true);
        s.presentation().setSearching(true);
        QCOMPARE(searching.count(), 1);

        QSignalSpy version(&s.runtime(), &Runtime::daemonVersionChanged);
        s.runtime().setDaemonVersion(QStringLiteral("0.1.10"));
        s.runtime().setDaemonVersion(QStringLiteral("0.1.10"));
        s.runtime().setDaemonVersion(std::nullopt);
        s.runtime().setDaemonVersion(std::nullopt);
        // Four writes, two changes: none to 0.1.10, and 0.1.10 back to none. The repeat of each is
        // silent, so an absent value is compared like any other.
        QCOMPARE(version.count(), 2);

        QSignalSpy weights(&s.selection(), &Selection::paneWeightsChanged);
        s.selection().setPaneWeights(std::map<QString, double> {{QStringLiteral("a"), 1.0}});
        s.selection().setPaneWeights(std::map<QString, double> {{QStringLiteral("a"), 1.0}});
        QCOMPARE(weights.count(), 1);
        // Changed in place: notifies even when nothing ends up different.
        s.selection().changePaneWeights([](auto &map) { map[QStringLiteral("a")] = 1.0; });
        QCOMPARE(weights.count(), 2);

        QSignalSpy selection(&s.selection(), &Selection::selectionChanged);
        s.selection().setSelection(QStringLiteral("x"));
        s.selection().setSelection(QStringLiteral("x"));
        QCOMPARE(selection.count(), 1);

        // Objects notify on every write.
        QSignalSpy link(&s.links(), &Links::localLinkChanged);
        // The same pointer that init installed, and it still notifies.
        s.links().setLocalLink(m_local);
        QCOMPARE(link.count(), 1);

        QSignalSpy focus(&s.presentation(), &Presentation::composerFocusRequestChanged);
        s.presentation().bumpComposerFocusRequest();
        s.presentation().bumpComposerFocusRequest();
        // Asking twice must be heard twice, so the request is a counter that grows from 0 to 2 and
        // not a flag that would already be set the second time.
        QCOMPARE(focus.count(), 2);
        QCOMPARE(s.presentation().composerFocusRequest(), 2);
    }

    // The first five columns arrange the state and give the write; the rest is what must hold
    // afterwards. The notice count is separate from the effects because a write can have effects
    // without changing the value.
    void selectionWriteEffects_data()
    {
        QTest::addColumn<OptText>("before");
        QTest::addColumn<OptText>("expanded");
        QTest::addColumn<bool>("keeping");
        QTest::addColumn<bool>("cycling");
        QTest::addColumn<OptText>("write");
        QTest::addColumn<int>("notices");
        QTest::addColumn<OptText>("previewing");
        QTest::addColumn<OptText>("expandedAfter");
        QTest::addColumn<bool>("commandCenter");
        QTest::addColumn<bool>("gallery");
        QTest::addColumn<Ids>("recent");

        // Every row starts with a preview, the command center, the gallery and browser focus on.
        QTest::newRow("same id again: effect without notice") << opt("a") << opt(nullptr) << false << false << opt("a") << 0
                                                               << opt(nullptr) << opt(nullptr) << false << false << Ids {"a"};
        // Clearing the selection is not a visit to a session: the preview c1, the command center
        // and the gallery stay and nothing enters the recents. Only the expansion goes, along with
        // the browser focus that the test checks for each row.
        QTest::newRow("none: focus and expansion only") << opt("a") << opt("a") << false << false << opt(nullptr) << 1
                                                        << opt("c1") << opt(nullptr) << true << true << Ids {};
        // The expansion is compared with the id being written, not with the one before: b was
        // expanded while a was selected, and selecting b keeps it.
        QTest::newRow("the expanded pane stays expanded") << opt("a") << opt("b") << false << false << opt("b") << 1
                                                          << opt(nullptr) << opt("b") << false << false << Ids {"b"};
        QTest::newRow("another session drops the expansion") << opt("a") << opt("a") << false << false << opt("b") << 1
                                                             << opt(nullptr) << opt(nullptr) << false << false << Ids {"b"};
        // The keeping flag guards the command center, the gallery and the recents, but the preview
        // still closes.
        QTest::newRow("keeping: command center, gallery, recents stay") << opt("a") << opt(nullptr) << true << false << opt("b") << 1
                                                                        << opt(nullptr) << opt(nullptr) << true << true << Ids {};
        // The cycling flag guards the recents alone, so stepping through them does not reorder the
        // list being stepped through; the command center and gallery close as usual.
        QTest::newRow("cycling: recents stay") << opt("a") << opt(nullptr) << false << true << opt("b") << 1 << opt(nullptr)
                                               << opt(nullptr) << false << false << Ids {};
    }

    // Arranges one row, makes a single selection write and compares its effects. The arranging
    // setters have effects of their own, so their order matters.
    void selectionWriteEffects()
    {
        QFETCH(OptText, before);
        QFETCH(OptText, expanded);
        QFETCH(bool, keeping);
        QFETCH(bool, cycling);
        QFETCH(OptText, write);
        Application &s = state();
        s.selection().isKeepingSelection = true; // arranging the state must not touch the recents
        s.selection().setSelection(before);
        s.selection().isKeepingSelection = false;
        s.selection().recentSessions = RecentSessions {};
        // Comes after the selection write above, which would drop an expansion of another pane.
        s.selection().setExpandedPane(expanded);
        s.selection().setPreviewing(QStringLiteral("c1"));
        s.presentation().setShowsGallery(true); // after the preview, whose effect closes the gallery
        s.presentation().setShowsCommandCenter(true);
        // Opening the command center closes the gallery, so the gallery is turned on once more to
        // have both showing before the write under test.
        s.presentation().setShowsGallery(true);
        s.presentation().setBrowserFocused(true);
        // The flags go up only now, so that they shape the write under test and not the arranging.
        s.selection().isKeepingSelection = keeping;
        s.selection().isCyclingRecent = cycling;

        // Created after the arranging, so it counts the notices of one write only.
        QSignalSpy selection(&s.selection(), &Selection::selectionChanged);
        s.selection().setSelection(write);

        QTEST(int(selection.count()), "notices");
        QCOMPARE(s.selection().selection(), write);
        // Browser focus ends in each row, even when the write is equal or clears the selection, so
        // it needs no column.
        QVERIFY(!s.presentation().isBrowserFocused());
        QTEST(s.selection().previewing(), "previewing");
        QTEST(s.selection().expandedPane(), "expandedAfter");
        QTEST(s.presentation().showsCommandCenter(), "commandCenter");
        QTEST(s.presentation().showsGallery(), "gallery");
        QTEST(s.selection().recentSessions.ids, "recent");
    }

    // Opening a preview or the command center closes the gallery; clearing or closing them leaves
    // it open. The gallery is turned on again before each step so that the step has something to
    // close.
    void otherWriteEffects()
    {
        Application &s = state();
        s.presentation().setShowsGallery(true);
        s.selection().setPreviewing(QStringLiteral("c"));
        QVERIFY(!s.presentation().showsGallery());
        s.presentation().setShowsGallery(true);
        s.selection().setPreviewing(std::nullopt);
        QVERIFY(s.presentation().showsGallery());
        s.presentation().setShowsCommandCenter(true);
        QVERIFY(!s.presentation().showsGallery());
        s.presentation().setShowsGallery(true);
        s.presentation().setShowsCommandCenter(false);
        QVERIFY(s.presentation().showsGallery());

        // An equal write of the sidebar flag still writes the setting.
        SettingsStore *settings = SettingsStore::standard();
        const QString key = settings::sidebarCollapsed.key();
        QVERIFY(!settings->contains(key));
        QSignalSpy collapsed(&s.presentation(), &Presentation::isSidebarCollapsedChanged);
        // The flag is already false, so no notice goes out, yet the key appears in the store. A
        // stored false thereby differs from a choice that was never made.
        s.presentation().setSidebarCollapsed(false);
        QCOMPARE(collapsed.count(), 0);
        QVERIFY(settings->contains(key));
        // The fallback is the opposite of the expected value, here and below, so a missing key
        // could not pass for a stored one.
        QCOMPARE(settings->boolValue(key, true), false);
        s.presentation().setSidebarCollapsed(true);
        QCOMPARE(collapsed.count(), 1);
        QCOMPARE(settings->boolValue(key, false), true);
    }

    // The Escape filter exists exactly while a design group is set. Moving from g1 to g2 keeps it,
    // and ending design mode takes it away.
    void designModeKeepsOneEscapeFilter()
    {
        Application &s = state();
        QVERIFY(!s.hasDesignEscape());
        s.selection().setDesignGroup(QStringLiteral("g1"));
        QVERIFY(s.hasDesignEscape());
        s.selection().setDesignGroup(QStringLiteral("g2"));
        QVERIFY(s.hasDesignEscape());

        QLineEdit field;
        field.show();
        QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        // The keys go to an unrelated text field, because Escape has to end design mode wherever
        // the focus is, while ordinary letters must leave it alone.
        QApplication::sendEvent(&field, &other);
        QCOMPARE(s.selection().designGroup(), OptText(QStringLiteral("g2")));
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&field, &escape);
        QCOMPARE(s.selection().designGroup(), std::nullopt);
        QVERIFY(!s.hasDesignEscape());
    }

    // Follows a drag through events sent to an unrelated window: moves and the drop are reported,
    // Escape cancels, and nothing is heard after the monitors are removed.
    void toolDragMonitors()
    {
        QWidget window;
        window.resize(200, 100);
        window.show();
        std::vector<QPointF> moved, dropped;
        int cancelled = 0;
        auto install = [&] {
            ToolboxController::installDragMonitors([&](QPointF p) { moved.push_back(p); }, [&](QPointF p) { dropped.push_back(p); },
                                          [&] { ++cancelled; });
        };
        install();
        install(); // a new drag replaces the old monitors
        // Still three after two installs. If the second had added to the first, the count would be
        // six and one move would be reported twice.
        QCOMPARE(ToolboxController::keyMonitorCount(), size_t(3));

        // The local and global points differ on purpose: (5, 5) in the window is (105, 205) on the
        // screen, and the callback must get the screen point.
        QMouseEvent drag(QEvent::MouseMove, QPointF(5, 5), QPointF(105, 205), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drag);
        // A move without a held button is hovering, not dragging, so it must not show up in the
        // moved list.
        QMouseEvent hover(QEvent::MouseMove, QPointF(6, 6), QPointF(106, 206), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &hover);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(7, 7), QPointF(107, 207), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &up);
        QCOMPARE(moved, (std::vector<QPointF> {QPointF(105, 205)}));
        QCOMPARE(dropped, (std::vector<QPointF> {QPointF(107, 207)}));

        QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&window, &letter);
        QCOMPARE(cancelled, 0);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&window, &escape);
        QCOMPARE(cancelled, 1);

        ToolboxController::removeKeyMonitors();
        QCOMPARE(ToolboxController::keyMonitorCount(), size_t(0));
        // The same drag event that was reported before now reaches nobody, so the list keeps its
        // single point.
        QApplication::sendEvent(&window, &drag);
        QCOMPARE(moved.size(), size_t(1));
    }

    // Passes one list change through sessionsChanged in three voice phases. It is told only while
    // listening: the count stays 0 before talking, becomes 1, and stays 1 once the phase is
    // failed.
    void commandCenterHearsOfChangesOnlyWhileTalking()
    {
        Application &s = state();
        QSignalSpy told(s.commandCenter(), &CommandCenterController::sessionsChangedDuringTalk);
        // Taken before the list is replaced, since sessionsChanged needs the earlier list next to
        // the link that already holds the new one.
        const std::vector<Session> before = m_local->sessions();
        m_local->setSortedSessions({session(QStringLiteral("a"))});
        s.sessionsChanged(m_local, before);
        QCOMPARE(told.count(), 0);
        s.commandCenter()->setPhase(VoicePhase {VoicePhaseKind::listening, {}});
        s.sessionsChanged(m_local, before);
        QCOMPARE(told.count(), 1);
        s.commandCenter()->setPhase(VoicePhase {VoicePhaseKind::failed, QStringLiteral("x")});
        s.sessionsChanged(m_local, before);
        QCOMPARE(told.count(), 1);
    }

    void lookups()
    {
        Application &s = state();
        m_local->setSortedSessions({session(QStringLiteral("a")), session(QStringLiteral("b"), std::nullopt, std::nullopt, SessionStatus::gone)});
        // An id that matches no computer falls back to the local link, so a shown computer that
        // has been removed does not leave the window without one.
        s.links().setShownComputer(QStringLiteral("nowhere"));
        QCOMPARE(s.links().shownLink(), m_local);

        s.selection().setSelection(QStringLiteral("b"));
        // A gone session is still listed but no longer usable, so the two lookups differ:
        // selectedSession gives nothing for b, while selectedListedSession still finds it. Code
        // that acts on a session and code that only displays it need different ones.
        QVERIFY(!s.selection().selectedSession());
        QCOMPARE(s.selection().selectedListedSession()->id, QStringLiteral("b"));
        s.selection().setSelection(QStringLiteral("a"));
        QCOMPARE(s.selection().selectedSession()->id, QStringLiteral("a"));
        // Finding the link looks at the listed sessions, gone ones included; an id on no list
        // gives null.
        QCOMPARE(s.links().linkForSession(QStringLiteral("b")), m_local);
        QCOMPARE(s.links().linkForSession(QStringLiteral("z")), nullptr);
        // Not connected: a computer that lists nothing yet is not empty.
        m_local->setSortedSessions({});
        QVERIFY(!s.links().isShownComputerEmpty());
    }

    // Weights are stored per session id, so they survive panes joining and leaving. Without a
    // stored weight among the asked ids there is no answer at all, which lets the caller tell
    // "never sized" from "sized equally".
    void paneWeights()
    {
        Application &s = state();
        const std::vector<QString> three {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        QVERIFY(!s.selection().weights(three));
        QVERIFY(!s.selection().weights({}));
        s.selection().changePaneWeights([](auto &map) { map[QStringLiteral("b")] = 2.0; });
        // Only b has a weight, and a and c take 2.0 from it, so panes that were never sized get a
        // share on the same scale as the sized one.
        QCOMPARE(*s.selection().weights(three), (std::vector<double> {2.0, 2.0, 2.0}));

        s.selection().setExpandedPane(QStringLiteral("a"));
        // Three weights for two ids: a gets 1.0, c gets 3.0, and the 5.0 has no id and is dropped.
        // The 2.0 stored for b is not touched, which makes three entries and the weights 1, 2, 3.
        // Sizing panes by hand also ends an expansion.
        s.selection().setPaneWeights(std::vector<double> {1.0, 3.0, 5.0}, std::vector<QString> {QStringLiteral("a"), QStringLiteral("c")});
        QCOMPARE(s.selection().expandedPane(), std::nullopt);
        QCOMPARE(s.selection().paneWeights().size(), size_t(3));
        QCOMPARE(*s.selection().weights(three), (std::vector<double> {1.0, 2.0, 3.0}));

        s.selection().setExpandedPane(QStringLiteral("a"));
        // An id that was never stored is simply passed over. Resetting removes the entry instead
        // of writing a default, and it ends the expansion too.
        s.selection().resetPaneWeights({QStringLiteral("a"), QStringLiteral("zz")});
        QCOMPARE(s.selection().expandedPane(), std::nullopt);
        QCOMPARE(s.selection().paneWeights().count(QStringLiteral("a")), size_t(0));
    }

    // Each row gives the list before, the list now, and the selection before and after. Sessions
    // a, b and c share group g in that order, y is in group h, and x has no group.
    void reconcileSelection_data()
    {
        QTest::addColumn<std::vector<Session>>("previous");
        QTest::addColumn<std::vector<Session>>("current");
        QTest::addColumn<OptText>("before");
        QTest::addColumn<OptText>("after");

        const Session a = session(QStringLiteral("a"), QStringLiteral("g"), 0);
        const Session b = session(QStringLiteral("b"), QStringLiteral("g"), 1);
        const Session c = session(QStringLiteral("c"), QStringLiteral("g"), 2);
        const Session x = session(QStringLiteral("x"));
        const Session y = session(QStringLiteral("y"), QStringLiteral("h"), 0);
        const Session bGone = session(QStringLiteral("b"), QStringLiteral("g"), 1, SessionStatus::gone);
        const Session cGone = session(QStringLiteral("c"), QStringLiteral("g"), 2, SessionStatus::gone);

        // Being listed is enough to keep the selection. A gone session stays selected until it
        // leaves the list, so the user can still look at it.
        QTest::newRow("still listed, even gone") << std::vector {a, b, c} << std::vector {a, bGone, c} << opt("b") << opt("b");
        QTest::newRow("the next member after it") << std::vector {a, b, c} << std::vector {a, c} << opt("b") << opt("c");
        QTest::newRow("the last: the member before it") << std::vector {a, b, c} << std::vector {a, b} << opt("c") << opt("b");
        // With b removed, the next member c is still listed but gone, so the search turns back and
        // lands on a.
        QTest::newRow("gone members do not count") << std::vector {a, b, c} << std::vector {a, cGone} << opt("b") << opt("a");
        // x had no group to look through, so the choice falls to the first group of the new list.
        // That is h, because y is listed before a.
        QTest::newRow("alone: first member of the first group") << std::vector {x, y, a} << std::vector {y, a} << opt("x") << opt("y");
        QTest::newRow("never listed: first member of the first group") << std::vector<Session> {} << std::vector {a, b} << opt("q") << opt("a");
        // The list has b before a, yet a is chosen: within a group the order value counts (a has
        // 0, b has 1), not the place in the list.
        QTest::newRow("nothing selected: first member of the first group") << std::vector<Session> {} << std::vector {b, a} << opt(nullptr) << opt("a");
        QTest::newRow("nothing left") << std::vector {a} << std::vector<Session> {} << opt("a") << opt(nullptr);
    }

    void reconcileSelection()
    {
        QFETCH(std::vector<Session>, previous);
        QFETCH(std::vector<Session>, current);
        QFETCH(OptText, before);
        Application &s = state();
        // Keeps the starting selection out of the recents and away from the command center, so
        // that what the checks below see comes from reconciling.
        s.selection().isKeepingSelection = true;
        s.selection().setSelection(before);
        s.selection().isKeepingSelection = false;
        s.selection().recentSessions = RecentSessions {};
        s.presentation().setShowsCommandCenter(true);

        s.selection().reconcileSelection(current, previous);

        QTEST(s.selection().selection(), "after");
        // The re-chosen selection leaves the command center and the recents alone.
        QVERIFY(s.presentation().showsCommandCenter());
        QVERIFY(s.selection().recentSessions.ids.isEmpty());
        // Left raised, the flag would stop later picks by the user from closing the command center
        // and entering the recents.
        QVERIFY(!s.selection().isKeepingSelection);
    }

    // Only the list of the shown computer may move the selection. The remote's list changes from
    // r1 to r2 here, and a stays selected although that list does not contain it.
    void sessionListOfAnotherComputer()
    {
        Application &s = state();
        auto *remote = makeLink(test::pairedRecord(QStringLiteral("far")));
        s.links().setRemoteLinks({remote});
        m_local->setSortedSessions({session(QStringLiteral("a"))});
        s.selection().setSelection(QStringLiteral("a"));
        const std::vector<Session> previous {session(QStringLiteral("r1"))};
        remote->setSortedSessions({session(QStringLiteral("r2"))});
        s.sessionsChanged(remote, previous);
        QCOMPARE(s.selection().selection(), OptText(QStringLiteral("a")));

        // The shown computer's change re-chooses the selection and shows its sidebar.
        s.presentation().setShowsEmptySidebar(true);
        const std::vector<Session> before = m_local->sessions();
        m_local->setSortedSessions({session(QStringLiteral("d"))});
        // With a gone from the shown computer's list, d is the only session left to choose, and
        // the empty sidebar gives way to the new list.
        s.sessionsChanged(m_local, before);
        QCOMPARE(s.selection().selection(), OptText(QStringLiteral("d")));
        QVERIFY(!s.presentation().showsEmptySidebar());
    }

    // Loads a stored list of four computers, then switches between them. Each computer remembers
    // its own selection while another one is shown.
    void pairedComputersLoadOnceAndKeepTheirSelection()
    {
        Application &s = state();
        QFile file(m_dir->path() + QStringLiteral("/computers.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(quorvel::test::jq(
            "[{'daemon':{'id':'far','name':'Far','host':'127.0.0.1','port':1,'token':'t'},'ink':'clay'},"
            "{'daemon':{'id':'here','name':'Here','host':'127.0.0.1','port':1,'token':'t'},'ink':'rose'},"
            "{'daemon':{'id':'broken'},'ink':'sand'},"
            "{'daemon':{'id':'near','name':'Near','host':'127.0.0.1','port':1,'token':'t'},'ink':'violet','nickname':'Lab'}]"));
        file.close();

        s.computers()->loadComputers();
        // This computer's own record and the one that does not read are left out.
        QCOMPARE(s.links().remoteComputers().size(), size_t(2));
        // The second entry is near, the fourth record of the file: dropping the two between does
        // not disturb the order of the rest.
        QCOMPARE(s.links().remoteComputers()[1].nickname, OptText(QStringLiteral("Lab")));
        QCOMPARE(s.links().remoteLinks().size(), size_t(2));
        // This computer comes first, then the remote ones in the order of the file.
        QCOMPARE(s.links().computerIds(), (std::vector<QString> {QStringLiteral("here"), QStringLiteral("far"), QStringLiteral("near")}));
        // Loading again must not build a second link to a computer that already has one.
        s.computers()->loadComputers();
        QCOMPARE(s.links().remoteLinks().size(), size_t(2));

        MacLink *far = s.links().remoteLinks()[0];
        m_local->setSortedSessions({session(QStringLiteral("a")), session(QStringLiteral("b"))});
        far->setSortedSessions({session(QStringLiteral("f1")), session(QStringLiteral("f2"))});
        s.selection().setSelection(QStringLiteral("b"));
        s.selection().setDesignGroup(QStringLiteral("g"));
        s.computers()->showComputer(QStringLiteral("far"));
        QCOMPARE(s.links().shownLink(), far);
        QCOMPARE(s.selection().designGroup(), std::nullopt);
        // far has no remembered selection yet, so one of its own sessions is chosen. The check
        // accepts f1 or f2; what matters is that b does not carry over.
        QVERIFY(s.selection().selection() && s.selection().selection()->startsWith(QLatin1Char('f')));
        s.selection().setSelection(QStringLiteral("f2"));
        // Unlike an unknown id stored directly with setShownComputer, one passed to showComputer
        // changes nothing, so far stays shown.
        s.computers()->showComputer(QStringLiteral("unknown"));
        QCOMPARE(s.links().shownLink(), far);
        s.computers()->showComputer(QStringLiteral("here"));
        // This computer is stored as no value and not as its own id, so code that compares
        // shownComputer with "here" would not match.
        QCOMPARE(s.links().shownComputer(), std::nullopt);
        QCOMPARE(s.selection().selection(), OptText(QStringLiteral("b")));
        s.computers()->showComputer(QStringLiteral("far"));
        QCOMPARE(s.selection().selection(), OptText(QStringLiteral("f2")));
    }

    // A handoff is finished when its session is gone or has left the list. Of the three ids, gone1
    // ends for the first reason and missing for the second; live is still running and stays.
    void desktopHandoffsEndWithTheList()
    {
        Application &s = state();
        s.selection().changeMovingToClaudeDesktop([](auto &set) {
            set.insert(QStringLiteral("gone1"));
            set.insert(QStringLiteral("missing"));
            set.insert(QStringLiteral("live"));
        });
        s.selection().finishDesktopHandoffs({session(QStringLiteral("gone1"), std::nullopt, std::nullopt, SessionStatus::gone),
                                 session(QStringLiteral("live"))});
        QCOMPARE(s.selection().movingToClaudeDesktop(), (std::set<QString> {QStringLiteral("live")}));
    }

    // select does more than setSelection: it also asks the composer to take the focus. While a
    // text field is being edited the selection still changes, but the request is held back so that
    // typing is not interrupted.
    void selectAsksForComposerFocusUnlessATextFieldIsEdited()
    {
        Application &s = state();
        s.selection().select(QStringLiteral("a"));
        QCOMPARE(s.presentation().composerFocusRequest(), 1);

        QWidget window;
        auto *field = new QLineEdit(&window);
        window.show();
        QApplication::setActiveWindow(&window);
        field->setFocus();
        // Focus arrives through the event loop, so the check retries. Selecting b earlier would
        // find no focused field and raise the count to 2.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field));
        s.selection().select(QStringLiteral("b"));
        QCOMPARE(s.selection().selection(), OptText(QStringLiteral("b")));
        QCOMPARE(s.presentation().composerFocusRequest(), 1);
    }

    void newGroupAndNewSession()
    {
        Application &s = state();
        s.presentation().startNewGroup();
        QVERIFY(s.presentation().isCreatingGroup());
        QVERIFY(s.presentation().isCreatingSession());
        // Closed first, because startNewGroup has just opened the same sheet and the check below
        // would pass without newSessionHere doing anything.
        s.presentation().setCreatingSession(false);
        // Nothing selected: the sheet opens instead.
        s.selection().newSessionHere();
        QVERIFY(s.presentation().isCreatingSession());
    }

    // Attachments wait per session until they are taken. Taking empties that session's queue and
    // leaves the others alone.
    void attachmentInbox()
    {
        Application &s = state();
        QSignalSpy revisions(&s.drafts(), &Drafts::attachmentInboxRevisionChanged);
        QVERIFY(s.drafts().takeAttachments(QStringLiteral("a")).empty());
        const auto first = PendingAttachment::file(QUrl::fromLocalFile(QStringLiteral("/tmp/one.txt")));
        const auto second = PendingAttachment::image({QUuid::createUuid(), QByteArray("png"), QStringLiteral("shot")});
        s.drafts().queueAttachment(first, QStringLiteral("a"));
        s.drafts().queueAttachment(second, QStringLiteral("a"));
        s.drafts().queueAttachment(first, QStringLiteral("b"));
        QCOMPARE(revisions.count(), 3);
        QCOMPARE(s.drafts().attachmentInboxRevision(), 3);
        // Two deliveries before one take come back in the order they were put in.
        QCOMPARE(s.drafts().takeAttachments(QStringLiteral("a")), (std::vector<PendingAttachment> {first, second}));
        QVERIFY(s.drafts().takeAttachments(QStringLiteral("a")).empty());
        QCOMPARE(s.drafts().attachmentInbox().size(), size_t(1));
        // Only queueing moves the revision. The takes, with or without a result, leave it at 3, so
        // a listener that takes on each notice does not set itself off again.
        QCOMPARE(s.drafts().attachmentInboxRevision(), 3);
    }

    // With no local link and no remote ones there is nowhere to resume, and the coroutine answers
    // with a text for the user instead of failing silently. waitFor runs the event loop until that
    // answer is there.
    void resumeWithoutAComputer()
    {
        Application &s = state();
        s.links().setLocalLink(nullptr);
        Conversation conversation;
        conversation.id = QStringLiteral("c1");
        conversation.cwd = QStringLiteral("/home/dev/api");
        const auto answer = QCoro::waitFor(s.selection().resumeConversation(conversation));
        QCOMPARE(answer, OptText(QStringLiteral("Not connected.")));
        // The state no longer holds the link after the null write above, so the case deletes it.
        delete m_local;
        m_local = nullptr;
    }
};

// Supplies main with the application object that the widgets in these cases need. The moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestApplicationSelection)
#include "test_application_selection.moc"
