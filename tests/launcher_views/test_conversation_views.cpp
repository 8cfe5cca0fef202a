// Past conversations against the stand-in: the start screen's three newest resumable ones and
// Resume with the conversation's id; the detail's preview, Try Again, the confirmed move to
// the Trash and each refusal; the sidebar's newest 12 with "Show all", stored folding, and its
// reloads on appearing, every interval and when the set of live sessions changes, counted as
// the conversations requests the stand-in received. Show in Files on a private session bus
// with a small file manager that records the call, and its fallback with none. Screenshots of
// the start screen, the detail and the sidebar's list in both appearances.

#include "ViewHost.h"
#include "tests/launcher_model/LauncherPeers.h"
#include "Features/Conversations/Views/ConversationDetail.h"
#include "Features/Conversations/Views/RecentConversations.h"
#include "Features/Launcher/Views/RevealInFiles.h"
#include "Features/Launcher/Views/StartSessionView.h"
#include "FileManagerPeer.h"
#include "PrivateBus.h"
#include "TestArtifacts.h"
#include "tests/support/PictureProbe.h"
#include "TestSupport.h"
#include "UI/Appearance.h"
#include "UI/Typography.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QJsonObject conversation(const QString &id, const QString &cwd, const QString &title, const QString &updatedAt,
                         const QJsonObject &extra = {})
{
    QJsonObject o {{"id", id}, {"cwd", cwd}, {"title", title}, {"updatedAt", updatedAt}, {"agent", "claude"}};
    // extra goes in last, and insert replaces a key already there: {"agent", "codex"} turns the
    // default claude into codex, while {"running", true} adds a new field.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// A larger m is an older conversation: minutesAgo(10) gives "now-10m", which sorts after
// minutesAgo(3) in a newest-first list.
QString minutesAgo(int m) { return QStringLiteral("now-%1m").arg(m); }

// Stands in for the desktop's opener. QDesktopServices finds its handler by slot name, so the
// class needs Q_OBJECT, and open must stay a slot that takes a QUrl.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// One bus for the whole process, made on the first call. initTestCase calls busFolder() before
// bus(), so at exit the bus is destroyed first, while its folder still exists.
PrivateBus &bus()
{
    static PrivateBus b;
    return b;
}
QTemporaryDir &busFolder()
{
    static QTemporaryDir d;
    return d;
}

} // namespace

class TestConversationViews : public QObject {
    Q_OBJECT

    std::unique_ptr<LauncherService> m_service;
    std::unique_ptr<MacLink> m_link;
    std::unique_ptr<ViewHost> m_host;
    QTemporaryDir m_dir;
    ManualClock m_clock;
    int m_count = 0;

    bool connect(const QJsonObject &launcher, const QJsonArray &sessions = {})
    {
        // Torn down from the top: the host holds a bare pointer to the link, and the link talks to
        // the service, so each goes before what it depends on.
        m_host.reset();
        m_link.reset();
        m_service = std::make_unique<LauncherService>();
        if (!m_service->start(launcher, sessions))
            return false;
        m_link = connectLink(*m_service, &m_clock);
        if (!m_link)
            return false;
        // Each call takes the next settings file, c1.conf, then c2.conf, so folding stored by one
        // test is not read by another that shares m_dir.
        m_host = std::make_unique<ViewHost>(m_link.get(), m_dir.filePath(QStringLiteral("c%1.conf").arg(++m_count)),
                                            m_service->standin().controlPort());
        return true;
    }
    // Asks for the list and runs the event loop until the reply is in. Tests that dereference
    // conversations() call this first, since it is an empty optional until then.
    void loadList()
    {
        m_link->loadConversations();
        QTRY_VERIFY(m_link->conversations().has_value());
    }
    // Counts what the current m_service received. A test that checks for a further reload notes
    // the number beforehand and compares with that.
    int conversationRequests() { return int(m_service->received(QStringLiteral("conversations")).size()); }

private slots:
    void initTestCase()
    {
        ui::loadFonts();
        // Before the first use of the session bus in this process.
        QVERIFY2(busFolder().isValid() && bus().start(busFolder().path()), "the private session bus did not start");
    }

    // Checks both which conversations the start screen picks and what Resume sends. The list mixes
    // five plain talks, 10 to 50 minutes old, with three newer ones that each have something
    // special about them.
    void startScreenOffersThreeNewestAndResumes()
    {
        QJsonArray list;
        for (int i = 1; i <= 5; ++i)
            list.append(conversation(QStringLiteral("c%1").arg(i), "/srv/p", QStringLiteral("Talk %1").arg(i), minutesAgo(10 * i)));
        // The archived and codex records are the two newest of all, at 1 and 2 minutes, so they
        // would head the list if they were not left out.
        list.append(conversation("arch", "/srv/p", "Archived", minutesAgo(1), {{"archived", true}}));
        list.append(conversation("codex", "/srv/p", "Codex one", minutesAgo(2), {{"agent", "codex"}}));
        list.append(conversation("open", "/srv/p", "Elsewhere", minutesAgo(3), {{"running", true}}));
        QVERIFY(connect({{"conversations", list}}));
        loadList();
        StartSessionView view(m_host.get(), m_link.get());
        view.resize(900, 900);
        view.show();
        QStringList ids;
        for (const Conversation &c : view.recents())
            ids << c.id;
        // Of what remains, "open" is 3 minutes old, c1 10 and c2 20; c3 to c5 fall past the limit
        // of three. A conversation running elsewhere keeps its place, with its Resume disabled.
        QCOMPARE(ids, (QStringList {"open", "c1", "c2"}));
        const auto rows = view.findChildren<QWidget *>(QStringLiteral("RecentConversationRow"));
        QCOMPARE(rows.size(), 3);
        // Finds the button through the row's conversationId property, so the checks do not depend
        // on the order in which findChildren returns the rows.
        auto resumeOf = [&](const QString &id) -> QPushButton * {
            for (QWidget *r : rows)
                if (r->property("conversationId").toString() == id)
                    return r->findChild<QPushButton *>(QStringLiteral("RecentConversationResume"));
            return nullptr;
        };
        QVERIFY(!resumeOf("open")->isEnabled());
        QCOMPARE(resumeOf("open")->toolTip(), QStringLiteral("Open in another terminal"));
        QCOMPARE(resumeOf("c1")->toolTip(), QStringLiteral("Resume a copy of it in a new session"));
        resumeOf("c1")->click();
        QTRY_VERIFY(m_host->selection().has_value());
        const QJsonObject sent = m_service->received(QStringLiteral("session.create")).first().toObject();
        // The request names the old conversation in resume, while the new session gets an id of
        // its own, qv-talk-1 for the name "Talk 1".
        QCOMPARE(sent.value("resume").toString(), QStringLiteral("c1"));
        QCOMPARE(sent.value("name").toString(), QStringLiteral("Talk 1"));
        QCOMPARE(*m_host->selection(), QStringLiteral("qv-talk-1"));
        // The selection and the link's list of sessions are separate, so the session's record is
        // given its own time to arrive.
        QTRY_VERIFY(m_link->session(QStringLiteral("qv-talk-1")).has_value());
    }

    // Three conversations, each set up for one outcome: c1 has a preview and can be deleted, c2
    // has no preview, and the service refuses to delete c3. Each block's detail is destroyed
    // before the next is made.
    void detailPreviewTryAgainAndTrash()
    {
        const QJsonArray entries {QJsonObject {{"kind", "asked"}, {"text", "Fix the login"}, {"at", "2026-01-01T10:00:00Z"}},
                                  QJsonObject {{"kind", "said"}, {"text", "Done: the login works."}, {"at", "2026-01-01T10:01:00Z"}}};
        QVERIFY(connect({{"conversations", QJsonArray {conversation("c1", "/srv/p", "Login", minutesAgo(5)),
                                                       conversation("c2", "/srv/p", "Docs", minutesAgo(6)),
                                                       conversation("c3", "/srv/p", "Kept", minutesAgo(7))}},
                         {"previews", QJsonObject {{"c1", entries}}},
                         {"refuseDelete", QJsonObject {{"c3", "It is still in use."}}}}));
        loadList();
        // Returns a copy, or a default Conversation for an id not in the list. The list must be
        // loaded, as the optional is dereferenced unchecked.
        const auto find = [&](const QString &id) {
            for (const Conversation &c : *m_link->conversations())
                if (c.id == id)
                    return c;
            return Conversation {};
        };
        {
            ConversationDetail detail(m_host.get(), m_link.get(), find("c1"));
            detail.show();
            QTRY_VERIFY(detail.entries().has_value());
            QCOMPARE(detail.entries()->size(), size_t(2));
            QVERIFY(detail.trashButton()->isEnabled());
            QCOMPARE(detail.trashButton()->toolTip(), QStringLiteral("Move this conversation to the Trash"));
        }
        {
            ConversationDetail detail(m_host.get(), m_link.get(), find("c2"));
            detail.show();
            QTRY_VERIFY(detail.hasFailed());
            auto *again = detail.findChild<QPushButton *>(QStringLiteral("ConversationTryAgain"));
            QVERIFY(again->isVisible());
            // The script gains entries for c2 before the click, so the second request can succeed
            // where the first failed.
            m_service->changeLauncher({{"previews", QJsonObject {{"c1", entries}, {"c2", entries}}}});
            again->click();
            QTRY_VERIFY(detail.entries().has_value());
        }
        {
            // Set by hand because no click on a row did it here. The wait after the move looks for
            // this to be cleared; were it never set, that wait would pass at once, before the
            // service had answered.
            m_host->setPreviewing(QStringLiteral("c1"));
            ConversationDetail detail(m_host.get(), m_link.get(), find("c1"));
            detail.show();
            // The call has to return while the box is still open, since the same function then
            // finds the box and presses its button.
            detail.confirmMoveToTrash();
            QMessageBox *box = nullptr;
            QTRY_VERIFY((box = detail.findChild<QMessageBox *>(QStringLiteral("ConversationTrashConfirm"))));
            QCOMPARE(box->text(), QStringLiteral("Move \u201cLogin\u201d to the Trash?"));
            QAbstractButton *move = nullptr;
            for (QAbstractButton *b : box->buttons())
                if (b->text() == QStringLiteral("Move to Trash"))
                    move = b;
            move->click();
            QTRY_VERIFY(!m_host->previewing());
            // Three conversations less c1 leave two. The refused delete of c3 below must leave
            // that number as it is.
            QCOMPARE(m_link->conversations()->size(), size_t(2));
        }
        {
            ConversationDetail detail(m_host.get(), m_link.get(), find("c3"));
            detail.show();
            // Goes straight to the move without the confirmation box. The service's own words for
            // the refusal end up in the caption.
            detail.moveToTrash();
            QTRY_COMPARE(detail.caption(), QStringLiteral("It is still in use."));
            QCOMPARE(m_link->conversations()->size(), size_t(2));
        }
    }

    // Covers refusals known before anything is asked of the service: a live session, another
    // terminal, and a service that cannot delete. The details are never shown; their buttons and
    // texts are right once constructed.
    void trashRefusals()
    {
        QVERIFY(connect({{"conversations", QJsonArray {conversation("live", "/srv/p", "Live", minutesAgo(1), {{"sessionId", "qv-live"}}),
                                                       conversation("open", "/srv/p", "Open", minutesAgo(2), {{"running", true}})}}},
                        QJsonArray {sessionRecord("qv-live", "/srv/p")}));
        // The refusal for "live" depends on its sessionId, qv-live, being among the link's
        // sessions, so they must have arrived before the detail is built.
        QTRY_COMPARE(m_link->sessions().size(), size_t(1));
        loadList();
        ConversationDetail live(m_host.get(), m_link.get(), m_link->conversations()->at(0));
        QCOMPARE(live.trashRefusal(), QStringLiteral("End its session first"));
        QVERIFY(!live.trashButton()->isEnabled());
        // The two buttons are judged apart: a live session blocks the Trash but not Resume.
        QVERIFY(live.resumeButton()->isEnabled());
        ConversationDetail open(m_host.get(), m_link.get(), m_link->conversations()->at(1));
        QCOMPARE(open.trashRefusal(), QStringLiteral("Quit Claude Code in the other terminal first"));
        QVERIFY(open.caption().endsWith(QStringLiteral(" \u00b7 still open in another terminal; Resume opens a copy here.")));

        // A service without conversation deletes.
        m_link.reset();
        // Set up by hand because connect has no parameter for the third argument of start, which
        // here sets conversationDelete to 0.
        m_service = std::make_unique<LauncherService>();
        QVERIFY(m_service->start({{"conversations", QJsonArray {conversation("c", "/srv/p", "C", minutesAgo(1))}}}, {},
                                 {{"conversationDelete", 0}}));
        m_link = connectLink(*m_service, &m_clock);
        QVERIFY(m_link);
        loadList();
        // This conversation is neither running nor tied to a session, so only the service's
        // missing ability can be the reason for the refusal.
        ConversationDetail old(m_host.get(), m_link.get(), m_link->conversations()->at(0));
        QCOMPARE(old.trashRefusal(), QStringLiteral("Update the Quorvel CLI to move conversations to the Trash"));
    }

    // Thirteen conversations in /srv/a, 1 to 13 minutes old, and one in /srv/b, 100 minutes old,
    // make 14. The newest 12 all lie in /srv/a, so the second folder appears only once everything
    // is shown.
    void sidebarNewestTwelveFoldingAndReloads()
    {
        QJsonArray list;
        for (int i = 1; i <= 13; ++i)
            list.append(conversation(QStringLiteral("a%1").arg(i), "/srv/a", QStringLiteral("A %1").arg(i), minutesAgo(i)));
        list.append(conversation("b1", "/srv/b", "Old B", minutesAgo(100)));
        QVERIFY(connect({{"conversations", list}}, QJsonArray {sessionRecord("s1", "/srv/a")}));
        QTRY_COMPARE(m_link->sessions().size(), size_t(1));
        // Set before the list is made, and long enough that no timed reload falls within the test
        // and upsets the exact request counts below.
        m_host->conversationsReloadInterval = std::chrono::hours(1);
        QWidget sidebar;
        sidebar.resize(300, 900);
        auto *recent = new RecentConversations(m_host.get(), &sidebar, &sidebar);
        recent->resize(300, 500);
        sidebar.show();
        // loadList is not called here: the list has to come from the sidebar's own request on
        // being shown, which is the one counted below.
        QTRY_VERIFY(m_link->conversations().has_value());
        QTRY_COMPARE(recent->findChildren<QWidget *>(QStringLiteral("RecentConversationRow")).size(), 12);
        QCOMPARE(conversationRequests(), 1); // on appearing
        auto *more = recent->findChild<QPushButton *>(QStringLiteral("RecentConversationsShowAll"));
        QCOMPARE(more->text(), QStringLiteral("Show all 14"));
        QCOMPARE(recent->findChildren<QWidget *>(QStringLiteral("RecentConversationsFolder")).size(), 1); // /srv/b waits
        recent->setShowsAll(true);
        QTRY_COMPARE(recent->findChildren<QWidget *>(QStringLiteral("RecentConversationRow")).size(), 14);
        QCOMPARE(recent->findChild<QPushButton *>(QStringLiteral("RecentConversationsShowAll"))->text(), QStringLiteral("Show fewer"));

        recent->toggleFold(QStringLiteral("/srv/a"));
        recent->toggleFold(QStringLiteral("/srv/b"));
        // Folded folders are stored as one string, a path to a line. Unfolding /srv/a takes out
        // its line and leaves "/srv/b".
        QCOMPARE(m_host->settings()->value(settings::recentConversationsFolded.key()).toString(), QStringLiteral("/srv/a\n/srv/b"));
        QTRY_COMPARE(recent->findChildren<QWidget *>(QStringLiteral("RecentConversationRow")).size(), 0);
        recent->toggleFold(QStringLiteral("/srv/a"));
        QCOMPARE(m_host->settings()->value(settings::recentConversationsFolded.key()).toString(), QStringLiteral("/srv/b"));
        recent->toggleOpen();
        // The fallback passed is true, so false can only come from a stored value.
        QVERIFY(!m_host->settings()->boolValue(settings::recentConversationsOpen.key(), true));
        {
            // A second list on the same host starts from the stored settings, closed and with
            // /srv/b folded. It is gone at the end of the block, so it cannot add requests to the
            // counts that follow.
            RecentConversations again(m_host.get(), &sidebar);
            QVERIFY(!again.isOpen());
            QVERIFY(again.isFolded(QStringLiteral("/srv/b")));
        }
        recent->toggleOpen();

        // A status change alone asks nothing; a new live session asks once.
        const int before = conversationRequests();
        // s1 keeps its id and only its status changes, so the set of live sessions is the same as
        // before.
        m_service->push(QJsonObject {{"type", "sessions"}, {"sessions", QJsonArray {sessionRecord("s1", "/srv/a", "claude", "working")}}});
        QTRY_COMPARE(m_link->sessions().front().status, SessionStatus::working);
        // A request that should not come cannot be waited for, so a wrong one gets 200 ms to turn
        // up before the count is compared.
        settle(200);
        QCOMPARE(conversationRequests(), before);
        m_service->push(QJsonObject {{"type", "sessions"},
                                     {"sessions", QJsonArray {sessionRecord("s1", "/srv/a", "claude", "working"), sessionRecord("s2", "/srv/b")}}});
        QTRY_COMPARE(conversationRequests(), before + 1);
    }

    // Leaves the host's reload interval as it is. One request comes from appearing, so reaching
    // three takes at least two timed ones, and they must fit in QTRY_VERIFY's default five
    // seconds.
    void sidebarReloadsEveryInterval()
    {
        QVERIFY(connect({{"conversations", QJsonArray {conversation("c", "/srv/p", "C", minutesAgo(1))}}}));
        QWidget sidebar;
        sidebar.resize(300, 900);
        new RecentConversations(m_host.get(), &sidebar, &sidebar);
        sidebar.show();
        QTRY_VERIFY(conversationRequests() >= 3);
    }

    // Needs the private bus from initTestCase but no service or link, so connect is not called.
    void showInFilesAsksTheFileManager()
    {
        FileManagerPeer manager(bus().address());
        QVERIFY(manager.start());
        UrlRecorder opened;
        // Takes over file URLs for the whole process, so the fallback is recorded rather than
        // opening a real window. It is unset at the end because the recorder is a local.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
        revealInFiles(QStringLiteral("~/code/app"));
        // The tilde is expanded to the home folder before the path becomes a file URL.
        QTRY_COMPARE(manager.shown, QStringList {QUrl::fromLocalFile(QDir::homePath() + QStringLiteral("/code/app")).toString()});
        QVERIFY(opened.opened.isEmpty());

        // With nobody answering, the parent folder opens.
        manager.stop();
        revealInFiles(QStringLiteral("/srv/data/app"));
        QTRY_COMPARE(opened.opened, QList<QUrl> {QUrl::fromLocalFile(QStringLiteral("/srv/data"))});
        // Still the one call from before: the second path reached only the fallback, which opened
        // /srv/data for /srv/data/app.
        QCOMPARE(manager.shown.size(), 1);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    void screenshots()
    {
        QJsonArray list;
        list.append(conversation("c1", QDir::homePath() + "/code/app", "Fix the login redirect", minutesAgo(4)));
        list.append(conversation("c2", QDir::homePath() + "/code/web", "Write the release notes", minutesAgo(90), {{"running", true}}));
        // 60 * 26 is 1560 minutes, so this one is 26 hours old and the last of the three.
        list.append(conversation("c3", QDir::homePath() + "/code/app", "Add tests for the parser", minutesAgo(60 * 26)));
        const QJsonArray entries {QJsonObject {{"kind", "asked"}, {"text", "Fix the login redirect"}, {"at", "2026-01-01T10:00:00Z"}},
                                  QJsonObject {{"kind", "said"}, {"text", "The redirect now keeps the page you came from."}, {"at", "2026-01-01T10:03:00Z"}}};
        QVERIFY(connect({{"conversations", list}, {"previews", QJsonObject {{"c1", entries}}}}));
        loadList();
        for (const auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            // Chosen before the round's widgets are made, so each of them is built and drawn in
            // the scheme its picture is named for.
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            const QString suffix = scheme == ui::ColorScheme::light ? QStringLiteral("light") : QStringLiteral("dark");
            StartSessionView start(m_host.get(), m_link.get());
            start.resize(1000, 900);
            start.show();
            QTest::qWait(50);
            saveArtifact(&start, QStringLiteral("start-screen-") + suffix);
            // The recent conversations are read on the start screen, in its scheme's ink.
            QVERIFY2(textInk(picture(&start), &start, QStringLiteral("Fix the login redirect")) >= 40, qPrintable(textInkSeen(picture(&start), &start, QStringLiteral("Fix the login redirect"))));
            QVERIFY(textInk(picture(&start), &start, QStringLiteral("Write the release notes")) >= 40);
            // The first in the list is c1, the newest and the only one with a preview; the wait
            // for entries below would time out on either of the others.
            ConversationDetail detail(m_host.get(), m_link.get(), m_link->conversations()->at(0));
            detail.resize(1000, 600);
            detail.show();
            QTRY_VERIFY(detail.entries().has_value());
            QTest::qWait(50);
            saveArtifact(&detail, QStringLiteral("conversation-detail-") + suffix);
            // The conversation reads in full: what was asked and what the agent said.
            const QImage detailShot = picture(&detail);
            QVERIFY(textInk(detailShot, &detail, QStringLiteral("The redirect now keeps the page you came from.")) >= 40);
            QWidget sidebar;
            sidebar.resize(300, 600);
            // A filled background is painted in the palette's Window colour, so both this and the
            // palette change are needed to put the list on the scheme's surface colour.
            sidebar.setAutoFillBackground(true);
            QPalette p = sidebar.palette();
            p.setColor(QPalette::Window, ui::Palette::surface.current());
            sidebar.setPalette(p);
            auto *recent = new RecentConversations(m_host.get(), &sidebar, &sidebar);
            // The bare sidebar widget has no layout, so the list gets its place and size by hand.
            recent->setGeometry(0, 0, 300, 400);
            sidebar.show();
            QTest::qWait(50);
            saveArtifact(&sidebar, QStringLiteral("sidebar-recent-conversations-") + suffix);
            // The list under its header has room for its rows, and they read.
            QVERIFY(recent->list()->height() > 0);
            QVERIFY(textInk(picture(&sidebar), &sidebar, QStringLiteral("Add tests for the parser")) >= 40);
        }
        // The appearance is shared by the whole process, so the choice is withdrawn for whatever
        // runs next.
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
    }
};

// Makes the QApplication and runs the private slots in the order they are declared, after
// initTestCase. The moc include below is needed because classes with Q_OBJECT are defined in this
// source file.
QTEST_MAIN(TestConversationViews)
#include "test_conversation_views.moc"
