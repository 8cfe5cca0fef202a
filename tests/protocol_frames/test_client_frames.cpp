// Every request case against the exact JSON text the protocol gives for it.

#include "Protocol/ClientFrame.h"

#include "TestSupport.h"

#include <QSet>
#include <QTest>

#include <cmath>
#include <limits>

using namespace quorvel;
using quorvel::test::jq;
using CF = ClientFrame;

namespace {

// One row of the table: a frame and the exact bytes it must encode to. The members are filled by
// position, so their order matters to the code that adds rows.
struct Golden {
    // Serves as the row name in the test output. Only string literals are stored, so the pointer
    // stays valid for the whole run.
    const char *name;
    ClientFrame frame;
    // Holds real JSON with double quotes; the conversion has been done by the time a row is
    // stored.
    QByteArray json;
};

// The same client details go into the hello frame and both pair frames, so their expected texts
// share one client object.
ClientInfo linuxClient()
{
    return ClientInfo {QStringLiteral("Quorvel for Linux"), QStringLiteral("linux"), QStringLiteral("0.1.0")};
}

// Keeps the table readable; the frames take QString, and writing the conversion out in full would
// bury the values.
QString s(const char *text) { return QString::fromUtf8(text); }

// The table behind all the row-based tests and the coverage check. Rows are referred to by index,
// which is sound because the table does not change once it is built.
const std::vector<Golden> &goldens()
{
    // Built on first use and kept, so the references handed out remain valid and each test sees
    // the same rows.
    static const std::vector<Golden> table = [] {
        std::vector<Golden> t;
        // Taking a ClientFrame by value lets each call pass a bare case such as CF::Ping, which
        // converts to a frame on the way in.
        auto add = [&t](const char *name, ClientFrame frame, const char *json) {
            t.push_back({name, std::move(frame), jq(json)});
        };

        // The comparison is byte for byte, so the keys in every expected text stand in
        // alphabetical order, with type sorted among them. A new row must follow that or it fails
        // even if its content is right.
        add("hello", CF::Hello {.protocol = 1, .token = s("tok-1"), .client = linuxClient()},
            "{'client':{'name':'Quorvel for Linux','platform':'linux','version':'0.1.0'},'protocol':1,'token':'tok-1','type':'hello'}");
        // Pairing carries either a code or a secret. The one not set leaves no key, as this row
        // and the next show.
        add("pair with a code", CF::Pair {.protocol = 1, .code = s("0123456789"), .client = linuxClient()},
            "{'client':{'name':'Quorvel for Linux','platform':'linux','version':'0.1.0'},'code':'0123456789','protocol':1,'type':'pair'}");
        add("pair with a secret", CF::Pair {.protocol = 1, .secret = s("c2VjcmV0"), .client = linuxClient()},
            "{'client':{'name':'Quorvel for Linux','platform':'linux','version':'0.1.0'},'protocol':1,'secret':'c2VjcmV0','type':'pair'}");
        add("subscribe", CF::Subscribe {.sessionId = s("s1")}, "{'sessionId':'s1','type':'subscribe'}");
        add("unsubscribe", CF::Unsubscribe {.sessionId = s("s1")}, "{'sessionId':'s1','type':'unsubscribe'}");
        add("input acknowledged", CF::Input {.sessionId = s("s1"), .text = s("fix the tests"), .submit = true, .id = s("p-7")},
            "{'id':'p-7','sessionId':'s1','submit':true,'text':'fix the tests','type':'input'}");
        // Neither submit nor id is set here. submit still goes out as true, its default, while the
        // missing id leaves no key.
        add("input not acknowledged", CF::Input {.sessionId = s("s1"), .text = s("go on")},
            "{'sessionId':'s1','submit':true,'text':'go on','type':'input'}");
        // The enum name and the word sent differ: ctrlC goes out as 'ctrl-c'.
        add("key", CF::Key {.sessionId = s("s1"), .key = KeyName::ctrlC}, "{'key':'ctrl-c','sessionId':'s1','type':'key'}");
        add("key backspace", CF::Key {.sessionId = s("s1"), .key = KeyName::backspace},
            "{'key':'backspace','sessionId':'s1','type':'key'}");
        add("seen", CF::Seen {.sessionId = s("s1")}, "{'sessionId':'s1','type':'seen'}");
        add("session.create new",
            CF::SessionCreate {.name = s("app"), .cwd = s("/home/ada/src/app"), .agent = AgentKind::claude()},
            "{'agent':'claude','cwd':'/home/ada/src/app','name':'app','type':'session.create'}");
        // The agent is an open set: any word can be wrapped in AgentKind, not only those with a
        // named constructor such as claude().
        add("session.create resumed in a group",
            CF::SessionCreate {.name = s("app"), .cwd = s("/w"), .agent = AgentKind {s("aider")}, .group = s("g1"), .resume = s("conv-9")},
            "{'agent':'aider','cwd':'/w','group':'g1','name':'app','resume':'conv-9','type':'session.create'}");
        // Two kinds of absence meet in one frame. An unset group is written as null, because
        // having no group is itself the request, while an unset index is left out.
        add("session.group to no group", CF::SessionGroup {.sessionId = s("s1")},
            "{'group':null,'sessionId':'s1','type':'session.group'}");
        add("session.group with index", CF::SessionGroup {.sessionId = s("s1"), .group = s("g2"), .index = 3},
            "{'group':'g2','index':3,'sessionId':'s1','type':'session.group'}");
        // An index of 0 is a real position and must be written; treating zero as unset would lose
        // it.
        add("group.move", CF::GroupMove {.group = s("g1"), .index = 0}, "{'group':'g1','index':0,'type':'group.move'}");
        // As with the group above, the unset name is sent as null and not dropped, so the frame
        // still says what becomes of the name.
        add("group.rename without name", CF::GroupRename {.group = s("g1")}, "{'group':'g1','name':null,'type':'group.rename'}");
        add("group.rename", CF::GroupRename {.group = s("g1"), .name = s("Web")}, "{'group':'g1','name':'Web','type':'group.rename'}");
        // An unset effort is simply omitted, in contrast to the null used for a group or a name.
        add("session.model", CF::SessionModel {.sessionId = s("s1"), .model = s("opus")},
            "{'model':'opus','sessionId':'s1','type':'session.model'}");
        add("session.model with effort", CF::SessionModel {.sessionId = s("s1"), .model = s("opus"), .effort = s("high")},
            "{'effort':'high','model':'opus','sessionId':'s1','type':'session.model'}");
        add("session.kill", CF::SessionKill {.sessionId = s("s1")}, "{'sessionId':'s1','type':'session.kill'}");
        add("resize to a width", CF::Resize {.sessionId = s("s1"), .cols = 120}, "{'cols':120,'sessionId':'s1','type':'resize'}");
        // An unset width goes out as null. Without the key, the request could not be told from one
        // that forgot to give a width.
        add("resize forgetting the width", CF::Resize {.sessionId = s("s1")}, "{'cols':null,'sessionId':'s1','type':'resize'}");
        add("history", CF::History {.sessionId = s("s1"), .before = 500, .count = 200},
            "{'before':500,'count':200,'sessionId':'s1','type':'history'}");
        // Binary data travels as base64 with padding: the two bytes of "hi" become aGk=.
        add("attachment",
            CF::Attachment {.id = s("up-1"), .sessionId = s("s1"), .name = s("shot.png"), .mime = s("image/png"), .data = QByteArray("hi")},
            "{'data':'aGk=','id':'up-1','mime':'image/png','name':'shot.png','sessionId':'s1','type':'attachment'}");
        // The case wraps a registration record, but the JSON is flat: the record's keys stand
        // beside type with no object around them.
        add("push.register",
            CF::PushRegister {PushRegistration {.provider = s("apns"), .deviceToken = s("dt-1"), .environment = PushEnvironment::sandbox,
                                                .topic = s("com.example.app"), .key = s("k-1"),
                                                .events = {WaitingFor::answer, WaitingFor::done}}},
            "{'deviceToken':'dt-1','environment':'sandbox','events':['answer','done'],'key':'k-1','provider':'apns','topic':'com.example.app','type':'push.register'}");
        add("board.register",
            CF::BoardRegister {BoardRegistration {.provider = s("apns"), .pushToken = s("pt-1"), .environment = PushEnvironment::production,
                                                  .topic = s("com.example.board")}},
            "{'environment':'production','provider':'apns','pushToken':'pt-1','topic':'com.example.board','type':'board.register'}");
        // The outer type is the frame case and the inner one the record of the same name, hence
        // the qualified spelling. The four optional fields leave no keys.
        add("prompt.answer required only",
            CF::PromptAnswer {quorvel::PromptAnswer {.sessionId = s("s1"), .promptId = s("q1"), .allow = true}},
            "{'allow':true,'promptId':'q1','sessionId':'s1','type':'prompt.answer'}");
        // The empty second list of answers must stay as [], since dropping it would change how
        // many lists there are. allow is false here and is still written.
        add("prompt.answer with everything",
            CF::PromptAnswer {quorvel::PromptAnswer {.sessionId = s("s1"), .promptId = s("q2"), .allow = false,
                                                     .answers = std::vector<std::vector<QString>> {{s("Yes"), s("Later")}, {}},
                                                     .feedback = s("use the other API"), .build = PlanBuild::acceptEdits, .note = s("n")}},
            "{'allow':false,'answers':[['Yes','Later'],[]],'build':'acceptEdits','feedback':'use the other API','note':'n','promptId':'q2','sessionId':'s1','type':'prompt.answer'}");
        add("conversation.preview", CF::ConversationPreview {.conversationId = s("c1")},
            "{'conversationId':'c1','type':'conversation.preview'}");
        add("conversation.delete", CF::ConversationDelete {.conversationId = s("c1")},
            "{'conversationId':'c1','type':'conversation.delete'}");
        // archived is a plain flag, so false is written out; the same frame undoes an archive by
        // carrying false.
        add("conversation.archive", CF::ConversationArchive {.conversationId = s("c1"), .archived = false},
            "{'archived':false,'conversationId':'c1','type':'conversation.archive'}");
        add("term.open", CF::TermOpen {.sessionId = s("s1"), .cols = 80, .rows = 24},
            "{'cols':80,'rows':24,'sessionId':'s1','type':'term.open'}");
        // The input is raw bytes, control characters included. The four bytes l, s, CR and LF
        // encode to bHMNCg==, which shows that the line ending is not altered.
        add("term.input", CF::TermInput {.sessionId = s("s1"), .data = QByteArray("ls\r\n")},
            "{'data':'bHMNCg==','sessionId':'s1','type':'term.input'}");
        add("term.resize", CF::TermResize {.sessionId = s("s1"), .cols = 100, .rows = 30},
            "{'cols':100,'rows':30,'sessionId':'s1','type':'term.resize'}");
        add("term.close", CF::TermClose {.sessionId = s("s1")}, "{'sessionId':'s1','type':'term.close'}");
        add("folders", CF::Folders {.path = s("/home/ada/src")}, "{'path':'/home/ada/src','type':'folders'}");
        // Clearing a key is sent as an explicit null. Leaving it out would make the request say
        // nothing about the key.
        add("voice.key clearing", CF::VoiceKey {.provider = s("openai")}, "{'key':null,'provider':'openai','type':'voice.key'}");
        add("voice.key", CF::VoiceKey {.provider = s("gemini"), .key = s("sk-1")}, "{'key':'sk-1','provider':'gemini','type':'voice.key'}");
        add("voice.token", CF::VoiceToken {.id = s("v_1"), .provider = s("openai"), .use = s("talk")},
            "{'id':'v_1','provider':'openai','type':'voice.token','use':'talk'}");
        // The model appears only when it is set; the row before has none and writes no model key.
        add("voice.token with model", CF::VoiceToken {.id = s("v_2"), .provider = s("openai"), .use = s("talk"), .model = s("gpt-realtime")},
            "{'id':'v_2','model':'gpt-realtime','provider':'openai','type':'voice.token','use':'talk'}");
        add("canvases", CF::Canvases {.id = s("c_1"), .cwd = s("/w"), .group = s("g1")},
            "{'cwd':'/w','group':'g1','id':'c_1','type':'canvases'}");
        // With only a folder given, group and canvas are both left out; the next row sets them and
        // writes both.
        add("canvas", CF::Canvas {.id = s("c_2"), .cwd = s("/w")}, "{'cwd':'/w','id':'c_2','type':'canvas'}");
        add("canvas located", CF::Canvas {.id = s("c_3"), .cwd = s("/w"), .group = s("g1"), .canvas = s("canvas-1")},
            "{'canvas':'canvas-1','cwd':'/w','group':'g1','id':'c_3','type':'canvas'}");
        add("canvas.subscribe", CF::CanvasSubscribe {.id = s("c_4"), .cwd = s("/w"), .group = s("g1"), .canvas = s("canvas-2")},
            "{'canvas':'canvas-2','cwd':'/w','group':'g1','id':'c_4','type':'canvas.subscribe'}");
        // Subscribing above carries an id, but unsubscribing has none and writes no id key.
        add("canvas.unsubscribe", CF::CanvasUnsubscribe {.cwd = s("/w")}, "{'cwd':'/w','type':'canvas.unsubscribe'}");
        add("canvas.unsubscribe located", CF::CanvasUnsubscribe {.cwd = s("/w"), .group = s("g1"), .canvas = s("canvas-2")},
            "{'canvas':'canvas-2','cwd':'/w','group':'g1','type':'canvas.unsubscribe'}");
        add("canvas.board", CF::CanvasBoard {.id = s("c_5"), .cwd = s("/w"), .file = s("board-1.html")},
            "{'cwd':'/w','file':'board-1.html','id':'c_5','type':'canvas.board'}");
        add("publish.list", CF::PublishList {.id = s("pub_1")}, "{'id':'pub_1','type':'publish.list'}");
        // The first publication sets neither expiry nor newLink, and neither is written; newLink
        // does not appear as false.
        add("publish.canvas first time", CF::PublishCanvas {.id = s("pub_2"), .cwd = s("/w"), .scope = PublishScope::newest},
            "{'cwd':'/w','id':'pub_2','scope':'newest','type':'publish.canvas'}");
        // Sets every field at once, so the text shows all nine values beside type. The expiry has
        // its own wire word, with thirtyDays sent as '30d'.
        add("publish.canvas again",
            CF::PublishCanvas {.id = s("pub_3"), .cwd = s("/w"), .scope = PublishScope::all, .expiry = PublishExpiry::thirtyDays,
                               .newLink = true, .group = s("g1"), .canvas = s("canvas-1"), .token = s("tk")},
            "{'canvas':'canvas-1','cwd':'/w','expiry':'30d','group':'g1','id':'pub_3','newLink':true,'scope':'all','token':'tk','type':'publish.canvas'}");
        add("publish.plan", CF::PublishPlan {.id = s("pub_4"), .sessionId = s("s1")},
            "{'id':'pub_4','sessionId':'s1','type':'publish.plan'}");
        add("publish.plan new link for a week",
            CF::PublishPlan {.id = s("pub_5"), .sessionId = s("s1"), .expiry = PublishExpiry::sevenDays, .newLink = true},
            "{'expiry':'7d','id':'pub_5','newLink':true,'sessionId':'s1','type':'publish.plan'}");
        // Never expiring is a value of its own and is written as 'never'. An unset expiry writes
        // no key, so the two requests stay apart.
        add("publish.plan never expiring", CF::PublishPlan {.id = s("pub_6"), .sessionId = s("s1"), .expiry = PublishExpiry::never},
            "{'expiry':'never','id':'pub_6','sessionId':'s1','type':'publish.plan'}");
        add("publish.remove", CF::PublishRemove {.id = s("pub_7"), .token = s("tk")}, "{'id':'pub_7','token':'tk','type':'publish.remove'}");
        add("comments.list", CF::CommentsList {.id = s("cm_1"), .token = s("tk")}, "{'id':'cm_1','token':'tk','type':'comments.list'}");
        add("comment.reply", CF::CommentReply {.id = s("cm_2"), .token = s("tk"), .thread = s("th1"), .text = s("Looks good")},
            "{'id':'cm_2','text':'Looks good','thread':'th1','token':'tk','type':'comment.reply'}");
        add("comment.resolve", CF::CommentResolve {.id = s("cm_3"), .token = s("tk"), .thread = s("th1"), .resolved = true},
            "{'id':'cm_3','resolved':true,'thread':'th1','token':'tk','type':'comment.resolve'}");
        // Carries no id, unlike the other comment requests in the table.
        add("comment.seen", CF::CommentSeen {.token = s("tk"), .thread = s("th1")}, "{'thread':'th1','token':'tk','type':'comment.seen'}");
        // An absent name makes this a question, so the key is left out. Sending null, as
        // group.rename does, would blur asking and setting.
        add("owner.name asking", CF::OwnerName {.id = s("cm_4")}, "{'id':'cm_4','type':'owner.name'}");
        add("owner.name setting", CF::OwnerName {.id = s("cm_5"), .name = s("Ada")}, "{'id':'cm_5','name':'Ada','type':'owner.name'}");
        // The C++ name and the wire name differ: the CommandCenter cases are sent under types that
        // begin with 'talk.'.
        add("talk.say", CF::CommandCenterSay {.id = s("say-1"), .text = s("status please")},
            "{'id':'say-1','text':'status please','type':'talk.say'}");
        add("talk.agent", CF::CommandCenterAgent {.agent = AgentKind::codex()}, "{'agent':'codex','type':'talk.agent'}");
        add("highlight.image", CF::HighlightImage {.id = s("h_1"), .highlight = s("hl-1")},
            "{'highlight':'hl-1','id':'h_1','type':'highlight.image'}");
        add("highlight.remove", CF::HighlightRemove {.row = s("r-1"), .highlight = s("hl-1")},
            "{'highlight':'hl-1','row':'r-1','type':'highlight.remove'}");
        add("plan.subscribe", CF::PlanSubscribe {.sessionId = s("s1")}, "{'sessionId':'s1','type':'plan.subscribe'}");
        add("plan.unsubscribe", CF::PlanUnsubscribe {.sessionId = s("s1")}, "{'sessionId':'s1','type':'plan.unsubscribe'}");
        // The C++ text holds a real line break, while the expected JSON needs a backslash and an
        // n, hence the doubled backslash in the literal. The slash in a/b must stay unescaped.
        add("plan.write", CF::PlanWrite {.sessionId = s("s1"), .text = s("# Plan\n1. a/b"), .id = s("plan_1")},
            "{'id':'plan_1','sessionId':'s1','text':'# Plan\\n1. a/b','type':'plan.write'}");
        add("plan.write without id", CF::PlanWrite {.sessionId = s("s1"), .text = s("x")},
            "{'sessionId':'s1','text':'x','type':'plan.write'}");
        add("session.mode", CF::SessionMode {.sessionId = s("s1"), .mode = s("plan")},
            "{'mode':'plan','sessionId':'s1','type':'session.mode'}");
        // Without a commit the request is about the working tree; the key is left out rather than
        // sent empty.
        add("changes of the working tree", CF::Changes {.sessionId = s("s1")}, "{'sessionId':'s1','type':'changes'}");
        add("changes of a commit", CF::Changes {.sessionId = s("s1"), .commit = s("abc123")},
            "{'commit':'abc123','sessionId':'s1','type':'changes'}");
        add("changes.diff", CF::ChangesDiff {.sessionId = s("s1"), .path = s("src/main.cpp")},
            "{'path':'src/main.cpp','sessionId':'s1','type':'changes.diff'}");
        add("changes.diff of a commit", CF::ChangesDiff {.sessionId = s("s1"), .path = s("src/main.cpp"), .commit = s("abc123")},
            "{'commit':'abc123','path':'src/main.cpp','sessionId':'s1','type':'changes.diff'}");
        add("git.push", CF::GitPush {.sessionId = s("s1")}, "{'sessionId':'s1','type':'git.push'}");
        // Another record written flat. Only id and ok are required, and the six optional fields
        // leave no keys.
        add("browser.result minimal", CF::BrowserResult {quorvel::BrowserResult {.id = s("b1"), .ok = true}},
            "{'id':'b1','ok':true,'type':'browser.result'}");
        // ok is false and is still written. The image is already text in the record and goes out
        // as it is, unlike the attachment data above, which is encoded on writing.
        add("browser.result with everything",
            CF::BrowserResult {quorvel::BrowserResult {.id = s("b2"), .ok = false, .message = s("no tab"), .url = s("https://example.com/a"),
                                                       .title = s("Example"), .value = s("42"), .image = s("iVBORw=="), .mime = s("image/png")}},
            "{'id':'b2','image':'iVBORw==','message':'no tab','mime':'image/png','ok':false,'title':'Example','type':'browser.result','url':'https://example.com/a','value':'42'}");
        add("ping", CF::Ping {.t = 12.5}, "{'t':12.5,'type':'ping'}");
        // A large number with a fraction must keep its .5 and must not switch to exponent
        // notation.
        add("ping in milliseconds", CF::Ping {.t = 1748770205250.5}, "{'t':1748770205250.5,'type':'ping'}");
        // A case with no fields writes an object that holds only its type.
        add("unpair", CF::Unpair {}, "{'type':'unpair'}");
        add("push.unregister", CF::PushUnregister {}, "{'type':'push.unregister'}");
        add("board.unregister", CF::BoardUnregister {}, "{'type':'board.unregister'}");
        // The exception among the empty-looking cases: with nothing set by the caller, anyAgent
        // still goes out as true.
        add("conversations", CF::Conversations {}, "{'anyAgent':true,'type':'conversations'}");
        add("voice", CF::Voice {}, "{'type':'voice'}");
        add("limits", CF::Limits {}, "{'type':'limits'}");
        add("talk.thread", CF::CommandCenterThread {}, "{'type':'talk.thread'}");
        add("browser.host", CF::BrowserHost {}, "{'type':'browser.host'}");
        return t;
    }();
    return table;
}

} // namespace

// Runs the whole table through three checks, then covers what the table cannot show: a case
// without a row, values that have no JSON form, and equality.
class TestClientFrames : public QObject {
    Q_OBJECT

private slots:
    // Only the row number is passed to the test. Storing the frame itself in a column would need
    // Golden or ClientFrame to be known to Qt's meta-type system.
    void encodesExactly_data()
    {
        QTest::addColumn<int>("row");
        for (size_t i = 0; i < goldens().size(); ++i)
            QTest::newRow(goldens()[i].name) << int(i);
    }
    // Compares the full text, so a changed key, order, escape or number format is caught at once.
    void encodesExactly()
    {
        QFETCH(int, row);
        const Golden &g = goldens()[size_t(row)];
        QCOMPARE(g.frame.encode(), g.json);
        // The shared encoder writes the same text.
        QCOMPARE(wire::wireEncoder.encode(g.frame), g.json);
    }

    // Qt Test finds rows by the name of the test plus _data, so each test that shares the table
    // needs its own small forwarder.
    void typeIsTheEncodedType_data() { encodesExactly_data(); }
    // type() and the type key must name the same thing. The expected value is read from the stored
    // text, not from encode(), so an error common to both would still show.
    void typeIsTheEncodedType()
    {
        QFETCH(int, row);
        const Golden &g = goldens()[size_t(row)];
        const QJsonObject o = wire::parseObject(g.json);
        QCOMPARE(g.frame.type(), o.value(QLatin1StringView("type")).toString());
    }

    // Only the writer's own keys appear, and in the four frames that carry a record flat,
    // "type" beside that record's own keys.
    void writesOnlyItsOwnKeys_data() { encodesExactly_data(); }
    // Looks for keys that should not be there. It does not look for missing ones, because
    // encodesExactly already covers those.
    void writesOnlyItsOwnKeys()
    {
        QFETCH(int, row);
        const Golden &g = goldens()[size_t(row)];
        // The four wrapped records list their keys by hand, so a key added to one of those records
        // has to be added here too. The other cases draw on ClientFrame::keys.
        QStringList allowed;
        if (g.frame.is<CF::PushRegister>())
            allowed = QStringList {"provider", "deviceToken", "environment", "topic", "key", "events"};
        else if (g.frame.is<CF::BoardRegister>())
            allowed = QStringList {"provider", "pushToken", "environment", "topic"};
        else if (g.frame.is<CF::PromptAnswer>())
            allowed = QStringList {"sessionId", "promptId", "allow", "answers", "feedback", "build", "note"};
        else if (g.frame.is<CF::BrowserResult>())
            allowed = QStringList {"id", "ok", "message", "url", "title", "value", "image", "mime"};
        else
            for (const char *k : ClientFrame::keys)
                allowed << QString::fromLatin1(k);
        // The frame adds type to each object, and no record list contains it, so it is allowed in
        // one place for all cases.
        allowed << QStringLiteral("type");
        const QJsonObject o = wire::parseObject(g.frame.encode());
        // A failure names the unexpected key, which a plain QVERIFY would not show.
        for (const QString &key : o.keys())
            QVERIFY2(allowed.contains(key), qPrintable(key));
    }

    // Guards the table itself: a case added to the payload variant without a row in goldens()
    // fails here, where the other tests would pass without noticing.
    void everyCaseHasAGoldenText()
    {
        // Collects variant indexes in a set, so several rows for one case, such as the two for
        // pair, count once.
        QSet<size_t> covered;
        for (const Golden &g : goldens())
            covered.insert(g.frame.payload().index());
        // The bound comes from the variant type, so it grows with each new case and needs no
        // upkeep.
        for (size_t i = 0; i < std::variant_size_v<ClientFrame::Payload>; ++i)
            QVERIFY2(covered.contains(i), qPrintable(QStringLiteral("case %1 has no golden text").arg(i)));
    }

    void nonFiniteTimeFailsToEncode_data()
    {
        QTest::addColumn<double>("t");
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
    }
    void nonFiniteTimeFailsToEncode()
    {
        QFETCH(double, t);
        const ClientFrame f = CF::Ping {.t = t};
        // The frame can be built with such a value; the error comes only when it is encoded, so
        // callers of encode() have to expect it.
        QVERIFY_THROWS_EXCEPTION(wire::EncodeError, f.encode());
    }

    // An empty session id, a negative position and a count of 0 are all written as given, and none
    // is taken for unset.
    void emptyAndNegativeValuesGoOutUnchanged()
    {
        // Nothing is validated before writing; the service answers with its own error.
        const ClientFrame f = CF::History {.sessionId = QString(), .before = -1, .count = 0};
        QCOMPARE(f.encode(), jq("{'before':-1,'count':0,'sessionId':'','type':'history'}"));
    }

    // Two frames are equal when both the case and all the compared fields match.
    void equality()
    {
        const ClientFrame open = CF::TermOpen {.sessionId = s("s1"), .cols = 80, .rows = 24};
        const ClientFrame resize = CF::TermResize {.sessionId = s("s1"), .cols = 80, .rows = 24};
        // Both hold the same session, columns and rows, so only the case tells them apart.
        QVERIFY(open != resize);
        QVERIFY(open == ClientFrame(CF::TermOpen {.sessionId = s("s1"), .cols = 80, .rows = 24}));
        QVERIFY(open != ClientFrame(CF::TermOpen {.sessionId = s("s1"), .cols = 81, .rows = 24}));
        // An unset optional differs from a set one even though every other field is the same.
        QVERIFY(ClientFrame(CF::Input {.sessionId = s("s1"), .text = s("a")}) !=
                ClientFrame(CF::Input {.sessionId = s("s1"), .text = s("a"), .id = s("p1")}));
        // Cases without fields are equal to themselves, yet two different ones are not equal
        // merely because both are empty.
        QVERIFY(ClientFrame(CF::Limits {}) == ClientFrame(CF::Limits {}));
        QVERIFY(ClientFrame(CF::Limits {}) != ClientFrame(CF::Voice {}));
    }
};

// Encoding needs no window system, so a core application is enough to run the tests.
QTEST_GUILESS_MAIN(TestClientFrames)
#include "test_client_frames.moc"
