// Reading the service's frames: every kind from a hand-written fixture, the unknown kind,
// the lenient readings, and the frames that must fail.

#include "Protocol/DaemonFrame.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace quorvel;
using quorvel::test::jq;
using DF = DaemonFrame;

namespace {

// Reads the literal as UTF-8, which matters for expected values outside ASCII such as the "…" in a
// masked key or the "é" in a session id.
QString s(const char *text) { return QString::fromUtf8(text); }

// Expected dates go through wire::parseDate, so they can be written in the same text form as in
// the frames. Text it can't read gives an invalid QDateTime instead of stopping the test.
QDateTime utc(const char *text)
{
    auto d = wire::parseDate(QString::fromLatin1(text));
    return d ? *d : QDateTime();
}

// Takes the file's name without ".json", so "pong" opens tests/fixtures/frames/pong.json.
// QUORVEL_SOURCE_DIR has to be a string literal, because it is joined to the path by literal
// concatenation.
QByteArray fixture(const QString &name)
{
    QFile f(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/fixtures/frames/") + name + QStringLiteral(".json"));
    // An unopened file ends the whole test program. QFAIL can't be used here: it expands to a
    // plain return, and this function has to return bytes.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

// A decode error is not caught here. It leaves as wire::DecodeError and fails the test function
// that asked for the fixture.
DaemonFrame load(const char *name) { return DaemonFrame::decode(fixture(QString::fromLatin1(name))); }

// A copy of the case's payload, so that it outlives the frame it came from.
template <class C>
C expect(const DaemonFrame &f)
{
    // as<C>() gives null when the frame holds another case. That ends the program with the frame's
    // type in the message, so callers can use the result without checking it.
    const C *c = f.as<C>();
    if (!c)
        qFatal("frame of type %s decoded to another case", qPrintable(f.type()));
    return *c;
}

} // namespace

// Qt Test runs each private slot as a test. A slot with a twin named "_data" runs once per row of
// the table that the twin fills, and QFETCH picks a column by the exact name given to addColumn,
// with the same type. The tests fall into fixture checks, field by field checks per group of
// frames, lenient readings, failures with their error details, and equality. A failed QCOMPARE or
// QVERIFY returns from the slot, so the checks after it don't run for that row.
class TestDaemonFrames : public QObject {
    Q_OBJECT

private slots:
    // Every fixture file reads as the case its "type" names, and type() gives that string back.
    void everyFixtureDecodes_data()
    {
        // Rows come from the directory listing, so a fixture added there is tested without
        // touching this code. The row is labelled with the file name, while the column holds it
        // without its ending: "pong.json" loses five characters and becomes "pong".
        QTest::addColumn<QString>("file");
        const QDir dir(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/fixtures/frames"));
        // Sorting by name keeps the rows in the same order from one run to the next.
        for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(name)) << name.chopped(5);
    }
    void everyFixtureDecodes()
    {
        QFETCH(QString, file);
        const QByteArray bytes = fixture(file);
        // The expected type is taken from the JSON object directly, not from the frame, so the
        // decoder is not compared with itself.
        const QString type = wire::parseObject(bytes).value(QLatin1StringView("type")).toString();
        const DaemonFrame f = DaemonFrame::decode(bytes);
        QCOMPARE(f.type(), type);
        // The type check above can't catch a known kind that fell back to Unknown, because Unknown
        // keeps the type string too. This line does: the fixture "unknown" is the one file that
        // may decode to that case.
        QCOMPARE(f.isUnknown(), file == QLatin1StringView("unknown"));
        // The shared decoder reads frames the same way.
        QVERIFY(wire::wireDecoder.decode<DaemonFrame>(QByteArrayView(bytes)) == f);
    }

    // Looks from the other side: it decodes the fixtures, marks the variant case each one lands
    // in, then requires every case to be marked. A case added to DF::Payload therefore fails here
    // until a fixture decodes to it.
    void everyKnownTypeHasAFixture()
    {
        const QDir dir(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/fixtures/frames"));
        // One flag per alternative of the variant, Unknown included, indexed by the alternative's
        // position in DF::Payload.
        std::vector<bool> seen(std::variant_size_v<DF::Payload>, false);
        for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files))
            seen[DaemonFrame::decode(fixture(name.chopped(5))).payload().index()] = true;
        // The number in the message is the zero-based position of the case in the variant, which
        // is how to find the kind that lacks a fixture.
        for (size_t i = 0; i < seen.size(); ++i)
            QVERIFY2(seen[i], qPrintable(QStringLiteral("no fixture decodes to case %1").arg(i)));
    }

    // A computer's name with direction controls reads without them, by whichever frame it comes.
    void aComputersNameReadsWithoutDirectionControls_data()
    {
        // Both rows carry the same daemon object, once inside "welcome" and once inside "paired".
        QTest::addColumn<QByteArray>("frame");
        const QByteArray daemon = R"({"id":"d-1","name":"Stu\u202eoidd\u202c \u2066x\u2069\u202a\u202b\u202d\u2067\u2068","version":"1"})";
        QTest::newRow("welcome") << QByteArray(R"({"type":"welcome","protocol":1,"daemon":)" + daemon + "}");
        QTest::newRow("paired") << QByteArray(R"({"type":"paired","token":"t","daemon":)" + daemon + "}");
    }
    void aComputersNameReadsWithoutDirectionControls()
    {
        QFETCH(QByteArray, frame);
        const DaemonFrame f = DaemonFrame::decode(frame);
        // The two cases keep the daemon in different places, directly in Welcome but under
        // response in Paired. A frame that is neither reaches expect<DF::Paired> and ends the
        // program there.
        const DaemonInfo info = f.is<DF::Welcome>() ? expect<DF::Welcome>(f).daemon : expect<DF::Paired>(f).response.daemon;
        // The ordinary space survives: "Stu", "oidd", " " and "x" are what is left once the nine
        // controls are gone.
        QCOMPARE(info.name, s("Stuoidd x"));
    }

    void connectionFrames()
    {
        // expect returns by value, and binding the result to a const reference keeps that copy
        // alive to the end of the function. The frame made by load is gone after this statement.
        const auto &w = expect<DF::Welcome>(load("welcome"));
        QCOMPARE(w.protocol, 1);
        QCOMPARE(w.daemon.id, s("d-7f3a"));
        QCOMPARE(w.daemon.name, s("Studio"));
        QCOMPARE(w.daemon.version, s("0.1.12"));
        QCOMPARE(w.daemon.os, s("linux"));
        // Has to come before the two lines that dereference relay. When the check fails it returns
        // from the test, so an empty optional is not dereferenced.
        QVERIFY(w.daemon.relay.has_value());
        QCOMPARE(w.daemon.relay->url, s("https://relay.example.net"));
        QCOMPARE(w.daemon.relay->id, s("r-42"));
        QCOMPARE(w.daemon.e2e, 1);
        QCOMPARE(w.daemon.term, 1);
        QCOMPARE(w.daemon.folders, 2);
        // A key the frame doesn't carry shows as an empty optional, which is different from a
        // value that is present but blank.
        QVERIFY(!w.daemon.voice.has_value());
        QVERIFY(w.daemon.agents.has_value());
        QCOMPARE(w.daemon.agents->size(), size_t(2));
        QCOMPARE(w.daemon.agents->at(0).kind, AgentKind::claude());
        QCOMPARE(w.daemon.agents->at(0).models->size(), size_t(2));
        QCOMPARE(w.daemon.agents->at(1).name, s("Shell"));

        const auto &p = expect<DF::Paired>(load("paired"));
        QCOMPARE(p.response.token, s("tok-9c1"));
        QCOMPARE(p.response.daemon.id, s("d-7f3a"));
        QVERIFY(!p.response.daemon.key.has_value());

        const auto &e = expect<DF::Error>(load("error"));
        QCOMPARE(e.code, ErrorCode::tooManyAttempts);
        QCOMPARE(e.message, s("Too many wrong codes."));
        QCOMPARE(e.ref, s("pair"));
        QCOMPARE(e.id, s("req-3"));
        // The text has a fraction of a second, so this also covers dates with milliseconds. The
        // prompt fixture covers a date without them.
        QCOMPARE(e.pausedUntil, utc("2025-06-01T09:30:05.250Z"));

        QCOMPARE(expect<DF::Pong>(load("pong")).t, 1748770205250.5);
        QVERIFY(load("unpaired").is<DF::Unpaired>());
        // Nothing is lost about which kind it was: Unknown carries the type string the service
        // sent.
        QCOMPARE(expect<DF::Unknown>(load("unknown")).type, s("session.renamed"));
    }

    void sessionFrames()
    {
        // The reference names a member of the temporary returned by expect, which keeps the whole
        // temporary alive, so list stays valid to the end of the function.
        const auto &list = expect<DF::Sessions>(load("sessions")).sessions;
        QCOMPARE(list.size(), size_t(2));
        QCOMPARE(list[0].id, s("s1"));
        QCOMPARE(list[0].status, SessionStatus::waiting);
        QCOMPARE(list[0].waitingFor, WaitingFor::answer);
        QCOMPARE(list[0].statusSince, utc("2025-06-01T09:30:05.250Z"));
        QCOMPARE(list[0].order, 0);
        // context, like step, background, plan and changes below, is reached through an arrow, so
        // the fixture must carry these keys for the check to be meaningful.
        QCOMPARE(list[0].context->size, 200000);
        QCOMPARE(list[1].agent, AgentKind::codex());
        QCOMPARE(list[1].step->text, s("Running tests"));
        QCOMPARE(list[1].background->at(0).title, s("Dev server"));
        // QString compares a null and an empty string as equal, so this accepts a last line that
        // is "" in the JSON.
        QCOMPARE(list[1].lastLine, QString());
        QCOMPARE(list[1].createdAt, utc("2025-06-01T08:10:00.500Z"));

        const Session &u = expect<DF::SessionUpdated>(load("session.updated")).session;
        QCOMPARE(u.status, SessionStatus::idle);
        QCOMPARE(u.title, s("Fix login"));
        QCOMPARE(u.plan->file, s("plan.md"));
        QCOMPARE(u.changes->added, 10);

        QCOMPARE(expect<DF::SessionRemoved>(load("session.removed")).sessionId, s("s9"));
        // The order is the frame's own, g2 before g1, so a decoder that sorted the ids would fail.
        // The parentheses around the vector are needed because the preprocessor would otherwise
        // split the macro's arguments at the commas inside the braces.
        QCOMPARE(expect<DF::Groups>(load("groups")).order, (std::vector<QString> {s("g2"), s("g1"), s("g3")}));

        // This frame keeps its fields directly in the case, while AttachmentSaved below wraps them
        // in a member named saved.
        const auto &sent = expect<DF::InputSent>(load("input.sent"));
        QCOMPARE(sent.id, s("p-7"));
        QCOMPARE(sent.sessionId, s("s1"));

        const auto &saved = expect<DF::AttachmentSaved>(load("attachment.saved")).saved;
        QCOMPARE(saved.id, s("up-1"));
        QCOMPARE(saved.sessionId, s("s1"));
        QCOMPARE(saved.path, s("/tmp/quorvel/up-1/shot.png"));
        QCOMPARE(saved.bytes, 20480);
    }

    void terminalFrames()
    {
        // Binding to the screen member keeps the whole temporary DF::Screen alive, the same way as
        // for the session list.
        const Screen &sc = expect<DF::Screen>(load("screen")).screen;
        QCOMPARE(sc.sessionId, s("s1"));
        QCOMPARE(sc.seq, 17);
        QCOMPARE(sc.cols, 80);
        QCOMPARE(sc.rows, 3);
        // The double space in "a  b" and the trailing space in "$ " must survive. Trimming or
        // collapsing them would move text away from its column.
        QCOMPARE(sc.lines, (std::vector<QString> {s("$ ls"), s("a  b"), s("$ ")}));
        // The styled text is the same line as above with its escape sequences left in: "$ ls" with
        // the "$" in bold. The decoder passes these sequences on and doesn't interpret them.
        QCOMPARE(sc.styled->at(0), s("\x1b[1m$\x1b[0m ls"));
        QCOMPARE(sc.cursor.row, 2);
        QCOMPARE(sc.cursor.col, 2);
        QCOMPARE(sc.start, 120);
        QCOMPARE(sc.epoch, 3);

        const History &h = expect<DF::History>(load("history")).history;
        QCOMPARE(h.sessionId, s("s1"));
        QCOMPARE(h.epoch, 3);
        QCOMPARE(h.start, 100);
        QCOMPARE(h.lines, (std::vector<QString> {s("one"), s("two")}));
        // styled is a plain list here but an optional one on a screen. The failure table matches
        // this: a history without "styled" is refused, whereas a screen without it reads.
        QCOMPARE(h.styled.at(1), s("\x1b[31mtwo\x1b[0m"));

        const auto &out = expect<DF::TermOutput>(load("term.output"));
        QCOMPARE(out.sessionId, s("s1"));
        // The data arrives as base64 and is compared as decoded bytes. The literal holds no zero
        // byte, so QByteArray can find its length by itself.
        QCOMPARE(out.data, QByteArray("\x1b[1mbold\x1b[0m\r\n"));
        QVERIFY(out.reset);

        const auto &closed = expect<DF::TermClosed>(load("term.closed"));
        QCOMPARE(closed.sessionId, s("s1"));
        QCOMPARE(closed.reason, s("exited"));
    }

    void promptAndActivityFrames()
    {
        // Prompt here is the protocol's own type, while DF::Prompt is the frame's case that wraps
        // it. The same pairing recurs for Screen, History, Activity and others.
        const Prompt &p = expect<DF::Prompt>(load("prompt")).prompt;
        QCOMPARE(p.sessionId, s("s1"));
        QCOMPARE(p.promptId, s("q1"));
        QCOMPARE(p.kind, Prompt::Kind::question);
        QCOMPARE(p.since, utc("2025-06-01T09:30:05Z"));
        QCOMPARE(p.note, s("Pick one"));
        QCOMPARE(p.questions->size(), size_t(1));
        QCOMPARE(p.questions->at(0).options.size(), size_t(2));
        QCOMPARE(p.questions->at(0).options.at(1).label, s("SQLite"));
        // The fixture is a question, so it has questions and no tool.
        QVERIFY(!p.tool.has_value());

        const PromptClosed &c = expect<DF::PromptClosed>(load("prompt.closed")).closed;
        QCOMPARE(c.promptId, s("q1"));
        QCOMPARE(c.reason, PromptClosed::Reason::answered);

        const Activity &a = expect<DF::Activity>(load("activity")).activity;
        QCOMPARE(a.sessionId, s("s1"));
        QCOMPARE(a.full, true);
        QCOMPARE(a.entries.size(), size_t(3));
        // Checks the last of the three entries, the push, because it carries a list of commits of
        // its own.
        QCOMPARE(a.entries[2].kind, ActivityEntry::Kind::push);
        QCOMPARE(a.entries[2].commits->at(0).hash, s("abc123"));

        const auto &list = expect<DF::Conversations>(load("conversations")).conversations;
        QCOMPARE(list.size(), size_t(2));
        QCOMPARE(list[0].title, s("Login bug"));
        QCOMPARE(list[0].running, true);
        // One conversation in the list lacks the agent key and still reads, so agent is optional
        // for each entry and not for the list as a whole.
        QVERIFY(!list[1].agent.has_value());
        QCOMPARE(list[1].copyOf, s("c0"));

        const auto &preview = expect<DF::ConversationPreview>(load("conversation.preview"));
        QCOMPARE(preview.conversationId, s("c1"));
        QCOMPARE(preview.entries.size(), size_t(2));
        QCOMPARE(preview.entries[1].text, s("Fixed."));
    }

    void featureFrames()
    {
        const FolderListing &fl = expect<DF::Folders>(load("folders")).listing;
        QCOMPARE(fl.path, s("~/src"));
        QCOMPARE(fl.folders, (std::vector<QString> {s("api"), s("web")}));
        QCOMPARE(fl.truncated, true);
        // An absent "missing" key stays empty instead of turning into a default value.
        QVERIFY(!fl.missing.has_value());

        const auto &providers = expect<DF::Voice>(load("voice")).providers;
        QCOMPARE(providers.size(), size_t(2));
        QCOMPARE(providers[0].id, s("openai"));
        // The "…" is not ASCII, so this also shows that UTF-8 in a frame comes through whole.
        QCOMPARE(providers[0].key, s("sk-…a1b2"));
        // The two providers differ on purpose here: one has a key and the other has none, and the
        // second must read as empty and not as "".
        QVERIFY(!providers[1].key.has_value());

        const VoiceToken &vt = expect<DF::VoiceToken>(load("voice.token")).token;
        QCOMPARE(vt.id, s("v_1"));
        QCOMPARE(vt.token, s("ek_123"));
        QCOMPARE(vt.expiresAt, utc("2025-06-01T09:31:05Z"));

        const CanvasesList &cs = expect<DF::Canvases>(load("canvases")).list;
        QCOMPARE(cs.id, s("c_1"));
        QCOMPARE(cs.canvases.size(), size_t(2));
        QCOMPARE(cs.canvases[0].boards, 3);

        const CanvasList &cl = expect<DF::Canvas>(load("canvas")).list;
        QCOMPARE(cl.id, s("c_2"));
        QCOMPARE(cl.boards.at(0).file, s("hero-2b.html"));
        QCOMPARE(cl.boards.at(0).revision, 2);

        const CanvasBoardFile &board = expect<DF::CanvasBoard>(load("canvas.board")).board;
        QCOMPARE(board.html, s("<h1>Hi</h1>"));
        QVERIFY(!board.group.has_value());

        const auto &limits = expect<DF::Limits>(load("limits")).limits;
        QCOMPARE(limits.size(), size_t(2));
        QCOMPARE(limits[0].usedPercent, 42.5);
        QVERIFY(!limits[1].resetsAt.has_value());

        const PublishedList &pub = expect<DF::Published>(load("published")).list;
        QCOMPARE(pub.id, s("pub_1"));
        QCOMPARE(pub.links.at(0).expiry, PublishExpiry::sevenDays);
        QCOMPARE(pub.links.at(0).state, PublishState::live);

        const CommentsList &cm = expect<DF::Comments>(load("comments")).list;
        QCOMPARE(cm.token, s("tk1"));
        QCOMPARE(cm.threads.size(), size_t(2));
        // The two threads cover both kinds of anchor, one on a board and one on a passage of text.
        // Each accessor is used as a condition that holds when the anchor is of that kind.
        QVERIFY(cm.threads[0].anchor.board());
        QVERIFY(cm.threads[1].anchor.passage());

        const auto &owner = expect<DF::Owner>(load("owner"));
        QCOMPARE(owner.id, s("cm_4"));
        QCOMPARE(owner.name, s("Ada"));

        const CommandCenterThread &th = expect<DF::CommandCenterThread>(load("talk.thread")).thread;
        QCOMPARE(th.date, s("2025-06-01"));
        QVERIFY(th.busy);
        QCOMPARE(th.entries.size(), size_t(2));

        const CommandCenterEntry &en = expect<DF::CommandCenterEntry>(load("talk.entry")).entry;
        QCOMPARE(en.kind, s("which"));
        QCOMPARE(en.choices->size(), size_t(2));

        QVERIFY(expect<DF::CommandCenterBusy>(load("talk.busy")).busy);

        const HighlightImage &img = expect<DF::HighlightImage>(load("highlight.image")).image;
        QCOMPARE(img.highlight, s("hl-1"));
        // The image data comes as base64 and is compared after decoding. The bytes include 0x89
        // and control characters, which would be damaged if the data were treated as text anywhere
        // on the way.
        QCOMPARE(img.data, QByteArray("\x89PNG\r\n\x1a\n"));

        const PlanFile &plan = expect<DF::Plan>(load("plan")).plan;
        QCOMPARE(plan.id, s("plan_1"));
        QCOMPARE(plan.text, s("# Plan\n1. Fix login"));
        QCOMPARE(plan.by, PlanFile::Author::agent);

        const ChangesList &ch = expect<DF::Changes>(load("changes")).list;
        QCOMPARE(ch.files.size(), size_t(3));
        // from is filled for this file in the list, and the optional commits beside the files are
        // checked next.
        QCOMPARE(ch.files[2].from, s("src/a.ts"));
        QCOMPARE(ch.commits->at(0).pushed, true);

        const FileDiff &diff = expect<DF::ChangesDiff>(load("changes.diff")).diff;
        QCOMPARE(diff.commit, s("abc123"));
        QCOMPARE(diff.lines.size(), size_t(4));

        const BrowserCommand &bc = expect<DF::BrowserCommand>(load("browser.command")).command;
        QCOMPARE(bc.action, s("open"));
        QCOMPARE(bc.url, s("https://example.com/docs"));
        // script is not part of this command and has to read as empty, so that a command can be
        // told apart by the fields it really carries.
        QVERIFY(!bc.script.has_value());

        const PushState &ps = expect<DF::PushState>(load("push.state")).state;
        QVERIFY(ps.registered);
        // Parenthesised for the same reason as the vectors of strings: the commas inside the
        // braces would split the macro's arguments.
        QCOMPARE(ps.events, (std::vector<WaitingFor> {WaitingFor::answer, WaitingFor::stopped}));
        // The fixture for board.state carries false, so together with push.state both values of
        // registered are seen.
        QVERIFY(!expect<DF::BoardState>(load("board.state")).state.registered);
    }

    // Frames that read, some of them forgivingly, with what they carry.
    void unknownTypes_data()
    {
        // Rows reach Unknown by two ways. The first three have a type outside the known names. The
        // rest are prompts whose content can't be read, and these fall back to Unknown with type
        // "prompt" instead of throwing as other known kinds do.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("type");
        // Names are matched with case, so "Welcome" is not "welcome". The frame also lacks a
        // daemon, which would throw if it were read as a welcome.
        QTest::newRow("capital letter") << jq("{'type':'Welcome','protocol':1}") << s("Welcome");
        // An empty type is still a type. Only a type that is absent, null or not a string is an
        // error, as the failure table shows.
        QTest::newRow("empty type") << jq("{'type':''}") << QString();
        // The payload of an unknown kind is not examined, so neither the mixed list nor the null
        // makes decoding fail.
        QTest::newRow("unknown with odd payload") << jq("{'type':'x.y','data':[1,{}],'t':null}") << s("x.y");
        QTest::newRow("prompt missing promptId")
            << jq("{'type':'prompt','sessionId':'s1','since':'2025-06-01T09:30:05Z','kind':'permission'}") << s("prompt");
        QTest::newRow("prompt of an unknown kind")
            << jq("{'type':'prompt','sessionId':'s1','promptId':'q','since':'2025-06-01T09:30:05Z','kind':'vote'}") << s("prompt");
        QTest::newRow("prompt with a bad date")
            << jq("{'type':'prompt','sessionId':'s1','promptId':'q','since':'yesterday','kind':'plan'}") << s("prompt");
        // A fault deep inside, in one question of the list, still turns the whole prompt into
        // Unknown.
        QTest::newRow("prompt question without multiSelect")
            << jq("{'type':'prompt','sessionId':'s1','promptId':'q','since':'2025-06-01T09:30:05Z','kind':'question',"
                  "'questions':[{'question':'Q','options':[]}]}")
            << s("prompt");
    }
    void unknownTypes()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, type);
        const DaemonFrame f = DaemonFrame::decode(json);
        QVERIFY(f.isUnknown());
        QCOMPARE(f.type(), type);
        // type() and the string stored in the case are separate ways to the same value, so both
        // are checked.
        QCOMPARE(expect<DF::Unknown>(f).type, type);
    }

    void errorFrames_data()
    {
        // Covers which parts of an error frame are forgiving. An odd code becomes internalError
        // and an unreadable pause is dropped, so the message still gets through. The message
        // itself is required, as the failure table shows.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<ErrorCode>("code");
        QTest::addColumn<bool>("hasPause");
        QTest::newRow("bad_frame, message only") << jq("{'type':'error','code':'bad_frame','message':'What?'}") << ErrorCode::badFrame << false;
        // These rows give the same result whether the code is unfamiliar, absent, a number or in
        // capitals: internalError. A code of the wrong JSON type does not throw here, although a
        // "ref" of the wrong type does.
        QTest::newRow("code outside the table") << jq("{'type':'error','code':'meltdown','message':'What?'}") << ErrorCode::internalError << false;
        QTest::newRow("code missing") << jq("{'type':'error','message':'What?'}") << ErrorCode::internalError << false;
        QTest::newRow("code a number") << jq("{'type':'error','code':7,'message':'What?'}") << ErrorCode::internalError << false;
        QTest::newRow("code internal") << jq("{'type':'error','code':'internal','message':'What?'}") << ErrorCode::internalError << false;
        QTest::newRow("code wrong case") << jq("{'type':'error','code':'BAD_FRAME','message':'What?'}") << ErrorCode::internalError << false;
        // The offset has to be applied: 11:30:05 at +02:00 is 09:30:05 in UTC, the moment the test
        // compares with.
        QTest::newRow("pause kept")
            << jq("{'type':'error','code':'too_many_attempts','message':'What?','pausedUntil':'2025-06-01T11:30:05+02:00'}")
            << ErrorCode::tooManyAttempts << true;
        QTest::newRow("pause that is no date")
            << jq("{'type':'error','code':'too_many_attempts','message':'What?','pausedUntil':'soon'}") << ErrorCode::tooManyAttempts << false;
        // A number is not taken as seconds since the epoch. The pause is left empty and the frame
        // still reads.
        QTest::newRow("pause a number")
            << jq("{'type':'error','code':'too_many_attempts','message':'What?','pausedUntil':1748770205}") << ErrorCode::tooManyAttempts << false;
        QTest::newRow("pause null") << jq("{'type':'error','code':'invalid_code','message':'What?','pausedUntil':null}") << ErrorCode::invalidCode << false;
    }
    void errorFrames()
    {
        QFETCH(QByteArray, json);
        QFETCH(ErrorCode, code);
        QFETCH(bool, hasPause);
        const auto &e = expect<DF::Error>(DaemonFrame::decode(json));
        QCOMPARE(e.code, code);
        QCOMPARE(e.message, s("What?"));
        // No row has a "ref" or an "id", so both must be empty and not hold blank strings.
        QVERIFY(!e.ref.has_value());
        QVERIFY(!e.id.has_value());
        QCOMPARE(e.pausedUntil.has_value(), hasPause);
        // Guards the dereference, and skips it for the rows where the pause was dropped.
        if (hasPause)
            QCOMPARE(*e.pausedUntil, utc("2025-06-01T09:30:05Z"));
    }

    // Collects frames that leave something out or carry something extra and still read. Where a
    // rule has a strict counterpart, that one stands in the failure table.
    void lenientReadings()
    {
        // Entries of a preview are read one by one; the unreadable middle one is dropped.
        const auto &preview = expect<DF::ConversationPreview>(DaemonFrame::decode(jq(
            "{'type':'conversation.preview','conversationId':'c1','entries':["
            "{'kind':'asked','text':'one','at':'2025-06-01T09:00:00Z'},"
            "{'kind':'asked','text':'two'},"
            "{'kind':'said','text':'three','at':'2025-06-01T09:00:02Z'}]}")));
        // The middle entry has no "at". The other two keep their order, so "three" moves up to
        // position 1.
        QCOMPARE(preview.entries.size(), size_t(2));
        QCOMPARE(preview.entries[0].text, s("one"));
        QCOMPARE(preview.entries[1].text, s("three"));

        // An empty list is a valid preview. Leaving the key out is not: the failure table expects
        // keyNotFound for that.
        const auto &none = expect<DF::ConversationPreview>(
            DaemonFrame::decode(jq("{'type':'conversation.preview','conversationId':'c1','entries':[]}")));
        QVERIFY(none.entries.empty());

        // An empty string is valid base64 for no bytes. The frame also leaves "reset" out, which
        // reads as false.
        const auto &out = expect<DF::TermOutput>(DaemonFrame::decode(jq("{'type':'term.output','sessionId':'s1','data':''}")));
        QVERIFY(out.data.isEmpty());
        QVERIFY(!out.reset);
        // An explicit null counts as absent, so reset is false here too. Text in the same place is
        // refused.
        QVERIFY(!expect<DF::TermOutput>(DaemonFrame::decode(jq("{'type':'term.output','sessionId':'s1','data':'QQ==','reset':null}"))).reset);
        QCOMPARE(expect<DF::TermOutput>(DaemonFrame::decode(jq("{'type':'term.output','sessionId':'s1','data':'QQ=='}"))).data, QByteArray("A"));

        // The smallest screen that reads. styled, start and epoch may be absent, but cursor, lines
        // and the sizes are given.
        const Screen &sc = expect<DF::Screen>(DaemonFrame::decode(jq(
            "{'type':'screen','sessionId':'s1','seq':1,'cols':2,'rows':1,'lines':['ab'],'cursor':{'row':0,'col':1}}"))).screen;
        QVERIFY(!sc.styled.has_value());
        QVERIFY(!sc.start.has_value());
        QVERIFY(!sc.epoch.has_value());

        // Both lists may be empty, but both are written out, since a history without the "styled"
        // key fails. Zero is accepted for epoch and start.
        const History &h = expect<DF::History>(DaemonFrame::decode(jq(
            "{'type':'history','sessionId':'s1','epoch':0,'start':0,'lines':[],'styled':[]}"))).history;
        QVERIFY(h.lines.empty());

        // Extra keys are ignored by every case.
        QCOMPARE(expect<DF::Pong>(DaemonFrame::decode(jq("{'type':'pong','t':12.5,'extra':{'a':1}}"))).t, 12.5);
        QVERIFY(DaemonFrame::decode(jq("{'type':'unpaired','token':'x','daemon':null}")).is<DF::Unpaired>());

        // The id may be absent but the name may not. An empty name is accepted and kept as it is.
        const auto &owner = expect<DF::Owner>(DaemonFrame::decode(jq("{'type':'owner','name':''}")));
        QVERIFY(!owner.id.has_value());
        QCOMPARE(owner.name, QString());
    }

    // The bytes of "term.output", against base64 texts worked out by hand.
    void termOutputData_data()
    {
        // The decoder under test is not used to build the expected bytes, which are spelled out in
        // the second column.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray("") << QByteArray();
        // Each character stands for six bits. "Q" is 16, so "QQ" gives 010000 010000: the first
        // eight bits are 01000001, "A", and the four left over are zero.
        QTest::newRow("two pads") << QByteArray("QQ==") << QByteArray("A");
        // "QUI" is 16, 20, 8, or 010000 010100 001000. That makes 0x41 and 0x42 with two zero bits
        // left over, hence one pad.
        QTest::newRow("one pad") << QByteArray("QUI=") << QByteArray("AB");
        QTest::newRow("no pad") << QByteArray("QUJD") << QByteArray("ABC");
        QTest::newRow("words") << QByteArray("aGVsbG8gd29ybGQ=") << QByteArray("hello world");
        // The 64 characters stand for the values 0 to 63 in order and give 48 bytes. The first
        // four, 0 1 2 3, pack to 00 10 83, which is how the hex text begins. A wrong entry in a
        // lookup table would show up here.
        QTest::newRow("every sextet value")
            << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
            << QByteArray::fromHex("00108310518720928b30d38f41149351559761969b71d79f8218a39259a7a29aabb2dbafc31cb3d35db7e39ebbf3dfbf");
        // The length 5 is given because the first byte is zero: without it QByteArray would stop
        // there and the expected value would be empty.
        QTest::newRow("control bytes") << QByteArray("AP8NCgk=") << QByteArray("\x00\xff\r\n\t", 5);
    }
    void termOutputData()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, bytes);
        // The text is placed in the JSON as it stands. This works because the base64 alphabet has
        // no quote, backslash or control character that JSON would need escaped.
        const auto out = expect<DF::TermOutput>(
            DaemonFrame::decode("{\"type\":\"term.output\",\"sessionId\":\"s1\",\"data\":\"" + text + "\"}"));
        QCOMPARE(out.data, bytes);
    }

    // One "term.output" written in the ways JSON allows: every spelling reads the same, whether
    // the frame is read straight from its bytes or through the JSON document.
    void termOutputSpellings_data()
    {
        // The raw strings matter in the rows with escapes: the backslash must reach the JSON
        // reader and not be resolved by the compiler.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("sessionId");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("reset");
        QTest::newRow("as the service writes it") << QByteArray(R"({"type":"term.output","sessionId":"s1","data":"aGk=","reset":false})") << s("s1") << QByteArray("hi") << false;
        // With "type" last, a reader can't count on knowing the kind before it meets the other
        // keys.
        QTest::newRow("keys in another order") << QByteArray(R"({"reset":true,"data":"aGk=","sessionId":"s1","type":"term.output"})") << s("s1") << QByteArray("hi") << true;
        // Covers space, tab, carriage return and line feed between tokens, and also before the
        // opening brace and after the closing one.
        QTest::newRow("spaces between tokens") << QByteArray(" {\r\n \"type\" : \"term.output\" ,\t\"sessionId\":\"s1\", \"data\":\"aGk=\" }\n") << s("s1") << QByteArray("hi") << false;
        QTest::newRow("reset null") << QByteArray(R"({"type":"term.output","sessionId":"s1","data":"aGk=","reset":null})") << s("s1") << QByteArray("hi") << false;
        // The extra values include a nested object and list that hold strings and brackets of
        // their own, so whoever skips a value has to follow its nesting.
        QTest::newRow("extra keys of every kind") << QByteArray(R"({"type":"term.output","x":"y","n":1.5,"o":{"a":[1,"b"]},"z":null,"sessionId":"s1","data":"aGk="})") << s("s1") << QByteArray("hi") << false;
        // JSON allows "/" to be written as "\/". Undone first, the text is "/w==": 63 and 48 give
        // 111111 110000, so one byte, 0xff. Decoding base64 before undoing the escape would meet a
        // backslash.
        QTest::newRow("escaped slash in the data") << QByteArray(R"({"type":"term.output","sessionId":"s1","data":"\/w=="})") << s("s1") << QByteArray("\xff") << false;
        QTest::newRow("escaped key") << QByteArray(R"({"type":"term.output","sessionId":"s1","d\u0061ta":"aGk="})") << s("s1") << QByteArray("hi") << false;
        QTest::newRow("escaped type") << QByteArray(R"({"type":"term\u002eoutput","sessionId":"s1","data":"aGk="})") << s("s1") << QByteArray("hi") << false;
        // An ordinary literal is used so that the two bytes c3 a9 can be written out. They are "é"
        // in UTF-8 and must come back as one character, next to a quote that was escaped.
        QTest::newRow("session id with an escape and UTF-8") << QByteArray("{\"type\":\"term.output\",\"sessionId\":\"s\\\"1\xc3\xa9\",\"data\":\"aGk=\"}") << s("s\"1\u00e9") << QByteArray("hi") << false;
        // The JSON reader takes a raw control character in a string as it stands.
        QTest::newRow("control character in the session id") << QByteArray("{\"type\":\"term.output\",\"sessionId\":\"s\x01\",\"data\":\"aGk=\"}") << s("s\x01") << QByteArray("hi") << false;
    }
    void termOutputSpellings()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, sessionId);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, reset);
        const auto out = expect<DF::TermOutput>(DaemonFrame::decode(json));
        QCOMPARE(out.sessionId, sessionId);
        QCOMPARE(out.data, bytes);
        QCOMPARE(out.reset, reset);
    }

    // What the JSON reader refuses is refused however the frame is read.
    void badTermOutputSpellings_data()
    {
        // Rows of two sorts: well-formed JSON whose fields are wrong or absent, and text that is
        // not well-formed although every needed field can already be seen in it. The second sort
        // guards against accepting a frame before its end has been checked.
        QTest::addColumn<QByteArray>("json");
        // The text "false" is not turned into a boolean.
        QTest::newRow("reset as text") << QByteArray(R"({"type":"term.output","sessionId":"s1","data":"aGk=","reset":"false"})");
        QTest::newRow("session id a number") << QByteArray(R"({"type":"term.output","sessionId":1,"data":"aGk="})");
        QTest::newRow("no session id") << QByteArray(R"({"type":"term.output","data":"aGk="})");
        QTest::newRow("no data") << QByteArray(R"({"type":"term.output","sessionId":"s1"})");
        QTest::newRow("trailing comma") << QByteArray(R"({"type":"term.output","sessionId":"s1","data":"aGk=",})");
        QTest::newRow("text after the object") << QByteArray(R"({"type":"term.output","sessionId":"s1","data":"aGk="} x)");
        // The closing brace is absent, so the object never ends even though all its values are
        // complete.
        QTest::newRow("unclosed") << QByteArray(R"({"type":"term.output","sessionId":"s1","data":"aGk=")");
    }
    void badTermOutputSpellings()
    {
        QFETCH(QByteArray, json);
        // Checks only the kind of exception. The error's kind and path for faults of this sort are
        // checked in the failure table.
        QVERIFY_THROWS_EXCEPTION(wire::DecodeError, DaemonFrame::decode(json));
    }

    void badTermOutputData_data()
    {
        // The column is a QString and not bytes, because some rows hold characters that the JSON
        // writer has to encode or escape.
        QTest::addColumn<QString>("text");
        // "QUJDRA" would be "ABCD" if the two pads were written. The padding is required, so the
        // text is refused instead of being completed.
        QTest::newRow("length not a multiple of four") << s("QUJDRA");
        QTest::newRow("three pads") << s("Q===");
        QTest::newRow("only pads") << s("====");
        // The length is a multiple of four and each half is valid by itself, so only the rule that
        // padding ends the text refuses it.
        QTest::newRow("pad inside") << s("QQ==QUJD");
        // Here too the length is right. A pad in the third place must be followed by one in the
        // fourth.
        QTest::newRow("pad in the third place only") << s("QU=D");
        QTest::newRow("space") << s("QUJ D");
        QTest::newRow("leading space") << s(" QUJD");
        // "-" stands for 62 in the URL form of base64. The standard form uses "+", and the two are
        // not mixed.
        QTest::newRow("url alphabet") << s("QUJ-");
        // Four characters but five bytes in UTF-8, so the outcome must not depend on whether the
        // length is counted in characters or bytes.
        QTest::newRow("non-ASCII letter") << s("QUJé");
        QTest::newRow("escaped line break") << s("QUJD\nQUJD");
    }
    void badTermOutputData()
    {
        QFETCH(QString, text);
        // Building the object and serializing it leaves the escaping to the JSON writer. The line
        // break row needs this, as a raw line feed is not what is being tested there.
        QJsonObject o {{QStringLiteral("type"), QStringLiteral("term.output")}, {QStringLiteral("sessionId"), QStringLiteral("s1")},
                       {QStringLiteral("data"), text}};
        try {
            DaemonFrame::decode(wire::serialize(o));
            // Reached only if decode returned without throwing. QFAIL records the failure and
            // returns, and doesn't throw, so the catch below can't swallow it.
            QFAIL("decoded");
        } catch (const wire::DecodeError &e) {
            // All rows must report the same error. The frame is well-formed JSON apart from its
            // data, so the path names that field.
            QCOMPARE(e.kind(), wire::DecodeErrorKind::dataCorrupted);
            QCOMPARE(e.codingPath(), s("data"));
            QCOMPARE(e.description(), s("not base64"));
        }
    }

    void failures_data()
    {
        // The path follows one rule. A value that is present but wrong is reported at its own key,
        // as "t" is for a pong with text in it. A key that is absent is reported at the object
        // that should hold it, so for the frame itself the path is empty. Positions in lists count
        // from zero.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<wire::DecodeErrorKind>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("description"); // checked when not empty
        using K = wire::DecodeErrorKind;

        QTest::newRow("not JSON") << QByteArray("type: pong") << K::dataCorrupted << QString() << QString();
        QTest::newRow("empty text") << QByteArray() << K::dataCorrupted << QString() << QString();
        // Valid JSON but not an object, hence typeMismatch and not dataCorrupted. That the list
        // holds a proper pong doesn't help.
        QTest::newRow("an array") << jq("[{'type':'pong','t':1}]") << K::typeMismatch << QString() << QString();
        // Qt's parser refuses a bare scalar as text that is not JSON.
        QTest::newRow("a string") << jq("'pong'") << K::dataCorrupted << QString() << QString();
        QTest::newRow("no type") << jq("{'t':12.5}") << K::keyNotFound << QString() << QString();
        QTest::newRow("type a number") << jq("{'type':3}") << K::typeMismatch << s("type") << QString();
        // Null is kept apart from absent: valueNotFound at the key itself, against keyNotFound at
        // the enclosing object in the row without a type.
        QTest::newRow("type null") << jq("{'type':null}") << K::valueNotFound << s("type") << QString();
        QTest::newRow("type an object") << jq("{'type':{'name':'pong'}}") << K::typeMismatch << s("type") << QString();

        QTest::newRow("pong without t") << jq("{'type':'pong'}") << K::keyNotFound << QString() << QString();
        QTest::newRow("pong with t as text") << jq("{'type':'pong','t':'12.5'}") << K::typeMismatch << s("t") << QString();
        QTest::newRow("welcome with protocol as text")
            << jq("{'type':'welcome','protocol':'1','daemon':{'id':'d','name':'n','version':'v'}}") << K::typeMismatch << s("protocol") << QString();
        // 1.5 is a number, so the JSON type matches. It can't be held as an integer, and that is
        // reported as dataCorrupted instead of being rounded.
        QTest::newRow("welcome with protocol as a fraction")
            << jq("{'type':'welcome','protocol':1.5,'daemon':{'id':'d','name':'n','version':'v'}}") << K::dataCorrupted << s("protocol") << QString();
        QTest::newRow("welcome without daemon") << jq("{'type':'welcome','protocol':1}") << K::keyNotFound << QString() << QString();
        // The path leads through the object and the list to the entry that lacks a key: daemon,
        // then agents, then the first element.
        QTest::newRow("welcome with a bad agent")
            << jq("{'type':'welcome','protocol':1,'daemon':{'id':'d','name':'n','version':'v','agents':[{'name':'Claude'}]}}")
            << K::keyNotFound << s("daemon.agents.0") << QString();
        QTest::newRow("paired without token")
            << jq("{'type':'paired','daemon':{'id':'d','name':'n','version':'v'}}") << K::keyNotFound << QString() << QString();
        QTest::newRow("error without message") << jq("{'type':'error','code':'bad_frame'}") << K::keyNotFound << QString() << QString();
        QTest::newRow("error with message null") << jq("{'type':'error','code':'bad_frame','message':null}") << K::valueNotFound << s("message") << QString();
        // ref may be left out, but if it is there it must be a string. Optional doesn't mean that
        // a wrong type is ignored.
        QTest::newRow("error with ref as a number")
            << jq("{'type':'error','code':'bad_frame','message':'m','ref':1}") << K::typeMismatch << s("ref") << QString();

        // One unreadable session refuses the whole list, unlike a preview, which drops the entry
        // and keeps the rest. The first session is good, so the path must point to position 1 and
        // its status.
        QTest::newRow("sessions with one unreadable session")
            << jq("{'type':'sessions','sessions':[{'id':'s1','name':'a','agent':'claude','cwd':'/w','status':'idle','statusSince':'2025-06-01T09:30:05Z','lastLine':'','createdAt':'2025-06-01T09:30:05Z'},"
                  "{'id':'s2','name':'b','agent':'claude','cwd':'/w','status':'asleep','statusSince':'2025-06-01T09:30:05Z','lastLine':'','createdAt':'2025-06-01T09:30:05Z'}]}")
            << K::dataCorrupted << s("sessions.1.status") << QString();
        QTest::newRow("sessions not a list") << jq("{'type':'sessions','sessions':{}}") << K::typeMismatch << s("sessions") << QString();
        // The date has a space where the "T" should be. The description is checked here as well,
        // and it repeats the text that could not be read.
        QTest::newRow("session with a bad date")
            << jq("{'type':'session.updated','session':{'id':'s1','name':'a','agent':'claude','cwd':'/w','status':'idle','statusSince':'2025-06-01 09:30:05Z','lastLine':'','createdAt':'2025-06-01T09:30:05Z'}}")
            << K::dataCorrupted << s("session.statusSince") << s("bad date 2025-06-01 09:30:05Z");
        QTest::newRow("session.removed without sessionId") << jq("{'type':'session.removed'}") << K::keyNotFound << QString() << QString();
        QTest::newRow("groups holding a number") << jq("{'type':'groups','order':['g1',2]}") << K::typeMismatch << s("order.1") << QString();

        QTest::newRow("screen without cursor")
            << jq("{'type':'screen','sessionId':'s1','seq':1,'cols':2,'rows':1,'lines':['ab']}") << K::keyNotFound << QString() << QString();
        // The cursor itself is present, so the path names it as the object that lacks the key.
        QTest::newRow("screen cursor without col")
            << jq("{'type':'screen','sessionId':'s1','seq':1,'cols':2,'rows':1,'lines':['ab'],'cursor':{'row':0}}") << K::keyNotFound << s("cursor") << QString();
        // start may be absent from a screen, but text in its place is an error and not a reason to
        // leave it empty.
        QTest::newRow("screen with start as text")
            << jq("{'type':'screen','sessionId':'s1','seq':1,'cols':2,'rows':1,'lines':['ab'],'cursor':{'row':0,'col':0},'start':'0'}")
            << K::typeMismatch << s("start") << QString();
        QTest::newRow("history without styled")
            << jq("{'type':'history','sessionId':'s1','epoch':0,'start':0,'lines':[]}") << K::keyNotFound << QString() << QString();

        QTest::newRow("term.output not base64")
            << jq("{'type':'term.output','sessionId':'s1','data':'not base64!'}") << K::dataCorrupted << s("data") << s("not base64");
        QTest::newRow("term.output base64 without padding")
            << jq("{'type':'term.output','sessionId':'s1','data':'QQ'}") << K::dataCorrupted << s("data") << s("not base64");
        // The doubled backslash puts the two characters "\n" in the JSON, which the reader turns
        // into a line feed inside the data. Some base64 decoders skip line breaks. This one must
        // not.
        QTest::newRow("term.output base64 with a line break")
            << jq("{'type':'term.output','sessionId':'s1','data':'QUFB\\nQUFB'}") << K::dataCorrupted << s("data") << s("not base64");
        // The length is right and "-" and "_" are both valid in the URL form, so only the choice
        // of alphabet refuses it.
        QTest::newRow("term.output base64url alphabet")
            << jq("{'type':'term.output','sessionId':'s1','data':'-_-_'}") << K::dataCorrupted << s("data") << s("not base64");
        QTest::newRow("term.output data a number") << jq("{'type':'term.output','sessionId':'s1','data':12}") << K::typeMismatch << s("data") << QString();
        // "data" is read first, so a frame wrong in both places reports "data".
        QTest::newRow("term.output bad data and no session") << jq("{'type':'term.output','data':'%%%%'}") << K::dataCorrupted << s("data") << s("not base64");
        // With readable data the absent session is what gets reported. Read with the row above,
        // this fixes the order in which the two fields are checked.
        QTest::newRow("term.output without sessionId") << jq("{'type':'term.output','data':'QQ=='}") << K::keyNotFound << QString() << QString();
        QTest::newRow("term.output reset as text")
            << jq("{'type':'term.output','sessionId':'s1','data':'QQ==','reset':'yes'}") << K::typeMismatch << s("reset") << QString();
        QTest::newRow("term.closed without reason") << jq("{'type':'term.closed','sessionId':'s1'}") << K::keyNotFound << QString() << QString();

        QTest::newRow("prompt.closed with reason a number")
            << jq("{'type':'prompt.closed','sessionId':'s1','promptId':'q','reason':3}") << K::typeMismatch << s("reason") << QString();
        QTest::newRow("activity without entries") << jq("{'type':'activity','sessionId':'s1'}") << K::keyNotFound << QString() << QString();
        QTest::newRow("conversation.preview without entries")
            << jq("{'type':'conversation.preview','conversationId':'c1'}") << K::keyNotFound << QString() << QString();
        // An entry that can't be read is dropped from a preview, but the list itself must be a
        // list.
        QTest::newRow("conversation.preview entries an object")
            << jq("{'type':'conversation.preview','conversationId':'c1','entries':{}}") << K::typeMismatch << s("entries") << QString();
        QTest::newRow("conversation.preview without conversationId")
            << jq("{'type':'conversation.preview','entries':[]}") << K::keyNotFound << QString() << QString();
        // The second conversation has no title, so it is refused along with the good first one.
        QTest::newRow("conversations with one unreadable conversation")
            << jq("{'type':'conversations','conversations':[{'id':'c1','cwd':'/w','title':'t','updatedAt':'2025-06-01T09:30:05Z'},{'id':'c2','cwd':'/w','updatedAt':'2025-06-01T09:30:05Z'}]}")
            << K::keyNotFound << s("conversations.1") << QString();
        QTest::newRow("voice with one unreadable provider")
            << jq("{'type':'voice','providers':[{'id':'openai','name':'OpenAI','uses':['talk']},{'id':'gemini','name':'Google'}]}")
            << K::keyNotFound << s("providers.1") << QString();
        QTest::newRow("voice without providers") << jq("{'type':'voice'}") << K::keyNotFound << QString() << QString();
        // The path goes down to the field inside the entry, because usedPercent is present and
        // only its type is wrong.
        QTest::newRow("limits with one unreadable limit")
            << jq("{'type':'limits','limits':[{'agent':'claude','minutes':300,'usedPercent':'a lot','at':'2025-06-01T09:30:05Z'}]}")
            << K::typeMismatch << s("limits.0.usedPercent") << QString();
        QTest::newRow("owner without name") << jq("{'type':'owner','id':'cm_1'}") << K::keyNotFound << QString() << QString();
        QTest::newRow("talk.entry without entry") << jq("{'type':'talk.entry'}") << K::keyNotFound << QString() << QString();
        QTest::newRow("talk.busy as text") << jq("{'type':'talk.busy','busy':'true'}") << K::typeMismatch << s("busy") << QString();
        QTest::newRow("input.sent without id") << jq("{'type':'input.sent','sessionId':'s1'}") << K::keyNotFound << QString() << QString();
        QTest::newRow("attachment.saved with bytes as text")
            << jq("{'type':'attachment.saved','id':'u','sessionId':'s1','path':'/p','bytes':'12'}") << K::typeMismatch << s("bytes") << QString();
        QTest::newRow("folders without folders") << jq("{'type':'folders','path':'~'}") << K::keyNotFound << QString() << QString();
        QTest::newRow("browser.command without action")
            << jq("{'type':'browser.command','id':'b','sessionId':'s1'}") << K::keyNotFound << QString() << QString();
        // Leaves the description unchecked, so only the kind and the path are fixed for image data
        // that can't be decoded.
        QTest::newRow("highlight.image with data not base64")
            << jq("{'type':'highlight.image','id':'h_1','highlight':'x','mime':'image/png','width':1,'height':1,'data':'***'}")
            << K::dataCorrupted << s("data") << QString();
    }
    void failures()
    {
        QFETCH(QByteArray, json);
        QFETCH(wire::DecodeErrorKind, kind);
        QFETCH(QString, path);
        QFETCH(QString, description);
        try {
            const DaemonFrame f = DaemonFrame::decode(json);
            // The type in the message tells whether the frame was read as its proper case name or
            // under some other name.
            QFAIL(qPrintable(QStringLiteral("decoded as %1").arg(f.type())));
        } catch (const wire::DecodeError &e) {
            // Only wire::DecodeError is caught. An exception of another type passes through and
            // fails the row.
            QCOMPARE(e.kind(), kind);
            // Unlike the description, an empty path is compared too: it states that the error
            // belongs to the frame itself.
            QCOMPARE(e.codingPath(), path);
            if (!description.isEmpty())
                QCOMPARE(e.description(), description);
        }
    }

    void equality()
    {
        // The two frames come from separate decodes and share no objects, so this shows that the
        // contents are compared, down through the list of sessions.
        QVERIFY(load("sessions") == load("sessions"));
        QVERIFY(load("pong") != DaemonFrame::decode(jq("{'type':'pong','t':1}")));
        // A decoded frame equals one built by hand from the same case and string, so nothing about
        // how it was made takes part in the comparison.
        QVERIFY(DaemonFrame::decode(jq("{'type':'x'}")) == DaemonFrame(DF::Unknown {s("x")}));
        QVERIFY(DaemonFrame::decode(jq("{'type':'x'}")) != DaemonFrame(DF::Unknown {s("y")}));
        // Same payload, different case.
        QVERIFY(DaemonFrame(DF::SessionRemoved {s("s1")}) != DaemonFrame(DF::Unknown {s("s1")}));
    }
};

// Supplies main with a QCoreApplication, so the tests run without a display. The include after it
// is needed because the class with Q_OBJECT is defined in this source file and not in a header:
// its generated code must be compiled together with it.
QTEST_GUILESS_MAIN(TestDaemonFrames)
#include "test_daemon_frames.moc"
