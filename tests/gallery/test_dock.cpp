// The gallery's dock section and the chrome page's application views, with the application's
// own shelf, canvas and top-row views made for a test state: which samples are present for
// given sample sessions, in which order, and what each view is given.

#include "App/Application.h"
#include "App/Presentation.h"
#include "App/CanvasOverlays.h"
#include "App/AppViews.h"
#include "App/ShelfPanel.h"
#include "App/ShelfTalkField.h"
#include "App/WindowTopRow.h"
#include "Features/CommandCenter/Views/CommandCenterChoiceButton.h"
#include "Features/Gallery/Views/GalleryChrome.h"
#include "Features/Gallery/Views/GalleryDock.h"
#include "Features/Feed/Views/PaneHost.h"
#include "Features/Shelf/Views/ShelfNoticeView.h"
#include "Features/Shelf/Views/ShelfStripView.h"
#include "Features/System/Views/DockTile.h"
#include "TestApplication.h"
#include "UI/Typography.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace quorvel;
using namespace Qt::StringLiterals;

namespace {

// A fixed moment in UTC, so that sample data made from it does not depend on the clock or time
// zone of the machine; statusLines also compares a line's time with it.
const QDateTime kNow = QDateTime(QDate(2026, 12, 17), QTime(12, 0), QTimeZone::utc());

// The order counts here, since presentWhen compares the whole list and two tests cut it by
// position. The first four are the dock tiles, and the first ten, up to ShelfNotice, are those
// that stay without the application's views. A title added among the first ten moves both kinds of
// cut, so mid(0, 4) and mid(0, 10) must be looked at with it.
const QStringList kAllTitles {
    u"DockTileView · working"_s, u"DockTileView · in the background"_s, u"DockTileView · needs you · done · working"_s,
    u"DockTileView · unreachable"_s, u"ShelfStrip · on the edge"_s, u"ShelfStrip · above the Dock"_s,
    u"ShelfStrip · more than ten"_s, u"ShelfMenuBarContent · in the menu bar"_s, u"ShelfMenuBarContent · nothing running"_s,
    u"ShelfNotice"_s, u"ShelfSessionRow · finished"_s, u"ShelfSessionRow · stopped partway"_s, u"ShelfSessionRow · working"_s,
    u"ShelfHead · folded"_s, u"ShelfHead · slid out"_s, u"ShelfEmpty"_s, u"ShelfStatusLine · each state"_s,
};

// findChildren walks the object tree parent first and in child order, so the list tells the order
// of the samples as well as which ones exist.
QStringList sampleTitles(const ComponentSection *section)
{
    QStringList out;
    for (const ComponentSample *s : section->findChildren<ComponentSample *>())
        out << s->title();
    return out;
}

// The first sample with exactly this title, or null where there is none, so callers check the
// result before reading it. The section keeps ownership.
ComponentSample *sample(const ComponentSection *section, const QString &title)
{
    for (ComponentSample *s : section->findChildren<ComponentSample *>())
        if (s->title() == title)
            return s;
    return nullptr;
}

// The sample data without the sessions a rule names.
ComponentSamples without(const QString &rule)
{
    // Made anew on each call, so what is erased here never reaches another test's samples.
    ComponentSamples samples(kNow, std::nullopt);
    std::erase_if(samples.conversations, [&](const ComponentSamples::Conversation &c) {
        const Session &s = c.session;
        // Finished and stopped sessions share the status waiting; only waitingFor tells them
        // apart, so both fields are compared.
        if (rule == u"finished")
            return s.status == SessionStatus::waiting && s.waitingFor == WaitingFor::done;
        if (rule == u"stopped")
            return s.status == SessionStatus::waiting && s.waitingFor == WaitingFor::stopped;
        // Working sessions with background tasks stay in the list. The row for a working session
        // must then be absent although some session still has that status.
        if (rule == u"working in front")
            return s.status == SessionStatus::working && s.backgroundTasks().empty();
        // An empty rule falls through to here and compares unequal, so nothing is erased; "all"
        // erases every conversation.
        return rule == u"all";
    });
    return samples;
}

// A session with just the fields these tests read. The id serves as the name too, and background
// is left as the type makes it, which the tests take as having no tasks.
Session session(const QString &id, SessionStatus status)
{
    Session s;
    s.id = id;
    s.name = id;
    s.status = status;
    return s;
}

} // namespace

// One application serves all the tests: initTestCase makes it and cleanupTestCase ends it. Qt Test
// runs the private slots in the order they are declared, so a test that changes shared state, such
// as the window icon or the collapsed sidebar, puts it back for those after it.
class TestGalleryDock : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir and so destroyed before it: the directory holding the application's
    // state outlasts the application.
    std::unique_ptr<Application> m_state;
    SamplePaneHost m_host;

    // Only of use once initTestCase has run, since m_state is null until then.
    GalleryAppViews views() { return galleryAppViews(m_state.get()); }

    // The section laid out in a shown window, so that every sample has its view.
    std::unique_ptr<QWidget> shown(ComponentSection *(*make)(QWidget *, TestGalleryDock *), ComponentSection *&section)
    {
        // The window owns the section as its parent, so the section pointer handed out, and every
        // view found in it, is good only while the caller holds the returned window.
        auto window = std::make_unique<QWidget>();
        // make is a plain function pointer, so the callers' lambdas cannot capture anything; the
        // test object is passed in for them to reach views() and m_host.
        section = make(window.get(), this);
        // The height is asked for at the same width the section gets, and the window then takes
        // that height, so no sample falls outside it.
        section->resize(1200, section->heightForWidth(1200));
        window->resize(1200, section->height());
        window->show();
        return window;
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(u"Quorvel"_s);
        ui::loadFonts();
        m_dir = std::make_unique<QTemporaryDir>();
        m_state = test::makeApplication(m_dir->path() + u"/state"_s);
        // A plain icon of one colour, before any tile is made.
        QPixmap plain(64, 64);
        // dockTile and baseIcon look for exactly this colour in the middle of what they draw, so
        // it must change together with them.
        plain.fill(QColor(200, 30, 30));
        QGuiApplication::setWindowIcon(QIcon(plain));
    }

    // The shutdown is checked as well: a false result from endApplication counts as a failure.
    void cleanupTestCase() { QVERIFY(quorvel::test::endApplication(m_state)); }

    // Which samples are there for which sample sessions.
    void presentWhen_data()
    {
        // Each row names a rule for without() and the titles that must then be missing; all other
        // titles must remain, in their usual order.
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("all sessions") << QString() << QStringList();
        QTest::newRow("no finished session") << u"finished"_s << QStringList {u"ShelfSessionRow · finished"_s};
        QTest::newRow("no stopped session") << u"stopped"_s << QStringList {u"ShelfSessionRow · stopped partway"_s};
        QTest::newRow("every working session has tasks behind it")
            << u"working in front"_s << QStringList {u"ShelfSessionRow · working"_s};
        // With no sessions at all, only the three session rows go. The strips, heads and status
        // lines remain.
        QTest::newRow("no sessions") << u"all"_s
                                     << QStringList {u"ShelfSessionRow · finished"_s, u"ShelfSessionRow · stopped partway"_s,
                                                     u"ShelfSessionRow · working"_s};
    }
    void presentWhen()
    {
        QFETCH(QString, rule);
        QFETCH(QStringList, absent);
        // Made without a parent, so the unique_ptr is the sole owner. The samples are present
        // without the section being shown.
        std::unique_ptr<ComponentSection> section(makeGalleryDock(without(rule), views(), nullptr));
        QStringList expected = kAllTitles;
        for (const QString &t : absent)
            expected.removeAll(t);
        // Comparing whole lists also catches a sample that is doubled or out of place, which a
        // search for the absent titles would miss.
        QCOMPARE(sampleTitles(section.get()), expected);
        QCOMPARE(section->objectName(), u"dock"_s);
    }

    // Without the application's views the panel's pieces are left out, the rest stays.
    void withoutTheApplication()
    {
        std::unique_ptr<ComponentSection> section(makeGalleryDock(ComponentSamples(kNow, std::nullopt), {}, nullptr));
        // Seven of the seventeen titles drop out here: the session rows, the heads, the empty card
        // and the status lines.
        QCOMPARE(sampleTitles(section.get()), kAllTitles.mid(0, 10));
    }

    void rowSessions()
    {
        const std::vector<Session> sessions = ComponentSamples(kNow, std::nullopt).sessions();
        QCOMPARE(GalleryDock::rowSession(sessions, GalleryDock::Row::finished)->id, u"gallery-finished"_s);
        QCOMPARE(GalleryDock::rowSession(sessions, GalleryDock::Row::stopped)->id, u"qv-stall"_s);
        QCOMPARE(GalleryDock::rowSession(sessions, GalleryDock::Row::working)->id, u"qv-site"_s);

        // A working session with background tasks is passed over, even first in the list.
        const ComponentSamples samples(kNow, std::nullopt);
        std::vector<Session> deployFirst {samples.conversation(u"qv-deploy"_s)->session, session(u"w2"_s, SessionStatus::working)};
        // States what the next checks rest on. If the sample data lost its tasks, the failure
        // would show here and not look like a wrong choice by rowSession.
        QVERIFY(!deployFirst[0].backgroundTasks().empty());
        QCOMPARE(GalleryDock::rowSession(deployFirst, GalleryDock::Row::working)->id, u"w2"_s);
        // Only the session with background tasks is left, and the answer must be no session, not
        // that one for want of a better.
        deployFirst.pop_back();
        QVERIFY(!GalleryDock::rowSession(deployFirst, GalleryDock::Row::working));
        // An empty task list counts as none.
        Session emptyTasks = session(u"w3"_s, SessionStatus::working);
        // The field now holds a list with nothing in it, a different case from "w2", whose field
        // was never set.
        emptyTasks.background = std::vector<BackgroundTask> {};
        QCOMPARE(GalleryDock::rowSession({emptyTasks}, GalleryDock::Row::working)->id, u"w3"_s);
    }

    void computers_data()
    {
        // A count of -1 takes the sample sessions whole; any other count keeps that many from the
        // front.
        QTest::addColumn<int>("sessions");
        QTest::addColumn<int>("onMacBook");
        QTest::addColumn<int>("onMini");
        QTest::newRow("the sample sessions") << -1 << 4 << 1;
        // Two sessions give 2 + 1 = 3 entries: the second computer's session comes on top of the
        // first computer's and is not taken away from it.
        QTest::newRow("two") << 2 << 2 << 1;
        QTest::newRow("none") << 0 << 0 << 0;
    }
    void computers()
    {
        QFETCH(int, sessions);
        QFETCH(int, onMacBook);
        QFETCH(int, onMini);
        std::vector<Session> all = ComponentSamples(kNow, std::nullopt).sessions();
        if (sessions >= 0)
            all.resize(size_t(sessions));
        const std::vector<DockComputer> c = GalleryDock::computers(all);
        // A failed QCOMPARE returns from the test, so checking the size first keeps the indexing
        // below within range.
        QCOMPARE(c.size(), size_t(3));
        QCOMPARE(c[0].name, u"MacBook Pro"_s);
        QCOMPARE(int(c[0].sessions.size()), onMacBook);
        // The first computer must hold the leading sessions in their given order, not just the
        // right number of them.
        for (int i = 0; i < onMacBook; ++i)
            QCOMPARE(c[0].sessions[size_t(i)].id, all[size_t(i)].id);
        QCOMPARE(c[1].id, u"gallery-mini"_s);
        QCOMPARE(int(c[1].sessions.size()), onMini);
        if (onMini)
            QCOMPARE(c[1].sessions[0].status, SessionStatus::working);
        // The third computer is unreachable and empty in every row, however many sessions there
        // are.
        QVERIFY(c[0].isConnected && c[1].isConnected && !c[2].isConnected);
        QVERIFY(c[2].sessions.empty());
    }

    void statusLines_data()
    {
        QTest::addColumn<int>("sessions");
        QTest::addColumn<int>("choices");
        // The question offers at most two sessions here: the full sample list gives 2, a single
        // session 1, and an empty list none.
        QTest::newRow("the sample sessions") << -1 << 2;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("none") << 0 << 0;
    }
    void statusLines()
    {
        QFETCH(int, sessions);
        QFETCH(int, choices);
        std::vector<Session> all = ComponentSamples(kNow, std::nullopt).sessions();
        if (sessions >= 0)
            all.resize(size_t(sessions));
        const auto lines = GalleryDock::statusLines(all, kNow);
        using K = ShelfStatus::Line::Kind;
        QCOMPARE(lines.size(), size_t(6));
        // All six kinds appear in this order whatever the number of sessions; fewer sessions
        // change what a line carries, not whether it is there.
        const std::vector<K> kinds {K::thinking, K::sent, K::started, K::answered, K::which, K::failed};
        for (size_t i = 0; i < kinds.size(); ++i)
            QCOMPARE(lines[i].kind, kinds[i]);
        QCOMPARE(lines[1].text, u"relay"_s);
        // With no sessions the "sent" line stays but names none; otherwise it points to the first
        // session.
        QCOMPARE(lines[1].session, all.empty() ? std::nullopt : std::optional(all.front().id));
        QCOMPARE(lines[1].at, kNow);
        QVERIFY(!lines[2].session);
        QCOMPARE(int(lines[4].choices.size()), choices);
        // Skipped for the empty list, where both choices[0] and all[0] would be out of range.
        if (choices) {
            // "qv-site" has no title: its name stands in; the status is its raw word.
            QCOMPARE(lines[4].choices[0].session, all[0].id);
            QCOMPARE(lines[4].choices[0].title, all[0].title.value_or(all[0].name));
            QCOMPARE(lines[4].choices[0].status, std::optional(u"working"_s));
        }
        QCOMPARE(lines[5].text, u"Claude Code is not signed in on this computer, so Command Center could not answer."_s);
    }

    void dockTile()
    {
        const auto tiles = GalleryDock::tiles();
        QCOMPARE(tiles.size(), size_t(4));
        QVERIFY(tiles[3].counts.unreachable && tiles[3].counts.working == 0);
        DockTileSample tile(tiles[2].counts);
        QCOMPARE(tile.size(), QSize(128, 128));
        QCOMPARE(tile.counts(), tiles[2].counts);
        // The counts given at construction differ from zero counts, so they cost one draw. From
        // there the number goes 1, still 1 after equal counts, then 2 after the flag.
        QCOMPARE(tile.redraws(), 1);
        // Equal counts leave it; a change of the flag alone redraws it.
        tile.setCounts(tiles[2].counts);
        QCOMPARE(tile.redraws(), 1);
        DockCounts flagged = tiles[2].counts;
        flagged.unreachable = true;
        tile.setCounts(flagged);
        QCOMPARE(tile.redraws(), 2);
        // Made with zero counts, which zero counts do not change.
        DockTileSample idle {DockCounts {}};
        QCOMPARE(idle.redraws(), 0);
        // The icon under the ring, at the tile's middle (faded while unreachable).
        const QImage faded = tile.grab().toImage();
        // This tile was last given the unreachable flag, so its middle must no longer be the
        // icon's plain colour.
        QVERIFY(faded.pixelColor(64, 64) != QColor(200, 30, 30));
        const QImage picture = idle.grab().toImage();
        // The middle is worked out from the picture's own size because a grab is in device pixels:
        // 128 wide gives 64, but at a pixel ratio of 2 it is 256 wide and the middle is 128.
        QCOMPARE(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(200, 30, 30));
    }

    // The shared picture keeps the plain icon once the window icon carries a ring.
    void baseIcon()
    {
        // Called while the window icon is still the plain one, so that this is the picture there
        // is to keep.
        DockTile::prepareBaseIcon();
        QCOMPARE(DockTile::baseIcon().size(), QSize(1024, 1024));
        QCOMPARE(DockTile::baseIcon().pixelColor(512, 512), QColor(200, 30, 30));
        const QIcon plain = QGuiApplication::windowIcon();
        // From here the window icon is itself a rendered tile, and preparing again must not take
        // it up as the base.
        QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(DockTile::render(GalleryDock::runningCounts(), DockTile::baseIcon()))));
        DockTile::prepareBaseIcon();
        QCOMPARE(DockTile::baseIcon().pixelColor(512, 512), QColor(200, 30, 30));
        const QImage ringed = DockTile::render(GalleryDock::runningCounts(), DockTile::baseIcon());
        QCOMPARE(ringed.pixelColor(512, 512), QColor(200, 30, 30));
        // Puts the plain icon back, as the window icon belongs to the whole process and outlives
        // this test.
        QGuiApplication::setWindowIcon(plain);
    }

    // The views each sample shows and what they are given; the actions do nothing.
    void views_()
    {
        ComponentSection *section = nullptr;
        const auto window = shown([](QWidget *into, TestGalleryDock *self) {
            return makeGalleryDock(ComponentSamples(kNow, std::nullopt), self->views(), into);
        }, section);
        // The visibility check below needs the window on screen: a widget is not visible while its
        // window is hidden.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        // Found in the order of their titles: on the edge, above the Dock, more than ten.
        const auto strips = section->findChildren<ShelfStripView *>();
        QCOMPARE(strips.size(), 3);
        QVERIFY(strips[0]->isVertical() && !strips[1]->isVertical());
        QCOMPARE(strips[2]->counts().working, 9);
        // A sample strip's menu offers to open a panel it never has, with no shortcut.
        QMenu *menu = strips[0]->showMenu(strips[0]->mapToGlobal(QPoint(4, 4)));
        QCOMPARE(menu->actions().first()->text(), u"Open Shelf"_s);
        QVERIFY(menu->actions().first()->shortcut().isEmpty());
        menu->close();

        const auto notices = section->findChildren<ShelfNoticeView *>();
        QCOMPARE(notices.size(), 3);
        QVERIFY(notices[0]->words().key && !notices[2]->words().key);
        QCOMPARE(notices[1]->words().keyDoes, u"turns it on again"_s);
        notices[0]->closeButton()->click();
        QVERIFY(notices[0]->isVisible());

        const auto rows = section->findChildren<ShelfSessionRow *>();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0]->sessionId(), u"gallery-finished"_s);
        // A session that stopped partway is shown as one that needs you, though its status is
        // waiting just like the finished one's.
        QCOMPARE(rows[1]->kind(), DockCounts::Kind::needsYou);
        QCOMPARE(rows[2]->kind(), DockCounts::Kind::working);
        QVERIFY(rows[0]->width() <= 368);
        QCOMPARE(rows[1]->findChild<QLabel *>(u"ShelfGroupName"_s)->text(), u"api-refactor"_s);
        // A row without a group has no such label at all, not one with empty text.
        QVERIFY(!rows[0]->findChild<QLabel *>(u"ShelfGroupName"_s));
        rows[0]->click();

        // The heads keep their state whatever is pressed.
        const auto heads = section->findChildren<ShelfHeadView *>();
        QCOMPARE(heads.size(), 2);
        QVERIFY(!heads[0]->isOpen() && heads[1]->isOpen());
        QCOMPARE(heads[0]->describedName(), u"MacBook Pro"_s);
        QVERIFY(heads[0]->foldedTile());
        heads[0]->foldedTile()->click();
        QCOMPARE(heads[1]->tiles().size(), 3);
        heads[1]->tiles()[2]->click();
        // Read after a tile was pressed in each head: the first must still be folded and the
        // second still slid out.
        QVERIFY(!heads[0]->isOpen() && heads[1]->isOpen());
        QCOMPARE(heads[1]->tiles()[2]->mark().kind, ComputerTile::Mark::Kind::offline);

        ComponentSample *empty = sample(section, u"ShelfEmpty"_s);
        QVERIFY(empty && empty->content());
        QStringList words;
        // The cards are found by object name, which happens to be the same word as the sample's
        // title. The reachable computer's card comes before the unreachable one's.
        for (QWidget *card : empty->content()->findChildren<QWidget *>(u"ShelfEmpty"_s))
            words << card->accessibleName();
        QCOMPARE(words, (QStringList {u"Nothing needs you on Mac mini."_s,
                                      u"Studio can’t be reached. Its sessions keep running there. Quorvel tries again on its own."_s}));

        const auto lines = section->findChildren<ShelfStatusLine *>();
        QCOMPARE(lines.size(), 6);
        // Index 4 is the line that asks which session is meant, the one with buttons to press.
        const auto choices = lines[4]->findChildren<CommandCenterChoiceButton *>();
        QCOMPARE(choices.size(), 2);
        choices[0]->click();
        // Searched for again after the press, to see that choosing neither added nor removed a
        // status line.
        QCOMPARE(lines.size(), section->findChildren<ShelfStatusLine *>().size());

        for (const QString &title : kAllTitles.mid(0, 4)) {
            ComponentSample *s = sample(section, title);
            QVERIFY(s && s->content());
            QCOMPARE(s->content()->findChild<DockTileSample *>()->size(), QSize(128, 128));
        }
    }

    // The chrome page's shimmer and top row, from the application's views.
    void chrome()
    {
        ComponentSection *section = nullptr;
        const auto window = shown([](QWidget *into, TestGalleryDock *self) {
            // The host is a member of the test object, so it outlives the window that is local to
            // this test.
            return makeGalleryChrome(ComponentSamples(kNow, std::nullopt), nullptr, &self->m_host, into, self->views());
        }, section);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QStringList titles = sampleTitles(section);
        QCOMPARE(titles.size(), 28);
        // Only the last six of the 28 titles are named, positions 22 to 27; a sample added before
        // them shifts this cut.
        QCOMPARE(titles.mid(22), (QStringList {u"Terminal tab"_s, u"Terminal suggestion"_s, u"Terminal colors"_s, u"DesigningShimmer"_s,
                                               u"AgentBrowserShield"_s, u"Window top row"_s}));
        for (const ComponentSample *s : section->findChildren<ComponentSample *>())
            QCOMPARE(s->testAttribute(Qt::WA_TransparentForMouseEvents), s->title() != u"AgentBrowserShield"_s);

        ComponentSample *shimmerSample = sample(section, u"DesigningShimmer"_s);
        QVERIFY(shimmerSample && shimmerSample->content());
        QCOMPARE(shimmerSample->content()->height(), 160);
        auto *shimmer = shimmerSample->content()->findChild<DesigningShimmer *>();
        QVERIFY(shimmer && shimmer->isOn());
        // The shimmer has to cover its sample's content completely.
        QCOMPARE(shimmer->size(), shimmerSample->content()->size());

        ComponentSample *top = sample(section, u"Window top row"_s);
        QVERIFY(top && top->content());
        auto *sidebar = top->content()->findChild<SidebarTopRow *>();
        QVERIFY(sidebar);
        QCOMPARE(sidebar->width(), 320);
        // Direct children only, so that lead buttons lying deeper, inside one of the rows, are not
        // counted.
        const auto lead = top->content()->findChildren<WindowLeadButtons *>(Qt::FindDirectChildrenOnly);
        QCOMPARE(lead.size(), 2);
        QVERIFY(!lead[0]->togglesOnly() && lead[1]->togglesOnly());
        auto *sessions = top->content()->findChild<SessionsTopRow *>();
        QVERIFY(sessions);
        QCOMPARE(sessions->title(), u"quorvel"_s);
        QCOMPARE(sessions->subtitle(), u"3 sessions"_s);
        QVERIFY(sessions->width() <= 560);
        // A change of the state leaves the sample as it was made.
        const bool lead0 = sessions->hasLeadButtons();
        m_state->presentation().setSidebarCollapsed(!m_state->presentation().isSidebarCollapsed());
        // Lets waiting events run first, so that an update queued by the change would already show
        // in the comparison.
        QTest::qWait(0);
        QCOMPARE(sessions->hasLeadButtons(), lead0);
        // Flips the shared state back to what it was, whichever way it stood before.
        m_state->presentation().setSidebarCollapsed(!m_state->presentation().isSidebarCollapsed());
    }
};

// Supplies main with an application object and runs the slots above. The .moc include after it is
// needed because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestGalleryDock)
#include "test_dock.moc"
