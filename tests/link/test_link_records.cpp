// The small values beside a link: the history window, the receipt of a settled prompt, the
// slug of a new session's id and the order of the routes to a computer.

#include "Connection/RelayAccess.h"
#include "Link/LinkRecords.h"

#include "TestSupport.h"

#include <QTest>

using namespace quorvel;

namespace {

// Feeds numbered rows through Scrollback and checks which ones are kept, then runs receipts,
// slugs, route orders and computer words through cases with known results. Two builders supply the
// rows: screen() makes a live screen and page() a block of older history. Both name a row after
// its absolute number, so r2000 is row 2000 and a misplaced row shows in its text; a styled row is
// the same text behind a bold escape. absorb() moves rows that leave the live screen into the
// window and prepend() adds older pages above them. While rows are held, first plus their number
// has to equal the live screen's start.
Screen screen(std::optional<qint64> start, std::optional<qint64> epoch, int rows, bool styled = true)
{
    Screen s;
    s.sessionId = QStringLiteral("s");
    s.rows = rows;
    s.cols = 80;
    for (int i = 0; i < rows; ++i)
        s.lines.push_back(QStringLiteral("r%1").arg(start.value_or(0) + i));
    // Without styles the field stays unset, which is different from an empty list of styled rows.
    if (styled) {
        std::vector<QString> rich;
        for (const QString &l : s.lines)
            rich.push_back(QStringLiteral("\x1b[1m") + l);
        s.styled = rich;
    }
    s.start = start;
    s.epoch = epoch;
    return s;
}

// A negative styledCount gives as many styled rows as plain ones. Any other value sets their
// number apart, so page(50, 1, 50, 49) has 50 lines but 49 styled ones.
History page(qint64 start, qint64 epoch, int count, int styledCount = -1)
{
    History h;
    h.sessionId = QStringLiteral("s");
    h.epoch = epoch;
    h.start = start;
    for (int i = 0; i < count; ++i)
        h.lines.push_back(QStringLiteral("r%1").arg(start + i));
    for (int i = 0; i < (styledCount < 0 ? count : styledCount); ++i)
        h.styled.push_back(QStringLiteral("\x1b[1mr%1").arg(start + i));
    return h;
}

} // namespace

class TestLinkRecords : public QObject {
    Q_OBJECT

private slots:
    // At most 10,000 history rows: the oldest go as new rows scroll off, and a page above a
    // full window adds nothing.
    void historyIsCapped()
    {
        Scrollback w;
        w.absorb(screen(0, 1, 1000));
        // Each start is 1000 further on, so the whole previous screen scrolls off. At start 12000,
        // rows 0 to 11999 have gone by, and the cap leaves 2000 to 11999.
        for (qint64 start = 1000; start <= 12000; start += 1000)
            w.absorb(screen(start, 1, 1000));
        QCOMPARE(w.lines.size(), size_t(10000));
        QCOMPARE(w.styled.size(), size_t(10000));
        QCOMPARE(w.first, qint64(2000));
        QCOMPARE(w.lines.front(), QStringLiteral("r2000"));
        QCOMPARE(w.lines.back(), QStringLiteral("r11999"));
        QCOMPARE(w.first + qint64(w.lines.size()), *w.live->start);
        // Rows 1000 to 1999 end right at the window's first row and would fit, but a full window
        // has no room, so first stays 2000.
        w.prepend(page(1000, 1, 1000));
        QCOMPARE(w.first, qint64(2000));
        // With room for 200, a page gives its 200 rows nearest the top.
        Scrollback v;
        v.absorb(screen(1000, 1, 9800));
        // Moves the start by 9800, so all of rows 1000 to 10799 go into history and 200 places are
        // left.
        v.absorb(screen(10800, 1, 10));
        QCOMPARE(v.lines.size(), size_t(9800));
        // The page holds rows 500 to 999. Only 800 to 999 fit, and taking them from the page's end
        // keeps the window free of gaps.
        v.prepend(page(500, 1, 500));
        QCOMPARE(v.lines.size(), size_t(10000));
        QCOMPARE(v.first, qint64(800));
        QCOMPARE(v.lines.front(), QStringLiteral("r800"));
        QCOMPARE(v.styled.front(), QStringLiteral("\x1b[1mr800"));
    }

    void absorbingScreens()
    {
        Scrollback w;
        w.absorb(screen(100, 1, 10));
        QCOMPARE(w.epoch, std::optional<qint64>(1));
        QVERIFY(w.lines.empty());
        // With no history held, the top is the start of the live screen.
        QCOMPARE(*w.top(), 100);

        // Same start: nothing scrolled off.
        w.absorb(screen(100, 1, 10));
        QVERIFY(w.lines.empty());
        // Three rows scrolled off, then the whole old screen.
        w.absorb(screen(103, 1, 10));
        QCOMPARE(w.first, 100);
        QCOMPARE(w.lines, (std::vector<QString> {"r100", "r101", "r102"}));
        QCOMPARE(w.styled.front(), QStringLiteral("\x1b[1mr100"));
        // From 103 to 113 is exactly the ten rows of the old screen, the longest step that leaves
        // no gap: 100 + 13 = 113.
        w.absorb(screen(113, 1, 10));
        QCOMPARE(w.lines.size(), size_t(13));
        QCOMPARE(w.first + qint64(w.lines.size()), *w.live->start);

        // Beyond the end of the live screen: the rows between are unknown.
        w.absorb(screen(200, 1, 10));
        // The old screen ended at row 122, so rows 123 to 199 were never seen. Keeping the earlier
        // rows would break the unbroken numbering.
        QVERIFY(w.lines.empty());
        QCOMPARE(w.epoch, std::optional<qint64>(1));
        // A new epoch starts over; a screen without numbering clears everything.
        w.absorb(screen(205, 1, 10));
        // The step to 205 has just put rows 200 to 204 into history, so an empty window here is
        // the work of the new epoch.
        w.absorb(screen(0, 2, 10));
        QVERIFY(w.lines.empty());
        QCOMPARE(w.epoch, std::optional<qint64>(2));
        // An epoch alone is not enough: with no start the rows cannot be placed, so epoch, live
        // screen and top all go.
        w.absorb(screen(std::nullopt, 2, 10));
        QVERIFY(!w.epoch);
        QVERIFY(!w.live);
        QVERIFY(!w.top());
    }

    void plainRowsStandInForMissingStyles()
    {
        Scrollback w;
        // Rows 0 and 1 scroll off a screen without styles. Their plain text fills the styled list,
        // so both lists stay equally long and an index means the same row in each.
        w.absorb(screen(0, 1, 4, false));
        w.absorb(screen(2, 1, 4));
        QCOMPARE(w.styled, (std::vector<QString> {"r0", "r1"}));
    }

    // Every case meets a live screen starting at row 100 with no history above it. The column held
    // is the number of rows kept, and 0 means the page was refused as a whole.
    void prependingPages_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("epoch");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("styled");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<int>("held");
        QTest::newRow("reaches the top") << qint64(50) << qint64(1) << 50 << -1 << qint64(50) << 50;
        // The page covers rows 60 to 139. Those from 100 on belong to the live screen, so only 60
        // to 99 are kept.
        QTest::newRow("overlaps the top") << qint64(60) << qint64(1) << 80 << -1 << qint64(60) << 40;
        // The page ends at row 98. Row 99 would be missing, so nothing is taken.
        QTest::newRow("one short of the top") << qint64(40) << qint64(1) << 59 << -1 << qint64(100) << 0;
        QTest::newRow("other epoch") << qint64(50) << qint64(2) << 50 << -1 << qint64(100) << 0;
        QTest::newRow("styled rows differ") << qint64(50) << qint64(1) << 50 << 49 << qint64(100) << 0;
    }
    void prependingPages()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, epoch);
        QFETCH(int, count);
        QFETCH(int, styled);
        QFETCH(qint64, first);
        QFETCH(int, held);
        Scrollback w;
        w.absorb(screen(100, 1, 10));
        w.prepend(page(start, epoch, count, styled));
        QCOMPARE(qint64(w.lines.size()), qint64(held));
        QCOMPARE(w.lines.size(), w.styled.size());
        // When the page is refused there is no first row to compare, so the top has to be the live
        // screen's start still.
        if (held)
            QCOMPARE(w.first, first);
        else
            QCOMPARE(*w.top(), 100);
    }

    void slicing()
    {
        Scrollback w;
        w.absorb(screen(400, 1, 10));
        w.prepend(page(100, 1, 300));
        // The first argument is the row after the last one wanted: 250 less 100 gives rows 150 to
        // 249. The context is the 40 styled rows before them, 110 to 149.
        const auto s = w.slice(250, 1, 100);
        QVERIFY(s);
        QCOMPARE(s->start, 150);
        QCOMPARE(s->lines.size(), size_t(100));
        QCOMPARE(s->lines.front(), QStringLiteral("r150"));
        QCOMPARE(s->context.size(), size_t(40));
        QCOMPARE(s->context.front(), QStringLiteral("\x1b[1mr110"));
        // Only rows 100 to 119 exist before 120, so the slice begins at the window's first row and
        // nothing is left for the context.
        QCOMPARE(w.slice(120, 1, 100)->context.size(), size_t(0));
        // The slice is rows 120 to 129, and just 20 rows, 100 to 119, are held before it.
        QCOMPARE(w.slice(130, 1, 10)->context.size(), size_t(20));
        QVERIFY(!w.slice(100, 1, 10));
        QVERIFY(!w.slice(250, 2, 10));
        // The live screen is never sliced.
        QCOMPARE(w.slice(1000, 1, 1000)->lines.size(), size_t(300));
    }

    // Enums travel through the table as ints and are cast back in receipts().
    void receipts_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("answer"); // -1 none, 0 false, 1 true
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("onMac");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<int>("tone");
        using R = PromptClosed::Reason;
        using K = Prompt::Kind;
        using T = PromptReceipt::Tone;
        // An answer of 1 was sent, yet the reason decides: an expired prompt never reads as
        // approved.
        QTest::newRow("expired") << int(R::expired) << 1 << int(K::plan) << true << "Too late for the card. Answer in the terminal." << "clock" << int(T::elsewhere);
        QTest::newRow("elsewhere mac") << int(R::elsewhere) << 1 << int(K::permission) << true << "Answered on the Mac" << "desktopcomputer" << int(T::elsewhere);
        QTest::newRow("elsewhere other") << int(R::elsewhere) << -1 << int(K::permission) << false << "Answered on the computer" << "desktopcomputer" << int(T::elsewhere);
        // Closed as answered while this link sent no answer, so another client must have given it.
        QTest::newRow("another client") << int(R::answered) << -1 << int(K::question) << true << "Answered on another phone" << "iphone" << int(T::elsewhere);
        QTest::newRow("allowed") << int(R::answered) << 1 << int(K::permission) << true << "Allowed" << "checkmark.circle.fill" << int(T::went);
        QTest::newRow("answered") << int(R::answered) << 1 << int(K::question) << true << "Answered" << "checkmark.circle.fill" << int(T::went);
        QTest::newRow("approved") << int(R::answered) << 1 << int(K::plan) << true << "Approved" << "checkmark.circle.fill" << int(T::went);
        QTest::newRow("denied") << int(R::answered) << 0 << int(K::permission) << true << "Denied" << "xmark.circle.fill" << int(T::stopped);
        QTest::newRow("dismissed") << int(R::answered) << 0 << int(K::question) << true << "Dismissed" << "xmark.circle.fill" << int(T::stopped);
        QTest::newRow("sent back") << int(R::answered) << 0 << int(K::plan) << true << "Sent back" << "arrow.uturn.backward.circle.fill" << int(T::stopped);
    }
    void receipts()
    {
        QFETCH(int, reason);
        QFETCH(int, answer);
        QFETCH(int, kind);
        QFETCH(bool, onMac);
        QFETCH(QString, text);
        QFETCH(QString, symbol);
        QFETCH(int, tone);
        Prompt p;
        p.sessionId = QStringLiteral("s");
        p.promptId = QStringLiteral("p");
        p.kind = Prompt::Kind(kind);
        // Turns the table's -1, 0 and 1 into no answer, false and true.
        const std::optional<bool> sent = answer < 0 ? std::nullopt : std::optional<bool>(answer == 1);
        const PromptReceipt r = PromptReceipt::closing(p, PromptClosed::Reason(reason), sent, onMac);
        QCOMPARE(r.id, QStringLiteral("p"));
        QCOMPARE(r.sessionId, QStringLiteral("s"));
        QCOMPARE(r.text, text);
        QCOMPARE(r.symbol, symbol);
        QCOMPARE(int(r.tone), tone);
    }

    void slugs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("slug");
        QTest::newRow("words") << "Web Site" << "web-site";
        QTest::newRow("runs and ends") << "  --Hello,   World!! " << "hello-world";
        QTest::newRow("nothing left") << "***" << "session";
        QTest::newRow("empty") << "" << "session";
        QTest::newRow("digits") << "api v2" << "api-v2";
        // Letters outside a to z count as separators: the first one leaves a dash at the start,
        // which is dropped, and the one after n becomes the dash in n-code.
        QTest::newRow("non-latin") << "Ünïcode ok" << "n-code-ok";
        QTest::newRow("long") << QString(50, QLatin1Char('a')) << QString(40, QLatin1Char('a'));
        // The slug is cut to 40 characters after its ends are trimmed, so a dash that lands on the
        // 40th place stays.
        QTest::newRow("cut at a dash") << QString(39, QLatin1Char('a')) + " bc" << QString(39, QLatin1Char('a')) + "-";
    }
    void slugs()
    {
        QFETCH(QString, name);
        QFETCH(QString, slug);
        QCOMPARE(sessionSlug(name), slug);
    }

    void routes()
    {
        PairedDaemon d;
        d.host = QStringLiteral("192.0.2.5");
        d.port = 7788;
        d.token = QStringLiteral("secret");
        // Names each route by what it carries: a relay, a local route with the computer's key, or
        // a local route without one.
        auto kinds = [](const std::vector<ConnectionRoute> &routes) {
            QStringList out;
            for (const auto &r : routes)
                out << (r.asRelay() ? QStringLiteral("relay") : r.asLan()->daemonKey ? QStringLiteral("sealed") : QStringLiteral("plain"));
            return out;
        };
        QCOMPARE(kinds(routesFor(d, ConnectionRoute::Kind::lan)), QStringList {"plain"});
        d.key = QStringLiteral("KEY");
        d.relay = RelayInfo {QStringLiteral("https://relay.example"), QStringLiteral("c1")};
        QCOMPARE(kinds(routesFor(d, ConnectionRoute::Kind::lan)), (QStringList {"sealed", "plain", "relay"}));
        QCOMPARE(kinds(routesFor(d, ConnectionRoute::Kind::relay)), (QStringList {"relay", "sealed", "plain"}));
        // With e2e set the plain route drops out, and the order of the others stays.
        d.e2e = true;
        QCOMPARE(kinds(routesFor(d, ConnectionRoute::Kind::lan)), (QStringList {"sealed", "relay"}));
        QCOMPARE(routesFor(d, ConnectionRoute::Kind::relay).front().asRelay()->access, relayAccessToken(QStringLiteral("secret")));
        // Without a key neither the sealed route nor the relay can be built, and e2e still rules
        // out the plain one, so no route is left.
        d.key.reset();
        QVERIFY(routesFor(d, ConnectionRoute::Kind::lan).empty());
        QVERIFY(!relayRouteFor(d));
    }

    void computerWords()
    {
        PairedDaemon d;
        QCOMPARE(computerWord(d), QStringLiteral("computer"));
        d.os = QStringLiteral("macos");
        QCOMPARE(computerWord(d), QStringLiteral("Mac"));
        d.os = QStringLiteral("linux");
        QCOMPARE(computerWord(d), QStringLiteral("computer"));
    }
};

QTEST_GUILESS_MAIN(TestLinkRecords)
#include "test_link_records.moc"
