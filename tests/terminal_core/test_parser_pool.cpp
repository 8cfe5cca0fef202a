// The terminal parsing threads: a quiet terminal's echo is parsed while every flood thread is
// held, and floods parse at a lower priority than the process while an echo parses at its own.

#include "Features/Terminal/Core/TerminalParser.h"
#include "TestSupport.h"

#include <QtTest>

#include <atomic>
#include <future>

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
std::string floodBytes()
{
    std::string bytes;
    while (bytes.size() < 4 * ParsedTerminal::kPieceBytes)
        bytes += "\x1b[38;5;196mflood\x1b[0m line of output\r\n";
    return bytes;
}

} // namespace

class TestParserPool : public QObject {
    Q_OBJECT
private slots:
    void echoParsesWhileEveryFloodThreadIsHeld();
    void floodsParseBelowTheProcessEchoesAtIt();
};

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
    ParserPool pool(2);
    auto flood = ParsedTerminal::make(80, 24, 100, &pool);
    auto quiet = ParsedTerminal::make(80, 24, 100, &pool);
    std::atomic<int> floodNice {-100}, quietNice {-100};
    flood->setParsed([&] { floodNice = threadNice(); });
    quiet->setParsed([&] { quietNice = threadNice(); });
    flood->feed(floodBytes());
    quiet->feed("a");
    flood->waitParsed();
    quiet->waitParsed();
    const int process = getpriority(PRIO_PROCESS, 0);
    QCOMPARE(quietNice.load(), process);
    QCOMPARE(floodNice.load(), std::min(19, process + ParserPool::kFloodNice));
}

QTEST_APPLESS_MAIN(TestParserPool)
#include "test_parser_pool.moc"
