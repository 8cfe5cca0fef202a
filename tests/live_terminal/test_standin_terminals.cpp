// The stand-in service's live terminals, seen through a daemon link: a real shell in a
// pseudo-terminal answers typed bytes and size changes, a shell that exits closes its stream
// as ended and leaves its session gone, an agent session streams its byte file, and output
// cut into random frames arrives whole.

#include "LinkClients/FeatureClients.h"
#include "LinkPeers.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Runs a client link against a LinkService that the test itself starts: typed bytes and sizes go
// out through the link, and what comes back lands in a Seen through the callbacks from sinkInto.
// The service sits in a member, so it outlives the local link of each test, and the next test's
// start replaces it. Answers arrive while the event loop runs, so results are polled with a time
// limit, and the shell tests wait for the prompt before they type.
QJsonObject shellSession(const QString &id, const QString &cwd)
{
    return QJsonObject {{"id", id}, {"name", id}, {"agent", "shell"}, {"cwd", cwd}, {"status", "idle"},
                        {"statusSince", "2026-01-01T10:00:00.000Z"}, {"lastLine", ""}, {"createdAt", "2026-01-01T10:00:00.000Z"}};
}

// What one registration has received; bytes holds only what came since the last reset.
struct Seen {
    QByteArray bytes;
    int resets = 0;
    bool firstWasReset = false;
    int chunks = 0;
    QStringList closes;
};

TermSink sinkInto(Seen &seen)
{
    return TermSink {.output = [&seen](const QByteArray &data, bool reset) {
                         // The old count is tested, so firstWasReset is decided by the first chunk
                         // alone and later resets leave it as it is.
                         if (seen.chunks++ == 0)
                             seen.firstWasReset = reset;
                         // Clearing comes before the append, since a reset chunk carries the start
                         // of the new contents: after "abc", a reset with "xy" leaves "xy".
                         if (reset) {
                             ++seen.resets;
                             seen.bytes.clear();
                         }
                         seen.bytes += data;
                     },
                     .closed = [&seen](const QString &reason) { seen.closes << reason; }};
}

} // namespace

class TestStandinTerminals : public QObject {
    Q_OBJECT

    std::unique_ptr<LinkService> m_service;
    ManualClock m_clock;
    // Shared by all the tests here: the shells' working folder and the place of the agent's byte
    // file.
    QTemporaryDir m_folder;

    std::unique_ptr<MacLink> linkWith(const QJsonArray &sessions, const QJsonObject &extras = {})
    {
        return connectToNewService(m_service, &m_clock, {}, sessions, extras);
    }

private slots:
    void welcomeOffersTerminals()
    {
        auto link = linkWith(QJsonArray {shellSession("sh1", m_folder.path())});
        QVERIFY(link);
        QVERIFY(link->streamsTerminal());
    }

    void shellAnswersTypedBytesAndSizes()
    {
        auto link = linkWith(QJsonArray {shellSession("sh1", m_folder.path())});
        QVERIFY(link);
        Seen seen;
        // Columns come first here but rows come first in what stty prints, so 80, 24 is looked for
        // as "24 80".
        link->registerTerminal(QStringLiteral("sh1"), sinkInto(seen), 80, 24);
        QTRY_VERIFY_WITH_TIMEOUT(seen.chunks > 0, 10000);
        QVERIFY(seen.firstWasReset);
        QTRY_VERIFY_WITH_TIMEOUT(seen.bytes.contains("$ "), 10000);
        // The terminal may echo the typed line, but that holds "sum-$((40+2))"; "sum-42" can come
        // only from a shell that worked out the sum.
        link->sendTerminalInput(QStringLiteral("sh1"), "echo sum-$((40+2)) in $PWD\r");
        QTRY_VERIFY_WITH_TIMEOUT(seen.bytes.contains("sum-42 in " + m_folder.path().toUtf8()), 10000);
        link->sendTerminalInput(QStringLiteral("sh1"), "stty size\r");
        QTRY_VERIFY_WITH_TIMEOUT(seen.bytes.contains("24 80"), 10000);
        link->resizeTerminal(QStringLiteral("sh1"), 101, 33);
        // stty is asked only once for the new size, so if it ran before that size applied it would
        // print the old pair and the wait would run out.
        settle(200);
        link->sendTerminalInput(QStringLiteral("sh1"), "stty size\r");
        QTRY_VERIFY_WITH_TIMEOUT(seen.bytes.contains("33 101"), 10000);
        // The shell's home is a throw-away folder, never the real one.
        link->sendTerminalInput(QStringLiteral("sh1"), "echo home=$HOME.\r");
        // An echo of the typed line reads "home=$HOME.", so "home=/" matches only the expanded
        // value.
        QTRY_VERIFY_WITH_TIMEOUT(seen.bytes.contains("home=/"), 10000);
        // The closing dot ends the path, so a real home of /h/u is not mistaken for a throw-away
        // folder /h/u/tmp below it.
        QVERIFY(!seen.bytes.contains("home=" + qgetenv("HOME") + "."));
    }

    // A second open of the same session shows the same shell again, from a reset.
    void reopeningReplaysTheShell()
    {
        auto link = linkWith(QJsonArray {shellSession("sh1", m_folder.path())});
        QVERIFY(link);
        Seen seen;
        const QUuid token = link->registerTerminal(QStringLiteral("sh1"), sinkInto(seen), 80, 24);
        QTRY_VERIFY_WITH_TIMEOUT(seen.bytes.contains("$ "), 10000);
        link->sendTerminalInput(QStringLiteral("sh1"), "echo marker-$((6*7))\r");
        QTRY_VERIFY_WITH_TIMEOUT(seen.bytes.contains("marker-42"), 10000);
        link->closeTerminal(QStringLiteral("sh1"), token);
        // A fresh Seen, and the marker is not typed again, so finding it here shows that earlier
        // output was replayed.
        Seen again;
        link->registerTerminal(QStringLiteral("sh1"), sinkInto(again), 80, 24);
        // Output the service sent the first open before it read the close may still be on
        // its way and reach the new registration first; the replay is what follows the reset.
        QTRY_VERIFY_WITH_TIMEOUT(again.resets > 0 && again.bytes.contains("marker-42"), 10000);
        QCOMPARE(m_service->received("term.open").size(), 2);
    }

    void exitingShellEnds()
    {
        auto link = linkWith(QJsonArray {shellSession("sh1", m_folder.path())});
        QVERIFY(link);
        Seen seen;
        link->registerTerminal(QStringLiteral("sh1"), sinkInto(seen), 80, 24);
        QTRY_VERIFY_WITH_TIMEOUT(seen.bytes.contains("$ "), 10000);
        link->sendTerminalInput(QStringLiteral("sh1"), "exit\r");
        // The whole list is compared, so a second close or another reason would not match.
        QTRY_COMPARE_WITH_TIMEOUT(seen.closes, QStringList {QStringLiteral("ended")}, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(link->session(QStringLiteral("sh1")) && link->session(QStringLiteral("sh1"))->status == SessionStatus::gone, 10000);
    }

    void agentStreamsItsByteFile()
    {
        QByteArray bytes;
        for (int i = 0; i < 3000; ++i)
            bytes += "\x1b[3" + QByteArray::number(i % 8) + "mline " + QByteArray::number(i) + "\x1b[0m\r\n";
        const QString path = m_folder.filePath(QStringLiteral("agent.bytes"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QJsonObject agent = shellSession("a1", m_folder.path());
        agent.insert("agent", "claude");
        // The byte file is named in the session's script entry.
        m_service = std::make_unique<LinkService>();
        QVERIFY(m_service->start({}, {}, QJsonObject {{"sessions", QJsonArray {QJsonObject {{"session", agent}, {"terminal", QJsonObject {{"file", path}}}}}}}));
        auto link = std::unique_ptr<MacLink>(makeLink(m_service->record(), &m_clock));
        link->setConnectionTimings(fastTimings());
        link->connect();
        QVERIFY(waitConnected(*link));
        Seen seen;
        link->registerTerminal(QStringLiteral("a1"), sinkInto(seen), 80, 24);
        QTRY_COMPARE_WITH_TIMEOUT(seen.bytes.size(), bytes.size(), 20000);
        QCOMPARE(seen.bytes, bytes);
        QCOMPARE(seen.resets, 1);
        QVERIFY(seen.chunks > 1);
    }

    // The test hook cuts every output into frames of 1 to 12 bytes; only the first keeps reset.
    void cutOutputArrivesWhole()
    {
        auto link = linkWith(QJsonArray {shellSession("sh1", m_folder.path())});
        QVERIFY(link);
        // Set before the terminal is opened, so the first output is cut as well.
        m_service->control("POST", QStringLiteral("/test/term"), {{"cut", 11}});
        Seen seen;
        link->registerTerminal(QStringLiteral("sh1"), sinkInto(seen), 80, 24);
        QTRY_VERIFY_WITH_TIMEOUT(seen.bytes.contains("$ "), 10000);
        // The %.0s prints none of each argument, so 300 arguments give 300 times "a" in a row,
        // which the typed line itself does not contain.
        link->sendTerminalInput(QStringLiteral("sh1"), "printf 'a%.0s' $(seq 1 300); echo\r");
        QTRY_VERIFY_WITH_TIMEOUT(seen.bytes.contains(QByteArray(300, 'a')), 10000);
        // At 12 bytes a frame the run of 300 alone needs 25 frames; prompt and echo bring the
        // rest.
        QVERIFY(seen.chunks > 30);
        // A later piece that kept the flag would clear what the sink had gathered before it.
        QCOMPARE(seen.resets, 1);
    }

    void screensCarryNumberedRowsAndPages()
    {
        m_service = std::make_unique<LinkService>();
        QJsonObject agent = shellSession("a1", m_folder.path());
        agent.insert("agent", "claude");
        QVERIFY(m_service->start({}, {}, QJsonObject {{"sessions", QJsonArray {QJsonObject {
            {"session", agent}, {"screen", QJsonArray {"top", "bottom"}}, {"terminal", QJsonObject {{"history", 1500}, {"epoch", 4}}}}}}}));
        auto link = std::unique_ptr<MacLink>(makeLink(m_service->record(), &m_clock));
        link->setConnectionTimings(fastTimings());
        link->connect();
        QVERIFY(waitConnected(*link));
        link->subscribe(QStringLiteral("a1"));
        QTRY_VERIFY_WITH_TIMEOUT(link->screens().count(QStringLiteral("a1")), 10000);
        const Screen screen = link->screens().at(QStringLiteral("a1"));
        // With 1500 history rows numbered from 0, the screen's own first row is number 1500.
        QCOMPARE(screen.start, std::optional<qint64>(1500));
        QCOMPARE(screen.epoch, std::optional<qint64>(4));
        auto older = start(link->olderRows(QStringLiteral("a1"), 1500, 4, 500));
        QTRY_VERIFY_WITH_TIMEOUT(older.done(), 10000);
        QVERIFY(older->has_value());
        // The 500 rows before row 1500 are 1000 to 1499, so the page ends right where the screen
        // begins.
        QCOMPARE((*older)->start, qint64(1000));
        QCOMPARE((*older)->lines.size(), size_t(500));
        QCOMPARE((*older)->lines.back(), QStringLiteral("history row 1499"));
    }
};

QTEST_GUILESS_MAIN(TestStandinTerminals)
#include "test_standin_terminals.moc"
