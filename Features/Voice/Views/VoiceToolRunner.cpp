/*
 * Carries out the tool calls of a voice conversation against the linked computers and answers each
 * with a JSON text. run() parses the arguments, checks whether the turn allows acting and hands
 * over to one handler, whose Outcome may also carry a receipt, a route record or a listening
 * request. Sending depends on routing: routeSession stores the matched session in routed, and
 * sendToSession refuses a session that is not there. Failures are answers with an error member, so
 * the model can tell the owner. The handlers are coroutines, and links or the runner may be
 * destroyed while they wait, so both are held in QPointers and tested again afterwards.
 */
#include "Features/Voice/Views/VoiceToolRunner.h"

#include "Features/Composer/Model/PromptAssembly.h"
#include "Features/Launcher/Model/FolderChoices.h"
#include "Features/Launcher/Model/RecentFolderStore.h"
#include "Features/Session/Model/ClaudeStartup.h"
#include "Features/System/Model/RegularFile.h"
#include "Link/PendingRequests.h"
#include "Protocol/Characters.h"
#include "Protocol/SessionTexts.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

using Outcome = VoiceToolRunner::Outcome;

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

// Wraps a JSON value as an outcome with nothing else in it; handlers that have a receipt, a record
// or attachments to report add them afterwards.
Outcome reply(const VoiceJSON &value)
{
    return Outcome {value.text(), std::nullopt, std::nullopt, std::nullopt, {}};
}

Outcome refused(const QString &text)
{
    return reply(VoiceToolRunner::refusal(text));
}

Outcome unknownHandle(const QString &handle)
{
    return refused(QStringLiteral("No session has the handle ") + handle + QStringLiteral(". Call list_sessions for the handles."));
}

// A member of an object with at least one member, of the kind asked for.
std::optional<QString> textMember(const VoiceJSON &args, const char *key)
{
    // Arguments that did not parse arrive as null and leave here as none, just like an empty
    // object, a missing key or a member of another kind. Callers therefore need one test for all
    // of these.
    const auto *o = args.objectValue();
    if (!o || o->empty())
        return std::nullopt;
    if (const QString *s = args.member(QString::fromLatin1(key)).stringValue())
        return *s;
    return std::nullopt;
}

std::optional<double> numberMember(const VoiceJSON &args, const char *key)
{
    const auto *o = args.objectValue();
    if (!o || o->empty())
        return std::nullopt;
    if (const double *d = args.member(QString::fromLatin1(key)).numberValue())
        return *d;
    return std::nullopt;
}

// A whole number toward zero, held to the range of 64-bit integers; none when not finite.
std::optional<qint64> wholeNumber(double d)
{
    // Infinity and NaN have no whole part, and casting them to an integer is undefined in C++.
    if (!std::isfinite(d))
        return std::nullopt;
    const double t = std::trunc(d);
    // The bound lies a little below 2^63, about 9.223e18, so the cast at the end cannot overflow.
    // Values from 9.2e18 on become the largest integer; -2.7 becomes -2.
    if (t >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (t <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(t);
}

QString titleOf(const Session &s)
{
    // Falls back to the name only when there is no title; a title that is present but empty is
    // used as it is.
    return s.title.value_or(s.name);
}

// These three kinds carry their own display names; for the others the computer's list of agents is
// asked, so the answer can differ between links.
QString agentName(const AgentKind &kind, const AgentCapabilities &agents)
{
    const QString &raw = kind.rawValue;
    if (raw == QLatin1String("claude") || raw == QLatin1String("codex") || raw == QLatin1String("shell"))
        return kind.displayName();
    return agents.name(kind);
}

// Trimmed, trailing "/" dropped (a lone "/" kept), then the home folder written "~".
QString projectPath(const QString &path)
{
    QString p = path.trimmed();
    // The size test keeps the root: "//" becomes "/" and stays there, while "/srv/app//" becomes
    // "/srv/app". Folders are compared as text later, so each one must pass through here first.
    while (p.size() >= 2 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return shortPath(p);
}

VoiceJSON schemaProperty(const char *type, const char *description, std::initializer_list<const char *> choices = {})
{
    VoiceJSON::Object o {{QStringLiteral("type"), type}, {QStringLiteral("description"), description}};
    // The enum member appears only when there are choices, so a property without them accepts free
    // text.
    if (choices.size() > 0) {
        VoiceJSON::Array list;
        for (const char *c : choices)
            list.push_back(VoiceJSON(c));
        o[QStringLiteral("enum")] = VoiceJSON(std::move(list));
    }
    return VoiceJSON(std::move(o));
}

VoiceJSON schema(VoiceJSON::Object properties, std::initializer_list<const char *> required)
{
    VoiceJSON::Array req;
    for (const char *r : required)
        req.push_back(VoiceJSON(r));
    return VoiceJSON::object({{QStringLiteral("type"), "object"}, {QStringLiteral("properties"), VoiceJSON(std::move(properties))},
        {QStringLiteral("required"), VoiceJSON(std::move(req))}});
}

} // namespace

// ---- the first prompt's look -----------------------------------------------------------------

VoiceFirstPromptStep VoiceFirstPromptStep::check(const std::optional<QString> &agent, const std::optional<Screen> &screen, bool alive)
{
    // The order of these tests is the rule. A dead session fails whatever its agent, and a session
    // that the caller could not find counts as dead too.
    if (!alive)
        return {Kind::fail, QStringLiteral("The session ended before its first prompt was sent.")};
    // Only this agent has a startup screen to wait for. The others get the prompt at once, even
    // when no screen could be read.
    if (!agent || *agent != QLatin1String("claude"))
        return {Kind::send, {}};
    // No screen yet says nothing about the agent, so the caller looks again until its own
    // deadline.
    if (!screen)
        return {Kind::wait, {}};
    QStringList lines;
    for (const QString &l : screen->lines)
        lines << l;
    // Tested before readiness, so a screen that satisfied both tests would fail instead of sending
    // the prompt into a question about trust.
    if (ClaudeStartup::isTrustPrompt(lines))
        return {Kind::fail, QStringLiteral("The folder asks to be trusted first. The owner answers that in the session, and the first prompt was not sent.")};
    if (ClaudeStartup::isReady(lines))
        return {Kind::send, {}};
    return {Kind::wait, {}};
}

// ---- the runner ------------------------------------------------------------------------------

VoiceToolRunner::VoiceToolRunner(VoiceToolHost *host, Folders folders, LinkClock *clock, QObject *parent)
    : QObject(parent), m_host(host), m_folders(std::move(folders)), m_clock(clock)
{
}

// This and the next two lookups give an empty list or set when there is no store, so projects()
// then works from the live sessions alone.
QStringList VoiceToolRunner::pinnedFolders(const QString &macId) const
{
    return m_folders.store ? m_folders.store->pinned(macId) : QStringList {};
}

QStringList VoiceToolRunner::startedFolders(const QString &macId) const
{
    return m_folders.store ? m_folders.store->recent(macId) : QStringList {};
}

QSet<QString> VoiceToolRunner::removedFolders(const QString &macId) const
{
    return m_folders.store ? m_folders.store->removed(macId) : QSet<QString> {};
}

// The one shape of a refusal: an object whose single member, error, holds a sentence for the
// model.
VoiceJSON VoiceToolRunner::refusal(const QString &text)
{
    return VoiceJSON::object({{QStringLiteral("error"), text}});
}

const std::vector<VoiceToolDefinition> &VoiceToolRunner::toolDefinitions()
{
    // Built once, on the first call, and shared from then on. The names must match the comparisons
    // in run(), and the limits told here must match the code: entries, for instance, are held to 1
    // to 12 with a default of 6 in transcriptEntries(). The required lists only inform the model;
    // the handlers check their arguments themselves.
    static const std::vector<VoiceToolDefinition> definitions {
        {QStringLiteral("list_sessions"),
            QStringLiteral("Lists every coding session on the owner's computers again: its handle, title, folder, agent, status and a one-sentence "
                           "summary. status is working, waiting, idle or gone. A waiting session has waiting_for: answer (the agent is blocked on a "
                           "question or a permission and needs the owner), done (it finished its turn) or stopped (its turn stopped partway). You "
                           "are given this list when the conversation starts and told when it changes; call this to refresh it."),
            schema({}, {})},
        {QStringLiteral("read_session"),
            QStringLiteral("Reads the last things said in one session: what the owner asked and what the agent wrote back, oldest first, and "
                           "what it is asking when it is blocked. Use it before you say what an agent said, asked, or how far it got."),
            schema({{QStringLiteral("handle"), schemaProperty("string", "The session's handle from the session list.")},
                       {QStringLiteral("entries"), schemaProperty("integer", "How many of the last entries to return, 1 to 12. Default 6.")}},
                {"handle"})},
        {QStringLiteral("send_to_session"),
            QStringLiteral("Sends one line of text to a session's agent as the owner's next prompt, and returns at once without waiting for "
                           "the agent. Only when the owner asked, in this turn, for something to be sent, and only to a session route_session "
                           "returned for the action prompt in this turn: any other handle is refused. Whatever the owner attached on the phone "
                           "goes with it, and the result names it. It cannot answer a permission, a question or a plan: the owner answers those "
                           "on the phone."),
            schema({{QStringLiteral("handle"), schemaProperty("string", "The session's handle from the session list.")},
                       {QStringLiteral("text"), schemaProperty("string", "The prompt for the agent, in the owner's words, as one line.")}},
                {"handle", "text"})},
        {QStringLiteral("route_session"),
            QStringLiteral("Works out which session the owner means, by fixed rules, and returns either the match (its handle, title and a "
                           "confidence from 0 to 1) or confirmation_needed with the closest sessions. Call it before send_to_session, with action "
                           "prompt. When it says confirmation_needed, ask the owner which session they mean and never pick one yourself; when they "
                           "name it, call this again with explicit_title."),
            schema({{QStringLiteral("intent"), schemaProperty("string", "The owner's words that say which session they mean, such as 'the relay one' "
                                                                        "or 'the login rate limit'. Not the text to send.")},
                       {QStringLiteral("explicit_title"), schemaProperty("string", "The session's title, exactly as in the session list, when the owner "
                                                                                   "said it by name.")},
                       {QStringLiteral("action"), schemaProperty("string", "What the match is for: saying its status, reading it, or sending it a prompt.",
                                                      {"status", "read", "prompt"})}},
                {"intent", "action"})},
        {QStringLiteral("create_session"),
            QStringLiteral("Starts a new coding session with the default coding agent in one of the owner's known projects, and returns its "
                           "title and status. Only when the owner asked for a new session in this turn. project_context must be one of the project "
                           "names you were given; when it is unclear which, ask the owner. It cannot change what the agent is allowed to do: the "
                           "owner still answers every permission on the phone."),
            schema({{QStringLiteral("title"), schemaProperty("string", "A short name for the session, a few words, at most 60 characters.")},
                       {QStringLiteral("purpose"), schemaProperty("string", "One sentence on what the session is for, at most 200 characters. It is only "
                                                                            "written into the transcript.")},
                       {QStringLiteral("project_context"), schemaProperty("string", "The project's name, exactly as in the list of projects you were "
                                                                                    "given. Never a path.")},
                       {QStringLiteral("initial_prompt"), schemaProperty("string", "Optional. The first prompt for the agent, in the owner's words, as "
                                                                                   "one line.")}},
                {"title", "purpose", "project_context"})},
        {QStringLiteral("stop_listening"),
            QStringLiteral("Turns the microphone off because the owner asked you to stop listening, in this turn. mode pause keeps the "
                           "conversation: nothing is heard until the owner presses the circle, and it closes by itself after the minutes given. "
                           "mode end ends the conversation. You cannot turn the microphone back on. Say in a few words that the mic is going off "
                           "and that a tap brings you back, then call this."),
            schema({{QStringLiteral("mode"), schemaProperty("string", "pause (the default) or end.", {"pause", "end"})},
                       {QStringLiteral("minutes"), schemaProperty("integer", "For pause: how long the conversation is kept before it closes itself, 1 "
                                                                             "to 30. Default 5.")}},
                {})},
    };
    return definitions;
}

// The parameters are taken by value because the coroutine may suspend and go on after the caller's
// own copies are gone.
QCoro::Task<Outcome> VoiceToolRunner::run(VoiceToolCall call, bool mayAct, QDateTime now)
{
    // Text that is not JSON becomes null instead of an error here. list_sessions ignores its
    // arguments and still works, while a tool that needs a member refuses for the lack of it.
    const VoiceJSON args = VoiceJSON::parse(call.arguments).value_or(VoiceJSON::null());
    const QString &name = call.name;
    if (name == QLatin1String("list_sessions"))
        co_return reply(VoiceJSON::object({{QStringLiteral("sessions"), voiceFactList(sessionFacts(), handles, now)}}));
    if (name == QLatin1String("read_session")) {
        // Tests for an object before asking for a member. The pointer leads into args, which lives
        // in the coroutine's frame and so lasts across the wait below.
        const QString *handle = args.objectValue() ? args.member(QStringLiteral("handle")).stringValue() : nullptr;
        if (!handle)
            co_return refused(QStringLiteral("read_session needs a handle."));
        std::optional<qint64> count;
        // An entries member that is absent, not a number or not finite leaves count empty, which
        // means the default number.
        if (const double *n = args.member(QStringLiteral("entries")).numberValue())
            count = wholeNumber(*n);
        co_return co_await readSession(*handle, count, now);
    }
    if (name == QLatin1String("send_to_session")) {
        const QString *handle = args.objectValue() ? args.member(QStringLiteral("handle")).stringValue() : nullptr;
        const QString *text = args.objectValue() ? args.member(QStringLiteral("text")).stringValue() : nullptr;
        if (!handle || !text)
            co_return refused(QStringLiteral("send_to_session needs a handle and a text."));
        // Stands before the handler, so without the owner's request in this turn nothing is looked
        // up, uploaded or queued.
        if (!mayAct)
            co_return refused(QStringLiteral("Nothing was sent: the owner did not ask for this in this turn. Tell the owner what you would send, "
                                             "and send it only when they say so."));
        co_return co_await sendToSession(*handle, *text, now);
    }
    // Gets mayAct passed on instead of being stopped here, because routing for a status or a read
    // is allowed in turns that may not act.
    if (name == QLatin1String("route_session"))
        co_return routeSession(args, mayAct, now);
    if (name == QLatin1String("create_session")) {
        if (!mayAct)
            co_return refused(QStringLiteral("Nothing was started: the owner did not ask for this in this turn. Tell the owner what you would "
                                             "start, and start it only when they say so."));
        co_return co_await createSession(args, now);
    }
    if (name == QLatin1String("stop_listening")) {
        if (!mayAct)
            co_return refused(QStringLiteral("The microphone stays on: the owner did not ask for this in this turn."));
        co_return stopListening(args, now);
    }
    // The name is repeated in the answer, so the model can see which call went wrong.
    co_return refused(QStringLiteral("There is no tool named ") + name + QLatin1Char('.'));
}

// Returns null when no link has the id; callers test for that, since a fact can outlast the link
// it came from.
MacLink *VoiceToolRunner::linkFor(const QString &macId) const
{
    for (MacLink *link : allLinks())
        if (link && link->id() == macId)
            return link;
    return nullptr;
}

// A fresh snapshot of the sessions on all links, in the owner's order. Ended sessions are
// included, and a link that is not connected still adds the ones it holds.
std::vector<VoiceSessionFact> VoiceToolRunner::sessionFacts() const
{
    std::vector<VoiceSessionFact> facts;
    for (MacLink *link : allLinks()) {
        if (!link)
            continue;
        for (const Session &s : link->sessions()) {
            VoiceSessionFact f {link->id(), link->daemon().name, s, agentName(s.agent, link->agents()), std::nullopt};
            for (const Prompt &p : link->prompts().all)
                if (p.sessionId == s.id) {
                    // The first prompt found for the session decides what it is asking; later ones
                    // are not looked at.
                    f.asking = wire::rawValue(p.kind);
                    break;
                }
            facts.push_back(std::move(f));
        }
    }
    return facts;
}

// Pinned folders come first, then up to eight recent ones per computer: those started before, then
// the folders of live sessions. With A and B pinned, B and C started and a session in D, the
// result is A, B, C, D. Computers that are not connected add nothing, as no session could be
// started there.
std::vector<VoiceProject> VoiceToolRunner::projects() const
{
    std::vector<VoiceProject> out;
    for (MacLink *link : allLinks()) {
        if (!link || !link->isConnected())
            continue;
        const QString m = link->id();
        QStringList pinned;
        for (const QString &p : pinnedFolders(m)) {
            const QString n = projectPath(p);
            if (!n.isEmpty() && !pinned.contains(n))
                pinned << n;
        }
        // Starting from the pinned folders keeps them from coming up a second time as recent.
        // Removed folders are left out of the recent ones only, so a folder both pinned and
        // removed is still listed.
        QSet<QString> excluded(pinned.begin(), pinned.end());
        for (const QString &r : removedFolders(m))
            excluded.insert(projectPath(r));
        std::vector<Session> live;
        for (const Session &s : link->sessions())
            if (s.status != SessionStatus::gone)
                live.push_back(s);
        // Newest first, so that the limit of eight drops the oldest sessions' folders. The sort is
        // stable: sessions created at the same moment keep the link's order.
        std::stable_sort(live.begin(), live.end(), [](const Session &a, const Session &b) { return a.createdAt > b.createdAt; });
        QStringList used;
        auto addUsed = [&](const QString &path) {
            const QString n = projectPath(path);
            if (!n.isEmpty() && !used.contains(n))
                used << n;
        };
        for (const QString &p : startedFolders(m))
            addUsed(p);
        for (const Session &s : live)
            addUsed(s.cwd);
        QStringList recent;
        // The limit is applied after the exclusions, so pinned and removed folders do not use up
        // places.
        for (const QString &u : used)
            if (!excluded.contains(u) && recent.size() < 8)
                recent << u;
        for (const QString &path : pinned + recent) {
            // The home folder and the root are no projects, even when pinned or used before.
            if (path == QLatin1String("~") || path == QLatin1String("/"))
                continue;
            QString name;
            // Ends with the last piece as the name: "~/src/relay" is called "relay". Two folders
            // can share a name, which createSession() has to sort out.
            for (const QString &piece : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
                name = piece;
            out.push_back(VoiceProject {m, link->daemon().name, path, name.isEmpty() ? path : name});
        }
    }
    return out;
}

// Accepts a proper handle first and otherwise an id, title or name that fits exactly one session.
// None comes back when nothing fits, when several do, or when the computer's link is gone.
std::optional<std::pair<MacLink *, VoiceSessionFact>> VoiceToolRunner::find(const QString &handle)
{
    const auto facts = sessionFacts();
    std::optional<VoiceSessionFact> found;
    if (const auto key = handles.key(handle))
        for (const VoiceSessionFact &f : facts)
            if (f.key() == *key) {
                found = f;
                break;
            }
    if (!found) {
        QString wanted = handle;
        // Takes spaces and tabs off the front but stops at a line break, which stays part of the
        // text; the loop after it does the same at the end.
        while (!wanted.isEmpty() && wanted.front().isSpace() && wanted.front() != QLatin1Char('\n') && wanted.front() != QLatin1Char('\r'))
            wanted.remove(0, 1);
        while (!wanted.isEmpty() && wanted.back().isSpace() && wanted.back() != QLatin1Char('\n') && wanted.back() != QLatin1Char('\r'))
            wanted.chop(1);
        wanted = wanted.toLower();
        int matches = 0;
        // A session that fits by title and by name counts once. found holds the last one that
        // fitted, which matters only when the count is 1; two sessions of the same title therefore
        // give none instead of a guess.
        for (const VoiceSessionFact &f : facts)
            if (f.session.id.toLower() == wanted || f.title().toLower() == wanted || f.session.name.toLower() == wanted) {
                ++matches;
                found = f;
            }
        if (matches != 1)
            return std::nullopt;
    }
    MacLink *link = linkFor(found->macId);
    if (!link)
        return std::nullopt;
    return std::pair(link, *found);
}

// Collects what the router weighs for one session. Without a link or a log for it, recentWords
// stays unset and the rest is still filled in.
VoiceRouter::Candidate VoiceToolRunner::candidate(const VoiceSessionFact &fact)
{
    VoiceRouter::Candidate c;
    c.key = fact.key();
    c.handle = handles.handle(fact);
    c.title = fact.title();
    c.name = fact.session.name;
    c.folder = voiceFolderName(fact.session.cwd);
    c.summary = fact.session.summary;
    c.status = fact.session.status;
    c.statusSince = fact.session.statusSince;
    if (MacLink *link = linkFor(fact.macId)) {
        const auto &logs = link->activity();
        // Walks the log from its newest entry back and takes the first thing asked or said,
        // passing over other kinds of entry.
        if (const auto it = logs.find(fact.session.id); it != logs.end())
            for (auto e = it->second.entries.rbegin(); e != it->second.entries.rend(); ++e)
                if (e->kind == ActivityEntry::Kind::asked || e->kind == ActivityEntry::Kind::said) {
                    c.recentWords = e->text;
                    break;
                }
    }
    return c;
}

std::vector<VoiceRouter::Candidate> VoiceToolRunner::candidates()
{
    std::vector<VoiceRouter::Candidate> out;
    for (const VoiceSessionFact &f : sessionFacts())
        out.push_back(candidate(f));
    return out;
}

// ---- reading -----------------------------------------------------------------------------------

QString VoiceToolRunner::longText(const QString &text)
{
    // Keeps up to 1500 characters whole. A longer text gives its first 500 and last 1000 around a
    // marker, so 4000 characters lose the 2500 in between. The end gets the larger share.
    if (characterCount(text) <= 1500)
        return text;
    const QStringList cs = characters(text);
    return cs.mid(0, 500).join(QString()) + QStringLiteral(" […] ") + cs.mid(cs.size() - 1000).join(QString());
}

// Describes what blocks a session. Members without a value are left out, and of the options only
// the labels are passed on. The note is always there, because no tool can answer for the owner.
VoiceJSON VoiceToolRunner::askingDetail(const Prompt &prompt)
{
    VoiceJSON::Object o {{QStringLiteral("kind"), wire::rawValue(prompt.kind)},
        {QStringLiteral("note"), "Only the owner can answer this, on the card in the app."}};
    if (prompt.tool)
        o[QStringLiteral("tool")] = *prompt.tool;
    if (prompt.detail && !prompt.detail->isEmpty())
        o[QStringLiteral("detail")] = longText(*prompt.detail);
    if (prompt.questions) {
        VoiceJSON::Array qs;
        for (const Prompt::Question &q : *prompt.questions) {
            VoiceJSON::Array options;
            for (const Prompt::Option &opt : q.options)
                options.push_back(VoiceJSON(opt.label));
            qs.push_back(VoiceJSON::object({{QStringLiteral("question"), q.question}, {QStringLiteral("options"), VoiceJSON(std::move(options))}}));
        }
        o[QStringLiteral("questions")] = VoiceJSON(std::move(qs));
    }
    return VoiceJSON(std::move(o));
}

VoiceJSON VoiceToolRunner::transcriptEntries(const std::vector<ActivityEntry> &entries, std::optional<qint64> count, const QDateTime &now)
{
    // A count of 0 or below gives 1, 50 gives 12, and none gives 6.
    const qint64 n = count ? std::clamp<qint64>(*count, 1, 12) : 6;
    // Pointers spare copying the entries; they stay valid because entries is not changed during
    // this call.
    std::vector<const ActivityEntry *> kept;
    for (const ActivityEntry &e : entries)
        if (e.kind == ActivityEntry::Kind::asked || e.kind == ActivityEntry::Kind::said)
            kept.push_back(&e);
    // Other kinds are already filtered out, so n counts spoken entries only. With ten kept and n =
    // 6 the first four go, and the order stays oldest first.
    if (qint64(kept.size()) > n)
        kept.erase(kept.begin(), kept.end() - n);
    VoiceJSON::Array out;
    for (const ActivityEntry *e : kept)
        out.push_back(VoiceJSON::object({{QStringLiteral("who"), e->kind == ActivityEntry::Kind::asked ? "owner" : "agent"},
            {QStringLiteral("seconds_ago"), voiceSecondsSince(e->at, now)}, {QStringLiteral("text"), longText(e->text)}}));
    return VoiceJSON(std::move(out));
}

QCoro::Task<Outcome> VoiceToolRunner::readSession(QString handle, std::optional<qint64> count, QDateTime now)
{
    const auto found = find(handle);
    if (!found)
        co_return unknownHandle(handle);
    // The link may be destroyed during the wait below, and the QPointer then reads null. The fact
    // is copied so that s refers to this frame and not to the link's own list.
    QPointer<MacLink> link(found->first);
    const VoiceSessionFact fact = found->second;
    const Session &s = fact.session;
    VoiceJSON::Object o {{QStringLiteral("title"), titleOf(s)}, {QStringLiteral("status"), voiceStatusWord(s.status)}};
    if (s.status == SessionStatus::waiting && s.waitingFor)
        o[QStringLiteral("waiting_for")] = voiceWaitingWord(*s.waitingFor);
    if (const auto prompt = link->prompts().prompt(s.id))
        o[QStringLiteral("asking")] = askingDetail(*prompt);
    // An agent that the computer does not list, or that says nothing about its activity, counts as
    // having no transcript.
    bool readable = false;
    for (const AgentInfo &a : link->agents().agents)
        if (a.kind == s.agent) {
            readable = a.activity.value_or(false);
            break;
        }
    if (readable) {
        const QString computer = fact.computer;
        // Asks the computer itself for the latest entries. No value means that no answer came, and
        // the entries already held stand in for it, with a note saying so.
        const auto words = co_await link->recentWords(s.id);
        if (words) {
            o[QStringLiteral("entries")] = transcriptEntries(*words, count, now);
        } else {
            std::vector<ActivityEntry> held;
            // Tested again after the wait. With the link gone or no log for the session, held
            // stays empty and the answer has an empty list of entries.
            if (link) {
                const auto it = link->activity().find(s.id);
                if (it != link->activity().end())
                    held = it->second.entries;
            }
            o[QStringLiteral("entries")] = transcriptEntries(held, count, now);
            o[QStringLiteral("note")] = computer + QStringLiteral(" did not answer in time: this is what the app last held, and it may be old or empty.");
        }
    } else {
        // Without a transcript the last line of the session is all there is to tell.
        o[QStringLiteral("note")] = "This session has no transcript to read.";
        o[QStringLiteral("last_line")] = s.lastLine;
    }
    co_return reply(VoiceJSON(std::move(o)));
}

// ---- sending -----------------------------------------------------------------------------------

std::optional<QString> VoiceToolRunner::oneLine(const QString &text)
{
    // Text with nothing left once it is made one line gives none, so callers refuse it instead of
    // sending an empty prompt. Longer lines are cut to 1000 characters.
    const QString line = voiceOneLineText(text);
    if (line.isEmpty())
        return std::nullopt;
    return firstCharacters(line, 1000);
}

VoiceEntry::Delivery VoiceToolRunner::delivery(const QString &promptId, const Outbox &outbox)
{
    // A prompt that is not in the outbox counts as sent. An id that never was in it gets the same
    // answer, so callers should ask only for ids they queued.
    const auto i = outbox.index(promptId);
    if (!i)
        return VoiceEntry::Delivery::sent;
    switch (outbox.prompts[*i].state.kind) {
    // Waiting and being sent are one state to the owner: the computer has not confirmed the prompt
    // yet.
    case OutgoingPrompt::State::Kind::waiting:
    case OutgoingPrompt::State::Kind::sending:
        return VoiceEntry::Delivery::queued;
    case OutgoingPrompt::State::Kind::sent:
        return VoiceEntry::Delivery::sent;
    case OutgoingPrompt::State::Kind::failed:
        break;
    }
    return VoiceEntry::Delivery::failed;
}

std::optional<VoiceEntry::Delivery> VoiceToolRunner::delivery(const QString &receiptId, const QString &macId) const
{
    MacLink *link = linkFor(macId);
    // Only receipts made by sendToSession() carry this prefix; other entries, such as "listening-"
    // ones, have no delivery to look up here.
    if (!link || !receiptId.startsWith(QLatin1String("receipt-")))
        return std::nullopt;
    // The prefix is 8 characters long, so "receipt-ab12" asks for the prompt "ab12".
    return delivery(receiptId.mid(8), link->outbox());
}

// Polls the outbox until the prompt leaves the queued state or the wait runs out. Running out is
// no failure: the prompt stays in the outbox and the answer is queued.
QCoro::Task<VoiceEntry::Delivery> VoiceToolRunner::awaitDelivery(QString promptId, MacLink *target)
{
    QPointer<MacLink> link(target);
    // The clock and the pause are copied before the first wait, and the loop then uses nothing of
    // this object, which may be gone by the time it goes on.
    LinkClock *clock = m_clock;
    const auto deadline = clock->now() + timings.deliveryWait;
    const auto poll = timings.poll;
    while (link && clock->now() < deadline) {
        const auto d = delivery(promptId, link->outbox());
        if (d != VoiceEntry::Delivery::queued)
            co_return d;
        co_await sleepOn(clock, link, poll);
    }
    // With the link gone there is no outbox to ask, so the last thing known, queued, is what is
    // reported.
    if (!link)
        co_return VoiceEntry::Delivery::queued;
    // One more look after the deadline catches a confirmation that came during the last pause.
    co_return delivery(promptId, link->outbox());
}

// Turns attachments into paths that the target computer can open, in their order, images apart
// from files. The first failure ends it with a sentence for the owner; what was uploaded before
// that is not taken back here.
QCoro::Task<VoiceToolRunner::UploadResult> VoiceToolRunner::upload(std::vector<VoiceAttachment> pending, QString sessionId, MacLink *target)
{
    QPointer<MacLink> link(target);
    UploadResult result;
    // Read before the first wait: afterwards the host or the target may be gone, while the failure
    // sentences still need the computer's name.
    const bool here = m_host->toolLinkIsThisComputer(target);
    const QString computer = target ? target->daemon().name : QString();
    // A copy on purpose, since the bytes and the type are filled in below and the caller's list
    // must stay as it was.
    for (VoiceAttachment a : pending) {
        QString path;
        if (a.localPath && here) {
            // On this computer the file's own path already works, so nothing is read or uploaded.
            path = *a.localPath;
        } else {
            if (a.localPath) {
                // This computer's path names no file on another one: the file itself goes.
                // Only a regular file of a sendable size, read off the main thread: the path
                // may name a FIFO, a device or a file on a slow disk.
                auto reading = QtConcurrent::run(&readRegularFile, QFileInfo(*a.localPath).absoluteFilePath(), MacLink::kMaxUploadBytes);
                RegularFileRead read = co_await std::move(reading);
                // Told apart from other read failures so that the owner hears the reason and can
                // choose a smaller file.
                if (read.outcome == RegularFileRead::Outcome::tooLarge) {
                    result.failure = a.name + QStringLiteral(" could not be sent to ") + computer + QStringLiteral(": That file is too large to send.");
                    co_return result;
                }
                if (read.outcome != RegularFileRead::Outcome::read) {
                    result.failure = a.name + QStringLiteral(" could not be sent to ") + computer + QStringLiteral(": The file could not be read.");
                    co_return result;
                }
                a.data = std::move(read.data);
                if (a.mime.isEmpty())
                    a.mime = QStringLiteral("application/octet-stream");
            }
            // The computer may have gone while the file was being read, or while the attachment
            // before it was going up.
            if (!link) {
                result.failure = a.name + QStringLiteral(" could not be sent to ") + computer + QStringLiteral(": The computer is gone.");
                co_return result;
            }
            const QString uploadId = newId();
            const auto saved = co_await link->upload(uploadId, sessionId, a.name, a.mime, a.data);
            // The text member has two meanings: the path on the other computer when saved, and
            // otherwise the reason, which goes into the sentence.
            if (saved.kind != MacLink::UploadResult::Kind::saved) {
                result.failure = a.name + QStringLiteral(" could not be sent to ") + computer + QStringLiteral(": ") + saved.text;
                co_return result;
            }
            path = saved.text;
        }
        (a.isImage ? result.images : result.files) << path;
    }
    // Set only after the last attachment has its path, so an early return can never pass for
    // success.
    result.ok = true;
    co_return result;
}

// Sends one line as the session's next prompt after a row of checks, with the cheap ones before
// anything is uploaded. Refusals before the prompt is queued carry no receipt; one that fails
// after being queued does.
QCoro::Task<Outcome> VoiceToolRunner::sendToSession(QString handle, QString text, QDateTime now)
{
    const auto found = find(handle);
    if (!found)
        co_return unknownHandle(handle);
    QPointer<MacLink> link(found->first);
    const VoiceSessionFact fact = found->second;
    const QString title = fact.title();
    // An ended session can still be found by its handle, so it has to be turned away here.
    if (fact.session.status == SessionStatus::gone)
        co_return refused(title + QStringLiteral(" has ended. Nothing was sent."));
    // Looks the session up by key, not by the handle text, so a handle and a title that lead to
    // the same session share one route.
    const auto route = routed.find(fact.key());
    if (route == routed.end())
        co_return refused(QStringLiteral("Nothing was sent: ") + title
            + QStringLiteral(" was not routed in this turn. Call route_session with the owner's words and the action prompt first; if it asks for "
                             "confirmation, ask the owner which session they mean."));
    // Copied before the waits below, because routed may change or go away with the runner while
    // this is suspended.
    const double confidence = route->second;
    const auto line = oneLine(text);
    if (!line)
        co_return refused(QStringLiteral("The text was empty. Nothing was sent."));
    // Taken once. The upload, the receipt and the list of sent ids all speak of this same set,
    // even if the owner attaches something more in the meantime.
    const std::vector<VoiceAttachment> pending = m_host->toolAttachments();
    QString prompt = *line;
    if (!pending.empty()) {
        // The same condition that upload() uses for each file, so the uploading signal is given
        // only when bytes really have to travel.
        const bool uploads = std::any_of(pending.begin(), pending.end(),
            [&](const VoiceAttachment &a) { return !a.localPath || !m_host->toolLinkIsThisComputer(link); });
        QPointer<VoiceToolRunner> self(this);
        if (uploads)
            emit uploadingChanged(true);
        const UploadResult up = co_await upload(pending, fact.session.id, link);
        // Must come before the signal below, which would otherwise be emitted by a destroyed
        // object.
        if (!self)
            co_return refused(QStringLiteral("The conversation ended. Nothing was sent."));
        if (uploads)
            emit uploadingChanged(false);
        // The ids are not reported as sent, so the attachments stay with the next message.
        if (!up.ok)
            co_return refused(up.failure + QStringLiteral(" Nothing was sent, and what the owner attached still waits. Tell the owner."));
        // Only the prompt gets the paths; the receipt and the answer keep the owner's bare line.
        prompt = PromptAssembly::attachmentPrompt(*line, up.images, up.files);
    }
    if (!link)
        co_return refused(fact.computer + QStringLiteral(" is not linked any more. Nothing was sent."));
    // With no id there is nothing to follow in the outbox. The prompt then counts as sent, and a
    // new id is made only to give the receipt one of its own.
    const auto promptId = link->enqueue(fact.session.id, prompt);
    VoiceEntry::Delivery d = VoiceEntry::Delivery::sent;
    QString id;
    if (promptId) {
        id = *promptId;
        // After this wait the runner may be gone, so the rest uses only local values and tests
        // link again.
        d = co_await awaitDelivery(id, link);
    } else {
        id = newId();
    }
    VoiceEntry receipt;
    receipt.id = QStringLiteral("receipt-") + id;
    receipt.kind = VoiceEntry::Kind::receipt;
    receipt.at = now;
    receipt.text = *line;
    receipt.title = title;
    receipt.macId = fact.macId;
    receipt.sessionId = fact.session.id;
    receipt.delivery = d;
    receipt.confidence = confidence;
    // A failed send lists no attachments. For a local file the size is the one noted when it was
    // attached, or 0 if unknown; otherwise it is that of the bytes held.
    if (!pending.empty() && d != VoiceEntry::Delivery::failed) {
        std::vector<VoiceEntry::Attachment> list;
        for (const VoiceAttachment &a : pending)
            list.push_back({a.name, a.localPath ? a.localBytes.value_or(0) : qint64(a.data.size()), a.isImage, a.thumbnail});
        receipt.attachments = std::move(list);
    }
    if (d == VoiceEntry::Delivery::failed) {
        Outcome o = refused(title + QStringLiteral(" did not take it. Nothing was sent."));
        // The receipt goes along with the error, so the transcript shows the failed line while the
        // model hears the refusal.
        o.receipt = receipt;
        co_return o;
    }
    VoiceJSON::Object o {{QStringLiteral("to"), title}, {QStringLiteral("text"), *line},
        {QStringLiteral("state"), d == VoiceEntry::Delivery::sent ? "sent" : "queued"}};
    if (!pending.empty()) {
        VoiceJSON::Array names;
        for (const VoiceAttachment &a : pending)
            names.push_back(VoiceJSON(a.name));
        o[QStringLiteral("attachments")] = VoiceJSON(std::move(names));
    }
    // The computer may be connected and slow, or not connected at all. The model needs to know
    // which, so that it does not claim that the prompt has arrived.
    if (d == VoiceEntry::Delivery::queued)
        o[QStringLiteral("note")] = (link && link->isConnected())
            ? fact.computer + QStringLiteral(" has not confirmed it yet. Say it is queued, not that it was sent.")
            : fact.computer + QStringLiteral(" is not connected. It is queued and goes when the computer is back. Say so.");
    Outcome out = reply(VoiceJSON(std::move(o)));
    out.receipt = receipt;
    // Reached only when the prompt was sent or queued. The caller learns from these ids which
    // attachments have gone and need not wait any longer.
    for (const VoiceAttachment &a : pending)
        out.sentAttachments.push_back(a.id);
    co_return out;
}

// ---- routing -------------------------------------------------------------------------------------

Outcome VoiceToolRunner::routeSession(const VoiceJSON &arguments, bool mayAct, const QDateTime &now)
{
    // Intent, action and permission are tested before any matching, and a refusal here leaves no
    // route record.
    const auto intent = textMember(arguments, "intent");
    if (!intent)
        return refused(QStringLiteral("route_session needs an intent."));
    const auto actionText = textMember(arguments, "action");
    // A missing action and an unknown one both end as none and get the same refusal.
    const auto action = actionText ? VoiceRouter::actionFromName(*actionText) : std::nullopt;
    if (!action)
        return refused(QStringLiteral("route_session routes to a status, a read or a prompt, and to nothing else."));
    // Without this, a turn that may not act could still open a route that sendToSession() accepts.
    if (*action == VoiceRouter::Action::prompt && !mayAct)
        return refused(QStringLiteral("Nothing is routed for a prompt: the owner did not ask for one in this turn."));
    std::optional<QString> explicitTitle = textMember(arguments, "explicit_title");
    if (explicitTitle) {
        // Works on a copy, only to see whether anything but spaces and tabs is there. Such a blank
        // title counts as not given; any other is passed on as it came.
        QString t = *explicitTitle;
        t.remove(QLatin1Char(' '));
        t.remove(QLatin1Char('\t'));
        if (t.isEmpty())
            explicitTitle.reset();
    }
    const auto decision = VoiceRouter::decide(*intent, explicitTitle, *action, candidates(), now);

    VoiceRouteRecord record;
    record.at = now;
    record.intent = firstCharacters(*intent, 1000);
    record.explicitTitle = explicitTitle;
    record.action = VoiceRouter::actionName(*action);
    // The ranked candidates go into the record whatever the decision, so it can be seen later why
    // a session won or why the owner was asked.
    for (const auto &s : decision.ranked)
        record.candidates.push_back({s.candidate.title, roundedToHundredths(s.score)});
    record.confidence = roundedToHundredths(decision.confidence);
    // The model and the record get the same rounded figure, while routed keeps the exact one for
    // the receipt.
    const double rounded = record.confidence;

    if (const auto *c = decision.outcome.routed()) {
        record.decision = QStringLiteral("route");
        record.detail = c->title;
        // This is what permits a send. A route for a status or a read does not come here, and
        // neither does a decision that asks for confirmation.
        if (*action == VoiceRouter::Action::prompt)
            routed[c->key] = decision.confidence;
        Outcome out = reply(VoiceJSON::object({{QStringLiteral("decision"), "route"}, {QStringLiteral("handle"), c->handle},
            {QStringLiteral("title"), c->title}, {QStringLiteral("confidence"), rounded}, {QStringLiteral("action"), record.action}}));
        out.record = record;
        return out;
    }
    // The outcome is either a route, handled above, or a request to confirm, so this get finds its
    // alternative.
    const QString reason = std::get<VoiceRouter::Outcome::Confirm>(decision.outcome.value).reason;
    record.decision = QStringLiteral("confirm");
    record.detail = reason;
    const QStringList offered = decision.topTitles();
    VoiceJSON::Array titles;
    for (const QString &t : offered)
        titles.push_back(VoiceJSON(t));
    // The titles go out without handles, so the model has to ask the owner and route again by
    // title instead of picking one.
    Outcome out = reply(VoiceJSON::object({{QStringLiteral("decision"), "confirmation_needed"}, {QStringLiteral("reason"), reason},
        {QStringLiteral("confidence"), rounded}, {QStringLiteral("candidates"), VoiceJSON(std::move(titles))},
        {QStringLiteral("note"), "Ask the owner which session they mean. Do not choose one. When they name it, call route_session with explicit_title."}}));
    VoiceEntry asked;
    asked.id = QStringLiteral("asked-") + newId();
    asked.kind = VoiceEntry::Kind::askedWhich;
    asked.at = now;
    // With two titles offered this reads "Relay or Login", the choice as the owner sees it in the
    // transcript.
    asked.text = offered.isEmpty() ? QStringLiteral("no session matched") : offered.join(QStringLiteral(" or "));
    out.receipt = asked;
    out.record = record;
    return out;
}

// ---- listening -----------------------------------------------------------------------------------

Outcome VoiceToolRunner::stopListening(const VoiceJSON &arguments, const QDateTime &now)
{
    const auto mode = textMember(arguments, "mode");
    std::optional<qint64> minutes;
    // A number that is not finite counts as absent; any other is held to the range later.
    if (const auto n = numberMember(arguments, "minutes"))
        minutes = wholeNumber(*n);
    // Decides on the mode and the length in one place; no value means that the mode was not
    // accepted.
    const auto listening = VoiceListening::make(mode, minutes);
    if (!listening)
        return refused(QStringLiteral("stop_listening takes the mode pause or end."));
    VoiceEntry line;
    line.id = QStringLiteral("listening-") + newId();
    line.kind = VoiceEntry::Kind::listening;
    line.at = now;
    Outcome out;
    if (listening->mode == VoiceListening::Mode::pause) {
        // Reports the minutes as accepted by make(), not the number the model asked for, so that
        // what is said matches what happens.
        out = reply(VoiceJSON::object({{QStringLiteral("state"), "pausing"}, {QStringLiteral("minutes"), listening->minutes},
            {QStringLiteral("note"), "The microphone goes off when you have finished speaking. Only the owner pressing the circle turns it back on."}}));
        line.text = QStringLiteral("Listening paused by voice");
    } else {
        out = reply(VoiceJSON::object({{QStringLiteral("state"), "ending"}, {QStringLiteral("note"), "The conversation ends when you have finished speaking."}}));
        line.text = QStringLiteral("Conversation ended by voice");
    }
    out.receipt = line;
    out.listening = listening;
    return out;
}

// ---- starting ------------------------------------------------------------------------------------

VoiceJSON VoiceToolRunner::knownProjectsValue(const std::vector<VoiceProject> &projects)
{
    VoiceJSON::Array out;
    for (const QString &l : VoiceProject::labels(projects))
        out.push_back(VoiceJSON(l));
    return VoiceJSON(std::move(out));
}

// Waits for a created session to show up in the link's list. None means that it did not appear in
// time or that the link went away; the session itself may still exist.
QCoro::Task<std::optional<Session>> VoiceToolRunner::waitForSession(QString id, MacLink *target)
{
    QPointer<MacLink> link(target);
    LinkClock *clock = m_clock;
    // The clock, the deadline and the pause are locals, so the loop does not need the runner once
    // it has been suspended.
    const auto deadline = clock->now() + timings.sessionWait;
    const auto poll = timings.poll;
    while (link && clock->now() < deadline) {
        if (auto s = link->session(id))
            co_return s;
        co_await sleepOn(clock, link, poll);
    }
    if (!link)
        co_return std::nullopt;
    // Looks once more, for a session that arrived during the last pause.
    co_return link->session(id);
}

// Starts a session in a project the owner already has. The name must fit exactly one known
// project, the computer must be connected, and it must offer an agent; until the computer confirms
// the session, each exit says that nothing was started or that the conversation ended.
QCoro::Task<Outcome> VoiceToolRunner::createSession(VoiceJSON arguments, QDateTime now)
{
    const auto checked = VoiceNewSession::check(textMember(arguments, "title"), textMember(arguments, "purpose"),
        textMember(arguments, "project_context"), textMember(arguments, "initial_prompt"));
    if (const auto *problem = std::get_if<VoiceNewSession::Problem>(&checked))
        co_return refused(problem->message());
    const VoiceNewSession request = std::get<VoiceNewSession>(checked);
    // started grows only when a computer has confirmed a session, so failed attempts do not use up
    // the limit.
    if (started >= kStartLimit)
        co_return refused(QStringLiteral("This conversation has started ") + QString::number(kStartLimit)
            + QStringLiteral(" sessions, which is the limit. The owner can start more in the Sessions tab."));
    const std::vector<VoiceProject> known = projects();
    const QString project = request.project.trimmed();
    // These refusals also carry project names, giving the model something to offer the owner in
    // the same turn.
    auto withProjects = [](const QString &error, const std::vector<VoiceProject> &list) {
        return reply(VoiceJSON::object({{QStringLiteral("error"), error}, {QStringLiteral("known_projects"), knownProjectsValue(list)}}));
    };
    // Tested before the search, so a path gets its own explanation instead of being reported as an
    // unknown name.
    if (VoiceProject::looksLikePath(project))
        co_return withProjects(QStringLiteral("A project is named, never given as a path. Nothing was started."), known);
    std::vector<VoiceProject> matches;
    // Both sides are folded in the same way before they are compared, so the spelling need not
    // agree exactly.
    const QString wanted = VoiceRouter::folded(project);
    for (const VoiceProject &p : known)
        if (VoiceRouter::folded(p.name) == wanted)
            matches.push_back(p);
    if (matches.empty())
        co_return withProjects(QStringLiteral("No known project is called ") + request.project
                + QStringLiteral(". Nothing was started. Ask the owner which project they mean."), known);
    // Lists just the projects that share the name, not all known ones, because the open question
    // is which of these is meant.
    if (matches.size() > 1)
        co_return withProjects(QStringLiteral("Several projects are called ") + request.project
                + QStringLiteral(". Nothing was started. Ask the owner which computer they mean."), matches);
    const VoiceProject chosen = matches.front();
    QPointer<MacLink> link(linkFor(chosen.macId));
    if (!link || !link->isConnected())
        co_return refused(chosen.computer + QStringLiteral(" is not connected. Nothing was started."));
    QStringList offered;
    for (const AgentKind &k : link->agents().kinds())
        offered << k.rawValue;
    // The agent last used in this folder is the preference, and the choice is made against what
    // the computer offers now.
    const auto agent = VoiceNewSession::agent(lastAgent(chosen.path, link->sessions()).rawValue, offered);
    if (!agent)
        co_return refused(link->daemon().name + QStringLiteral(" offers no coding agent. Nothing was started."));
    // Ids of ended sessions are left out, so their names can be given again.
    QSet<QString> taken;
    for (const Session &s : link->sessions())
        if (s.status != SessionStatus::gone)
            taken.insert(s.id);
    const QString name = VoiceNewSession::sessionName(request.title, taken);
    QPointer<VoiceToolRunner> self(this);
    // No temporaries inside a co_await expression: GCC 12 destroys them twice.
    const AgentKind kind {*agent};
    auto starting = link->createSession(name, chosen.path, kind);
    const MacLink::CreateResult created = co_await std::move(starting);
    // Comes before started and the store are touched, as both belong to the runner. The session
    // may exist by now, so the sentence does not claim that nothing was started.
    if (!self)
        co_return refused(QStringLiteral("The conversation ended."));
    if (created.kind != MacLink::CreateResult::Kind::created)
        co_return refused(created.text + QStringLiteral(" Nothing was started."));

    // The session exists on its computer.
    const QString sessionId = created.text;
    ++started;
    // Noted as soon as the session exists, without waiting for it to show up in the list.
    if (m_folders.store)
        m_folders.store->record(chosen.path, chosen.macId);
    std::optional<Session> session;
    if (link)
        session = co_await waitForSession(sessionId, link);
    if (!self)
        co_return refused(QStringLiteral("The conversation ended."));
    // When the session did not show up in time, the name asked for and the status "starting" stand
    // in; this is not treated as a failure.
    const QString title = session ? titleOf(*session) : name;
    VoiceJSON::Object o {{QStringLiteral("title"), title},
        {QStringLiteral("status"), session ? voiceStatusWord(session->status) : QStringLiteral("starting")},
        {QStringLiteral("project"), chosen.name},
        {QStringLiteral("computer"), link ? link->daemon().name : chosen.computer},
        {QStringLiteral("agent"), link ? agentName(AgentKind {*agent}, link->agents()) : AgentKind {*agent}.displayName()}};
    if (request.firstPrompt)
        o[QStringLiteral("initial_prompt")] = "It is sent when the agent is ready. If the folder asks to be trusted first, it is not sent: the owner "
                                             "answers that in the session.";
    VoiceEntry line;
    line.id = QStringLiteral("started-") + newId();
    line.kind = VoiceEntry::Kind::started;
    line.at = now;
    line.text = request.purpose;
    line.title = title;
    line.macId = chosen.macId;
    line.sessionId = sessionId;
    line.project = chosen.name;
    line.creator = QStringLiteral("Command Center, by voice");
    if (request.firstPrompt) {
        // The entry says queued for now; the task started below reports the final state later.
        line.delivery = VoiceEntry::Delivery::queued;
        line.prompt = request.firstPrompt;
        // Not awaited, so the answer returns while the agent is still starting. The task gets a
        // copy of the entry with the same id, by which a later entryChanged can be matched to this
        // receipt.
        if (link)
            sendFirstPrompt(*request.firstPrompt, line, link);
    }
    Outcome out = reply(VoiceJSON(std::move(o)));
    out.receipt = line;
    co_return out;
}

namespace {

// The first-prompt task: looks at the new session once a second until its agent can take the
// prompt, gives up after the deadline, and reports the line once. It never sends keys.
QCoro::Task<> firstPromptTask(QPointer<VoiceToolRunner> runner, QPointer<MacLink> link, LinkClock *clock,
                              VoiceToolRunner::Timings timings, QString prompt, VoiceEntry line)
{
    const QString sessionId = line.sessionId.value_or(QString());
    const auto deadline = clock->now() + timings.readyWait;
    // Without a runner nobody is told, but the task itself goes on and can still deliver the
    // prompt.
    auto report = [&] {
        if (runner)
            emit runner->entryChanged(line);
    };
    for (;;) {
        // Also the place where a link lost during any of the waits below is reported, since they
        // lead back to the top of the loop.
        if (!link) {
            line.delivery = VoiceEntry::Delivery::failed;
            line.note = QStringLiteral("The session ended before its first prompt was sent.");
            report();
            co_return;
        }
        // Tested only here, once a round, so a screen that arrives after the deadline is still
        // acted on.
        if (clock->now() >= deadline) {
            line.delivery = VoiceEntry::Delivery::failed;
            line.note = QStringLiteral("The agent was not ready in time. The first prompt was not sent.");
            report();
            co_return;
        }
        const auto session = link->session(sessionId);
        const auto screen = co_await link->screenNow(sessionId);
        // Goes back to the test at the top, which reports the loss, instead of repeating it here.
        if (!link)
            continue;
        // A session missing from the list is passed as not alive, so it ends the task with a
        // failure on this very round.
        const auto step = VoiceFirstPromptStep::check(session ? std::optional(session->agent.rawValue) : std::nullopt, screen,
            session && session->status != SessionStatus::gone);
        if (step.kind == VoiceFirstPromptStep::Kind::wait) {
            co_await sleepOn(clock, link, timings.readyPause);
            continue;
        }
        if (step.kind == VoiceFirstPromptStep::Kind::fail) {
            line.delivery = VoiceEntry::Delivery::failed;
            // The sentence from check() becomes the note, so the owner reads whether the session
            // ended or the folder wants to be trusted.
            line.note = step.sentence;
            report();
            co_return;
        }
        const auto id = link->enqueue(sessionId, prompt);
        // Without an id there is nothing to follow, and without a runner nobody to poll for it;
        // the prompt then counts as sent.
        if (id && runner)
            line.delivery = co_await runner->awaitDelivery(*id, link);
        else
            line.delivery = VoiceEntry::Delivery::sent;
        report();
        co_return;
    }
}

} // namespace

void VoiceToolRunner::sendFirstPrompt(QString prompt, VoiceEntry line, MacLink *link)
{
    // The returned task is dropped on purpose. A QCoro task starts running when it is called and
    // goes on after its handle is destroyed, which is why it takes values and QPointers and no
    // plain pointer to the runner or the link.
    firstPromptTask(QPointer<VoiceToolRunner>(this), QPointer<MacLink>(link), m_clock, timings, std::move(prompt), std::move(line));
}

} // namespace quorvel
