// The shown terminal's output goes from the connection's reader straight into its parser: in
// the whole application against the stand-in's real shell, with the window's thread held on
// each text its socket hands over, the terminal's core holds the end of a flood before the
// window's thread turns again, and no term.output frame ever reaches that thread.

#include "TerminalWindowTest.h"

#include "Connection/DaemonConnection.h"
#include "Connection/WebSocketClient.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>

using namespace quorvel;
using namespace quorvel::test;

class TestTerminalReaderFeed : public TerminalWindowTest {
    Q_OBJECT

private slots:
    void initTestCase() { prepareApplication(); }
    void init() { freshFolder(); }
    void cleanup() { closeWindow(); }

    void aFloodIsParsedWhileTheWindowIsHeld()
    {
        QPointer<TerminalView> view = startInShellTerminal();
        QVERIFY(view);
        MacLink *link = m_running->state()->links().localLink();
        QVERIFY(link);
        QPointer<DaemonConnection> connection = link->connection();
        QVERIFY(connection);
        WebSocketClient *socket = nullptr;
        for (WebSocketClient *s : connection->findChildren<WebSocketClient *>())
            if (s->state() == QAbstractSocket::ConnectedState)
                socket = s;
        QVERIFY(socket);

        int outputFrames = 0; // term.output frames handed to the window's thread
        connect(connection, &DaemonConnection::frameReceived, this, [&](const DaemonFrame &frame) {
            if (frame.is<DaemonFrame::TermOutput>())
                ++outputFrames;
        });

        // A flood of some twenty kilobytes, then the word that ends it.
        const QString file = m_dir->filePath(QStringLiteral("lines.txt"));
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            for (int i = 0; i < 600; ++i)
                out.write("a line of the flood, number " + QByteArray::number(i) + '\n');
        }
        const QString command = QStringLiteral("cat ") + file + QStringLiteral("; echo flood-$((6*7))");
        for (const QChar c : command)
            QTest::keyClick(window()->windowHandle(), c.toLatin1());
        QTRY_VERIFY(screenText(view).contains(command.right(20)));

        // The window's thread is held on each text the socket hands over (the link is sealed,
        // so which one ends the flood cannot be told here), from when the connection took it
        // until its terminal has parsed all it was given and 100 ms have passed. Connected
        // after the connection's own handler: the text is the reader's already.
        // What the shell prints for the command's last word; the typed line does not hold it.
        const QString end = QStringLiteral("flood-42");
        bool armed = true, parsedWhileHeld = false;
        int holds = 0, outputFramesThen = -1;
        connect(socket, &WebSocketClient::messageReceived, this, [&](const QByteArray &, bool) {
            if (!armed)
                return;
            ++holds;
            QElapsedTimer clock;
            clock.start();
            for (;;) {
                if (screenText(view).contains(end)) {
                    parsedWhileHeld = true;
                    armed = false;
                    outputFramesThen = outputFrames;
                    return;
                }
                if (clock.elapsed() >= 100 && view->unparsedBytes() == 0)
                    return;
                QThread::msleep(5);
            }
        });
        QTest::keyClick(window()->windowHandle(), Qt::Key_Return);
        // Before, the word reached the terminal only through the window's thread, between two
        // holds, and never while one lasted.
        QTRY_VERIFY_WITH_TIMEOUT(screenText(view).contains(end), 30000);
        qInfo("the window's thread was held for %d texts", holds);
        QVERIFY2(parsedWhileHeld, "the flood's end reached the terminal only once the window's thread turned again");
        QCOMPARE(outputFramesThen, 0);
        QCOMPARE(outputFrames, 0);
    }
};

QTEST_MAIN(TestTerminalReaderFeed)
#include "test_terminal_reader_feed.moc"
