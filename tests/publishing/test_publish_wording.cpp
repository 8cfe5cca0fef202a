// The texts of the publishing views, and the publishing client in demo mode.

#include "Features/Publishing/Model/MacPublishing.h"
#include "Features/Publishing/Model/PublishWording.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvel;
namespace W = quorvel::PublishWording;

namespace {

// Every age and expiry in these tests is counted from this fixed instant, which the wording
// functions take as an argument. The expected texts therefore do not depend on when the test runs.
const QDateTime kNow = QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
const QString dot = QStringLiteral(" \u00b7 ");

// Builds a link whose times are set against kNow. The update lies 120 s back, which is where "2
// min ago" in the status rows comes from. expires, scope and canvas are left as PublishedLink sets
// them, so a test that needs them fills them in itself.
PublishedLink linkOf(const QString &kind, PublishState state, qint64 boards)
{
    PublishedLink l;
    l.token = QStringLiteral("abcdefgh12345678");
    l.kind = kind;
    l.cwd = QStringLiteral("/home/ada/site");
    l.folder = QStringLiteral("/home/ada/site/.quorvel/canvas");
    l.title = QStringLiteral("site");
    l.url = QUrl(QStringLiteral("https://share.example/c/abcdefgh12345678"));
    l.boards = boards;
    l.created = kNow.addDays(-1);
    l.updated = kNow.addSecs(-120);
    l.state = state;
    return l;
}

} // namespace

// Most tests come in pairs: the _data slot fills a table and the slot of the same name runs once
// for each row. Enums travel through the tables as int and are cast back when fetched, so the
// columns need no metatype for them.
class TestPublishWording : public QObject {
    Q_OBJECT

private slots:
    void ago_data()
    {
        // The rows sit on both sides of each limit. Units are cut off, not rounded: 3599 s is
        // 59.98 minutes and reads "59 min ago". A time in the future, such as one from a clock
        // that runs ahead, reads "just now" and never shows a negative age.
        QTest::addColumn<qint64>("secondsBefore");
        QTest::addColumn<QString>("text");
        QTest::newRow("future") << qint64(-30) << "just now";
        QTest::newRow("59 s") << qint64(59) << "just now";
        QTest::newRow("60 s") << qint64(60) << "1 min ago";
        QTest::newRow("59 min 59 s") << qint64(3599) << "59 min ago";
        QTest::newRow("60 min") << qint64(3600) << "1 h ago";
        // 23 * 3600 + 59 * 60 is 86340 s, one minute short of a day and still counted in hours.
        // The next test takes over at 86400 s.
        QTest::newRow("23 h 59 min") << qint64(23 * 3600 + 59 * 60) << "23 h ago";
    }
    void ago()
    {
        QFETCH(qint64, secondsBefore);
        QFETCH(QString, text);
        // The minus turns a positive row into a past time, so the row with -30 ends up 30 s after
        // kNow.
        QCOMPARE(W::ago(kNow.addSecs(-secondsBefore), kNow), text);
    }
    void agoOfADayOrMoreNamesTheDate()
    {
        // Exactly 86400 s is the first age that gives a date. The expected text is built with the
        // local zone and the default locale because the result depends on both: it is "on Mar 9"
        // in English at UTC, but noon UTC on March 9 is already March 10 at UTC+14.
        const QDateTime then = kNow.addSecs(-86400);
        QCOMPARE(W::ago(then, kNow), QStringLiteral("on ") + QLocale().toString(then.toLocalTime().date(), QStringLiteral("MMM d")));
    }

    void expiry_data()
    {
        // Days left are rounded up, the opposite of ago(). 90000 s is 1.04 days and reads "in 2
        // days", while exactly 86400 s is still one day, "tomorrow". Zero and anything past read
        // "today". The count goes by length and not by calendar day, so 30 minutes after noon is
        // "tomorrow" too.
        QTest::addColumn<qint64>("secondsAhead");
        QTest::addColumn<QString>("text");
        QTest::newRow("10 s past") << qint64(-10) << "today";
        QTest::newRow("now") << qint64(0) << "today";
        QTest::newRow("30 min") << qint64(1800) << "tomorrow";
        QTest::newRow("1 h") << qint64(3600) << "tomorrow";
        QTest::newRow("24 h") << qint64(86400) << "tomorrow";
        QTest::newRow("25 h") << qint64(90000) << "in 2 days";
        QTest::newRow("7 days") << qint64(7 * 86400) << "in 7 days";
    }
    void expiry()
    {
        QFETCH(qint64, secondsAhead);
        QFETCH(QString, text);
        QCOMPARE(W::expiry(kNow.addSecs(secondsAhead), kNow), text);
    }

    void boards_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("text");
        // R2 is the highest revision and has two files, which gives "2 boards" for the newest
        // scope. notes.html has no revision number: it adds nothing to the "2 revisions" but is
        // one of the 4 boards.
        const QStringList four {"R1-a.html", "R2-a.html", "R2-b.html", "notes.html"};
        QTest::newRow("newest of four") << four << int(PublishScope::newest) << "R2" + dot + "2 boards";
        QTest::newRow("all of four") << four << int(PublishScope::all) << "2 revisions" + dot + "4 boards";
        QTest::newRow("none, newest") << QStringList() << int(PublishScope::newest) << "No boards yet";
        QTest::newRow("none, all") << QStringList() << int(PublishScope::all) << "No boards yet";
        // Without any numbered file there is no newest revision to pick, so the newest scope
        // counts every file and shows no "R" label.
        QTest::newRow("no revisions, newest") << QStringList {"a.html", "b.html"} << int(PublishScope::newest) << "2 boards";
        QTest::newRow("no revisions, all") << QStringList {"a.html"} << int(PublishScope::all) << "1 board";
        // The revision count appears only when there is more than one. Both files are R3 here, so
        // the text is just the board count.
        QTest::newRow("one revision, all") << QStringList {"R3-a.html", "R3-b.html"} << int(PublishScope::all) << "2 boards";
    }
    void boards()
    {
        QFETCH(QStringList, files);
        QFETCH(int, scope);
        QFETCH(QString, text);
        QCOMPARE(W::boards(files, PublishScope(scope)), text);
    }

    void revision_data()
    {
        QTest::addColumn<QString>("file");
        // The optional result is flattened to an int for the table. -1 is free for "none" because
        // a revision is read from digits alone.
        QTest::addColumn<int>("revision"); // -1: none
        QTest::newRow("R2-a") << "R2-a.html" << 2;
        // Too many digits make the name no revision at all. The number is not cut to its first
        // digits.
        QTest::newRow("five digits") << "R12345.html" << -1;
        // A small r counts as well, and a short run of letters may follow the number directly.
        // Four letters, as in the next row, are too many.
        QTest::newRow("r7ab") << "r7ab.html" << 7;
        QTest::newRow("R7 and four letters") << "R7abcd.html" << -1;
        QTest::newRow("notes") << "notes.html" << -1;
    }
    void revision()
    {
        QFETCH(QString, file);
        QFETCH(int, revision);
        const auto got = W::boardRevision(file);
        // value_or(-1) maps an empty result to the table's mark for "none".
        QCOMPARE(got.value_or(-1), revision);
    }

    void status_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("state");
        QTest::addColumn<qint64>("boards");
        QTest::addColumn<QString>("text");
        // Only exactly one board takes the singular, so zero reads "0 boards". A plan has no
        // boards to count and drops that part in both of its rows.
        QTest::newRow("canvas uploading one") << "canvas" << int(PublishState::uploading) << qint64(1) << "Uploading 1 board\u2026";
        QTest::newRow("canvas uploading none") << "canvas" << int(PublishState::uploading) << qint64(0) << "Uploading 0 boards\u2026";
        QTest::newRow("canvas live") << "canvas" << int(PublishState::live) << qint64(3) << "Updated 2 min ago" + dot + "3 boards";
        // A failed upload reads just like a live link here. The failure itself is told by the
        // popover's state word and problem text, so this line keeps giving the age of the last
        // update.
        QTest::newRow("canvas failed") << "canvas" << int(PublishState::failed) << qint64(1) << "Updated 2 min ago" + dot + "1 board";
        QTest::newRow("plan uploading") << "plan" << int(PublishState::uploading) << qint64(0) << "Uploading\u2026";
        QTest::newRow("plan live") << "plan" << int(PublishState::live) << qint64(0) << "Updated 2 min ago";
        // Only "plan" gets its own wording. A kind this client does not know still yields a usable
        // line with a board count.
        QTest::newRow("unknown kind reads as canvas") << "board" << int(PublishState::live) << qint64(2) << "Updated 2 min ago" + dot + "2 boards";
    }
    void status()
    {
        QFETCH(QString, kind);
        QFETCH(int, state);
        QFETCH(qint64, boards);
        QFETCH(QString, text);
        QCOMPARE(W::status(linkOf(kind, PublishState(state), boards), kNow), text);
    }
    void expiredStatusUsesExpiresElseUpdated()
    {
        // linkOf sets no expires, so the first text falls back to updated, 120 s ago. Once expires
        // is set it wins: 3 * 3600 s back gives "3 h" although updated still says 2 minutes.
        PublishedLink l = linkOf(QStringLiteral("canvas"), PublishState::expired, 2);
        QCOMPARE(W::status(l, kNow), QStringLiteral("Expired 2 min ago"));
        l.expires = kNow.addSecs(-3 * 3600);
        QCOMPARE(W::status(l, kNow), QStringLiteral("Expired 3 h ago"));
    }

    void scopeLine_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("scope");
        QTest::addColumn<int>("state");
        // -1 leaves expires unset, while 0 sets it to kNow itself. The expired rows need that
        // difference.
        QTest::addColumn<qint64>("expiresIn"); // -1: no expiry
        QTest::addColumn<QString>("text");
        QTest::newRow("newest, never") << "canvas" << int(PublishScope::newest) << int(PublishState::live) << qint64(-1) << "Newest revision" + dot + "never expires";
        QTest::newRow("all, five days") << "canvas" << int(PublishScope::all) << int(PublishState::live) << qint64(5 * 86400) << "All revisions" + dot + "expires in 5 days";
        // An expired link with an expiry shows only its scope, since status() already says when it
        // expired. Without an expiry, two rows further down, "never expires" stays even in the
        // expired state.
        QTest::newRow("expired all") << "canvas" << int(PublishScope::all) << int(PublishState::expired) << qint64(0) << "All revisions";
        QTest::newRow("expired newest") << "canvas" << int(PublishScope::newest) << int(PublishState::expired) << qint64(0) << "Newest revision";
        QTest::newRow("expired, never set") << "canvas" << int(PublishScope::newest) << int(PublishState::expired) << qint64(-1) << "Newest revision" + dot + "never expires";
        // The scope in this row is all, yet the text says "newest version": a plan's line ignores
        // the scope.
        QTest::newRow("plan, seven days") << "plan" << int(PublishScope::all) << int(PublishState::live) << qint64(7 * 86400) << "Plan, newest version" + dot + "expires in 7 days";
    }
    void scopeLine()
    {
        QFETCH(QString, kind);
        QFETCH(int, scope);
        QFETCH(int, state);
        QFETCH(qint64, expiresIn);
        QFETCH(QString, text);
        PublishedLink l = linkOf(kind, PublishState(state), 1);
        l.scope = PublishScope(scope);
        // Zero has to pass this test, as it stands for an expiry that is set and has just been
        // reached.
        if (expiresIn >= 0)
            l.expires = kNow.addSecs(expiresIn);
        QCOMPARE(W::scopeLine(l, kNow), text);
    }

    void projectPath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("project");
        // The path is cut before its .quorvel part, however many folders lie below that.
        QTest::newRow("four below .quorvel") << "/home/ada/site/.quorvel/canvas/g/c/x" << "/home/ada/site";
        QTest::newRow("canvas folder") << "/home/ada/site/.quorvel/canvas" << "/home/ada/site";
        // With two .quorvel parts the last one counts, so a project that itself lies inside a
        // .quorvel folder keeps its full path.
        QTest::newRow("the last .quorvel") << "/a/.quorvel/b/.quorvel/canvas" << "/a/.quorvel/b";
        // With nothing to cut at, the last two parts are dropped, as many as ".quorvel/canvas"
        // would take. "/home/ada/site/boards" therefore gives "/home/ada" and not
        // "/home/ada/site".
        QTest::newRow("no .quorvel") << "/home/ada/site/boards" << "/home/ada";
        // Cutting before .quorvel would leave an empty path here. The result is again the path
        // without its last two parts.
        QTest::newRow(".quorvel right below the root") << "/.quorvel/canvas/x" << "/.quorvel";
        QTest::newRow("trailing slash") << "/home/ada/site/.quorvel/canvas/" << "/home/ada/site";
    }
    void projectPath()
    {
        QFETCH(QString, folder);
        QFETCH(QString, project);
        QCOMPARE(W::projectPath(folder), project);
    }

    void title()
    {
        // The title depends only on whether a link exists. A failed one with no boards still reads
        // "Published", because its address has been given out.
        QCOMPARE(W::title(std::nullopt), QStringLiteral("Publish"));
        QCOMPARE(W::title(linkOf(QStringLiteral("canvas"), PublishState::failed, 0)), QStringLiteral("Published"));
    }

    // Two canvases of one group published under its name each say which canvas they are; a
    // title no other link shares, and a plan, stay as they are.
    void shownTitlesTellCanvasesApart()
    {
        // Only the fields that telling titles apart can depend on are filled in; the other fields
        // keep their defaults.
        const auto canvas = [](const QString &token, const QString &title, const QString &id) {
            PublishedLink l;
            l.token = token;
            l.kind = QStringLiteral("canvas");
            l.title = title;
            l.canvas = id;
            l.folder = QStringLiteral("/home/ada/web-shop/.quorvel/canvas/web-shop/") + id;
            return l;
        };
        PublishedLink plan = canvas(QStringLiteral("p"), QStringLiteral("web-shop"), QStringLiteral("canvas-9"));
        plan.kind = QStringLiteral("plan");
        // The helper gave the plan a canvas id. It has to go, or the plan would look like a third
        // canvas named web-shop.
        plan.canvas.reset();
        // The links are chosen to cross: the first two share a title, the third shares its canvas
        // id with the first but has a title of its own, and the plan shares the title of the first
        // two. Only a title shared between canvases may bring in the canvas number.
        const std::vector<PublishedLink> all {canvas(QStringLiteral("a"), QStringLiteral("web-shop"), QStringLiteral("canvas-1")),
                                              canvas(QStringLiteral("b"), QStringLiteral("web-shop"), QStringLiteral("canvas-2")),
                                              canvas(QStringLiteral("c"), QStringLiteral("docs"), QStringLiteral("canvas-1")), plan};
        // The id "canvas-1" is shown as "Canvas 1". The whole list is passed along because one
        // link alone cannot tell whether its title is shared.
        QCOMPARE(PublishWording::shownTitle(all[0], all), QStringLiteral("web-shop \u00b7 Canvas 1"));
        QCOMPARE(PublishWording::shownTitle(all[1], all), QStringLiteral("web-shop \u00b7 Canvas 2"));
        QCOMPARE(PublishWording::shownTitle(all[2], all), QStringLiteral("docs"));
        QCOMPARE(PublishWording::shownTitle(all[3], all), QStringLiteral("web-shop"));
    }

    void addressAndOpening_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("openable");
        // The scheme is hidden only for http and https, the same two that may be opened; a port
        // stays. Any other address is shown whole, so that the user sees what kind of address it
        // is.
        QTest::newRow("https") << "https://share.example/c/x" << "share.example/c/x" << true;
        QTest::newRow("http") << "http://127.0.0.1:4000/c/x" << "127.0.0.1:4000/c/x" << true;
        QTest::newRow("file") << "file:///etc/passwd" << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << "javascript:alert(1)" << false;
        QTest::newRow("custom scheme") << "quorvel-canvas://x/y" << "quorvel-canvas://x/y" << false;
    }
    void addressAndOpening()
    {
        QFETCH(QString, url);
        QFETCH(QString, shown);
        QFETCH(bool, openable);
        QCOMPARE(W::shownAddress(QUrl(url)), shown);
        QCOMPARE(W::isOpenable(QUrl(url)), openable);
    }

    void opensWhenLiveOrWithBoards_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<qint64>("boards");
        QTest::addColumn<bool>("opens");
        // Either condition is enough: a live link opens even with no boards counted, and an
        // uploading one opens once it has a board to show.
        QTest::newRow("live, none") << int(PublishState::live) << qint64(0) << true;
        QTest::newRow("uploading, one") << int(PublishState::uploading) << qint64(1) << true;
        QTest::newRow("uploading, none") << int(PublishState::uploading) << qint64(0) << false;
        QTest::newRow("expired, none") << int(PublishState::expired) << qint64(0) << false;
    }
    void opensWhenLiveOrWithBoards()
    {
        QFETCH(int, state);
        QFETCH(qint64, boards);
        QFETCH(bool, opens);
        QCOMPARE(W::opens(linkOf(QStringLiteral("canvas"), PublishState(state), boards)), opens);
    }

    // ---- readiness ---------------------------------------------------------------------

    void requestsNeedAConnectedOfferingService()
    {
        // The client reaches its surroundings only through function members such as send, mac and
        // isConnected, so the test replaces those and needs no service. isConnected is left alone
        // at first, which counts as not connected.
        MacPublishing client;
        int sent = 0;
        client.send = [&](const ClientFrame &) { ++sent; };
        client.mac = [] { return QStringLiteral("Studio"); };
        client.setOffered(true);
        // The service is offered but not connected, and the refusal names the computer that mac()
        // returns. The result is read without running an event loop, so it has to be there when
        // the call returns.
        auto offline = client.publishCanvas(QStringLiteral("/p"), std::nullopt, std::nullopt, PublishScope::newest, std::nullopt, false);
        QCOMPARE(offline.result().sentence(), QStringLiteral("Not connected to Studio."));
        client.isConnected = [] { return true; };
        client.setOffered(false);
        // From here on sent covers the plan request alone. requests(), checked at the end, covers
        // both calls and shows that a refused request does not use up a number either.
        sent = 0;
        auto old = client.publishPlan(QStringLiteral("qv-1"), QStringLiteral("t"), PublishExpiry::sevenDays, true);
        QCOMPARE(old.result().sentence(), QStringLiteral("Update Quorvel on Studio: run quorvel update there."));
        QCOMPARE(sent, 0);
        QCOMPARE(client.requests(), qint64(0));
    }

    // ---- demo client ---------------------------------------------------------------------

    void demoPublishesInPlaceOrUnderANewToken()
    {
        MacPublishing client;
        // In demo mode the client answers from its own list. It needs no connection, and both
        // counters at the end of the test must still be zero.
        client.setDemo(true);
        client.setOffered(true);
        // links() is optional, and an empty list is not the same as none: it says that the links
        // are known and that there are none.
        client.setLinks(MacPublishing::Links {});
        int sent = 0;
        client.send = [&](const ClientFrame &) { ++sent; };
        // The slash at the end must not reach the folder or the title, which are checked below.
        // With no expiry given, a new link never expires.
        auto first = client.publishCanvas(QStringLiteral("/home/ada/site/"), std::nullopt, std::nullopt, PublishScope::newest, std::nullopt, false);
        QVERIFY(first.isFinished() && first.result().ok());
        QCOMPARE(client.links()->size(), size_t(1));
        // A copy, because the calls below change the list while the test goes on comparing with
        // the first token.
        const PublishedLink made = client.links()->front();
        QCOMPARE(made.folder, QStringLiteral("/home/ada/site/.quorvel/canvas"));
        QCOMPARE(made.title, QStringLiteral("site"));
        QCOMPARE(made.token.size(), 16);
        QCOMPARE(made.expiry, PublishExpiry::never);
        QVERIFY(!made.expires);
        QCOMPARE(made.boards, qint64(4));

        // The same project written without the slash finds the existing link. Publishing again
        // changes scope and expiry in place and keeps the token, so an address already handed out
        // still works.
        client.publishCanvas(QStringLiteral("/home/ada/site"), std::nullopt, std::nullopt, PublishScope::all, PublishExpiry::sevenDays, false);
        QCOMPARE(client.links()->size(), size_t(1));
        QCOMPARE(client.links()->front().token, made.token);
        QCOMPARE(client.links()->front().scope, PublishScope::all);
        QVERIFY(client.links()->front().expires);

        client.publishCanvas(QStringLiteral("/home/ada/other"), std::nullopt, std::nullopt, PublishScope::newest, std::nullopt, false);
        // Asking for a new link replaces the old one for this folder: with /home/ada/other the
        // list holds 2 links, not 3. The link published last moves to the front, which the next
        // checks rely on.
        client.publishCanvas(QStringLiteral("/home/ada/site"), std::nullopt, std::nullopt, PublishScope::newest, std::nullopt, true);
        QCOMPARE(client.links()->size(), size_t(2));
        QCOMPARE(client.links()->front().folder, made.folder);
        QVERIFY(client.links()->front().token != made.token);

        client.publishPlan(QStringLiteral("qv-1"), QStringLiteral("The plan"), PublishExpiry::thirtyDays, false);
        QCOMPARE(client.links()->front().kind, QStringLiteral("plan"));
        QCOMPARE(client.links()->front().title, QStringLiteral("The plan"));
        QVERIFY(client.linkForPlanSession(QStringLiteral("qv-1")));
        // The token belongs to the plan, which is now in front. The answer carries the remaining
        // list, 3 - 1 = 2 links.
        auto left = client.unpublish(client.links()->front().token);
        QCOMPARE(left.result().value()->size(), size_t(2));
        QCOMPARE(sent, 0);
        QCOMPARE(client.requests(), qint64(0));
    }
};

// These tests make no window, so a main without a GUI application is enough and they run without a
// display.
QTEST_GUILESS_MAIN(TestPublishWording)
#include "test_publish_wording.moc"
