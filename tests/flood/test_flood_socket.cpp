// A service that floods the socket itself, against the real window: a hostile peer
// (HostilePeer.h, a process of its own) in front of the stand-in pings the window as fast as
// the socket takes them and never reads the pongs, or sends pongs nobody asked for, or sends a
// backlog, then refuses the token, then closes. Each row: the window's peak memory stays within
// a bound over what it held before, its main thread is never more than 250 ms late, the sender
// is held back (it waited on a full socket), and afterwards the window holds what the last
// frames said: the last pong answers the last ping, the link stays up and a later frame shows;
// or the refusal is taken, in its words, and no connection with the refused token follows.
// Each row runs in a process of its own, as test_flood_window's do.

#include "RowProcess.h"
#include "SocketFloodWindow.h"

#include "UI/Typography.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace quorvel;

namespace {

// Each flood may raise the peak by this much over what the window held before it: the
// connection's backlog (a little over 5 MiB), the socket's read buffer (2 MiB) and what waits
// to be written (1 MiB), the reader's thread decoding a 4 MB message (some 25 MiB in the
// refusal's backlog), and the allocator's slack. Without the bound on writes a ping flood
// takes hundreds of megabytes within seconds.
constexpr qint64 kBoundKiB = 48 * 1024;

using quorvel::test::isRowProcess;

} // namespace

class TestFloodSocket : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    quorvel::test::SocketFloodWindow m_window;

private Q_SLOTS:
    void initTestCase()
    {
        if (!isRowProcess())
            return;
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(m_window.open(m_dir->path()));
    }

    void cleanupTestCase()
    {
        if (isRowProcess())
            m_window.close();
    }

    void staysBounded_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("seconds");

        QTest::newRow("pings to a window whose pongs are never read") << "pings" << 5;
        QTest::newRow("pongs nobody asked for") << "pongs" << 5;
        // 3 MB activity frames in 4 MB sealed messages, each decoded on the reader's thread,
        // then the refusal, marked by its length, then the close.
        QTest::newRow("a backlog, then the token refused, then the close") << "refuse" << 3;
    }

    void staysBounded()
    {
        QFETCH(QString, kind);
        QFETCH(int, seconds);
        if (!isRowProcess()) {
            const auto row = quorvel::test::runRows({QStringLiteral("staysBounded:") + QString::fromUtf8(QTest::currentDataTag())}, 240000);
            QVERIFY(row.ended);
            std::fputs(row.output.constData(), stdout);
            QVERIFY2(row.passed, "the flood's own run failed (above)");
            return;
        }

        const auto r = m_window.flood(kind, seconds);
        QVERIFY2(r.failure.isEmpty(), qPrintable(r.failure));
        const qint64 grew = r.peakKiB - r.beforeKiB;
        qInfo("%s: %lld frames, %lld bytes sent; peak %lld KiB over %lld KiB before; the sender waited %lld ms; the loop at most %.0f ms late",
              qPrintable(kind), r.frames, r.bytes, grew, r.beforeKiB, r.waitedMs, r.lateMs);
        QVERIFY(r.waitedMs > 0);
        QVERIFY2(grew < kBoundKiB, qPrintable(QStringLiteral("the peak grew by %1 KiB").arg(grew)));
        QVERIFY(r.probes > 0);
        QVERIFY2(r.lateProbes == 0, qPrintable(QStringLiteral("the main thread worked %1 ms without answering").arg(r.lateMs)));
        if (kind == QLatin1String("refuse")) {
            QVERIFY2(r.refused, "the refusal never reached the link");
            QCOMPARE(r.refusal.value_or(QString()), QStringLiteral("This computer is not paired with that token."));
            QVERIFY2(r.refusedTokenSent == 0, qPrintable(QStringLiteral("%1 hellos with the refused token followed").arg(r.refusedTokenSent)));
            return;
        }
        QVERIFY(!r.refused);
        QVERIFY(r.stayedConnected);
        QVERIFY2(r.inStep, "the window is not in step with the last frames");
    }
};

int main(int argc, char **argv)
{
    if (const auto peer = quorvel::test::runAsHostilePeer(argc, argv))
        return *peer;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestFloodSocket test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_flood_socket.moc"
