// The terminal parsing threads: a quiet terminal's echo is parsed while every flood thread is
// held, floods parse at a lower priority than the process while an echo parses at its own, and
// a piece parsed under the core's lock stays within its work, whatever few bytes ask for.

#include "Features/Terminal/Core/TerminalDump.h"
#include "Features/Terminal/Core/TerminalParser.h"
#include "TestSupport.h"
#include "Threads.h"

#include <QFile>
#include <QtTest>

#include <atomic>
#include <future>
#include <set>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace quorvel::term;

namespace {

int threadNice()
{
    return getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
}

// A flood's write: more than one piece, so it is never taken for an echo.
std::string floodBytes(size_t size = 4 * ParsedTerminal::kUrgentBytes)
{
    std::string bytes;
    while (bytes.size() < size)
        bytes += "\x1b[38;5;196mflood\x1b[0m line of output\r\n";
    return bytes;
}

} // namespace

class TestParserPool : public QObject {
    Q_OBJECT
private slots:
    void echoParsesWhileEveryFloodThreadIsHeld();
    void floodsParseBelowTheProcessEchoesAtIt();
    void aBatchOfAFloodWakesTheParsingOnce();
    void pieceStaysWithinItsWork_data();
    void pieceStaysWithinItsWork();
};

void TestParserPool::aBatchOfAFloodWakesTheParsingOnce()
{
    ParserPool pool(1);
    auto flood = ParsedTerminal::make(80, 24, 100, &pool);
    const std::string frame = floodBytes(4096);
    // Frames that follow output by less than the quiet gap wait for the batch's wake; a
    // machine too busy to feed them within it makes them an echo's, so it is tried again.
    bool batched = false;
    for (int attempt = 0; attempt < 5 && !batched; ++attempt) {
        flood->feed(frame);
        flood->waitParsed();
        batched = true;
        for (int i = 0; i < 10 && batched; ++i) {
            auto kept = std::make_shared<const std::string>(frame);
            batched = flood->feedInBatch(std::string_view(*kept), kept);
        }
        if (!batched)
            flood->waitParsed();
    }
    QVERIFY(batched);
    QTest::qWait(50);
    QCOMPARE(flood->unparsedBytes(), 10 * frame.size());
    flood->wake();
    QVERIFY(quorvel::test::waitUntil([&] { return flood->unparsedBytes() == 0; }, 10000));
    // An echo after a quiet spell is parsed without one.
    QTest::qWait(int(ParsedTerminal::kQuietGap.count()) + 10);
    auto kept = std::make_shared<const std::string>("a");
    QVERIFY(!flood->feedInBatch(std::string_view(*kept), kept));
    QVERIFY(quorvel::test::waitUntil([&] { return flood->unparsedBytes() == 0; }, 10000));
}

void TestParserPool::pieceStaysWithinItsWork_data()
{
    QTest::addColumn<QByteArray>("sequence");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("repeats");
    // Each after a screen full of text and a letter to repeat. Grounds that change make every
    // erase clear each cell again.
    const struct {
        const char *name;
        QByteArray sequence;
        int repeats;
    } kinds[] = {
        {"ESC[2J", "\x1b[2J", 4096},
        {"ESC[2J, grounds changing", "\x1b[41m\x1b[2J\x1b[42m\x1b[2J", 1024},
        {"ESC c", "\x1b" "c", 8192},
        {"ESC c, screen filled again", "\x1b" "c\x1b#8", 512},
        {"ESC[65535b", "\x1b[65535b", 64},
    };
    for (const QSize size : {QSize(200, 60), QSize(500, 200)})
        for (const auto &k : kinds)
            QTest::addRow("%s at %dx%d", k.name, size.width(), size.height())
                << k.sequence << size.width() << size.height() << k.repeats;
}

void TestParserPool::pieceStaysWithinItsWork()
{
    QFETCH(QByteArray, sequence);
    QFETCH(int, cols);
    QFETCH(int, rows);
    QFETCH(int, repeats);
    std::string bytes = "\x1b#8x";
    for (int i = 0; i < repeats; ++i)
        bytes += sequence.toStdString();
    bytes += "end";
    ParserPool pool(1);
    auto parsed = ParsedTerminal::make(cols, rows, 5000, &pool);
    parsed->feed(bytes);
    parsed->waitParsed();
    QCOMPARE(parsed->unparsedBytes(), size_t(0));
    const ParsedTerminal::Lock core = parsed->lock();
    const size_t bound = ParsedTerminal::kPieceWork + core->maxStepWork();
    QVERIFY2(parsed->mostPieceWork() <= bound,
             qPrintable(QStringLiteral("a piece did %1 units of work, the bound is %2").arg(parsed->mostPieceWork()).arg(bound)));
    // Cut into pieces wherever the work ran out, the output leaves what it leaves in one go.
    TerminalCore alone(cols, rows, 5000);
    alone.feed(bytes);
    QCOMPARE(dumpJson(*core), dumpJson(alone));
}

void TestParserPool::echoParsesWhileEveryFloodThreadIsHeld()
{
    ParserPool pool(1);
    auto flood = ParsedTerminal::make(80, 24, 100, &pool);
    auto quiet = ParsedTerminal::make(80, 24, 100, &pool);
    // The one flood thread is held where its turn tells the view it parsed.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> holding {false};
    flood->setParsed([&holding, released] {
        holding = true;
        released.wait();
    });
    flood->feed(floodBytes());
    QVERIFY(quorvel::test::waitUntil([&] { return holding.load(); }, 10000));
    quiet->feed("a");
    const bool echoed = quorvel::test::waitUntil([&] { return quiet->unparsedBytes() == 0; }, 10000);
    release.set_value();
    flood->waitParsed();
    flood->setParsed({});
    QVERIFY2(echoed, "the echo waited for the flood's thread");
    const ParsedTerminal::Lock core = quiet->lock();
    QCOMPARE(core->row(0).text(true), std::string("a"));
}

void TestParserPool::floodsParseBelowTheProcessEchoesAtIt()
{
    // More than one turn of a flood, queued while the core is held: the first flood thread
    // posts the next turn while it is busy, and so starts the second itself. That one must not
    // count its nice value from the first's.
    ParserPool pool(2);
    auto flood = ParsedTerminal::make(80, 24, 100, &pool);
    auto quiet = ParsedTerminal::make(80, 24, 100, &pool);
    std::atomic<int> quietNice {-100};
    quiet->setParsed([&] { quietNice = threadNice(); });
    {
        const ParsedTerminal::Lock held = flood->lock();
        flood->feed(floodBytes());
        const std::string turns = floodBytes(2 * ParsedTerminal::kTurnWork);
        for (size_t at = 0; at < turns.size(); at += ParsedTerminal::kUrgentBytes)
            flood->feed(std::string_view(turns).substr(at, ParsedTerminal::kUrgentBytes));
    }
    quiet->feed("a");
    flood->waitParsed();
    quiet->waitParsed();
    const int process = getpriority(PRIO_PROCESS, 0);
    QCOMPARE(quietNice.load(), process);
    // Every thread of the pool, once all three have started: the urgent one at the process's
    // priority, both flood threads below it.
    const auto nices = [] {
        std::multiset<int> out;
        for (const QString &task : quorvel::test::threadsNamed("term parser")) {
            QFile stat(task + QStringLiteral("/stat"));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // The fields after the name, which ends at the last ')': nice is the 17th of them.
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 16)
                out.insert(fields.at(16).toInt());
        }
        return out;
    };
    // A thread names itself once its priority is set.
    QVERIFY(quorvel::test::waitUntil([&] { return nices().size() == 3; }, 10000));
    const int below = std::min(19, process + ParserPool::kFloodNice);
    QCOMPARE(nices(), (std::multiset<int> {process, below, below}));
}

QTEST_APPLESS_MAIN(TestParserPool)
#include "test_parser_pool.moc"
