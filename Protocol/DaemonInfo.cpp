/*
 * Converts the descriptions exchanged on connecting to and from JSON objects, and turns a
 * service's description into the list of agents to work with. Each decode() has an encode() that
 * names the same keys, so a new field needs a line in both or it is lost on the way through.
 * AgentCapabilities::of() takes the agents a description lists, or has fallback() build them from
 * its feature numbers. The name and kind lookups then work on that list alone.
 */
#include "Protocol/DaemonInfo.h"

#include "Protocol/Characters.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace quorvel {

ClientInfo ClientInfo::current()
{
    // Asked for on each call, so a call made before the application sets its version reports
    // "0.0.0" and a later one the real version.
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral("0.0.0");
    return {QStringLiteral("Quorvel for Linux"), QStringLiteral("linux"), version};
}

ClientInfo ClientInfo::decode(const wire::ObjectReader &r)
{
    ClientInfo c;
    c.name = r.required<QString>("name"_L1);
    c.platform = r.required<QString>("platform"_L1);
    c.version = r.required<QString>("version"_L1);
    return c;
}

void ClientInfo::encode(wire::ObjectWriter &w) const
{
    w.put("name"_L1, name);
    w.put("platform"_L1, platform);
    w.put("version"_L1, version);
}

RelayInfo RelayInfo::decode(const wire::ObjectReader &r)
{
    RelayInfo relay;
    relay.url = r.required<QString>("url"_L1);
    relay.id = r.required<QString>("id"_L1);
    return relay;
}

void RelayInfo::encode(wire::ObjectWriter &w) const
{
    w.put("url"_L1, url);
    w.put("id"_L1, id);
}

// ---- AgentInfo -----------------------------------------------------------------------------

AgentInfo AgentInfo::decode(const wire::ObjectReader &r)
{
    AgentInfo a;
    a.kind = r.required<AgentKind>("kind"_L1);
    a.name = r.required<QString>("name"_L1);
    // The flags are read without a default, which keeps absent apart from false. Equality and
    // qHash() also tell the two apart, though talkingKinds() treats them alike.
    a.activity = r.optional<bool>("activity"_L1);
    a.conversations = r.optional<bool>("conversations"_L1);
    a.models = ModelChoice::decodeList(r, "models"_L1);
    a.talk = r.optional<bool>("talk"_L1);
    a.plans = r.optional<bool>("plans"_L1);
    return a;
}

void AgentInfo::encode(wire::ObjectWriter &w) const
{
    w.put("kind"_L1, kind);
    w.put("name"_L1, name);
    w.put("activity"_L1, activity);
    w.put("conversations"_L1, conversations);
    w.put("models"_L1, models);
    w.put("talk"_L1, talk);
    w.put("plans"_L1, plans);
}

// Has to agree with operator==: equal agents must hash equally, so a field may be mixed in here
// only if the comparison looks at it too.
size_t qHash(const AgentInfo &a, size_t seed)
{
    // Gives absent, false and true the values 0, 1 and 2. An agent with activity true,
    // conversations false and the other two flags absent mixes in 2, 1, 0, 0.
    const auto flag = [](const std::optional<bool> &f) { return f ? (*f ? 2 : 1) : 0; };
    seed = qHashMulti(seed, a.kind, a.name, flag(a.activity), flag(a.conversations), flag(a.talk), flag(a.plans));
    // Mixed in by itself so that an absent list and an empty one, which compare unequal, start
    // from different input.
    seed = qHashMulti(seed, a.models.has_value());
    // Each step feeds the seed into the next, so the order of the models counts, as it does in the
    // comparison.
    if (a.models)
        for (const ModelChoice &m : *a.models)
            seed = qHashMulti(seed, m);
    return seed;
}

// ---- DaemonInfo ----------------------------------------------------------------------------

DaemonInfo DaemonInfo::decode(const wire::ObjectReader &r)
{
    // Only id, name and version are required; a service that sends just these three still reads,
    // with everything else absent.
    DaemonInfo d;
    d.id = r.required<QString>("id"_L1);
    // Every route a computer's name comes by (the welcome, a pairing answer) is read here:
    // cleaned once, so that no sentence naming it can be turned around by it.
    d.name = withoutBidiControls(r.required<QString>("name"_L1));
    d.version = r.required<QString>("version"_L1);
    d.os = r.optional<QString>("os"_L1);
    d.key = r.optional<QString>("key"_L1);
    d.relay = r.optional<RelayInfo>("relay"_L1);
    // The feature numbers are stored as received, not reduced to booleans. A service that sends 2
    // keeps its 2, and offers() answers false for it.
    d.e2e = r.optional<qint64>("e2e"_L1);
    d.inputSent = r.optional<qint64>("inputSent"_L1);
    d.conversations = r.optional<qint64>("conversations"_L1);
    d.conversationDelete = r.optional<qint64>("conversationDelete"_L1);
    d.term = r.optional<qint64>("term"_L1);
    d.folders = r.optional<qint64>("folders"_L1);
    d.groupNames = r.optional<qint64>("groupNames"_L1);
    d.voice = r.optional<qint64>("voice"_L1);
    d.codexActivity = r.optional<qint64>("codexActivity"_L1);
    // Strict: one agent that does not read fails the whole description.
    d.agents = r.optional<std::vector<AgentInfo>>("agents"_L1);
    d.board = r.optional<qint64>("board"_L1);
    d.canvas = r.optional<qint64>("canvas"_L1);
    d.canvases = r.optional<qint64>("canvases"_L1);
    d.limits = r.optional<qint64>("limits"_L1);
    d.publish = r.optional<qint64>("publish"_L1);
    d.comments = r.optional<qint64>("comments"_L1);
    d.talk = r.optional<qint64>("talk"_L1);
    d.highlights = r.optional<qint64>("highlights"_L1);
    d.plans = r.optional<qint64>("plans"_L1);
    d.changes = r.optional<qint64>("changes"_L1);
    d.browser = r.optional<qint64>("browser"_L1);
    return d;
}

void DaemonInfo::encode(wire::ObjectWriter &w) const
{
    w.put("id"_L1, id);
    // This is the cleaned name, so a description that was decoded and is written again may differ
    // here from the text received.
    w.put("name"_L1, name);
    w.put("version"_L1, version);
    w.put("os"_L1, os);
    w.put("key"_L1, key);
    w.put("relay"_L1, relay);
    w.put("e2e"_L1, e2e);
    w.put("inputSent"_L1, inputSent);
    w.put("conversations"_L1, conversations);
    w.put("conversationDelete"_L1, conversationDelete);
    w.put("term"_L1, term);
    w.put("folders"_L1, folders);
    w.put("groupNames"_L1, groupNames);
    w.put("voice"_L1, voice);
    w.put("codexActivity"_L1, codexActivity);
    w.put("agents"_L1, agents);
    w.put("board"_L1, board);
    w.put("canvas"_L1, canvas);
    w.put("canvases"_L1, canvases);
    w.put("limits"_L1, limits);
    w.put("publish"_L1, publish);
    w.put("comments"_L1, comments);
    w.put("talk"_L1, talk);
    w.put("highlights"_L1, highlights);
    w.put("plans"_L1, plans);
    w.put("changes"_L1, changes);
    w.put("browser"_L1, browser);
}

// ---- AgentCapabilities ---------------------------------------------------------------------

AgentCapabilities AgentCapabilities::standard()
{
    AgentCapabilities caps;
    // The order of this list is the order of the agents. Only kind and name are filled in, so no
    // optional ability is claimed, and talkingKinds() is empty for this set.
    for (const AgentKind &kind : {AgentKind::claude(), AgentKind::codex(), AgentKind::shell()}) {
        AgentInfo a;
        a.kind = kind;
        a.name = kind.displayName();
        caps.agents.push_back(a);
    }
    return caps;
}

AgentCapabilities AgentCapabilities::fallback(const DaemonInfo &info)
{
    AgentInfo claude;
    claude.kind = AgentKind::claude();
    claude.name = QStringLiteral("Claude Code");
    // Set without looking at any feature number, unlike the two flags that depend on one below.
    claude.activity = true;
    // When the number is anything but 1 the flag stays absent instead of becoming false. With
    // conversations 1 and codexActivity 2, Claude gets conversations, while Codex's activity stays
    // absent.
    if (DaemonInfo::offers(info.conversations))
        claude.conversations = true;

    AgentInfo codex;
    codex.kind = AgentKind::codex();
    codex.name = QStringLiteral("Codex");
    if (DaemonInfo::offers(info.codexActivity))
        codex.activity = true;

    AgentInfo shell;
    shell.kind = AgentKind::shell();
    shell.name = QStringLiteral("Shell");

    // The outer braces build the AgentCapabilities, the inner ones its vector.
    return {{claude, codex, shell}};
}

AgentCapabilities AgentCapabilities::of(const DaemonInfo &info)
{
    // Tests whether the list is present, not whether it has entries: "agents": [] gives no agents,
    // while a missing key gives the fallback's three.
    if (info.agents)
        return {*info.agents};
    return fallback(info);
}

QString AgentCapabilities::name(const AgentKind &kind) const
{
    // The first match wins if a service lists a kind twice.
    for (const AgentInfo &a : agents)
        if (a.kind == kind)
            return a.name;
    // A kind the service does not list still gets a name to show.
    return kind.displayName();
}

// Follows the order of agents and keeps repeats, so position i here is agents[i].
std::vector<AgentKind> AgentCapabilities::kinds() const
{
    std::vector<AgentKind> out;
    out.reserve(agents.size());
    for (const AgentInfo &a : agents)
        out.push_back(a.kind);
    return out;
}

std::vector<AgentKind> AgentCapabilities::talkingKinds() const
{
    std::vector<AgentKind> out;
    // Comparing the optional with true leaves out both absent and false; testing only for a value
    // would let an explicit false through. The fallback sets no talk flag, so its result is empty
    // even when the description's own talk number is 1.
    for (const AgentInfo &a : agents)
        if (a.talk == true)
            out.push_back(a.kind);
    return out;
}

} // namespace quorvel
