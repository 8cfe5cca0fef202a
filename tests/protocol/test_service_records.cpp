/*
 * Checks the records that describe a service and its agents, those exchanged when pairing and
 * using it, and the addresses and routes that lead to it. A decoded DaemonInfo is also passed on
 * to AgentCapabilities, which takes the agents it lists or, without a list, derives them from its
 * feature numbers. Failure tests differ in depth: some ask only that decoding fails, others also
 * compare the kind of error or the dotted path to the bad value. Several tests mark the line
 * between strict fields, which fail the record, and lenient ones, which fall back to a default.
 */
#include "Protocol/DaemonInfo.h"
#include "Protocol/Endpoint.h"
#include "Protocol/WireRecords.h"
#include "RecordTestHelpers.h"

#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using wire::DecodeErrorKind;

Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Holds three keys and no optional one, so whatever a patch adds is the only extra in the
// description under test.
const char *kDaemon = "{'id':'d1','name':'Studio','version':'1.4.0'}";

// Leaves the capability flags unset. Expected values start from "nothing known", and a test then
// sets just the flags it expects.
AgentInfo agent(const QString &kind, const QString &name)
{
    AgentInfo a;
    a.kind = AgentKind {kind};
    a.name = name;
    return a;
}

} // namespace

// Each slot builds its own records and shares only constant text, so slots can be run singly or in
// another order.
class TestServiceRecords : public QObject {
    Q_OBJECT
private slots:
    // ---- service description ------------------------------------------------------------

    void readsMinimalDescription()
    {
        const DaemonInfo d = decodeObject<DaemonInfo>(object(kDaemon));
        QCOMPARE(d.id, QString("d1"));
        QCOMPARE(d.name, QString("Studio"));
        QCOMPARE(d.version, QString("1.4.0"));
        // Absent keys stay unset, and the next check shows that they are not written back as null
        // either.
        QVERIFY(!d.os && !d.key && !d.relay && !d.agents && !d.term && !d.browser);
        QCOMPARE(encodeText(d), jq("{'id':'d1','name':'Studio','version':'1.4.0'}"));
    }

    // A feature counts as offered only when its number is exactly 1. A 2 decodes without error but
    // is off, just like 0, null and a missing key.
    void featureNumbers_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<bool>("on");
        QTest::newRow("term 1") << jq("{'term':1}") << true;
        QTest::newRow("term 2") << jq("{'term':2}") << false;
        QTest::newRow("term 0") << jq("{'term':0}") << false;
        QTest::newRow("term null") << jq("{'term':null}") << false;
        QTest::newRow("no term") << QByteArray("{}") << false;
    }
    void featureNumbers()
    {
        QFETCH(QByteArray, patch);
        QFETCH(bool, on);
        const DaemonInfo d = decodeObject<DaemonInfo>(patched(object(kDaemon), patch));
        QCOMPARE(DaemonInfo::offers(d.term), on);
    }

    // The path column names the place the error must report, with dots between keys and list
    // positions. It is empty where the place is not compared.
    void descriptionFails_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QStringList>("remove");
        QTest::addColumn<QString>("path");
        QTest::newRow("no version") << QByteArray("{}") << QStringList {"version"} << "";
        QTest::newRow("id a number") << jq("{'id':1}") << QStringList() << "id";
        QTest::newRow("term as text") << jq("{'term':'1'}") << QStringList() << "term";
        // A fraction is refused, not rounded: 1.5 becomes neither 1 nor 2.
        QTest::newRow("e2e fractional") << jq("{'e2e':1.5}") << QStringList() << "e2e";
        QTest::newRow("os a flag") << jq("{'os':true}") << QStringList() << "os";
        // A missing key is reported at the object that lacks it, so the path is "relay" and not
        // "relay.id".
        QTest::newRow("relay without id") << jq("{'relay':{'url':'wss://relay.example'}}") << QStringList() << "relay";
        // Positions count from 0, so the second agent is "agents.1". One bad agent fails the whole
        // description, while a bad model inside an agent is only dropped.
        QTest::newRow("agent without kind") << jq("{'agents':[{'kind':'claude','name':'Claude'},{'name':'X'}]}") << QStringList() << "agents.1";
        QTest::newRow("agents an object") << jq("{'agents':{}}") << QStringList() << "agents";
        // A value of the wrong type is reported at its own key, one step deeper than a missing
        // one.
        QTest::newRow("agent flag as text") << jq("{'agents':[{'kind':'claude','name':'C','talk':'yes'}]}") << QStringList() << "agents.0.talk";
    }
    void descriptionFails()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QStringList, remove);
        QFETCH(QString, path);
        const auto failure = decodeFailure<DaemonInfo>(patched(object(kDaemon), patch, remove));
        QVERIFY(failure);
        if (!path.isEmpty())
            QCOMPARE(failure->codingPath(), path);
    }

    // Sets the optional keys together, so a field that is read but not written, or written under
    // another key, shows up as a difference.
    void roundTripsFullDescription()
    {
        const QJsonObject o = patched(object(kDaemon),
            jq("{'os':'linux','key':'a2V5','relay':{'url':'wss://relay.example/x','id':'r1'},'e2e':1,'inputSent':1,"
               "'conversations':1,'conversationDelete':1,'term':1,'folders':1,'groupNames':1,'voice':1,'codexActivity':1,"
               "'agents':[{'kind':'claude','name':'Claude Code','activity':true,'conversations':true,"
               "'models':[{'name':'opus','efforts':['low','high']}],'talk':true,'plans':false}],"
               "'board':1,'canvas':1,'canvases':1,'limits':1,'publish':1,'comments':1,'talk':1,'highlights':1,"
               "'plans':1,'changes':1,'browser':1}"));
        const DaemonInfo d = decodeObject<DaemonInfo>(o);
        QCOMPARE(d.relay, (RelayInfo {"wss://relay.example/x", "r1"}));
        QVERIFY(d.agents && d.agents->size() == 1);
        // An explicit false is kept apart from unset, which would not compare equal here.
        QCOMPARE(d.agents->front().plans, false);
        // Comparing with the source object proves that no key was lost, added or changed in type.
        // The record comparison after it would miss a key that is ignored when reading.
        QCOMPARE(encodeObject(d), o);
        QCOMPARE(decodeObject<DaemonInfo>(encodeObject(d)), d);
        // The JSON object does not show how slashes are written, so the text is checked as well:
        // they stay unescaped.
        QVERIFY(encodeText(d).contains("\"url\":\"wss://relay.example/x\""));
    }

    // Models are the lenient part of an agent: whatever stands under the key, the agent itself
    // still decodes.
    void agentModelsAreLenient_data()
    {
        QTest::addColumn<QByteArray>("models");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("present");
        // The middle choice has no name and is dropped, while its neighbours stay in order. An
        // empty list of efforts is no reason to drop a choice.
        QTest::newRow("bad middle choice") << jq("[{'name':'opus'},{'efforts':['low']},{'name':'sonnet','efforts':[]}]")
                                           << QStringList {"opus", "sonnet"} << true;
        // A value that is not a list leaves the models unset instead of failing.
        QTest::newRow("a text") << jq("'opus'") << QStringList() << false;
        // An empty list also reads as unset, as does one whose choices are all bad. When models
        // are present there is therefore at least one.
        QTest::newRow("empty list") << jq("[]") << QStringList() << false;
        QTest::newRow("all bad") << jq("[1,null,{}]") << QStringList() << false;
        QTest::newRow("null") << jq("null") << QStringList() << false;
    }
    void agentModelsAreLenient()
    {
        QFETCH(QByteArray, models);
        QFETCH(QStringList, names);
        QFETCH(bool, present);
        // The value is spliced in as raw bytes so that a row can supply any JSON, not just a list.
        const QByteArray json = "{\"kind\":\"claude\",\"name\":\"Claude\",\"models\":" + models + "}";
        const AgentInfo a = wire::wireDecoder.decode<AgentInfo>(json);
        QCOMPARE(a.models.has_value(), present);
        QStringList got;
        // Unset models must not be dereferenced. For those rows the list of names simply stays
        // empty.
        if (a.models)
            for (const ModelChoice &m : *a.models)
                got << m.name;
        QCOMPARE(got, names);
    }

    void agentWithoutModelsKey()
    {
        const AgentInfo a = wire::wireDecoder.decode<AgentInfo>(jq("{'kind':'x','name':'X'}"));
        QVERIFY(!a.models && !a.talk && !a.activity);
        QCOMPARE(encodeText(a), jq("{'kind':'x','name':'X'}"));
        QVERIFY(decodeFailure<AgentInfo>(object("{'kind':'x'}")));
        // Agent flags are true or false, so a 1 is refused, although the service's own features
        // are given as numbers.
        QVERIFY(decodeFailure<AgentInfo>(object("{'kind':'x','name':'X','activity':1}")));
    }

    void clientInfo()
    {
        QVERIFY(decodeFailure<ClientInfo>(object("{'name':'n','platform':'linux'}")));
        const ClientInfo c = decodeObject<ClientInfo>(object("{'name':'n','platform':'linux','version':'1'}"));
        QCOMPARE(c, (ClientInfo {"n", "linux", "1"}));
        // The values are pinned as exact text, so changing the name, platform or version that
        // current() gives means changing this test.
        const ClientInfo me = ClientInfo::current();
        QCOMPARE(me.name, QString("Quorvel for Linux"));
        QCOMPARE(me.platform, QString("linux"));
        QCOMPARE(me.version, QString("0.0.0"));
        QCOMPARE(encodeText(me), jq("{'name':'Quorvel for Linux','platform':'linux','version':'0.0.0'}"));
    }

    // ---- agent capabilities -------------------------------------------------------------

    void standardCapabilities()
    {
        const AgentCapabilities caps = AgentCapabilities::standard();
        QCOMPARE(caps.agents, (std::vector {agent("claude", "Claude"), agent("codex", "Codex"), agent("shell", "Shell")}));
        QCOMPARE(caps.name(AgentKind::claude()), QString("Claude"));
        // A kind that is not in the list is named after its raw text with a capital first letter:
        // "gemini" gives "Gemini".
        QCOMPARE(caps.name(AgentKind {"gemini"}), QString("Gemini"));
        // An unset talk flag counts as not talking.
        QVERIFY(caps.talkingKinds().empty());
    }

    // These rows send no list of agents, so the capabilities are worked out from the feature
    // numbers.
    void fallbackCapabilities_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<std::optional<bool>>("claudeConversations");
        QTest::addColumn<std::optional<bool>>("codexActivity");
        QTest::newRow("nothing offered") << QByteArray("{}") << std::optional<bool>() << std::optional<bool>();
        // std::optional(true) deduces std::optional<bool>, which is exactly the column's type. A
        // plain true would be a bool and would not match the column.
        QTest::newRow("conversations only") << jq("{'conversations':1}") << std::optional(true) << std::optional<bool>();
        QTest::newRow("codex activity") << jq("{'codexActivity':1}") << std::optional<bool>() << std::optional(true);
        // A number other than 1 leaves the flag unset and does not set it to false, so the result
        // is the same as with nothing offered.
        QTest::newRow("numbers other than 1") << jq("{'conversations':2,'codexActivity':0}") << std::optional<bool>() << std::optional<bool>();
    }
    void fallbackCapabilities()
    {
        QFETCH(QByteArray, patch);
        QFETCH(std::optional<bool>, claudeConversations);
        QFETCH(std::optional<bool>, codexActivity);
        const DaemonInfo d = decodeObject<DaemonInfo>(patched(object(kDaemon), patch));
        const AgentCapabilities caps = AgentCapabilities::of(d);

        // In this fallback Claude is named "Claude Code", while the standard list says "Claude".
        // Its activity flag is set in each row, whereas that of Codex depends on codexActivity.
        AgentInfo claude = agent("claude", "Claude Code");
        claude.activity = true;
        claude.conversations = claudeConversations;
        AgentInfo codex = agent("codex", "Codex");
        codex.activity = codexActivity;
        // The comparison covers the order too: Claude, Codex, Shell.
        QCOMPARE(caps, (AgentCapabilities {{claude, codex, agent("shell", "Shell")}}));
        QCOMPARE(caps.name(AgentKind::claude()), QString("Claude Code"));
    }

    void welcomeAgentsWin()
    {
        // An empty list is still a list: it wins over the feature numbers, and no agents are made
        // up from "conversations".
        const DaemonInfo none = decodeObject<DaemonInfo>(patched(object(kDaemon), jq("{'agents':[],'conversations':1}")));
        QVERIFY(AgentCapabilities::of(none).agents.empty());

        const DaemonInfo listed = decodeObject<DaemonInfo>(patched(object(kDaemon),
            jq("{'agents':[{'kind':'codex','name':'Codex CLI','talk':true},{'kind':'shell','name':'Sh','talk':false},"
               "{'kind':'claude','name':'Claude','talk':true},{'kind':'codex','name':'Second'}]}")));
        const AgentCapabilities caps = AgentCapabilities::of(listed);
        // The service's order is kept, and so are repeats: Codex appears twice.
        QCOMPARE(caps.kinds(), (std::vector {AgentKind::codex(), AgentKind::shell(), AgentKind::claude(), AgentKind::codex()}));
        // Only an agent whose flag is true talks. Shell says false and the second Codex says
        // nothing, so both are left out.
        QCOMPARE(caps.talkingKinds(), (std::vector {AgentKind::codex(), AgentKind::claude()}));
        // With two entries of one kind the first gives the name, so "Second" is not used.
        QCOMPARE(caps.name(AgentKind::codex()), QString("Codex CLI"));
        QCOMPARE(caps.name(AgentKind {"aider"}), QString("Aider"));
    }

    // ---- pairing, presence, browser, attachments -----------------------------------------

    void presence()
    {
        const Presence p = decodeObject<Presence>(
            object("{'id':'d1','name':'Studio','version':'1','online':true,'lastSeen':'2025-06-01T09:00:00Z','localIps':['10.0.0.2']}"));
        QVERIFY(!p.publicIp && !p.since);
        QCOMPARE(p.localIps, (std::vector<QString> {"10.0.0.2"}));
        QCOMPARE(p.lastSeen, utc(2025, 6, 1, 9, 0, 0));

        // Unlike publicIp and since, localIps is required, and the kind of error tells a missing
        // key from one with a wrong value.
        const auto noIps = decodeFailure<Presence>(object("{'id':'d1','name':'S','version':'1','online':true,'lastSeen':'2025-06-01T09:00:00Z'}"));
        QVERIFY(noIps);
        QCOMPARE(noIps->kind(), DecodeErrorKind::keyNotFound);
        QVERIFY(decodeFailure<Presence>(object("{'id':'d1','name':'S','version':'1','online':'yes','lastSeen':'2025-06-01T09:00:00Z','localIps':[]}")));
        // "since" may be absent, but a text that is no time fails the record.
        QVERIFY(decodeFailure<Presence>(object("{'id':'d1','name':'S','version':'1','online':true,'since':'later','lastSeen':'2025-06-01T09:00:00Z','localIps':[]}")));

        // Sets both optional fields, so the round trip covers them as well.
        Presence full = p;
        full.since = utc(2025, 5, 1, 0, 0, 0);
        full.publicIp = "203.0.113.9";
        QCOMPARE(decodeObject<Presence>(encodeObject(full)), full);
    }

    void e2eHello()
    {
        QCOMPARE(decodeObject<E2EHello>(object("{'e2e':1,'e':'AAAA'}")), (E2EHello {1, "AAAA"}));
        QVERIFY(decodeFailure<E2EHello>(object("{'e2e':'1','e':'AAAA'}")));
        QVERIFY(decodeFailure<E2EHello>(object("{'e2e':1}")));
        // Plus, slash and equals signs must come through unchanged, as they occur in Base64 text.
        QCOMPARE(encodeText(E2EHello {1, "a+/="}), jq("{'e':'a+/=','e2e':1}"));
    }

    // The nested description is held to its own rules: without its version the whole response
    // fails.
    void pairResponse()
    {
        const PairResponse p = decodeObject<PairResponse>(object("{'type':'paired','token':'t0k','daemon':{'id':'d1','name':'Studio','version':'1','e2e':1}}"));
        QCOMPARE(p.token, QString("t0k"));
        QCOMPARE(p.daemon.e2e, 1);
        QVERIFY(decodeFailure<PairResponse>(object("{'token':'t0k'}")));
        QVERIFY(decodeFailure<PairResponse>(object("{'token':'t0k','daemon':{'id':'d1','name':'Studio'}}")));
    }

    // The action is kept as plain text, and the message for an unknown one names it so that the
    // sender can tell which was meant.
    void browserCommands()
    {
        const BrowserCommand c = decodeObject<BrowserCommand>(object("{'type':'browser.command','id':'b1','sessionId':'s1','action':'screenshot'}"));
        QCOMPARE(c, (BrowserCommand {"b1", "s1", "screenshot", std::nullopt, std::nullopt}));
        QVERIFY(decodeFailure<BrowserCommand>(object("{'id':'b1','sessionId':'s1'}")));
        QVERIFY(decodeFailure<BrowserCommand>(object("{'id':'b1','sessionId':'s1','action':'open','url':5}")));
        QCOMPARE(BrowserCommand::unknownActionMessage("scroll"), QString("This app does not know the browser command scroll."));
    }

    // Merging puts the record's keys beside "type" in one flat object instead of nesting them. The
    // keys come out sorted, so the order of the calls does not show in the text.
    void browserResults()
    {
        wire::ObjectWriter w;
        w.put(QLatin1StringView("type"), "browser.result");
        w.merge(BrowserResult {"b1", true});
        QCOMPARE(wire::serialize(w.take()), jq("{'id':'b1','ok':true,'type':'browser.result'}"));

        // The initialiser follows the order in which the fields are declared. The unset ones at
        // the end are left out of the JSON.
        BrowserResult failed {"b2", false, "No tab", "https://example.com/a/b", "Example", std::nullopt, std::nullopt, std::nullopt};
        QCOMPARE(encodeText(failed), jq("{'id':'b2','message':'No tab','ok':false,'title':'Example','url':'https://example.com/a/b'}"));
        QCOMPARE(decodeObject<BrowserResult>(encodeObject(failed)), failed);
    }

    void attachments()
    {
        const AttachmentSaved a = decodeObject<AttachmentSaved>(object("{'id':'u1','sessionId':'s1','path':'/tmp/a.png','bytes':2048}"));
        QCOMPARE(a, (AttachmentSaved {"u1", "s1", "/tmp/a.png", 2048}));
        // A size sent as text is not converted. The error is a type mismatch and points at the key
        // itself.
        const auto failure = decodeFailure<AttachmentSaved>(object("{'id':'u1','sessionId':'s1','path':'/tmp/a.png','bytes':'2048'}"));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), DecodeErrorKind::typeMismatch);
        QCOMPARE(failure->codingPath(), QString("bytes"));
    }

    // Checks the spelling in JSON in both directions. The names use underscores, and "internal"
    // stands for internalError.
    void errorCodes_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<int>("code");
        QTest::newRow("unauthorized") << "unauthorized" << int(ErrorCode::unauthorized);
        QTest::newRow("unsupported_protocol") << "unsupported_protocol" << int(ErrorCode::unsupportedProtocol);
        QTest::newRow("bad_frame") << "bad_frame" << int(ErrorCode::badFrame);
        QTest::newRow("unknown_session") << "unknown_session" << int(ErrorCode::unknownSession);
        QTest::newRow("tmux_failed") << "tmux_failed" << int(ErrorCode::tmuxFailed);
        QTest::newRow("internal") << "internal" << int(ErrorCode::internalError);
        QTest::newRow("invalid_code") << "invalid_code" << int(ErrorCode::invalidCode);
        QTest::newRow("too_many_attempts") << "too_many_attempts" << int(ErrorCode::tooManyAttempts);
        QTest::newRow("provider_failed") << "provider_failed" << int(ErrorCode::providerFailed);
    }
    void errorCodes()
    {
        QFETCH(QString, raw);
        QFETCH(int, code);
        QCOMPARE(wire::enumFromRaw<ErrorCode>(raw), ErrorCode(code));
        QCOMPARE(wire::rawValue(ErrorCode(code)), raw);
    }

    // Read on its own, a code must match exactly: the enumerator's name and other capitals are
    // refused.
    void errorCodeAloneIsStrict()
    {
        QVERIFY(!wire::enumFromRaw<ErrorCode>(QStringLiteral("internalError")));
        QVERIFY(!wire::enumFromRaw<ErrorCode>(QStringLiteral("Bad_Frame")));
        // The second item is a text, as it should be, but no known code. That is reported as
        // corrupt data, not as a type mismatch, at position 1.
        try {
            wire::wireDecoder.decode<std::vector<ErrorCode>>(QJsonValue(QJsonArray {"bad_frame", "teapot"}));
            // Reached only if decoding did not throw.
            QFAIL("read an unknown code");
        } catch (const wire::DecodeError &e) {
            QCOMPARE(e.kind(), DecodeErrorKind::dataCorrupted);
            QCOMPARE(e.codingPath(), QString("1"));
        }
    }

    // In an error frame the code is read leniently: an unknown text, a number, a null or a missing
    // key all give internalError, so the error itself can still be handled.
    void errorFrameCodeIsLenient_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("code");
        QTest::newRow("known") << jq("{'code':'bad_frame'}") << int(ErrorCode::badFrame);
        QTest::newRow("internal") << jq("{'code':'internal'}") << int(ErrorCode::internalError);
        QTest::newRow("unknown text") << jq("{'code':'teapot'}") << int(ErrorCode::internalError);
        QTest::newRow("a number") << jq("{'code':404}") << int(ErrorCode::internalError);
        QTest::newRow("missing") << jq("{}") << int(ErrorCode::internalError);
        QTest::newRow("null") << jq("{'code':null}") << int(ErrorCode::internalError);
    }
    void errorFrameCodeIsLenient()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, code);
        const QJsonObject o = QJsonDocument::fromJson(json).object();
        // lenientErrorCode works on a reader and not on a finished record, so the reader is set up
        // by hand, starting at an empty path.
        wire::Path root;
        wire::ObjectReader r(o, root);
        QCOMPARE(lenientErrorCode(r, QLatin1StringView("code")), ErrorCode(code));
    }

    // ---- endpoints and routes -----------------------------------------------------------

    void endpointUrls_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<qint64>("port");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::optional<QString>>("url");
        using U = std::optional<QString>;
        QTest::newRow("ipv4") << "192.0.2.10" << qint64(7788) << "ws" << "/ws" << U("ws://192.0.2.10:7788/ws");
        // A bare IPv6 address gets brackets, as its colons would otherwise run into the port. The
        // row with brackets already in place shows that they are not doubled.
        QTest::newRow("ipv6 bracketed") << "2001:db8::5" << qint64(7788) << "http" << "/health" << U("http://[2001:db8::5]:7788/health");
        QTest::newRow("ipv6 loopback") << "::1" << qint64(7789) << "http" << "/status" << U("http://[::1]:7789/status");
        QTest::newRow("already bracketed") << "[::1]" << qint64(7788) << "ws" << "/ws" << U("ws://[::1]:7788/ws");
        QTest::newRow("host name") << "studio.local" << qint64(7788) << "ws" << "/ws" << U("ws://studio.local:7788/ws");
        QTest::newRow("loopback") << "127.0.0.1" << qint64(7789) << "http" << "/pair-code" << U("http://127.0.0.1:7789/pair-code");
        QTest::newRow("path kept as given") << "127.0.0.1" << qint64(7789) << "http" << "/update/restart" << U("http://127.0.0.1:7789/update/restart");
        // The encoded form turns the name into its ASCII spelling, so that is what the expected
        // text holds.
        QTest::newRow("non-ascii name, percent-encoded") << QString::fromUtf8("café.local") << qint64(7788) << "ws" << "/ws"
                                                         << U("ws://xn--caf-dma.local:7788/ws");
        // A host that makes no address of its own never falls back to this computer.
        QTest::newRow("space in host") << "bad host" << qint64(7788) << "ws" << "/ws" << U();
        QTest::newRow("angle bracket") << "a<b" << qint64(7788) << "ws" << "/ws" << U();
        QTest::newRow("bad ipv6") << "zz::zz::1" << qint64(7788) << "ws" << "/ws" << U();
        // Pasted into an address, the text before the @ would become a user name and the rest the
        // host. A host must be a host and nothing more, which also rules out the path, port and
        // query in the next rows.
        QTest::newRow("user info smuggled") << "evil@192.0.2.10" << qint64(7788) << "ws" << "/ws" << U();
        QTest::newRow("path smuggled") << "192.0.2.10/x" << qint64(7788) << "ws" << "/ws" << U();
        QTest::newRow("port smuggled") << "192.0.2.10:99" << qint64(7788) << "ws" << "/ws" << U();
        QTest::newRow("query smuggled") << "example.com?x" << qint64(7788) << "ws" << "/ws" << U();
        // 65535 is the highest port, so 70000 gives no address at all.
        QTest::newRow("port out of range") << "192.0.2.10" << qint64(70000) << "ws" << "/ws" << U();
        // No host at all means this computer's own service.
        QTest::newRow("empty host") << "" << qint64(7788) << "http" << "/health" << U("http://127.0.0.1:7788/health");
    }
    void endpointUrls()
    {
        QFETCH(QString, host);
        QFETCH(qint64, port);
        QFETCH(QString, scheme);
        QFETCH(QString, path);
        QFETCH(std::optional<QString>, url);
        const std::optional<QUrl> got = Endpoint {host, port}.url(scheme, path);
        QCOMPARE(got.has_value(), url.has_value());
        if (got) {
            // The encoded form is plain ASCII, so Latin-1 converts it without loss.
            QCOMPARE(QString::fromLatin1(got->toEncoded()), *url);
            // Port and path are read back on their own to show that neither was altered by what
            // the host contains.
            QCOMPARE(got->port(), int(port));
            QCOMPARE(got->path(), path);
        }
    }

    void endpointsCompareByHostAndPort()
    {
        QVERIFY((Endpoint {"a", 1} == Endpoint {"a", 1}));
        // Hosts are compared as written, so capitals make a different endpoint although host names
        // ignore case.
        QVERIFY(!(Endpoint {"a", 1} == Endpoint {"A", 1}));
        QVERIFY(!(Endpoint {"a", 1} == Endpoint {"a", 2}));
        // Equal endpoints must have equal hashes, or lookups in a hash table would miss them.
        QCOMPARE(qHash(Endpoint {"a", 1}), qHash(Endpoint {"a", 1}));
    }

    void routes()
    {
        const Endpoint e {"192.0.2.10", 7788};
        const RelayInfo relay {"wss://relay.example", "r1"};
        QVERIFY(ConnectionRoute::lan(e, "k") == ConnectionRoute::lan(e, "k"));
        // The key is part of a route's identity: the same endpoint with and without one makes two
        // different routes.
        QVERIFY(!(ConnectionRoute::lan(e, "k") == ConnectionRoute::lan(e)));
        QVERIFY(ConnectionRoute::lan(e) == ConnectionRoute::lan(e));
        QVERIFY(!(ConnectionRoute::lan(e) == ConnectionRoute::lan(Endpoint {"192.0.2.10", 7789})));
        QVERIFY(ConnectionRoute::relay(relay, "a1", "k") == ConnectionRoute::relay(relay, "a1", "k"));
        QVERIFY(!(ConnectionRoute::relay(relay, "a1", "k") == ConnectionRoute::relay(relay, "a2", "k")));
        // The relay's id counts as well as its address, so "r1" and "r2" at one address differ.
        QVERIFY(!(ConnectionRoute::relay(relay, "a1", "k") == ConnectionRoute::relay(RelayInfo {"wss://relay.example", "r2"}, "a1", "k")));
        QVERIFY(!(ConnectionRoute::lan(e, "k") == ConnectionRoute::relay(relay, "a1", "k")));
        QCOMPARE(ConnectionRoute::lan(e).kind(), ConnectionRoute::Kind::lan);
        QCOMPARE(ConnectionRoute::relay(relay, "a", "k").kind(), ConnectionRoute::Kind::relay);
        // Each accessor yields something only for its own kind of route, so callers have to test
        // the result before using it.
        QVERIFY(ConnectionRoute::relay(relay, "a", "k").asRelay());
        QVERIFY(!ConnectionRoute::relay(relay, "a", "k").asLan());
    }
};

QTEST_GUILESS_MAIN(TestServiceRecords)
#include "test_service_records.moc"
