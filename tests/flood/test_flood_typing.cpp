// A person types into one shell while the service floods another shell of the same group with
// dense colour output, as fast as the socket takes it: the letter is on the quiet shell's
// screen while the flood is still being sent, before its last frame reaches the window. The
// assembled window against the stand-in; the key is a real key event to the quiet terminal.

#include "App/ApplicationParts.h"
#include "App/Application.h"
#include "App/MainWindow.h"
#include "App/Selection.h"
#include "Connection/DaemonConnection.h"
#include "Features/Session/Model/SessionViewMode.h"
#include "Features/Terminal/Views/PaneLiveTerminal.h"
#include "Features/Terminal/Views/TerminalView.h"
#include "Link/MacLink.h"
#include "TestApplication.h"
#include "UI/Typography.h"

#include "tests/application/ApplicationPeers.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kFlooded = QStringLiteral("loud");
const QString kQuiet = QStringLiteral("calm");

QJsonObject shell(const QString &id, int order, const QString &cwd)
{
    return {{"session", QJsonObject {{"id", id}, {"name", id}, {"agent", "shell"}, {"cwd", cwd}, {"status", "idle"},
                                     {"statusSince", "now-3m"}, {"lastLine", "Done."}, {"createdAt", "now-1h"},
                                     {"group", "g"}, {"order", order}}}};
}

} // namespace

class TestFloodTyping : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StandinProcess> m_service;
    std::unique_ptr<Application> m_state;
    // Holds a raw pointer to the Application in m_state, so it has to go first.
    std::unique_ptr<AppWindows> m_app;

    // Finds the pane afresh at each call and gives null until the session has a visible pane whose
    // terminal exists and is registered. Callers can therefore poll it while the window is still
    // building its panes.
    TerminalView *terminalOf(const QString &id) const
    {
        for (auto *live : m_app->mainWindow()->findChildren<PaneLiveTerminal *>())
            if (live->session().id == id && live->isVisible() && live->terminalView() && live->terminal()
                && live->terminal()->isRegistered())
                return live->terminalView();
        return nullptr;
    }
    // True when one row contains the whole text; a text wrapped over two rows is not found. A null
    // view has no rows to search and gives false, so terminalOf's result can be passed straight
    // in.
    static bool shows(TerminalView *view, const QString &text)
    {
        for (int y = 0; view && y < view->rowCount(); ++y)
            if (view->rowText(y, true).contains(text))
                return true;
        return false;
    }
    // Asks the service again at each call, so the answer describes the flood at that moment and
    // not when it was started.
    QJsonObject floodState() const { return m_service->standin().controlText("GET", QStringLiteral("/test/flood"), {}).body; }

private slots:
    void initTestCase()
    {
        ui::loadFonts();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        const auto environment = startStandinFor(m_dir->path(), QStringLiteral("0.1.10"),
                                                 standinScript({shell(kFlooded, 0, m_dir->path()), shell(kQuiet, 1, m_dir->path())}),
                                                 m_service);
        QVERIFY(environment);
        // Written before the application is built and its window shown, since the test needs panes
        // that hold terminals.
        sessionViewMode::write(SessionViewMode::terminal);
        installApplicationParts();
        m_state = std::make_unique<Application>(*environment);
        m_app = std::make_unique<AppWindows>(m_state.get());
        m_app->mainWindow()->resize(1400, 800);
        m_app->mainWindow()->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_app->mainWindow()));
        m_state->start();
        QTRY_VERIFY_WITH_TIMEOUT(m_state->links().localLink() && m_state->links().localLink()->isConnected()
                                     && m_state->links().localLink()->sessions().size() == 2,
                                 20000);
        m_state->selection().setSelection(kFlooded);
        // A "$" on both screens means both shells have printed their prompts: the flood then has a
        // terminal to fill, and the typed letters a prompt to follow.
        QTRY_VERIFY_WITH_TIMEOUT(shows(terminalOf(kFlooded), QStringLiteral("$")) && shows(terminalOf(kQuiet), QStringLiteral("$")), 30000);
    }

    void cleanupTestCase()
    {
        m_app.reset();
        // Null when initTestCase stopped at a failed check before building it.
        if (m_state)
            endApplication(m_state);
        m_service.reset();
    }

    void theTypedLetterShowsBeforeTheFloodEnds()
    {
        MacLink *link = m_state->links().localLink();
        DaemonConnection *connection = link->connection();
        QVERIFY(connection);
        qint64 delivered = 0; // the flooded shell's frames that reached its terminal
        // Terminal output is counted from two signals: here one frame at a time, and below from
        // outputRouted, which reports how many frames it carried. The final comparison with the
        // service's own count needs both.
        connect(connection, &DaemonConnection::frameReceived, this, [&](const DaemonFrame &frame) {
            if (const auto *output = frame.as<DaemonFrame::TermOutput>(); output && output->sessionId == kFlooded)
                ++delivered;
        });
        connect(connection, &DaemonConnection::outputRouted, this, [&](const QString &sessionId, const QUuid &, bool, int frames) {
            if (sessionId == kFlooded)
                delivered += frames;
        });
        const QJsonObject flood {{"kind", "term"}, {"frameBytes", 90000}, {"seconds", 8}, {"session", kFlooded}};
        QCOMPARE(m_service->post(QStringLiteral("/test/flood"), QJsonDocument(flood).toJson(QJsonDocument::Compact)), 200);
        // The flood under way: frames are arriving, and the socket is held back by them.
        QTRY_VERIFY_WITH_TIMEOUT(delivered > 20, 10000);

        // The selection moves only once more than 20 flood frames have arrived, so the typing
        // competes with a flood already under way.
        m_state->selection().setSelection(kQuiet);
        TerminalView *quiet = terminalOf(kQuiet);
        QVERIFY(quiet);
        m_app->mainWindow()->activateWindow();
        quiet->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(quiet, QStringLiteral("zq"));
        // Matched together with the prompt, so both letters must have arrived, in order, at the
        // start of the command line.
        QTRY_VERIFY_WITH_TIMEOUT(shows(quiet, QStringLiteral("$ zq")), 8000);
        const qint64 deliveredWhenShown = delivered;
        // Asked after the letters showed, so "running" here means the flood was also running when
        // they appeared. A reply without the field counts as over and fails the test.
        const bool stillSending = floodState().value(QLatin1String("running")).toBool(false);
        qInfo("the letters showed after %lld of the flood's frames, the flood %s", deliveredWhenShown,
              stillSending ? "still running" : "over");
        QVERIFY2(stillSending, "the letters showed only once the flood was over");

        // The flood ends, and every frame it sent is delivered after the letters showed.
        QTRY_VERIFY_WITH_TIMEOUT(!floodState().value(QLatin1String("running")).toBool(true), 30000);
        // Read once the flood has stopped, when the count is final.
        const qint64 sent = floodState().value(QLatin1String("frames")).toInteger();
        // Equality, not a minimum: a lost frame or one counted twice would keep the two numbers
        // apart until the timeout.
        QTRY_COMPARE_WITH_TIMEOUT(delivered, sent, 60000);
        QVERIFY2(deliveredWhenShown < sent, "the letters showed only after the flood's last frame");
        // Ctrl+U erases the typed line at the prompt; Enter was never pressed, so the shell has
        // run nothing.
        QTest::keyClick(quiet, Qt::Key_U, Qt::ControlModifier);
    }
};

QTEST_MAIN(TestFloodTyping)
#include "test_flood_typing.moc"
