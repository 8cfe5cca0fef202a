// The sessions that just ended a turn and the canvas of their group that received the newest
// board since the turn began, on real folders whose modification times the test sets.

#include "Features/Canvas/Model/DesignedCanvas.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

namespace {

ActivityEntry entry(ActivityEntry::Kind kind, const QString &text)
{
    ActivityEntry e;
    e.kind = kind;
    e.text = text;
    return e;
}

// The start time is the same for every session. A background task is added without touching the
// status, so a session can be working and have one at the same time.
Session session(const QString &id, SessionStatus status, bool background = false, AgentKind agent = AgentKind::claude())
{
    Session s;
    s.id = id;
    s.agent = agent;
    s.status = status;
    s.statusSince = QDateTime::fromSecsSinceEpoch(1000, Qt::UTC);
    if (background)
        s.background = std::vector<BackgroundTask> {BackgroundTask {}};
    return s;
}

// A whole second in UTC, so the board times set from it survive the file system and do not depend
// on the local zone.
const QDateTime since = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

// Writes a board and sets its modification time, replacing one already at that path. A failing
// QVERIFY returns from this helper only: the test is marked as failed but its next lines still
// run.
void board(const QString &path, const QDateTime &at)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html></html>");
    // Data still in the buffer would be written when the file closes and set the modification time
    // to now, so it has to go out before the time is set.
    QVERIFY(file.flush());
    QVERIFY(file.setFileTime(at, QFileDevice::FileModificationTime));
}

} // namespace

using Entries = std::vector<ActivityEntry>;
using K = ActivityEntry::Kind;
Q_DECLARE_METATYPE(Entries)

class TestDesignedCanvas : public QObject {
    Q_OBJECT

private slots:
    // What counts is the last asked entry and what follows it: either that entry holds one of the
    // two blocks, or a later said entry mentions the canvas folder.
    void asked_data()
    {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<bool>("canvas");
        QTest::newRow("design block") << Entries {entry(K::asked, "x <design-canvas folder=a>")} << true;
        QTest::newRow("annotations block") << Entries {entry(K::asked, "<canvas-annotations count=\"1\">")} << true;
        // The block's name has to be followed by a space, as it is when attributes come after it.
        QTest::newRow("no trailing space") << Entries {entry(K::asked, "<design-canvas>")} << false;
        // The asked text alone gives false, as in the row above; the path said afterwards makes it
        // true.
        QTest::newRow("said after") << Entries {entry(K::asked, "<design-canvas>"), entry(K::said, "wrote .quorvel/canvas/R1.html")} << true;
        // Said before the last question, so it belongs to an earlier turn.
        QTest::newRow("said before") << Entries {entry(K::said, ".quorvel/canvas"), entry(K::asked, "hi")} << false;
        QTest::newRow("no asked") << Entries {entry(K::said, ".quorvel/canvas")} << false;
        // The path is there and comes after the question, but only said entries are searched.
        QTest::newRow("other kind after") << Entries {entry(K::asked, "hi"), entry(K::stopped, ".quorvel/canvas")} << false;
        QTest::newRow("last asked counts") << Entries {entry(K::asked, "<design-canvas x"), entry(K::asked, "plain")} << false;
    }
    void asked()
    {
        QFETCH(Entries, entries);
        QFETCH(bool, canvas);
        QCOMPARE(DesignedCanvas::askedForCanvas(entries), canvas);
    }

    void endedTurns()
    {
        Session idleNow = session("a", SessionStatus::idle);
        Session wasWorking = session("a", SessionStatus::working);
        const Session stillWorking = session("b", SessionStatus::working);
        // Still working, but now with a background task and before without: this too counts as the
        // end of a turn.
        const Session nowBackground = session("c", SessionStatus::working, true);
        const Session shellNow = session("d", SessionStatus::idle, false, AgentKind::shell());
        const Session fresh = session("e", SessionStatus::idle);
        const Session wasBackground = session("f", SessionStatus::working, true);
        const Session wasIdle = session("g", SessionStatus::idle);
        // "a" is listed twice, first working and then idle. The result below holds the working
        // one, so the first entry of an id decides.
        std::vector<Session> previous {wasWorking, stillWorking, session("c", SessionStatus::working),
                                       session("d", SessionStatus::working, false, AgentKind::shell()), wasBackground, wasIdle,
                                       session("a", SessionStatus::idle)};
        // Only c and a have ended a turn. b still works, d is a shell, e was not there before, f
        // already had its background task and g was idle all along. The result follows the order
        // of this list, so c comes before a.
        std::vector<Session> current {nowBackground, idleNow, stillWorking, shellNow, fresh,
                                      session("f", SessionStatus::idle), session("g", SessionStatus::idle)};
        const auto ended = DesignedCanvas::stoppedWorking(previous, current);
        QCOMPARE(ended.size(), size_t(2));
        QCOMPARE(ended[0].id, QString("c"));
        QCOMPARE(ended[0].status, SessionStatus::working);
        QCOMPARE(ended[1].id, QString("a"));
        // The session comes back as it was before: a is idle in current but working here, so
        // statusSince still tells when its turn began.
        QCOMPARE(ended[1].status, SessionStatus::working);
        QCOMPARE(ended[1].statusSince, wasWorking.statusSince);
    }

    void newestBoards()
    {
        QTemporaryDir dir;
        const QString f = dir.path();
        // A missing folder is no error and gives the same date as one without boards, earlier than
        // any real turn.
        QCOMPARE(DesignedCanvas::newestBoardDate(f + "/missing"), DesignedCanvas::distantPast());
        // The hidden page and the text file are newer than the boards added later and would win if
        // they counted.
        board(f + "/.hidden.html", since.addSecs(50));
        board(f + "/notes.txt", since.addSecs(50));
        QCOMPARE(DesignedCanvas::newestBoardDate(f), DesignedCanvas::distantPast());
        board(f + "/A.HTM", since.addSecs(5));
        board(f + "/b.html", since.addSecs(2));
        board(f + "/sub/c.html", since.addSecs(90));
        // A.HTM at 5 seconds wins over b.html at 2, so the ending may be in capitals. The page in
        // sub is from 90 seconds but is not looked at, as only the folder itself is searched.
        QCOMPARE(DesignedCanvas::newestBoardDate(f), since.addSecs(5));
    }

    void designed()
    {
        QTemporaryDir dir;
        const QString base = dir.path() + "/.quorvel/canvas";
        // Boards directly in the base folder belong to the shared canvas, and those of a group lie
        // in base/group/canvas-number. The offsets from since decide who wins below.
        board(base + "/R1 shared.html", since.addSecs(10));
        board(base + "/g/canvas-2/R1.html", since.addSecs(10));
        board(base + "/g/canvas-10/R1.html", since.addSecs(3));
        board(base + "/old/canvas-1/R1.html", since.addSecs(-1));
        board(base + "/g2/canvas-1/R1.html", since.addSecs(20));

        using C = DesignedCanvas::Check;
        const auto found = DesignedCanvas::designedCanvases({
            // A tie between canvas-2 and shared: the first in text order wins.
            C {"s1", "g", base, {"canvas-7"}, since},
            // One second too early.
            C {"s2", "old", base + "/none", {}, since},
            C {"s3", "old", base, {}, since.addSecs(11)},
            C {"s4", "g2", base, {"canvas-1"}, since},
            // A known id that is not a canvas id is never looked at.
            C {"s5", "x", base, {"../g/canvas-2"}, since.addSecs(11)},
        });
        // For s4, canvas-1 at 20 seconds beats the shared board at 10. Sessions without a board
        // new enough have no entry at all, so a caller need not check for an empty name.
        QCOMPARE(found, (std::map<QString, QString> {{"s1", "canvas-2"}, {"s4", "canvas-1"}}));

        // The group's own canvas-1 is one second older than since and drops out, which leaves the
        // shared board at 10 seconds.
        const auto old = DesignedCanvas::designedCanvases({C {"s", "old", base, {}, since}});
        QCOMPARE(old, (std::map<QString, QString> {{"s", "shared"}}));
        // Writes the shared board again with a time before the turn. Now no board is left that is
        // new enough, and the map is empty.
        board(base + "/R1 shared.html", since.addSecs(-5));
        QVERIFY(DesignedCanvas::designedCanvases({C {"s", "old", base, {}, since}}).empty());
    }
};

QTEST_GUILESS_MAIN(TestDesignedCanvas)
#include "test_designed_canvas.moc"
