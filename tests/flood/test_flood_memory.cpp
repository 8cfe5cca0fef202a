// The window's memory follows the link's budget over long floods: for thirty seconds, at sixteen
// MB a second (seven times the budget in all), 1 MB activity entries and 1 MB prompts for the session on screen,
// screens of 1,000,000-character rows, scrollback pages of long rows, pings whose pongs are
// never read, and 1 MB entries going round the 200 sessions of the selected group (of which
// the row shows a few). For each, this process's peak resident memory grows over what the
// window held before by less than the budget and the margin (docs/memory.md), and the main
// thread never works 250 ms without answering. Each flood runs in a process of its own (this
// test run again for that row), started as the application starts (prepareApplicationProcess),
// so that what one flood left resident is not the next one's baseline.

#include "FloodFrames.h"
#include "FloodWindow.h"
#include "RowProcess.h"
#include "SocketFloodWindow.h"
#include "StallWatch.h"

#include "App/ProcessStart.h"
#include "Features/Session/Views/Pane/GroupPanes.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Link/LinkBudget.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>
#include <set>

#include <malloc.h>

using namespace quorvel;

namespace {

constexpr double kSeconds = 30;
// Sixteen MB a second: thirty seconds bring seven times the budget.
constexpr qint64 kBytesPerSecond = 16 * 1000 * 1000;
// Over the budget: the connection's backlog (5 MiB of text) and the socket's read-ahead (2 MiB),
// the message being put together and the one the reader's thread decodes with what it decodes
// into, the frame being handled and the views of what it changed, and the allocator's slack.
constexpr qint64 kMarginKiB = 48 * 1024;
constexpr qint64 kBoundKiB = LinkBudget::kLimitBytes / 1024 + kMarginKiB;
constexpr int kGroupSessions = 200;

using quorvel::test::isRowProcess;

QJsonObject record(const QString &id, int order)
{
    const QString since = QString::fromLatin1(quorvel::test::kAt);
    return {{QStringLiteral("id"), id}, {QStringLiteral("name"), id}, {QStringLiteral("agent"), QStringLiteral("claude")},
            {QStringLiteral("cwd"), QStringLiteral("/home/demo/src/build")}, {QStringLiteral("status"), QStringLiteral("working")},
            {QStringLiteral("statusSince"), since}, {QStringLiteral("lastLine"), QStringLiteral("Building")},
            {QStringLiteral("title"), QStringLiteral("A long build")}, {QStringLiteral("createdAt"), since},
            {QStringLiteral("group"), QStringLiteral("build")}, {QStringLiteral("order"), order}};
}

// The sessions whose panes the row has on screen.
std::set<QString> panesOnScreen(QWidget *window)
{
    std::set<QString> out;
    auto *panes = window->findChild<GroupPanesView *>();
    if (!panes)
        return out;
    QWidget *viewport = panes->scroller()->viewport();
    for (PaneView *pane : panes->panes())
        if (pane->isVisible() && QRect(pane->mapTo(viewport, QPoint(0, 0)), pane->size()).intersects(viewport->rect()))
            out.insert(pane->session().id);
    return out;
}

QString mallocWords()
{
    const struct mallinfo2 m = ::mallinfo2();
    return QStringLiteral("malloc: %1 KiB in use, %2 KiB free in its arenas, %3 KiB mapped on their own")
        .arg(qint64(m.uordblks / 1024))
        .arg(qint64(m.fordblks / 1024))
        .arg(qint64(m.hblkhd / 1024));
}

} // namespace

class TestFloodMemory : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        if (!isRowProcess())
            return;
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void followsTheBudget_data()
    {
        QTest::addColumn<QString>("kind");     // a frames flood, "pings", or "group"
        QTest::addColumn<QString>("frame");    // the frames' template (FloodFrames.h)
        QTest::addColumn<QString>("pad");
        QTest::addColumn<int>("frameBytes");

        QTest::newRow("1 MB activity entries for the shown session") << "frames"
            << R"({"type":"activity","sessionId":"flood","entries":[{"kind":"said","text":"entry %n %pad","at":"@at"}]})" << "x" << 1000000;
        QTest::newRow("1 MB prompts for the shown session") << "frames"
            << R"({"type":"prompt","sessionId":"flood","promptId":"p-%n","since":"@at","kind":"permission","tool":"Bash","detail":"run %n %pad"})"
            << "x" << 1000000;
        QTest::newRow("screens of 1,000,000-character rows") << "frames"
            << R"({"type":"screen","sessionId":"flood","seq":%n,"cols":80,"rows":24,"lines":["row %n %pad"],"cursor":{"row":0,"col":0}})" << "x"
            << 1000100;
        QTest::newRow("scrollback pages of 100,000-character rows") << "frames"
            << R"({"type":"history","sessionId":"flood","epoch":%n,"start":0,"lines":[%pad"end"],"styled":["end"]})"
            << QStringLiteral("\"%1\",").arg(QString(100000, QLatin1Char('x'))) << 3000000;
        QTest::newRow("pings whose pongs are never read") << "pings" << QString() << QString() << 0;
        // Each frame three entries for the next of the group's sessions, round and round: the
        // budget holds fewer such frames than the group has sessions.
        QTest::newRow("1 MB entries for 200 sessions of the selected group") << "group"
            << R"({"type":"activity","sessionId":"g-%c","entries":[{"kind":"said","text":"entry %n a %pad","at":"@at"},)"
               R"({"kind":"said","text":"entry %n b %pad","at":"@at"},{"kind":"said","text":"entry %n c %pad","at":"@at"}]})"
            << "x" << 1000000;
    }

    void followsTheBudget()
    {
        QFETCH(QString, kind);
        QFETCH(QString, frame);
        QFETCH(QString, pad);
        QFETCH(int, frameBytes);
        if (!isRowProcess()) {
            const auto row = quorvel::test::runRows({QStringLiteral("followsTheBudget:") + QString::fromUtf8(QTest::currentDataTag())}, 180000);
            std::fputs(row.output.constData(), stdout);
            QVERIFY2(row.ended, "the flood's own run did not end in time");
            QVERIFY2(row.passed, "the flood's own run failed (above)");
            return;
        }

        qint64 grew = 0;
        qint64 before = 0;
        if (kind == QLatin1String("pings")) {
            quorvel::test::SocketFloodWindow window;
            QVERIFY(window.open(m_dir->path()));
            const auto r = window.flood(kind, int(kSeconds));
            QVERIFY2(r.failure.isEmpty(), qPrintable(r.failure));
            grew = r.peakKiB - r.beforeKiB;
            before = r.beforeKiB;
            qInfo("pings: %lld frames; peak +%lld KiB over %lld KiB; longest busy %.0f ms; %s", r.frames, grew, before, r.lateMs,
                  qPrintable(mallocWords()));
            QVERIFY(r.probes > 0);
            QVERIFY2(r.lateProbes == 0, qPrintable(QStringLiteral("the main thread worked %1 ms without answering").arg(r.lateMs)));
            QVERIFY(r.stayedConnected);
            window.close();
        } else {
            quorvel::test::FloodWindow window;
            QVERIFY(window.open(m_dir->path()));
            QJsonObject more {{QStringLiteral("template"), quorvel::test::at(frame)}, {QStringLiteral("pad"), pad}};
            if (kind == QLatin1String("group")) {
                // The shown session and 200 more in its group: the row shows a few of them.
                QJsonArray sessions {record(quorvel::test::FloodWindow::kSession, 0)};
                for (int i = 0; i < kGroupSessions; ++i)
                    sessions.append(record(QStringLiteral("g-%1").arg(i), i + 1));
                const QJsonObject state {{QStringLiteral("sessions"), sessions}};
                const QJsonObject frames {{QStringLiteral("frames"),
                                           QJsonArray {QJsonObject {{QStringLiteral("type"), QStringLiteral("sessions")}, {QStringLiteral("sessions"), sessions}}}}};
                QCOMPARE(window.service()->post(QStringLiteral("/test/state"), QJsonDocument(state).toJson(QJsonDocument::Compact)), 200);
                QCOMPARE(window.service()->post(QStringLiteral("/test/push"), QJsonDocument(frames).toJson(QJsonDocument::Compact)), 200);
                QTRY_COMPARE_WITH_TIMEOUT(window.link()->sessions().size(), size_t(kGroupSessions + 1), 20000);
                QTest::qWait(2000);
                // The row has a few of them on screen: not all 200 count as shown.
                QVERIFY(window.link()->subscriptions().size() < 20);
                more.insert(QStringLiteral("cycle"), kGroupSessions);
            }
            // Paced, so that the flood passes the budget many times over in its thirty seconds while
            // leaving the machine's other cores to the tests beside it.
            more.insert(QStringLiteral("bytesPerSecond"), kBytesPerSecond);
            ::test::StallWatch watch;
            watch.start();
            const auto result = window.flood(QStringLiteral("frames"), frameBytes, kSeconds, {}, more);
            watch.stop();
            QVERIFY(result);
            grew = result->peakKiB - result->beforeKiB;
            before = result->beforeKiB;
            qInfo("%s: %lld frames, %lld bytes; peak +%lld KiB over %lld KiB; budget holds %lld KiB; longest busy %lld ms; %s",
                  QTest::currentDataTag(), result->frames, result->bytes, grew, before, window.link()->budget().used() / 1024,
                  qint64(watch.longestBusyMs()), qPrintable(mallocWords()));
            QVERIFY(result->frames >= 2);
            QVERIFY2(result->bytes > 4 * LinkBudget::kLimitBytes, "the flood did not pass the budget many times over");
            QVERIFY(result->stayedConnected);
            QVERIFY(watch.probes() > 0);
            QVERIFY2(watch.probesBusyOver(250) == 0, qPrintable(watch.busyWords()));
            if (kind == QLatin1String("group")) {
                // What the row has on screen keeps its newest entries; a session off screen, its
                // pane made beside the view or not made at all, is given back first: the budget
                // holds fewer frames than go round the group, so it holds at most its last frame's.
                const std::set<QString> onScreen = panesOnScreen(window.window());
                QVERIFY(!onScreen.empty() && onScreen.size() < 10);
                const size_t sentEach = size_t(result->frames / kGroupSessions) * 3;
                auto *row = window.window()->findChild<GroupPanesView *>();
                QVERIFY(row);
                QStringList made;
                for (PaneView *pane : row->panes()) {
                    const auto log = window.link()->activity().find(pane->session().id);
                    made << QStringLiteral("%1%2:%3").arg(pane->session().id, onScreen.count(pane->session().id) ? QStringLiteral("*") : QString())
                                .arg(log == window.link()->activity().end() ? 0 : int(log->second.entries.size()));
                }
                qInfo("panes made (* on screen): %s", qPrintable(made.join(u' ')));
                for (const auto &[id, log] : window.link()->activity()) {
                    if (!id.startsWith(QLatin1String("g-")))
                        continue;
                    const QString words = QStringLiteral("%1 holds %2 entries of the %3 or more it was sent").arg(id).arg(log.entries.size()).arg(sentEach);
                    if (onScreen.count(id))
                        QVERIFY2(log.entries.size() >= std::min(sentEach, MacLink::kShownEntries), qPrintable(words));
                    else
                        QVERIFY2(log.entries.size() <= 3, qPrintable(QStringLiteral("off screen, ") + words));
                }
            }
            window.close();
        }
        QVERIFY2(grew < kBoundKiB, qPrintable(QStringLiteral("the peak grew by %1 KiB over %2 KiB").arg(grew).arg(before)));
    }
};

int main(int argc, char **argv)
{
    if (const auto peer = quorvel::test::runAsHostilePeer(argc, argv))
        return *peer;
    // As the application's own start settles the process (its allocator among it).
    quorvel::prepareApplicationProcess();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestFloodMemory test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_flood_memory.moc"
