// A program that clears its screen without pause (`ESC[2J` over and over) in the shown terminal
// of the whole application, against the stand-in's real shell, at 200 × 60 cells: the window's
// main loop stays answering all along, never more than 50 ms late, and the end of the output
// shows.

#include "TerminalWindowTest.h"

#include "StallWatch.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QFile>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

class TestTerminalClearingFlood : public TerminalWindowTest {
    Q_OBJECT

private slots:
    void initTestCase() { prepareApplication(); }
    void init() { freshFolder(); }
    void cleanup() { closeWindow(); }

    void clearingFloodLeavesTheLoopAnswering()
    {
        QPointer<TerminalView> view = startInShellTerminal();
        QVERIFY(view);
        // The window grown until its terminal holds 200 × 60 cells.
        for (int i = 0; i < 6 && (view->columns() != 200 || view->rowCount() != 60); ++i) {
            const QSize cell = view->cellSize();
            window()->resize(window()->size() + QSize((200 - view->columns()) * cell.width(), (60 - view->rowCount()) * cell.height()));
            QTest::qWait(100);
        }
        QCOMPARE(QSize(view->columns(), view->rowCount()), QSize(200, 60));

        // A megabyte of clears, then the words that end it.
        const QString file = m_dir->filePath(QStringLiteral("clears.txt"));
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QByteArray("\x1b[2J").repeated(256 * 1024));
        }
        ::test::StallWatch watch;
        watch.start();
        typeLine(QStringLiteral("cat ") + file + QStringLiteral("; echo clears-end"));
        QTRY_VERIFY_WITH_TIMEOUT(screenText(view).contains(QStringLiteral("clears-end\n")), 60000);
        QTest::qWait(200);
        watch.stop();
        qInfo("%d probes, the longest waited %.1f ms", watch.probes(), watch.longestMs());
        QVERIFY(watch.probes() > 10);
        QVERIFY2(watch.probesOver(50) == 0,
                 qPrintable(QStringLiteral("the main loop was %1 ms late").arg(watch.longestMs())));
    }
};

QTEST_MAIN(TestTerminalClearingFlood)
#include "test_terminal_clearing_flood.moc"
