// The toolbox views' rules without widgets: how a place shares its room, how a divider drag
// moves the shares, which box carries the full-screen controls, and the texts of tabs.

#include "Features/Toolbox/Views/ToolboxRules.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::toolboxRules;

// Qt Test keeps the data columns as QVariants, and these declarations let it hold types that Qt
// does not register itself.
Q_DECLARE_METATYPE(std::vector<double>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(BoxAxis)

namespace {
// Compares with a tolerance because the shares come from divisions. The sizes are compared first,
// which also keeps the loop from reading past the end of b.
bool same(const std::vector<double> &a, const std::vector<double> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i] - b[i]) > 1e-9)
            return false;
    return true;
}
} // namespace

// The rules are plain functions of their arguments, so no test needs setup or cleanup and each row
// stands alone.
class TestToolboxRules : public QObject {
    Q_OBJECT

private slots:
    void boxLengths_data()
    {
        QTest::addColumn<double>("length");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<std::vector<double>>("shares");
        QTest::addColumn<std::vector<double>>("expected");
        QTest::newRow("one box takes all") << 500.0 << 1 << std::vector<double> {} << std::vector<double> {500};
        // Two dividers of one point leave 400 of the 402, and the weights add up to 4, so one
        // weight is worth 100.
        QTest::newRow("three in a row, 1 1 2") << 402.0 << 3 << std::vector<double> {1, 1, 2} << std::vector<double> {100, 100, 200};
        QTest::newRow("missing shares weigh 1") << 201.0 << 2 << std::vector<double> {} << std::vector<double> {100, 100};
        // The boxes without a share weigh 1, giving 2, 1, 1 over 300 points: 150, 75, 75.
        QTest::newRow("fewer shares than boxes") << 302.0 << 3 << std::vector<double> {2} << std::vector<double> {150, 75, 75};
        // Both weights are raised to the same 0.01, so the 100 points left after the divider split
        // evenly.
        QTest::newRow("zero and negative weigh 0.01") << 101.0 << 2 << std::vector<double> {0, -3}
                                                      << std::vector<double> {50, 50};
        // 0.001 is raised to 0.01, so the weights total 1.01 and the 101 points split into 1 and
        // 100.
        QTest::newRow("tiny share raised") << 102.0 << 2 << std::vector<double> {0.001, 1}
                                           << std::vector<double> {101 * 0.01 / 1.01, 101 * 1 / 1.01};
        // Two dividers need more than the single point there is; the remainder of -1 counts as 0,
        // so no length is negative.
        QTest::newRow("never below nothing") << 1.0 << 3 << std::vector<double> {1, 1, 1} << std::vector<double> {0, 0, 0};
    }
    void boxLengths()
    {
        QFETCH(double, length);
        QFETCH(int, boxes);
        QFETCH(std::vector<double>, shares);
        QFETCH(std::vector<double>, expected);
        // The third argument is the number of dividers, one fewer than the boxes. The max keeps a
        // count of 0 from becoming -1, which would turn into a huge number as size_t.
        const auto got = toolboxRules::boxLengths(length, size_t(boxes), size_t(std::max(0, boxes - 1)), shares);
        QVERIFY2(same(got, expected), qPrintable(QString::number(got.empty() ? -1 : got.front())));
    }

    void dividerDrag_data()
    {
        QTest::addColumn<std::vector<double>>("base");
        QTest::addColumn<int>("divider");
        QTest::addColumn<double>("moved");
        QTest::addColumn<double>("length");
        QTest::addColumn<std::vector<double>>("expected");
        // The shares total 2 over 1000 points, so 600 points are worth 1.2. That would leave the
        // second box at -0.2, so it stops at 0.3 and the first gets the remaining 1.7.
        QTest::newRow("right, capped at the other's minimum") << std::vector<double> {1, 1} << 0 << 600.0 << 1000.0
                                                              << std::vector<double> {1.7, 0.3};
        QTest::newRow("left, raised to the minimum") << std::vector<double> {1, 1} << 0 << -600.0 << 1000.0
                                                     << std::vector<double> {0.3, 1.7};
        // 100 of 1000 points is a tenth of the total of 2, so 0.2 passes from one box to the
        // other.
        QTest::newRow("a little") << std::vector<double> {1, 1} << 0 << 100.0 << 1000.0 << std::vector<double> {1.2, 0.8};
        // Here the total is 4, so 100 points are worth 0.4: the middle box goes from 1 to 1.4, the
        // last from 2 to 1.6, and the first keeps its 1.
        QTest::newRow("only the two beside it") << std::vector<double> {1, 1, 2} << 1 << 100.0 << 1000.0
                                                << std::vector<double> {1, 1.4, 1.6};
        // A length of 0 cannot turn points into shares, as that would divide by zero, so the
        // shares come back unchanged.
        QTest::newRow("never measured") << std::vector<double> {1, 1} << 0 << 300.0 << 0.0 << std::vector<double> {1, 1};
        // Divider 1 would lie between boxes 1 and 2, but there are only two boxes, so the drag
        // changes nothing.
        QTest::newRow("no box after it") << std::vector<double> {1, 1} << 1 << 300.0 << 1000.0 << std::vector<double> {1, 1};
    }
    void dividerDrag()
    {
        QFETCH(std::vector<double>, base);
        QFETCH(int, divider);
        QFETCH(double, moved);
        QFETCH(double, length);
        QFETCH(std::vector<double>, expected);
        const auto got = draggedShares(base, size_t(divider), moved, length);
        QVERIFY(same(got, expected));
        // The total is kept whatever the drag.
        double before = 0, after = 0;
        for (double v : base)
            before += v;
        for (double v : got)
            after += v;
        QVERIFY(std::abs(before - after) < 1e-9);
    }

    void fullScreenCarrier_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<BoxAxis>("axis");
        QTest::addColumn<int>("carrier");
        QTest::newRow("one box") << 1 << BoxAxis::row << 0;
        QTest::newRow("row: the last") << 3 << BoxAxis::row << 2;
        QTest::newRow("column: the first") << 3 << BoxAxis::column << 0;
    }
    void fullScreenCarrier()
    {
        QFETCH(int, count);
        QFETCH(BoxAxis, axis);
        QFETCH(int, carrier);
        // Goes through every box, not just the expected one, so it also proves that no second box
        // carries the controls.
        for (int i = 0; i < count; ++i)
            QCOMPARE(carriesFullScreen(size_t(i), size_t(count), axis), i == carrier);
    }

    void titles_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blanks trimmed") << std::optional<QString>(" \n Docs \t") << QString() << "Docs";
        // The limit is 20 characters with the ellipsis included, so a longer title keeps its first
        // 19.
        QTest::newRow("27 characters") << std::optional<QString>("abcdefghijklmnopqrstuvwxyz0") << QString()
                                       << QString("abcdefghijklmnopqrs\u2026");
        QTest::newRow("exactly 20 kept") << std::optional<QString>("abcdefghijklmnopqrst") << QString() << "abcdefghijklmnopqrst";
        QTest::newRow("21 cut") << std::optional<QString>("abcdefghijklmnopqrstu") << QString()
                                << QString("abcdefghijklmnopqrs\u2026");
        // The first 19 characters end in a blank. It is trimmed before the ellipsis is added, so
        // the result is 18 letters and the ellipsis.
        QTest::newRow("cut end trimmed") << std::optional<QString>("abcdefghijklmnopqr stuv") << QString()
                                         << QString("abcdefghijklmnopqr\u2026");
        // Only the host is used, without its port or path; localPort gives the port as a separate
        // text.
        QTest::newRow("host when untitled") << std::optional<QString>() << "http://localhost:5173/app" << "localhost";
        QTest::newRow("blank title, host") << std::optional<QString>("  ") << "https://example.org/x" << "example.org";
        QTest::newRow("nothing at all") << std::optional<QString>() << QString() << "Browser";
    }
    void titles()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(QString, url);
        QFETCH(QString, expected);
        // An empty string in the url column stands for a tab with no address at all, passed as
        // nullopt instead of an empty QUrl.
        QCOMPARE(tabTitle(text, url.isEmpty() ? std::nullopt : std::optional(QUrl(url))), expected);
    }

    void localPorts_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("localhost with port") << "http://localhost:5173/" << std::optional<QString>(":5173");
        // QUrl lower-cases the host as it parses, so the capitals do not hide a local name.
        QTest::newRow("capital host") << "http://LocalHost:8080" << std::optional<QString>(":8080");
        QTest::newRow("loopback address") << "http://127.0.0.1:3000" << std::optional<QString>(":3000");
        QTest::newRow("IPv6 loopback") << "http://[::1]:4000" << std::optional<QString>(":4000");
        QTest::newRow("any address") << "http://0.0.0.0:9000" << std::optional<QString>(":9000");
        QTest::newRow(".local name") << "http://printer.local:631" << std::optional<QString>(":631");
        QTest::newRow(".localhost name") << "http://app.localhost:81" << std::optional<QString>(":81");
        // Only a port written in the address counts; the scheme's default of 80 is not shown.
        QTest::newRow("no explicit port") << "http://localhost/" << std::optional<QString>();
        QTest::newRow("elsewhere") << "https://example.com:8443" << std::optional<QString>();
        // The host merely ends in the letters "localhost". A name counts as local when it is
        // exactly that or has a dot before it, as in the row for app.localhost.
        QTest::newRow("look-alike") << "http://notlocalhost:80" << std::optional<QString>();
    }
    void localPorts()
    {
        QFETCH(QString, url);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(localPort(QUrl(url)), expected);
        QCOMPARE(localPort(std::nullopt), std::optional<QString>());
    }

    void counts()
    {
        QCOMPARE(boardsText(1), QStringLiteral("1 board"));
        QCOMPARE(boardsText(3), QStringLiteral("3 boards"));
        QCOMPARE(boardsText(0), QStringLiteral("0 boards"));
        QCOMPARE(filesText(1), std::optional<QString>("1 file"));
        QCOMPARE(filesText(4), std::optional<QString>("4 files"));
        // No files gives no text at all, unlike boards, where zero is spelled out.
        QCOMPARE(filesText(0), std::optional<QString>());
    }

    void droppedAddresses()
    {
        // The scheme decides: only http and https are kept, in their original order. "HTTPS"
        // passes because QUrl lower-cases schemes, while "example.org" has none and is parsed as a
        // relative path.
        const QList<QUrl> in {QUrl("file:///home/me/a.html"), QUrl("HTTPS://Example.org/"), QUrl("example.org"),
                              QUrl("http://x.test/"), QUrl("ftp://x.test/")};
        const QList<QUrl> kept = webAddresses(in);
        QCOMPARE(kept.size(), 2);
        QCOMPARE(kept[0], QUrl("HTTPS://Example.org/"));
        QCOMPARE(kept[1], QUrl("http://x.test/"));
    }

    void orderMenu()
    {
        // The arguments are a position and a count. With a single entry there is nowhere to move,
        // so the items are not shown.
        QVERIFY(!orderItems(0, 1).shown);
        const OrderItems first = orderItems(0, 2);
        QVERIFY(first.shown && !first.left && !first.start && first.right && first.end);
        // The last of two can move only towards the start, the mirror of the first.
        const OrderItems second = orderItems(1, 2);
        QVERIFY(second.left && second.start && !second.right && !second.end);
        const OrderItems middle = orderItems(1, 3);
        QVERIFY(middle.left && middle.right && middle.start && middle.end);
    }

    void stripRoom()
    {
        // While the first flag is off the second makes no difference. With it on, the second adds
        // 32 to the room, taking 54 to 86.
        QCOMPARE(trailingRoom(false, true), 10);
        QCOMPARE(trailingRoom(false, false), 10);
        QCOMPARE(trailingRoom(true, true), 86);
        QCOMPARE(trailingRoom(true, false), 54);
    }
};

// The guiless main creates only a QCoreApplication, so a test that needs widgets or fonts cannot
// be added here.
QTEST_GUILESS_MAIN(TestToolboxRules)
#include "test_toolbox_rules.moc"
