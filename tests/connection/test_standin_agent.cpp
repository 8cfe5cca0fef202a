// The stand-in's scripted agent of created sessions, spoken to over a plain WebSocket as a
// client would: its start screen turns into the input box the application's own start-up
// rule reads as ready, a prompt gets steps, a reply and done, the second one asks a question
// first, the terminal shows the agent's screen and takes typed prompts and Ctrl-C; a shell
// keeps its real shell. Then the sample script: its git work tree, canvas, past
// conversations and published link with threads.

#include "TestSupport.h"
#include "tests/support/Standin.h"

#include "Features/Session/Model/ClaudeStartup.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QtTest>

#include <functional>

#include <csignal>
#include <sys/prctl.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// One client of the stand-in, welcomed with the script's token, keeping every frame it got.
class Client {
public:
    // The handler is connected before the socket opens, so the list starts with the first frame
    // the service sends. True means that the welcome is already among the stored frames. The token
    // has to be one that the script lists, or no welcome comes.
    bool open(quint16 port)
    {
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
            frames.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        m_socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
        if (!QTest::qWaitFor([&] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 10000))
            return false;
        send({{"type", "hello"}, {"protocol", 1}, {"token", "agent-token"}, {"client", QJsonObject {{"name", "Test"}, {"platform", "linux"}}}});
        return bool(waitFor([](const QJsonObject &f) { return f.value("type") == "welcome"; }));
    }
    void send(const QJsonObject &frame) { m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact))); }
    // The first frame from `from` on that matches, waited for.
    std::optional<QJsonObject> waitFor(const std::function<bool(const QJsonObject &)> &match, int ms = 20000, qsizetype *from = nullptr)
    {
        // Frames that arrived earlier are searched as well, from index 0 or from the caller's
        // cursor. qWaitFor runs the test again and again while events come in, and seen keeps its
        // place between runs, so no frame is tested twice in one call.
        qsizetype seen = from ? *from : 0;
        std::optional<QJsonObject> found;
        QTest::qWaitFor([&] {
            for (; seen < frames.size(); ++seen)
                if (match(frames.at(seen))) {
                    found = frames.at(seen);
                    return true;
                }
            return false;
        }, ms);
        // The cursor moves past the match: a hit at index 9 leaves 10, so a following call with
        // the same cursor can only find a later frame. This is how the tests check the order of
        // frames.
        if (from)
            *from = seen + 1;
        return found;
    }
    // The session record from the last frame that carried it.
    QJsonObject session(const QString &id) const
    {
        // The newest frames are read first. A session list without the id does not end the search,
        // so an older record can still be returned; an empty object means that no frame so far had
        // the session.
        for (qsizetype i = frames.size() - 1; i >= 0; --i) {
            const QJsonObject f = frames.at(i);
            if (f.value("type") == "session.updated" && f.value("session").toObject().value("id") == id)
                return f.value("session").toObject();
            if (f.value("type") == "sessions")
                for (const QJsonValue &s : f.value("sessions").toArray())
                    if (s.toObject().value("id") == id)
                        return s.toObject();
        }
        return {};
    }
    // Every terminal byte of the session so far, from its last reset on.
    QByteArray terminal(const QString &id) const
    {
        // Terminal output comes in Base64 pieces. A piece marked reset drops what came before it
        // but keeps its own data: the pieces ab, then c with reset, then d give cd.
        QByteArray bytes;
        for (const QJsonObject &f : frames)
            if (f.value("type") == "term.output" && f.value("sessionId") == id) {
                if (f.value("reset").toBool())
                    bytes.clear();
                bytes += QByteArray::fromBase64(f.value("data").toString().toLatin1());
            }
        return bytes;
    }
    QList<QJsonObject> frames;

private:
    // Declared after the frames, so the socket is destroyed first and its handler cannot append to
    // a list that is already gone.
    QWebSocket m_socket;
};

QStringList linesOf(const QJsonObject &screen)
{
    QStringList lines;
    for (const QJsonValue &v : screen.value("lines").toArray())
        lines << v.toString();
    return lines;
}

// The type is turned into a QString and both values are captured by copy, so the returned test can
// outlive the arguments. With no session given, as for input.sent, a frame of any session matches.
auto is(const char *type, const QString &session = {})
{
    return [type = QString::fromLatin1(type), session](const QJsonObject &f) {
        return f.value("type") == type && (session.isEmpty() || f.value("sessionId") == session);
    };
}

auto updated(const QString &id, const QString &status, const QString &waitingFor = {})
{
    return [=](const QJsonObject &f) {
        const QJsonObject s = f.value("session").toObject();
        return f.value("type") == "session.updated" && s.value("id") == id && s.value("status") == status
            && (waitingFor.isEmpty() || s.value("waitingFor") == waitingFor);
    };
}

// Frames with full set are passed over, and of the others the last entry counts. An empty entries
// array gives no kind and so does not match.
auto activity(const QString &id, const QString &kind)
{
    return [=](const QJsonObject &f) {
        return f.value("type") == "activity" && f.value("sessionId") == id && !f.value("full").toBool()
            && f.value("entries").toArray().last().toObject().value("kind") == kind;
    };
}

QString git(const QString &folder, const QStringList &args)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral("git"), args);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

class TestStandinAgent : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // A folder inside the temporary one plays the home folder, so ~ in a session's cwd does not
    // point to the real home of whoever runs the tests.
    QString home() const { return m_dir.filePath(QStringLiteral("home")); }

    bool start(Standin &standin, int paceMs = 60)
    {
        QDir().mkpath(home());
        return standin.start({jq("{'tokens':['agent-token']}"),
                              {QStringLiteral("--agent-pace-ms"), QString::number(paceMs), QStringLiteral("--folders-home"), home()}});
    }

private slots:
    void aCreatedClaudeSessionStartsTakesPromptsAndAsksNowAndThen()
    {
        Standin standin(m_dir.filePath(QStringLiteral("claude")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("claude")));
        QVERIFY(start(standin, 150));
        Client c;
        QVERIFY(c.open(standin.wsPort()));
        c.send({{"type", "session.create"}, {"name", "Fix login"}, {"agent", "claude"}, {"cwd", "~/src/infra"}});
        // The id is made from the name: Fix login becomes qv-fix-login, just as Search and Logs
        // become qv-search and qv-logs in the next test.
        const QString id = QStringLiteral("qv-fix-login");
        QVERIFY(c.waitFor([&](const QJsonObject &f) { return f.value("type") == "sessions" && !c.session(id).isEmpty(); }));
        // The folder as the service names it, and the agent starting up idle.
        QCOMPARE(c.session(id).value("cwd").toString(), home() + QStringLiteral("/src/infra"));
        QCOMPARE(c.session(id).value("status").toString(), QStringLiteral("idle"));
        c.send({{"type", "subscribe"}, {"sessionId", id}});
        c.send({{"type", "term.open"}, {"sessionId", id}, {"cols", 80}, {"rows", 24}});
        const auto first = c.waitFor(is("screen", id));
        QVERIFY(first);
        QVERIFY(!ClaudeStartup::isReady(linesOf(*first))); // its start screen first
        QVERIFY(c.waitFor([&](const QJsonObject &f) { return is("screen", id)(f) && ClaudeStartup::isReady(linesOf(f)); }));
        QVERIFY(!ClaudeStartup::isTrustPrompt(linesOf(*c.waitFor(is("screen", id)))));
        QTRY_VERIFY(c.terminal(id).contains("Claude Code stand-in") && c.terminal(id).contains("\u276f"));

        // A prompt: asked, working through steps, a reply, done.
        qsizetype at = c.frames.size();
        // at marks the end of what has arrived so far. Each waitFor below moves it on, so
        // input.sent, asked, working, said and done have to come in this order, and frames from
        // the start-up cannot stand in for them.
        c.send({{"type", "input"}, {"sessionId", id}, {"text", "Fix the login redirect"}, {"submit", true}, {"id", "in-1"}});
        QVERIFY(c.waitFor(is("input.sent"), 20000, &at));
        const auto asked = c.waitFor(activity(id, "asked"), 20000, &at);
        QVERIFY(asked);
        QCOMPARE(asked->value("entries").toArray().last().toObject().value("text").toString(), QStringLiteral("Fix the login redirect"));
        const auto working = c.waitFor(updated(id, "working"), 20000, &at);
        QVERIFY(working);
        // While the turn runs, the session record has a step text, and its title is the prompt
        // just sent. The step is gone again once the turn is done.
        QVERIFY(!working->value("session").toObject().value("step").toObject().value("text").toString().isEmpty());
        QCOMPARE(working->value("session").toObject().value("title").toString(), QStringLiteral("Fix the login redirect"));
        const auto said = c.waitFor(activity(id, "said"), 20000, &at);
        QVERIFY(said);
        QVERIFY(said->value("entries").toArray().last().toObject().value("text").toString().contains(QStringLiteral("Fix the login redirect")));
        const auto done = c.waitFor(updated(id, "waiting", "done"), 20000, &at);
        QVERIFY(done);
        QVERIFY(!done->value("session").toObject().contains("step"));
        QVERIFY(c.terminal(id).contains("> Fix the login redirect"));

        // The second prompt asks how far to go; the answer goes into the reply.
        c.send({{"type", "input"}, {"sessionId", id}, {"text", "Now the logout"}, {"submit", true}});
        const auto prompt = c.waitFor(is("prompt", id), 20000, &at);
        QVERIFY(prompt);
        QCOMPARE(prompt->value("kind").toString(), QStringLiteral("question"));
        const QJsonArray options = prompt->value("questions").toArray().first().toObject().value("options").toArray();
        QCOMPARE(options.size(), 2);
        QTRY_COMPARE(c.session(id).value("waitingFor").toString(), QStringLiteral("answer"));
        const QString chosen = options.at(1).toObject().value("label").toString();
        c.send({{"type", "prompt.answer"}, {"sessionId", id}, {"promptId", prompt->value("promptId")}, {"allow", true},
                {"answers", QJsonArray {QJsonArray {chosen}}}});
        QVERIFY(c.waitFor(is("prompt.closed", id), 20000, &at));
        const auto reply = c.waitFor(activity(id, "said"), 20000, &at);
        QVERIFY(reply);
        QVERIFY(reply->value("entries").toArray().last().toObject().value("text").toString().contains(chosen.toLower()));
        QVERIFY(c.waitFor(updated(id, "waiting", "done"), 20000, &at));

        // Typed into its terminal with Return, a prompt too; Ctrl-C stops that turn.
        c.send({{"type", "term.input"}, {"sessionId", id}, {"data", QString::fromLatin1(QByteArray("tidy the docs\r").toBase64())}});
        // Terminal input is the Base64 of the raw key bytes. The carriage return at the end is the
        // Return key, which submits the line and is not part of the text compared below.
        const auto typed = c.waitFor(activity(id, "asked"), 20000, &at);
        QVERIFY(typed);
        QCOMPARE(typed->value("entries").toArray().last().toObject().value("text").toString(), QStringLiteral("tidy the docs"));
        QVERIFY(c.waitFor(updated(id, "working"), 20000, &at));
        // The byte \x03 is what a terminal sends for Ctrl-C. It goes out after working was seen,
        // so there is a turn to stop.
        c.send({{"type", "term.input"}, {"sessionId", id}, {"data", QString::fromLatin1(QByteArray("\x03").toBase64())}});
        QVERIFY(c.waitFor(activity(id, "stopped"), 20000, &at));
        QVERIFY(c.waitFor(updated(id, "waiting", "done"), 20000, &at));
        // Six steps at this test's pace of 150 ms, 900 ms in all, give a turn that was not really
        // stopped time to speak. at is already past the final update, so the loop looks at what
        // came after it.
        QTest::qWait(6 * 150);
        for (qsizetype i = at; i < c.frames.size(); ++i)
            QVERIFY2(!activity(id, "said")(c.frames.at(i)), "a stopped turn said nothing more");
    }

    void codexIsReadyAtOnceAndAShellKeepsItsShell()
    {
        Standin standin(m_dir.filePath(QStringLiteral("codex")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("codex")));
        QVERIFY(start(standin));
        Client c;
        QVERIFY(c.open(standin.wsPort()));
        c.send({{"type", "session.create"}, {"name", "Search"}, {"agent", "codex"}, {"cwd", "/srv/shop"}});
        c.send({{"type", "session.create"}, {"name", "Logs"}, {"agent", "shell"}, {"cwd", "~"}});
        // The frame itself is not used; each one is just a cue to ask session() again, so the two
        // sessions may show up in either order and in one frame or several.
        QVERIFY(c.waitFor([&](const QJsonObject &) { return !c.session("qv-search").isEmpty() && !c.session("qv-logs").isEmpty(); }));
        QCOMPARE(c.session("qv-logs").value("cwd").toString(), home());
        // A prompt sent before Codex has drawn its input box waits for it.
        c.send({{"type", "input"}, {"sessionId", "qv-search"}, {"text", "Match partial words"}, {"submit", true}});
        c.send({{"type", "subscribe"}, {"sessionId", "qv-search"}});
        QVERIFY(c.waitFor(updated("qv-search", "waiting", "done")));
        c.send({{"type", "term.open"}, {"sessionId", "qv-search"}, {"cols", 80}, {"rows", 24}});
        QTRY_VERIFY(c.terminal("qv-search").contains("Codex stand-in") && c.terminal("qv-search").contains("\u203a Match partial words"));

        // The shell runs bash: a prompt from the composer is typed into it.
        c.send({{"type", "subscribe"}, {"sessionId", "qv-logs"}});
        c.send({{"type", "term.open"}, {"sessionId", "qv-logs"}, {"cols", 80}, {"rows", 24}});
        QTRY_VERIFY(c.terminal("qv-logs").contains("$ "));
        c.send({{"type", "input"}, {"sessionId", "qv-logs"}, {"text", "echo shell-$((6*7))"}, {"submit", true}});
        // The typed line is echoed as echo shell-$((6*7)), which does not contain shell-42. That
        // text appears once bash has worked out 6*7, so it proves that the command ran.
        QTRY_VERIFY_WITH_TIMEOUT(c.terminal("qv-logs").contains("shell-42"), 20000);
        for (const QJsonObject &f : c.frames)
            QVERIFY(!(f.value("type") == "activity" && f.value("sessionId") == "qv-logs" && !f.value("entries").toArray().isEmpty()));
    }

    // The sample script run.sh starts (a copy with a token added, so that a plain client is let
    // in), with a state folder as run.sh gives it, twice.
    void theSampleHasAWorkTreeACanvasConversationsAndAThread()
    {
        const QString source = QStringLiteral(QUORVEL_SOURCE_DIR) + QStringLiteral("/tools/standin");
        const QString copy = m_dir.filePath(QStringLiteral("sample"));
        QDir().mkpath(copy);
        QFile original(source + QStringLiteral("/sample-sessions.json"));
        QVERIFY(original.open(QIODevice::ReadOnly));
        QJsonObject script = QJsonDocument::fromJson(original.readAll()).object();
        QVERIFY(!script.isEmpty());
        script.insert("tokens", QJsonArray {"agent-token"});
        QFile written(copy + QStringLiteral("/sample-sessions.json"));
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write(QJsonDocument(script).toJson());
        written.close();

        // The state folder is named outside the loop and shared by both runs, so the second run
        // starts on what the first one left. The work tree lives inside it, which is why its path
        // can be worked out here.
        const QString state = m_dir.filePath(QStringLiteral("sample-state"));
        const QString tree = state + QStringLiteral("/work/web-shop");
        for (int run = 0; run < 2; ++run) {
            QProcess standin;
            // QVERIFY leaves the function at once when it fails, and the guard then still ends the
            // process. It also ends run 0 before run 1 starts on the same state folder.
            const auto stopped = qScopeGuard([&] {
                standin.kill();
                standin.waitForFinished(5000);
            });
            standin.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
            standin.start(QString::fromLocal8Bit(qgetenv("QUORVEL_STANDIN")),
                          {"--ws-port", "0", "--control-port", "0", "--state-dir", state, "--script", written.fileName()});
            QVERIFY(standin.waitForStarted(5000));
            const QJsonObject ports = readPortsLine(standin, 30000);
            QVERIFY2(ports.value("wsPort").toInt() != 0, standin.readAllStandardError().constData());

            // Uncommitted and unpushed changes (made anew each run), the canvas kept out of git.
            const QString status = git(tree, {"status", "--porcelain"});
            // git() trims the output, which can cut the leading space of the first status line, so
            // the text looked for begins with M and not with the space before it.
            QVERIFY2(status.contains(QStringLiteral("M tests/cart.test.ts")) && status.contains(QStringLiteral("?? src/search/ngrams.ts")),
                     qPrintable(status));
            QVERIFY(!status.contains(QStringLiteral(".quorvel")));
            // Counts the commits that main has and origin/main lacks. It has to be 1 in the second
            // run too, so a new start must not pile up another commit.
            QCOMPARE(git(tree, {"rev-list", "--count", "origin/main..main"}), QStringLiteral("1"));
            QVERIFY(QFile::exists(tree + QStringLiteral("/.quorvel/canvas/web-shop/canvas-1/R1 \u00b7 Storefront.html")));

            Client c;
            QVERIFY(c.open(quint16(ports.value("wsPort").toInt())));
            // open() returned after the welcome had arrived, so this finds it among the stored
            // frames and the result can be dereferenced without a check.
            const QJsonObject welcome = *c.waitFor(is("welcome"));
            QCOMPARE(welcome.value("daemon").toObject().value("canvas").toInt(), 1);
            QCOMPARE(c.session("claude-checkout").value("cwd").toString(), tree);
            QCOMPARE(c.session("shell-logs").value("cwd").toString(), QStringLiteral("/home/demo/src/infra"));
            // The work tree's changes reach the sessions in it.
            QVERIFY(c.waitFor([&](const QJsonObject &) { return c.session("claude-checkout").contains("changes"); }));

            c.send({{"type", "conversations"}, {"id", "c1"}, {"anyAgent", true}});
            const auto conversations = c.waitFor(is("conversations"));
            QVERIFY(conversations);
            QCOMPARE(conversations->value("conversations").toArray().size(), 4);
            QCOMPARE(conversations->value("conversations").toArray().at(1).toObject().value("cwd").toString(), tree);

            // The published canvas, live, with its two threads, posted once over both runs.
            std::optional<QJsonObject> listed;
            int asked = 0;
            // Publishing may still be under way, so the list is asked for again until it shows one
            // live link. Each request has a new id, p1, p2 and so on, and just the answer with
            // that id counts, so a late answer to an earlier request is not taken for the present
            // state.
            QVERIFY(QTest::qWaitFor([&] {
                const QString id = QStringLiteral("p%1").arg(++asked);
                c.send({{"type", "publish.list"}, {"id", id}});
                listed = c.waitFor([&](const QJsonObject &f) { return f.value("type") == "published" && f.value("id") == id; });
                const QJsonArray links = listed ? listed->value("links").toArray() : QJsonArray();
                return links.size() == 1 && links.at(0).toObject().value("state") == "live";
            }, 20000));
            const QJsonObject link = listed->value("links").toArray().at(0).toObject();
            // Two open threads are expected in each run; had the second run posted them again,
            // there would be four.
            QCOMPARE(link.value("comments").toObject().value("open").toInt(), 2);
            QVERIFY(link.value("url").toString().startsWith(QStringLiteral("http://127.0.0.1:%1/c/").arg(ports.value("sharePort").toInt())));
            QCOMPARE(link.value("boards").toInt(), 2);
        }
    }
};

QTEST_GUILESS_MAIN(TestStandinAgent)
#include "test_standin_agent.moc"
