// A service that sends faster than the window takes its frames, against the real window: the
// stand-in's flood hook sends, for five seconds or more and as fast as the socket takes them,
// frames of an unknown type of 270,000 bytes, activity frames of 3 MB (4 MB once sealed), 90 KB
// of dense colour output at a time into the terminal on screen, and prompts for sessions it
// never listed. The window's peak memory stays within a bound over what it held before, its
// main thread keeps answering, the connection stays up, and the flooded terminal ends as a
// terminal core fed the same bytes. Each flood runs in a process of its own (this test run
// again for that one row), so that what one flood left resident is not counted as the next
// one's baseline.

#include "FloodWindow.h"
#include "RowProcess.h"
#include "StallWatch.h"

#include "Features/Terminal/Core/TerminalCore.h"
#include "Features/Terminal/Core/TerminalDump.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace quorvel;

namespace {

// Each flood may raise the peak by this much over what the window held before it: room for
// the connection's backlog (a little over 5 MiB of text), the message being put together, the
// one being decoded on the reader's thread with what it decodes into (some 25 MiB for 3 MB of
// activity), a terminal's glyphs and scrollback, and the allocator's slack. Without flow control
// these floods take hundreds of megabytes within seconds.
constexpr qint64 kBoundKiB = 48 * 1024;

using quorvel::test::isRowProcess;

} // namespace

class TestFloodWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    quorvel::test::FloodWindow m_window;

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
        if (!isRowProcess())
            return;
        m_window.close();
    }

    void staysBounded_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("frameBytes");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("minimised"); // the window minimised while the flood runs

        QTest::newRow("270,000-byte frames of an unknown type") << "noise" << 270000 << 5 << false;
        // This computer's service has a key: a frame travels sealed, as its base64, a third
        // longer, so a frame of 3 MB is a message of 4 MB. Each holds thousands of activity
        // entries for a session never listed: slow to decode, and then dropped.
        QTest::newRow("3 MB activity frames in 4 MB messages") << "big" << 3000000 << 5 << false;
        // Longer: a window that reads without bound falls behind a terminal flood slowly.
        QTest::newRow("90 KB of terminal output into the shown terminal") << "term" << 90000 << 8 << false;
        // Minimised, the terminal paints nothing, and still takes every byte.
        QTest::newRow("terminal output into a minimised window's terminal") << "term" << 90000 << 5 << true;
        QTest::newRow("prompts for sessions never listed") << "prompts" << 300 << 5 << false;
    }

    void staysBounded()
    {
        QFETCH(QString, kind);
        QFETCH(int, frameBytes);
        QFETCH(int, seconds);
        QFETCH(bool, minimised);
        if (!isRowProcess()) {
            const auto row = quorvel::test::runRows({QStringLiteral("staysBounded:") + QString::fromUtf8(QTest::currentDataTag())}, 240000);
            QVERIFY(row.ended);
            std::fputs(row.output.constData(), stdout);
            QVERIFY2(row.passed, "the flood's own run failed (above)");
            return;
        }

        TerminalView *terminal = m_window.shownTerminal();
        QVERIFY(terminal);
        const QString record = m_dir->filePath(QStringLiteral("term-%1.bytes").arg(kind));
        QWidget *window = terminal->window();
        if (minimised) {
            window->showMinimized();
            QTRY_VERIFY(window->isMinimized());
        }
        ::test::StallWatch watch;
        watch.start();
        const auto result = m_window.flood(kind, frameBytes, seconds, record);
        watch.stop();
        if (minimised) {
            window->showNormal();
            QVERIFY(QTest::qWaitForWindowExposed(window));
        }
        QVERIFY(result);
        const qint64 grew = result->peakKiB - result->beforeKiB;
        qInfo("%s: %lld frames, %lld bytes sent; peak %lld KiB over %lld KiB before; backlog at most %lld bytes; the sender waited %lld ms",
              qPrintable(kind), result->frames, result->bytes, grew, result->beforeKiB, result->backlogPeak, result->waitedMs);
        // The flood really flooded: the sender had to wait for the window.
        QVERIFY(result->bytes > 16 * 1024 * 1024);
        QVERIFY(result->waitedMs > 0);
        QVERIFY2(grew < kBoundKiB, qPrintable(QStringLiteral("the peak grew by %1 KiB").arg(grew)));
        QVERIFY(result->backlogPeak < DaemonConnection::kMaxBacklogBytes + DaemonConnection::kMaxMessageBytes);
        QVERIFY(watch.probes() > 0);
        QVERIFY2(watch.probesBusyOver(250) == 0, qPrintable(watch.busyWords()));
        QVERIFY(result->stayedConnected);

        if (kind == QLatin1String("prompts")) {
            for (const Prompt &p : m_window.link()->prompts().all)
                QVERIFY2(!p.sessionId.startsWith(QLatin1String("flood-")), qPrintable(p.sessionId));
        }
        if (kind == QLatin1String("term")) {
            // Every byte reached the terminal's core, in order: it holds what a core fed the same
            // bytes alone holds.
            QCOMPARE(m_window.shownTerminal(), terminal);
            // The stream is the recorded pieces, one per frame, round and round.
            QFile pieces(record);
            QVERIFY(pieces.open(QIODevice::ReadOnly));
            const QByteArray recorded = pieces.readAll();
            const qsizetype pieceBytes = frameBytes * 3 / 4;
            QCOMPARE(recorded.size(), pieceBytes * quorvel::test::FloodWindow::kTermPieces);
            QByteArray all;
            for (qint64 i = 0; i < result->frames; ++i)
                all += QByteArrayView(recorded).sliced(qsizetype(i % quorvel::test::FloodWindow::kTermPieces) * pieceBytes, pieceBytes);
            QVERIFY(all.size() > 16 * 1024 * 1024);
            term::TerminalCore alone(terminal->columns(), terminal->rowCount(), LiveTerminal::kScrollback);
            alone.feed(all.constData(), size_t(all.size()));
            terminal->waitParsed();
            const std::string shown = term::dumpJson(*terminal->lockedCore());
            const std::string expected = term::dumpJson(alone);
            QVERIFY2(shown == expected, "the terminal's screen differs from the core fed the same bytes");
        }
    }
};

QTEST_MAIN(TestFloodWindow)
#include "test_flood_window.moc"
