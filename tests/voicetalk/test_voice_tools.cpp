// The six voice tools through real links to stand-in services, each case also reading what the
// service received: the owner rule, routing before sending, deliveries, uploads, reading, and
// starting sessions with their first prompt.

#include "Features/Launcher/Model/RecentFolderStore.h"
#include "ToolPeers.h"

#include <QFile>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

namespace {

// Seventeen entries, more than read_session will return. The long said entry sits between a
// stopped and an errored one, so readSession can tell that the errored entry after it is not
// listed: the long text must come out last.
QJsonArray relayActivity()
{
    QJsonArray a;
    for (int i = 0; i < 14; ++i)
        a.append(QJsonObject {{"kind", i % 2 ? "said" : "asked"}, {"text", QStringLiteral("words %1").arg(i)}, {"at", "now-60s"}});
    a.append(QJsonObject {{"kind", "stopped"}, {"text", "Stopped."}, {"at", "now-50s"}});
    // 500 + 1 + 1000 = 1501 characters. The reader keeps the first 500 and the last 1000, so
    // exactly the single b gives way to the mark between them.
    a.append(QJsonObject {{"kind", "said"}, {"text", QString(500, 'a') + QString(1, 'b') + QString(1000, 'c')}, {"at", "now-40s"}});
    a.append(QJsonObject {{"kind", "errored"}, {"text", "Oops."}, {"at", "now-30s"}});
    return a;
}

// The cases depend on these details: two sessions share the relay folder, login waits on a
// permission prompt, web has no title and no transcript, docs lies in a folder with an accent, and
// old is gone. Changing one shifts the handles, the known projects or the order expected below.
QJsonArray studioSessions()
{
    QJsonObject prompt {{"promptId", "p1"}, {"since", "now-10s"}, {"kind", "permission"}, {"tool", "Bash"}, {"detail", "rm -rf build"}};
    return QJsonArray {
        QJsonObject {{"session", voiceSession("qv-7f3a", "relay", "claude", "working", "/home/me/code/relay",
                                     {{"title", "Relay fix"}, {"summary", "Fixing the relay."}})}},
        QJsonObject {{"session", voiceSession("qv-read", "reader", "claude", "idle", "/home/me/code/relay", {{"title", "Reader"}})},
            {"activity", relayActivity()}},
        QJsonObject {{"session", voiceSession("qv-login", "login", "claude", "waiting", "/home/me/code/login",
                                     {{"title", "Login limit"}, {"waitingFor", "answer"}})},
            {"prompts", QJsonArray {prompt}}},
        QJsonObject {{"session", voiceSession("qv-web", "web", "aider", "idle", "/home/me/code/web")}},
        QJsonObject {{"session", voiceSession("qv-docs", "docs", "claude", "idle", "/home/me/code/café", {{"title", "Docs"}})}},
        QJsonObject {{"session", voiceSession("qv-old", "old", "claude", "gone", "/home/me/code/old")}},
    };
}

// Made to collide with the studio: the same session id must give a second handle, 7f3a-2, and the
// same title Docs must make that title useless for finding a session.
QJsonArray laptopSessions()
{
    return QJsonArray {QJsonObject {{"session", voiceSession("qv-7f3a", "relay", "codex", "idle", "/home/me/laptop/books", {{"title", "Docs"}})}}};
}

// The activity flag separates coding agents from a plain shell: a computer whose only entry has it
// false is refused by create_session.
QJsonObject agent(const char *kind, const char *name, bool activity)
{
    return QJsonObject {{"kind", kind}, {"name", name}, {"activity", activity}};
}

// Taken once when the program starts and passed as the time of each tool call. It does not follow
// m_clock, which alone moves the waits.
const QDateTime kNow = QDateTime::currentDateTimeUtc();

} // namespace

// The test object is itself the runner's host, so a case changes what the tools see by setting the
// fields below, even between two calls. The three services and the clock live through all cases,
// while init renews the runner and clears the rest.
class TestVoiceTools : public QObject, public VoiceToolHost {
    Q_OBJECT

    ManualClock m_clock;
    ToolComputer m_studio;
    ToolComputer m_laptop;
    ToolComputer m_mini;
    // Made anew for each case, so its routes and its count of started sessions do not carry over
    // from the case before.
    std::unique_ptr<VoiceToolRunner> m_runner;
    // Entries the runner reports after a call has returned, such as how the first prompt of a new
    // session ended.
    std::vector<VoiceEntry> m_changed;
    std::vector<VoiceAttachment> m_attachments;
    // One value for each change of the uploading signal, so a case can check that it went on and
    // off exactly once.
    std::vector<bool> m_uploading;
    bool m_thisIsStudio = false;

    std::unique_ptr<RecentFolderStore> m_folders;

    // The order matters: sessions are listed computer by computer, so the studio's relay gets the
    // handle 7f3a and the laptop's the suffix. The links exist only after initTestCase.
    std::vector<MacLink *> toolLinks() const override { return {m_studio.link.get(), m_laptop.link.get(), m_mini.link.get()}; }
    std::vector<VoiceAttachment> toolAttachments() const override { return m_attachments; }
    bool toolLinkIsThisComputer(const MacLink *l) const override { return m_thisIsStudio && l == m_studio.link.get(); }

    // Runs one tool to its end and returns its outcome. By default the clock moves freely, so a
    // wait inside the tool may time out before a slow service answers; a case that needs the
    // answer passes a mayMove that holds the clock.
    VoiceToolRunner::Outcome call(const char *name, const QJsonObject &args, bool mayAct = true,
                                  const std::function<bool()> &mayMove = [] { return true; })
    {
        return drive(m_runner->run(toolCall(name, args), mayAct, kNow), m_clock, mayMove);
    }
    // The clock moves only once no prompt of the studio is in flight, so the service's answer
    // decides between sent and queued, not the machine's speed.
    std::function<bool()> afterStudioAnswered()
    {
        return [this] {
            for (const auto &p : m_studio.link->outbox().prompts)
                if (p.state.kind == OutgoingPrompt::State::Kind::sending)
                    return false;
            // A session being created holds the clock in the same way as a prompt in flight.
            return !m_studio.link->hasPendingCreate();
        };
    }
    void forgetAll()
    {
        m_studio.forget();
        m_laptop.forget();
        m_mini.forget();
    }
    // Prompts still in flight are answered (the service answers again) before the next case.
    void settleOutbox()
    {
        // A waiting prompt counts as busy too: it has not been answered and could still reach the
        // service during the next case.
        auto busy = [this] {
            for (const auto &p : m_studio.link->outbox().prompts)
                if (p.state.kind == OutgoingPrompt::State::Kind::sending || p.state.kind == OutgoingPrompt::State::Kind::waiting)
                    return true;
            return false;
        };
        // Each round gives the service 5 ms of real time and the link 1 s of clock time, so its
        // timers for sending again can run. The bound of 2000 rounds, about 10 s real, turns a
        // prompt that never settles into a failure instead of a hang.
        for (int i = 0; i < 2000 && busy(); ++i) {
            QTest::qWait(5);
            m_clock.advance(1s);
        }
        QVERIFY(!busy());
        m_clock.advance(10s);
    }
    // Counts the frames that would change something on any of the three computers. Subscribing to
    // a session is not among them, so the reading cases can expect 0 as well.
    int actionsReceived()
    {
        int n = 0;
        for (ToolComputer *c : {&m_studio, &m_laptop, &m_mini})
            for (const char *type : {"input", "session.create", "attachment", "key", "prompt.answer"})
                n += int(c->received(QString::fromLatin1(type)).size());
        return n;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_studio.start("studio", "Studio", studioSessions(), &m_clock));
        // The agents differ on purpose: the laptop offers one coding agent and a shell, the mini
        // only a shell. The studio sends no agent list at all, and sessions can still be started
        // there.
        QVERIFY(m_laptop.start("laptop", "Laptop", laptopSessions(), &m_clock,
            QJsonArray {agent("codex", "Codex", true), agent("shell", "Shell", false)}));
        QVERIFY(m_mini.start("mini", "Mini", {}, &m_clock, QJsonArray {agent("shell", "Shell", false)}));
        // start waits for the session list only. The login prompt may come later, and
        // listAndHandles needs it for the asking field.
        QVERIFY(QTest::qWaitFor([&] { return !m_studio.link->prompts().all.empty(); }, 10000));
    }

    void init()
    {
        // In memory: the pinned folders of the laptop and the mini.
        m_folders = std::make_unique<RecentFolderStore>(
            nullptr, RecentFolderStore::Recent {},
            RecentFolderStore::Lists {{"laptop", {"/home/me/codexwork"}}, {"mini", {"/home/me/shellonly"}}});
        m_runner = std::make_unique<VoiceToolRunner>(this, VoiceToolRunner::Folders {m_folders.get()}, &m_clock);
        m_changed.clear();
        m_attachments.clear();
        m_uploading.clear();
        m_thisIsStudio = false;
        QObject::connect(m_runner.get(), &VoiceToolRunner::entryChanged, [this](const VoiceEntry &e) { m_changed.push_back(e); });
        QObject::connect(m_runner.get(), &VoiceToolRunner::uploadingChanged, [this](bool on) { m_uploading.push_back(on); });
        // An empty list makes the service answer everything again. readAskingAndNoTranscript
        // leaves subscribe unanswered when it ends, and a failed check leaves its case early, so
        // the reset has to be here and not only at the end of a case.
        m_studio.standin->control("POST", "/test/quiet", QJsonObject {{"types", QJsonArray {}}});
        m_studio.standin->control("POST", "/test/refuse", QJsonObject {{"types", QJsonArray {}}});
        forgetAll();
        // The model knows the handles from the session list it is given first.
        call("list_sessions", {}, false);
    }

    void listAndHandles()
    {
        const auto out = outputOf(call("list_sessions", {}, false));
        const auto *list = out.member("sessions").arrayValue();
        QVERIFY(list);
        QStringList handles;
        for (const VoiceJSON &s : *list)
            handles << *s.member("handle").stringValue();
        // The link's order (waiting, working, idle, gone), computer after computer.
        QCOMPARE(handles.mid(0, 2), (QStringList {"login", "7f3a"}));
        // The three idle sessions are compared as a set, because their order among themselves is
        // not fixed by this test. Positions 2 to 4 hold them.
        QCOMPARE(QSet<QString>(handles.begin() + 2, handles.begin() + 5), (QSet<QString> {"read", "web", "docs"}));
        QCOMPARE(handles.mid(5), (QStringList {"old", "7f3a-2"}));
        QCOMPARE((*list)[0].member("asking"), VoiceJSON("permission"));
        QCOMPARE((*list)[1].member("agent"), VoiceJSON("Claude"));
        QCOMPARE((*list)[6].member("agent"), VoiceJSON("Codex"));
        for (const VoiceJSON &s : *list)
            if (s.member("handle") == VoiceJSON("web"))
                QCOMPARE(s.member("agent"), VoiceJSON("Aider"));
        // Handles are found without regard to case or outer spaces, and a title works as well when
        // only one session has it.
        QCOMPARE(m_runner->find(QStringLiteral("  7F3A "))->second.macId, QStringLiteral("studio"));
        QCOMPARE(m_runner->find(QStringLiteral("7f3a-2"))->second.macId, QStringLiteral("laptop"));
        QCOMPARE(m_runner->find(QStringLiteral("login limit"))->second.session.id, QStringLiteral("qv-login"));
        // This succeeds although two sessions are titled Docs, because docs is also a handle and
        // the handle decides.
        QCOMPARE(m_runner->find(QStringLiteral("docs "))->second.session.id, QStringLiteral("qv-docs"));
        // "Docs" is the title of two sessions: as a title it names none.
        VoiceToolRunner fresh(this, {}, &m_clock);
        // A new runner has listed nothing and so has no handles yet. Only the title is left to
        // match, and two sessions share it.
        QVERIFY(!fresh.find(QStringLiteral("DOCS")));
        QCOMPARE(outputOf(call("read_session", {{"handle", "Nope"}})).text(),
            QStringLiteral("{\"error\":\"No session has the handle Nope. Call list_sessions for the handles.\"}"));
        QCOMPARE(outputOf(call("List_sessions", {})).text(), QStringLiteral("{\"error\":\"There is no tool named List_sessions.\"}"));
    }

    void nothingActsWithoutTheOwner()
    {
        const QJsonObject send {{"handle", "7f3a"}, {"text", "go on"}};
        // The missing text is reported even though the call may not act: the arguments are checked
        // before the owner rule.
        QCOMPARE(outputOf(call("send_to_session", {{"handle", "7f3a"}}, false)).member("error"), VoiceJSON("send_to_session needs a handle and a text."));
        QVERIFY(outputOf(call("send_to_session", send, false)).member("error").stringValue()->startsWith(QStringLiteral("Nothing was sent: the owner did not ask")));
        QVERIFY(outputOf(call("create_session", {{"title", "t"}, {"purpose", "p"}, {"project_context", "relay"}}, false))
                    .member("error").stringValue()->startsWith(QStringLiteral("Nothing was started: the owner did not ask")));
        const auto stop = call("stop_listening", {{"mode", "end"}}, false);
        QCOMPARE(outputOf(stop).member("error"), VoiceJSON("The microphone stays on: the owner did not ask for this in this turn."));
        // With neither a listening change nor a receipt in the outcome, the caller has nothing to
        // carry out or to show.
        QVERIFY(!stop.listening && !stop.receipt);
        QCOMPARE(outputOf(call("route_session", {{"intent", "relay"}, {"action", "prompt"}}, false)).member("error"),
            VoiceJSON("Nothing is routed for a prompt: the owner did not ask for one in this turn."));
        QVERIFY(m_runner->routed.empty());
        // Reading and routing for a read still run.
        QCOMPARE(outputOf(call("route_session", {{"intent", "the relay one"}, {"action", "read"}}, false)).member("decision"), VoiceJSON("route"));
        // A route for reading leaves no entry in routed. If it did, a later send could pass on the
        // strength of a question that only asked to read.
        QVERIFY(m_runner->routed.empty());
        // A waiting attachment must not open another way out: the send is refused as before, and
        // the count below shows that no upload went ahead of the refusal.
        m_attachments = {VoiceAttachment {"a1", "a.png", "image/png", QByteArray("png"), true, {}, {}, {}}};
        QVERIFY(outputOf(call("send_to_session", send, false)).member("error").stringValue());
        QCOMPARE(actionsReceived(), 0);
    }

    void sendNeedsARouteInThisTurn()
    {
        const QJsonObject send {{"handle", "7f3a"}, {"text", "go on"}};
        // The call may act and the handle is right, yet it is refused: the owner's turn and a
        // route made in it are both needed.
        QVERIFY(outputOf(call("send_to_session", send)).member("error").stringValue()->startsWith(QStringLiteral("Nothing was sent: Relay fix was not routed")));
        const auto routed = call("route_session", {{"intent", "the relay fix"}, {"action", "prompt"}});
        QCOMPARE(outputOf(routed).member("handle"), VoiceJSON("7f3a"));
        QVERIFY(routed.record && routed.record->decision == QStringLiteral("route"));
        // The owner began to speak again: the earlier turn's route no longer counts.
        m_runner->routed.clear();
        QVERIFY(outputOf(call("send_to_session", send)).member("error").stringValue()->contains(QStringLiteral("was not routed in this turn")));
        QCOMPARE(actionsReceived(), 0);
        // A gone session is refused as ended, before the route is looked at.
        QCOMPARE(outputOf(call("send_to_session", {{"handle", "old"}, {"text", "x"}})).member("error"), VoiceJSON("old has ended. Nothing was sent."));
    }

    // Each row sets how the service treats an input frame and which delivery the tool must report
    // for it.
    void deliveries_data()
    {
        QTest::addColumn<QString>("service"); // how the service answers "input"
        QTest::addColumn<QString>("state");
        QTest::newRow("sent") << "answers" << "sent";
        QTest::newRow("queued") << "quiet" << "queued";
        QTest::newRow("failed") << "refuses" << "failed";
    }
    void deliveries()
    {
        QFETCH(QString, service);
        QFETCH(QString, state);
        if (service == QLatin1String("quiet"))
            m_studio.standin->control("POST", "/test/quiet", QJsonObject {{"types", QJsonArray {"input"}}});
        if (service == QLatin1String("refuses"))
            m_studio.standin->control("POST", "/test/refuse", QJsonObject {{"types", QJsonArray {"input"}}, {"message", "No."}});
        call("route_session", {{"intent", "relay fix"}, {"action", "prompt"}});
        // The line breaks become one space, so the text is 9 + 1200 = 1209 characters and is cut
        // to 1000: "line one " and 991 times w.
        const QString text = QString(1200, QLatin1Char('w'));
        // A prompt the service leaves unanswered waits out the whole delivery poll.
        const auto sent = call("send_to_session", {{"handle", "7f3a"}, {"text", "line one\n\n" + text}}, true,
            service == QLatin1String("quiet") ? std::function<bool()>([] { return true; }) : afterStudioAnswered());
        const VoiceJSON out = outputOf(sent);
        QVERIFY(sent.receipt);
        QCOMPARE(VoiceEntry::deliveryName(*sent.receipt->delivery), state);
        // Routes are kept under the computer's id and the session's id, since the session id alone
        // occurs on two computers. The receipt carries the confidence of the route that allowed
        // the send.
        QCOMPARE(sent.receipt->confidence, m_runner->routed.at("studio/qv-7f3a"));
        QCOMPARE(sent.receipt->text.size(), 1000);
        QVERIFY(sent.receipt->text.startsWith(QStringLiteral("line one w")));
        // A refused prompt still gives a receipt, but the output holds an error and no state, and
        // the service's own message "No." does not appear in it.
        if (state == QLatin1String("failed")) {
            QCOMPARE(out.member("error"), VoiceJSON("Relay fix did not take it. Nothing was sent."));
        } else {
            QCOMPARE(out.member("state"), VoiceJSON(state));
            QCOMPARE(out.member("to"), VoiceJSON("Relay fix"));
        }
        if (state == QLatin1String("queued"))
            QCOMPARE(out.member("note"), VoiceJSON("Studio has not confirmed it yet. Say it is queued, not that it was sent."));
        const QJsonArray inputs = m_studio.received("input");
        // One frame in each of the three states: a refused or unanswered prompt reached the
        // service too, and none is sent twice.
        QCOMPARE(inputs.size(), 1);
        QCOMPARE(inputs[0].toObject().value("text").toString(), sent.receipt->text);
        // The receipt's id is built from the id of the prompt on the wire. That is how delivery
        // can look up the current state of an old receipt, as the next check does.
        QCOMPARE(sent.receipt->id, "receipt-" + inputs[0].toObject().value("id").toString());
        QCOMPARE(m_runner->delivery(sent.receipt->id, QStringLiteral("studio")), *sent.receipt->delivery);
        // Let the outbox settle for the next case.
        m_studio.standin->control("POST", "/test/quiet", QJsonObject {{"types", QJsonArray {}}});
        m_studio.standin->control("POST", "/test/refuse", QJsonObject {{"types", QJsonArray {}}});
        // Runs after the two resets, because a queued prompt can only settle once the service
        // answers input again.
        settleOutbox();
    }

    void emptyTextIsRefused()
    {
        // The route is made first, so that the refusal below can only come from the text, which is
        // nothing but spaces and line breaks.
        call("route_session", {{"intent", "relay fix"}, {"action", "prompt"}});
        QCOMPARE(outputOf(call("send_to_session", {{"handle", "7f3a"}, {"text", " \n \r\n "}})).member("error"), VoiceJSON("The text was empty. Nothing was sent."));
        QCOMPARE(m_studio.received("input").size(), 0);
    }

    void uploads()
    {
        QTemporaryDir dir;
        QFile notes(dir.filePath("notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("some notes");
        notes.close();
        // The image is held in memory and has exactly 2 MiB, the largest size that passes here.
        // The second attachment has no bytes, only a path and its size of 10.
        m_attachments = {VoiceAttachment {"a1", "shot.png", "image/png", QByteArray(2 * 1024 * 1024, 'p'), true, {}, {}, {}},
            VoiceAttachment {"a2", "notes.txt", "text/plain", {}, false, {}, notes.fileName(), 10}};
        call("route_session", {{"intent", "relay fix"}, {"action", "prompt"}});
        // Another computer: the file that goes by its path is read and uploaded too.
        const auto sent = call("send_to_session", {{"handle", "7f3a"}, {"text", "look"}}, true, afterStudioAnswered());
        QCOMPARE(outputOf(sent).member("state"), VoiceJSON("sent"));
        const QJsonArray ups = m_studio.received("attachment");
        QCOMPARE(ups.size(), 2);
        QCOMPARE(QByteArray::fromBase64(ups[1].toObject().value("data").toString().toLatin1()), QByteArray("some notes"));
        const QString input = m_studio.received("input")[0].toObject().value("text").toString();
        // The prompt is the spoken text followed by one bracket for each attachment, in their
        // order, naming the place on the other computer. The receipt checked next keeps only the
        // spoken text.
        QVERIFY2(input.startsWith("look (attached image: ") && input.contains(".quorvel/attachments/qv-7f3a/shot.png) (attached file: ")
                     && input.endsWith("/qv-7f3a/notes.txt)"), qPrintable(input));
        QCOMPARE(sent.receipt->text, QStringLiteral("look"));
        // Lists the ids that really went. After a refusal the list is empty, which tells the
        // caller to keep them all waiting.
        QCOMPARE(sent.sentAttachments, (std::vector<QString> {"a1", "a2"}));
        QCOMPARE(sent.receipt->attachments->at(1).bytes, 10);
        // Two files give one on and one off: the signal spans the whole batch, not each file.
        QCOMPARE(m_uploading, (std::vector<bool> {true, false}));
        forgetAll();
        // This computer: the path goes as it is.
        m_thisIsStudio = true;
        // The braces copy the element into a temporary list before the vector lets go of its old
        // contents, so assigning from its own element is sound.
        m_attachments = {m_attachments[1]};
        m_uploading.clear();
        // No new route is needed: the one made above is still in routed, as nothing has cleared it
        // since.
        const auto here = call("send_to_session", {{"handle", "7f3a"}, {"text", "look"}}, true, afterStudioAnswered());
        QCOMPARE(m_studio.received("attachment").size(), 0);
        QCOMPARE(m_studio.received("input")[0].toObject().value("text").toString(), "look (attached file: " + notes.fileName() + ")");
        QVERIFY(m_uploading.empty());
        forgetAll();
        // Too large: nothing is sent and the attachments stay.
        m_thisIsStudio = false;
        QFile big(dir.filePath("big.bin"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // 2097153 bytes, one more than the limit that the image above just met.
        big.write(QByteArray(2 * 1024 * 1024 + 1, 'b'));
        big.close();
        m_attachments = {VoiceAttachment {"a3", "big.bin", "", {}, false, {}, big.fileName(), big.size()}};
        const auto refusedBig = call("send_to_session", {{"handle", "7f3a"}, {"text", "look"}});
        QCOMPARE(outputOf(refusedBig).member("error"),
            VoiceJSON("big.bin could not be sent to Studio: That file is too large to send. Nothing was sent, and what the owner attached still waits. Tell the owner."));
        QVERIFY(refusedBig.sentAttachments.empty() && !refusedBig.receipt);
        QCOMPARE(actionsReceived(), 0);
        settleOutbox();
    }

    // The number of entries is held between 1 and 12 and is 6 when absent or not a number. A
    // fraction is cut, not rounded: 2.9 gives 2.
    void readSession_data()
    {
        QTest::addColumn<QJsonValue>("entries");
        QTest::addColumn<int>("count");
        QTest::newRow("0") << QJsonValue(0) << 1;
        QTest::newRow("50") << QJsonValue(50) << 12;
        QTest::newRow("x") << QJsonValue("x") << 6;
        QTest::newRow("absent") << QJsonValue() << 6;
        QTest::newRow("2.9") << QJsonValue(2.9) << 2;
        // Far beyond the range of an int, where a plain conversion is undefined in C++, so the
        // value has to be limited while it is still a double.
        QTest::newRow("1e300") << QJsonValue(1e300) << 12;
    }
    void readSession()
    {
        QFETCH(QJsonValue, entries);
        QFETCH(int, count);
        QJsonObject args {{"handle", "read"}};
        if (!entries.isUndefined() && !entries.isNull())
            args.insert("entries", entries);
        // The clock stands still for this call, so the entries must come from the service's answer
        // and not from a wait that ran out. A tool that needed the clock here would end in drive's
        // qFatal.
        const VoiceJSON out = outputOf(call("read_session", args, false, [] { return false; }));
        const auto *list = out.member("entries").arrayValue();
        QVERIFY2(list, qPrintable(out.text()));
        QCOMPARE(int(list->size()), count);
        const VoiceJSON &last = list->back();
        QCOMPARE(last.member("who"), VoiceJSON("agent"));
        QCOMPARE(*last.member("text").stringValue(), QString(500, 'a') + QStringLiteral(" […] ") + QString(1000, 'c'));
        // A note would mean that there is no transcript or that the data may be old, so its
        // absence shows that the answer came in time.
        QVERIFY(out.member("note").isNull());
        QCOMPARE(out.member("status"), VoiceJSON("idle"));
        QCOMPARE(actionsReceived(), 0);
    }

    void readAskingAndNoTranscript()
    {
        const VoiceJSON login = outputOf(call("read_session", {{"handle", "login"}}, false, [] { return false; }));
        QCOMPARE(login.member("waiting_for"), VoiceJSON("answer"));
        // Comparing the text of the whole object also proves that nothing else about the prompt is
        // given out. The keys come in alphabetical order.
        QCOMPARE(login.member("asking").text(),
            QStringLiteral("{\"detail\":\"rm -rf build\",\"kind\":\"permission\",\"note\":\"Only the owner can answer this, on the card in the app.\",\"tool\":\"Bash\"}"));
        const VoiceJSON web = outputOf(call("read_session", {{"handle", "web"}}, false));
        QCOMPARE(web.text(), QStringLiteral("{\"last_line\":\"last of web\",\"note\":\"This session has no transcript to read.\",\"status\":\"idle\",\"title\":\"web\"}"));
        // The computer does not answer in time.
        m_studio.standin->control("POST", "/test/quiet", QJsonObject {{"types", QJsonArray {"subscribe"}}});
        // The clock moves freely here, so the wait for the unanswered subscription runs out at
        // once in real time. The call still returns what the link holds, with a note, instead of
        // an error.
        const VoiceJSON late = outputOf(call("read_session", {{"handle", "docs"}}, false));
        QCOMPARE(late.member("note"), VoiceJSON("Studio did not answer in time: this is what the app last held, and it may be old or empty."));
        QCOMPARE(late.member("entries").text(), QStringLiteral("[]"));
    }

    void stopListening()
    {
        const auto check = [&](QJsonObject args, const char *expected) {
            const auto o = call("stop_listening", args);
            return outputOf(o).text() == QLatin1String(expected);
        };
        // The mode is read without regard to case, but minutes given as the string "7" is not
        // taken as a number, and the default of 5 applies.
        QVERIFY(check({{"mode", "PAUSE"}, {"minutes", "7"}}, "{\"minutes\":5,\"note\":\"The microphone goes off when you have finished speaking. Only the owner pressing the circle turns it back on.\",\"state\":\"pausing\"}"));
        // Without a mode the tool pauses. The minutes are kept between 1 and 30, so 0.9 is raised
        // to 1 and 45 lowered to 30, and the huge values on the next lines end at the same bounds.
        QCOMPARE(call("stop_listening", {{"minutes", 0.9}}).listening->minutes, 1);
        QCOMPARE(call("stop_listening", {{"minutes", 45}}).listening->minutes, 30);
        QCOMPARE(call("stop_listening", {{"minutes", -1e300}}).listening->minutes, 1);
        QCOMPARE(call("stop_listening", {{"minutes", 1e300}}).listening->minutes, 30);
        const auto end = call("stop_listening", {{"mode", "end"}});
        QCOMPARE(end.listening->mode, VoiceListening::Mode::end);
        QCOMPARE(end.receipt->text, QStringLiteral("Conversation ended by voice"));
        QCOMPARE(outputOf(call("stop_listening", {{"mode", "later"}})).member("error"), VoiceJSON("stop_listening takes the mode pause or end."));
        QCOMPARE(actionsReceived(), 0);
    }

    void createRefusals()
    {
        const QJsonObject ok {{"title", "New thing"}, {"purpose", "To try."}, {"project_context", "relay"}};
        // Set by hand to reach the limit without starting three sessions. The arguments are
        // otherwise complete, so the limit alone refuses the call.
        m_runner->started = 3;
        QCOMPARE(outputOf(call("create_session", ok)).member("error"),
            VoiceJSON("This conversation has started 3 sessions, which is the limit. The owner can start more in the Sessions tab."));
        // The count still stands at 3, yet the missing title is what gets reported: the arguments
        // are checked before the limit.
        QCOMPARE(outputOf(call("create_session", {{"purpose", "p"}, {"project_context", "relay"}})).member("error"), VoiceJSON("create_session needs a title."));
        m_runner->started = 0;
        const VoiceJSON path = outputOf(call("create_session", {{"title", "t"}, {"purpose", "p"}, {"project_context", "~/code/relay"}}));
        QCOMPARE(path.member("error"), VoiceJSON("A project is named, never given as a path. Nothing was started."));
        QStringList known;
        for (const VoiceJSON &k : *path.member("known_projects").arrayValue())
            known << *k.stringValue();
        // Names come computer by computer, and on the laptop the pinned codexwork stands before
        // books, the folder of a session. Each is the last part of a folder's path, relay appears
        // once although two sessions use it, and the folder of the gone session is left out.
        QCOMPARE(known.mid(4), (QStringList {"codexwork", "books", "shellonly"}));
        known = known.mid(0, 4);
        known.sort();
        QCOMPARE(known, (QStringList {"café", "login", "relay", "web"}));
        QCOMPARE(outputOf(call("create_session", {{"title", "t"}, {"purpose", "p"}, {"project_context", "nowhere"}})).member("error"),
            VoiceJSON("No known project is called nowhere. Nothing was started. Ask the owner which project they mean."));
        // The name is known from the mini's pinned folder, so the search succeeds and the refusal
        // comes from the next step, the choice of an agent.
        QCOMPARE(outputOf(call("create_session", {{"title", "t"}, {"purpose", "p"}, {"project_context", "shellonly"}})).member("error"),
            VoiceJSON("Mini offers no coding agent. Nothing was started."));
        QCOMPARE(actionsReceived(), 0);
    }

    void createWithAccentsAndFirstPrompts_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("screen");
        QTest::addColumn<QString>("delivery");
        QTest::addColumn<QString>("note");
        // No screen is set for this row: the codex prompt goes out without waiting for an input
        // box, unlike the claude rows below.
        QTest::newRow("codex at once") << "codexwork" << "Codex run" << QStringList {} << "sent" << "";
        QTest::newRow("claude trust question") << "relay" << "Trust check"
            << QStringList {"Do you trust the files in this folder?", "❯ 1. Yes, I trust this folder", "  2. No, exit"} << "failed"
            << "The folder asks to be trusted first. The owner answers that in the session, and the first prompt was not sent.";
        // CAFE has to find the folder café, so case and accents are both ignored. The line with ">
        // " under the rule is what shows the agent to be ready.
        QTest::newRow("claude input box") << "CAFE" << "Ready box" << QStringList {"Welcome", "────────────", "> "} << "sent" << "";
        // The screen never shows an input box, so the wait runs to its end on the test's clock and
        // the prompt is given up.
        QTest::newRow("claude never ready") << "login" << "Slow start" << QStringList {"Loading…"} << "failed"
            << "The agent was not ready in time. The first prompt was not sent.";
    }
    void createWithAccentsAndFirstPrompts()
    {
        QFETCH(QString, project);
        QFETCH(QString, title);
        QFETCH(QStringList, screen);
        QFETCH(QString, delivery);
        QFETCH(QString, note);
        ToolComputer &computer = project == QLatin1String("codexwork") ? m_laptop : m_studio;
        // The id is worked out as the service forms it, "Codex run" giving qv-codex-run, so that
        // the screen can be set before the session exists. If the two ever differ, the screen
        // belongs to no session.
        const QString id = "qv-" + title.toLower().replace(' ', '-');
        if (!screen.isEmpty())
            computer.standin->control("POST", "/test/screen", QJsonObject {{"sessionId", id}, {"lines", QJsonArray::fromStringList(screen)}});
        // Also holds the clock while a screen is on its way. Otherwise the wait for readiness
        // could run out although the screen that decides the case had not arrived.
        auto quietLinks = [&] {
            for (const auto &p : computer.link->outbox().prompts)
                if (p.state.kind == OutgoingPrompt::State::Kind::sending)
                    return false;
            return !computer.link->hasPendingCreate() && !computer.link->hasPendingScreen(id);
        };
        const auto out = call("create_session",
            {{"title", title}, {"purpose", "To see."}, {"project_context", project}, {"initial_prompt", "  start\nnow "}}, true, quietLinks);
        const VoiceJSON reply = outputOf(out);
        QVERIFY2(reply.member("error").isNull(), qPrintable(reply.text()));
        QCOMPARE(reply.member("title"), VoiceJSON(title.toLower().replace(' ', '-')));
        QVERIFY(reply.member("initial_prompt").stringValue());
        QCOMPARE(out.receipt->kind, VoiceEntry::Kind::started);
        // The tool returns before the first prompt is delivered, so the receipt says queued even
        // in the rows that end in sent or failed.
        QCOMPARE(out.receipt->delivery, VoiceEntry::Delivery::queued);
        QCOMPARE(out.receipt->prompt, QStringLiteral("start now"));
        QCOMPARE(out.receipt->sessionId, id);
        QCOMPARE(m_runner->started, 1);
        QCOMPARE(computer.received("session.create").size(), 1);
        // The first prompt's task reports once.
        for (int i = 0; i < 20000 && m_changed.empty(); ++i) {
            QTest::qWait(2);
            // The prompt's task goes on after the call has returned and drive no longer moves the
            // clock, so the test has to do it here under the same condition.
            if (quietLinks())
                m_clock.advance(100ms);
        }
        QCOMPARE(m_changed.size(), size_t(1));
        // The report carries the receipt's id: it updates the entry already given and does not add
        // a second one.
        QCOMPARE(m_changed[0].id, out.receipt->id);
        QCOMPARE(VoiceEntry::deliveryName(*m_changed[0].delivery), delivery);
        QCOMPARE(m_changed[0].note.value_or(QString()), note);
        const QJsonArray inputs = computer.received("input");
        QCOMPARE(inputs.size(), delivery == QLatin1String("sent") ? 1 : 0);
        if (!inputs.isEmpty())
            QCOMPARE(inputs[0].toObject().value("text").toString(), QStringLiteral("start now"));
        // The trust question is never answered by the tool.
        QCOMPARE(computer.received("key").size() + computer.received("prompt.answer").size(), 0);
        // The computers are shared by all rows and cases, so the new session is removed, and the
        // link must have dropped it before the next listing, or the handles and their order would
        // change.
        computer.link->killSession(id);
        QVERIFY(QTest::qWaitFor([&] { return !computer.link->session(id); }, 5000));
    }
};

QTEST_GUILESS_MAIN(TestVoiceTools)
#include "test_voice_tools.moc"
