/*
 * Turns demo data and hand-made sessions into the list of conversations that the gallery draws.
 * The three-argument constructor does the work: it first finds a prompt for the plan sample, then
 * two lambdas, one copying a demo session by id and one taking a session built with made(), append
 * to the list in the order of their calls. That order is what sessions() returns, and
 * conversation() searches it from the front. The static functions at the end need no instance, so
 * other gallery sections can use the same push entries and update rows without building the list.
 */
#include "Features/Gallery/Views/ComponentSamples.h"

#include "Features/Canvas/Model/CanvasBuildPrompts.h"
#include "Features/Composer/Model/PromptAssembly.h"
#include "LinkClients/DemoData.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

using K = ActivityEntry::Kind;

// Counts in whole seconds, so ago(now, 3600) is one hour before now; a negative count would give a
// time in the future.
QDateTime ago(const QDateTime &now, qint64 seconds)
{
    return now.addSecs(-seconds);
}

ActivityEntry entry(K kind, const QDateTime &at, const QString &text)
{
    // Only these three fields are set and the rest keep their defaults. Push entries add their
    // upstream, commits or failure afterwards, on the returned value.
    ActivityEntry e;
    e.kind = kind;
    e.at = at;
    e.text = text;
    return e;
}

// A session made here: a Claude session on Opus 5.5, an hour old, with nothing else set.
Session made(const QDateTime &now, const QString &id, const QString &name, const QString &cwd, SessionStatus status,
             std::optional<WaitingFor> waitingFor, qint64 sinceAgo, std::optional<QString> title)
{
    Session s;
    s.id = id;
    s.name = name;
    s.agent = AgentKind::claude();
    s.cwd = cwd;
    s.status = status;
    s.waitingFor = waitingFor;
    // The age given here should agree with the feed the caller passes along: a session waiting
    // since 180 seconds ago goes with a last reply dated 180 seconds ago.
    s.statusSince = ago(now, sinceAgo);
    s.title = std::move(title);
    s.model = u"Opus 5.5"_s;
    // Fixed at an hour for every session made here, whatever its feed says. The resumed sample
    // relies on this: its first entries are about three hours old, older than the session itself.
    s.createdAt = ago(now, 3600);
    return s;
}

} // namespace

ComponentSamples::Demo ComponentSamples::Demo::standard(const QDateTime &now)
{
    Demo demo;
    // The studio sessions go after the others, and the lookup by id stops at the first match, so
    // if both lists held the same id the session from this first list would be used.
    demo.sessions = DemoCanvas::sessions(now);
    for (Session &s : DemoCanvas::studioSessions(now))
        demo.sessions.push_back(std::move(s));
    demo.prompts = DemoCanvas::prompts(now);
    return demo;
}

std::vector<ActivityEntry> ComponentSamples::demoEntries(const Session &session)
{
    // Decided before the log is asked for, so a shell or idle session gets an empty feed whatever
    // the demo log holds for it. The agent is checked apart from the status: a shell session that
    // is working has no feed either.
    if (session.agent == AgentKind::shell() || session.status == SessionStatus::idle)
        return {};
    return DemoCanvas::activityLog(session);
}

QString ComponentSamples::attachmentsPrompt(const QString &picture)
{
    // The text ends in a blank line so that the canvas block starts a paragraph of its own;
    // another blank line is added before the picked element for the same reason. The picture and
    // the two documents are not written into this text but handed to attachmentPrompt as separate
    // lists, pictures first and then files.
    QString text = u"Make the hero match this mock, and use the copy from the brief.\n\n"_s;
    text += designCanvasBlock(u"/Users/demo/projects/website/.quorvel/canvas"_s, 2, std::nullopt);
    text += u"\n\n"_s;
    text += u"<picked-element name=\"button.cta\" page=\"/\">\nselector: main > section.hero button.cta\n</picked-element>"_s;
    return PromptAssembly::attachmentPrompt(
        text, {picture}, {u"/Users/demo/Documents/hero-brief.pdf"_s, u"/Users/demo/projects/website/src/pages/index.astro"_s});
}

// Passes the same moment to the demo data and to the samples made here, so that ages from both
// sources are measured from one clock reading.
ComponentSamples::ComponentSamples(const QDateTime &now, const std::optional<QString> &heroPath)
    : ComponentSamples(now, heroPath, Demo::standard(now))
{
}

// The parameter is named at, so now in the body and in the lambdas means the member, which is set
// before the body runs.
ComponentSamples::ComponentSamples(const QDateTime &at, const std::optional<QString> &heroPath, const Demo &demo) : now(at)
{
    // Takes the first plan among the demo prompts, as a copy. If there is none this stays empty,
    // and the plan conversation is still added, only without its prompt.
    std::optional<Prompt> planPrompt;
    for (const Prompt &p : demo.prompts)
        if (p.kind == Prompt::Kind::plan) {
            planPrompt = p;
            // The prompt came with another session's id. It is changed to the id given to the plan
            // sample's session below, and the two strings must stay equal for the prompt to belong
            // to that session.
            planPrompt->sessionId = u"gallery-plan"_s;
            break;
        }
    // The path is only written into a prompt's text here; nothing in this constructor opens the
    // file or checks that it exists. The fallback is used when no path is given at all, not when
    // the given one is empty.
    const QString picture = heroPath.value_or(fallbackPicture());

    // An unknown prompt id gives no prompt rather than an error, so the conversation that asked
    // for it is kept and shows nothing to answer.
    const auto promptOf = [&](const QString &id) -> std::optional<Prompt> {
        for (const Prompt &p : demo.prompts)
            if (p.promptId == id)
                return p;
        return std::nullopt;
    };
    // Stops at the first session with this id and returns at once, so one call adds at most one
    // conversation. The prompt is looked up by its own id alone and is not checked against the
    // session, so the caller has to pair the two correctly.
    const auto fromDemo = [&](const QString &title, const QString &note, const QString &id,
                              std::optional<QString> promptId = std::nullopt, int waiting = 0, bool hasActivity = true) {
        for (const Session &s : demo.sessions) {
            if (s.id != id)
                continue;
            // The values are matched to the struct's fields by position, so a field added or moved
            // in Conversation has to be followed here and in the lambda below.
            Conversation c {title, note, s, demoEntries(s), promptId ? promptOf(*promptId) : std::nullopt, waiting,
                            ClaudeStartup::ready(), hasActivity};
            conversations.push_back(std::move(c));
            return;
        }
    };
    // Takes its session, feed and prompt by value and moves them on, so a named session passed in,
    // such as step, is copied and stays usable. The count of further waiting prompts is fixed at
    // 0.
    const auto literal = [&](const QString &title, const QString &note, Session session, std::vector<ActivityEntry> entries,
                             std::optional<Prompt> prompt = std::nullopt, ClaudeStartup startup = ClaudeStartup::ready(),
                             bool hasActivity = true) {
        conversations.push_back(Conversation {title, note, std::move(session), std::move(entries), std::move(prompt), 0,
                                              std::move(startup), hasActivity});
    };

    const QString api = u"/Users/demo/projects/api"_s;
    const QString website = u"/Users/demo/projects/website"_s;
    const QString scratch = u"/Users/demo/projects/scratch"_s;
    const QString rateLimit = u"Add rate limiting to the login route and write tests for it."_s;

    fromDemo(u"Working"_s, u"AskedRow, PastRow (text and a table), NowCard"_s, u"qv-site"_s);

    // The question and the status both date from 18 seconds ago and no reply follows, which is
    // what makes this the state with nothing said yet.
    literal(u"Working, nothing said yet"_s, u"AskedRow, NowCard (\u201CThinking\u2026\u201D)"_s,
            made(now, u"gallery-thinking"_s, u"api"_s, api, SessionStatus::working, std::nullopt, 18,
                 u"Rate limit the login route"_s),
            {entry(K::asked, ago(now, 18), rateLimit)});

    Session step = made(now, u"gallery-step"_s, u"api"_s, api, SessionStatus::working, std::nullopt, 120,
                        u"Rate limit the login route"_s);
    // Three ages are at work: the turn began 120 seconds ago, the last reply came 60 seconds ago
    // and the step started 14 seconds ago. The last value is left empty while the tool runs; the
    // next sample sets it to true for a tool that has returned.
    step.step = SessionStep {u"Running the login tests"_s, ago(now, 14), std::nullopt};
    literal(u"Working, with a step"_s, u"NowCard with StepLine: the tool runs (spinner, clock)"_s, step,
            {entry(K::asked, ago(now, 120), rateLimit),
             entry(K::said, ago(now, 60),
                   u"I'll add a sliding-window limiter in front of the login handler, then cover it with tests."_s)});

    Session stepDone = made(now, u"gallery-step-done"_s, u"api"_s, api, SessionStatus::working, std::nullopt, 60,
                            u"Login test flake"_s);
    stepDone.step = SessionStep {u"Reading LoginTests.swift"_s, ago(now, 6), true};
    literal(u"Working, step done"_s, u"NowCard with StepLine: the tool returned (fainter, no clock)"_s, stepDone,
            {entry(K::asked, ago(now, 60), u"Why does the login test flake?"_s)});

    fromDemo(u"Needs you: a question"_s, u"NowCard (asking), PanePromptCard with QuestionPromptView"_s, u"qv-quorvel"_s,
             u"p-demo-question"_s);
    // The 1 is the number of prompts waiting behind the one shown, so the card stands for two in
    // all.
    fromDemo(u"Needs you: a permission"_s, u"PanePromptCard with PermissionPromptView, one more waiting"_s, u"qv-api"_s,
             u"p-demo-permission"_s, 1);

    literal(u"Needs you: a plan"_s, u"PanePromptCard with PlanPromptView"_s,
            made(now, u"gallery-plan"_s, u"api-refactor"_s, u"/Users/demo/projects/api-refactor"_s, SessionStatus::waiting,
                 WaitingFor::answer, 180, u"Move rooms to their own table"_s),
            {entry(K::asked, ago(now, 300), u"Plan how to move rooms out of the spaces table."_s),
             entry(K::said, ago(now, 180), u"I've read the schema and the three places that query rooms. Here is the plan."_s)},
            planPrompt);

    // Named because it is used twice: as the session and as the key to its feed. It is a Claude
    // session that is waiting, not idle, so demoEntries goes on to ask the demo log.
    const Session finished = made(now, u"gallery-finished"_s, u"glass-buttons"_s, u"/Users/demo/projects/glass-buttons"_s,
                                  SessionStatus::waiting, WaitingFor::done, 60, u"Glass buttons and badges"_s);
    literal(u"Done"_s, u"NowCard (finished, \u201CDone\u201D) with headings and a code block"_s, finished,
            demoEntries(finished));

    fromDemo(u"Error"_s, u"NowCard (error); the session has ended"_s, u"qv-error"_s);
    fromDemo(u"Stopped partway"_s, u"StoppedTurnCard: Continue and Resend prompt"_s, u"qv-stall"_s);
    fromDemo(u"In the background"_s, u"BackgroundTasksCard under the reply the turn ended on"_s, u"qv-deploy"_s);

    // The stop and the session's idle status share the same age, 240 seconds, and the stop is the
    // last entry, after a reply at 330.
    literal(u"Stopped by you"_s, u"StoppedRow ends the timeline"_s,
            made(now, u"gallery-stopped"_s, u"website"_s, website, SessionStatus::idle, std::nullopt, 240,
                 u"Regenerate the logos"_s),
            {entry(K::asked, ago(now, 360), u"Regenerate every logo PNG from mark.ts."_s),
             entry(K::said, ago(now, 330), u"I'll run `npm run logos` and check each file it writes."_s),
             entry(K::stopped, ago(now, 240), QString())});

    Session resumed = made(now, u"gallery-resumed"_s, u"rooms"_s, u"/Users/demo/projects/rooms"_s, SessionStatus::waiting,
                           WaitingFor::done, 120, u"Move rooms to their own table"_s);
    // Has to fall between the two halves of the feed. At 360 seconds ago it comes after the
    // entries at 11400 and 11040 seconds (about three hours) and before those at 240 and 120, so
    // the divider has history above it and new turns below.
    resumed.resumedAt = ago(now, 360);
    literal(u"Resumed from a past conversation"_s, u"ResumedDivider between the history and what came after"_s, resumed,
            {entry(K::asked, ago(now, 11400), u"Move rooms to their own table."_s),
             entry(K::said, ago(now, 11040), u"**Done.** Rooms live in their own table now, and the API reads from it."_s),
             entry(K::asked, ago(now, 240), u"Add an index on `rooms.space_id` too."_s),
             entry(K::said, ago(now, 120), u"Added the index in migration `0043_rooms_space_index` and ran it."_s)});

    literal(u"A prompt with attachments"_s, u"AskedRow with SentAttachments: chips, a picture, file cards"_s,
            made(now, u"gallery-attached"_s, u"website"_s, website, SessionStatus::working, std::nullopt, 30,
                 u"Match the hero to the mock"_s),
            {entry(K::asked, ago(now, 30), attachmentsPrompt(picture)),
             entry(K::said, ago(now, 18), u"I'm reading the mock and the brief before I touch the hero."_s)});

    // Dated 60 seconds ago, after the reply at 90, and equal to the session's age, so the push is
    // the newest thing in the feed and the moment the turn ended.
    const ActivityEntry pushed = pushedEntry(ago(now, 60));
    literal(u"Pushed"_s, u"PushCard after the turn's NowCard: the branch went to origin"_s,
            made(now, u"gallery-pushed"_s, u"website"_s, website, SessionStatus::waiting, WaitingFor::done, 60,
                 u"Trace the logo again"_s),
            {entry(K::asked, ago(now, 180), u"Commit the logo work and push it."_s),
             entry(K::said, ago(now, 90), u"Committed in two commits and pushed to `origin/main`."_s), pushed});

    const ActivityEntry rejected = rejectedEntry(ago(now, 60));
    literal(u"Push rejected"_s, u"PushCard for a push that failed: nothing was pushed"_s,
            made(now, u"gallery-rejected"_s, u"website"_s, website, SessionStatus::idle, std::nullopt, 60,
                 u"Trace the logo again"_s),
            {entry(K::asked, ago(now, 240), u"Commit the logo work."_s),
             entry(K::said, ago(now, 180), u"Committed as `a1f3c9e`."_s), rejected});

    fromDemo(u"Just started: ready"_s, u"EmptyActivity, once Claude Code's prompt box is on screen"_s, u"qv-scratch"_s);
    // Differs from a ready session with no feed in its start-up value alone; both have nothing to
    // list.
    literal(u"Just started: starting"_s, u"EmptyActivity, before the prompt box shows"_s,
            made(now, u"gallery-starting"_s, u"scratch"_s, scratch, SessionStatus::idle, std::nullopt, 0, std::nullopt), {},
            std::nullopt, ClaudeStartup::starting());
    literal(u"Just started: trust this folder?"_s, u"TrustFolderCard, while Claude Code asks"_s,
            made(now, u"gallery-trust"_s, u"downloads"_s, u"/Users/demo/projects/downloads"_s, SessionStatus::idle,
                 std::nullopt, 0, std::nullopt),
            {}, std::nullopt, ClaudeStartup::trustFolder(std::vector<KeyName> {KeyName::up, KeyName::enter}));
    // The start-up value is left at its default, ready, so the session's gone status is the only
    // sign here that it has ended.
    literal(u"Ended, nothing said"_s, u"EmptyActivity for a session that has ended"_s,
            made(now, u"gallery-ended"_s, u"scratch"_s, scratch, SessionStatus::gone, std::nullopt, 720, std::nullopt), {});

    // No prompt and a count of 0 are the defaults, written out only to reach the last argument,
    // which says that the pane has no feed.
    fromDemo(u"No activity feed: a shell"_s, u"PaneStatusCard: status, summary and the last line"_s, u"qv-dev"_s,
             std::nullopt, 0, false);
    Session fallback = made(now, u"gallery-fallback"_s, u"ios-app"_s, u"/Users/demo/projects/quorvel"_s, SessionStatus::waiting,
                            WaitingFor::answer, 90, std::nullopt);
    // made() always gives a Claude session with a Claude model, so changing the agent means
    // clearing the model as well; otherwise a Codex session would carry the name Opus 5.5.
    fallback.agent = AgentKind::codex();
    fallback.model.reset();
    fallback.lastLine = u"Allow Codex to run `xcodebuild test`? (y/n)"_s;
    fallback.summary = u"Asking to run the tests."_s;
    literal(u"No activity feed, needs you"_s, u"PaneStatusCard, then PaneFallbackCard: Continue or Cancel"_s, fallback, {},
            std::nullopt, ClaudeStartup::ready(), false);
}

std::optional<ComponentSamples::Conversation> ComponentSamples::conversation(const QString &id) const
{
    // Returns a copy, so the caller may keep it after the samples are gone. With two equal ids the
    // earlier conversation is found.
    for (const Conversation &c : conversations)
        if (c.session.id == id)
            return c;
    return std::nullopt;
}

std::vector<Session> ComponentSamples::sessions() const
{
    // Copies the sessions in list order, one for each conversation, with no check for repeated
    // ids.
    std::vector<Session> out;
    out.reserve(conversations.size());
    for (const Conversation &c : conversations)
        out.push_back(c.session);
    return out;
}

const std::vector<ComponentSamples::CLIUpdateSample> &ComponentSamples::cliUpdateSamples()
{
    using Row = CLIUpdate::Row;
    const QString v = QStringLiteral("1.0.47");
    // Filled on the first call and kept until the program ends, so the returned reference stays
    // valid and may be held. Whether the tool can install the update itself is not worked out from
    // the versions: the true beside 1.0.46 and the false beside 1.0.5 are written by hand, and
    // have to agree with the 1.0.6 limit named in the note.
    static const std::vector<CLIUpdateSample> samples {
        {QStringLiteral("Out"), QStringLiteral("A new release is in the tap; Update installs it with Homebrew"),
         Row::available(v, QStringLiteral("1.0.46"), QStringLiteral("Homebrew"), true)},
        {QStringLiteral("Out \u00B7 too old to install itself"), QStringLiteral("A helper before 1.0.6: the command, no button"),
         Row::available(v, QStringLiteral("1.0.5"), QStringLiteral("Homebrew"), false)},
        {QStringLiteral("Installing"), QStringLiteral("The blue sweep while Homebrew runs"), Row::installing(v)},
        {QStringLiteral("Ready \u00B7 starts by itself"), QStringLiteral("On disk, not running yet; Restart runs it now"), Row::ready(v, true)},
        {QStringLiteral("Ready \u00B7 started in Terminal"), QStringLiteral("A helper started by hand switches over when restarted there"),
         Row::ready(v, false)},
        {QStringLiteral("Starting"), QStringLiteral("After Restart, until the new version answers"), Row::restarting(v)},
        {QStringLiteral("Failed"), QStringLiteral("Red: it did not work; it tries again in an hour"),
         Row::failed(v, QStringLiteral("Homebrew was busy"), true)},
        {QStringLiteral("Needs sudo"), QStringLiteral("An npm folder this user cannot write: Copy the command"),
         Row::needsAdmin(v, QStringLiteral("sudo npm install -g @tarnwickley/cli@latest"))},
    };
    return samples;
}

ActivityEntry ComponentSamples::pushedEntry(const QDateTime &at)
{
    ActivityEntry pushed = entry(K::push, at, u"Pushed 2 commits to origin/main"_s);
    pushed.upstream = u"origin/main"_s;
    // The count in the text above is plain wording, so it must be changed together with this list,
    // which has two commits.
    pushed.commits = std::vector<ActivityEntry::PushedCommit> {
        {u"a1f3c9e"_s, u"Logos: trace the poster drawing again"_s, std::nullopt},
        {u"7be20d4"_s, u"Install page: the Mac's download first"_s, std::nullopt}};
    return pushed;
}

ActivityEntry ComponentSamples::rejectedEntry(const QDateTime &at)
{
    // Has the same kind as a successful push, so the same card shows both. What sets it apart is
    // the failed reason, and the list of commits is left unset because none arrived.
    ActivityEntry rejected = entry(K::push, at, u"Push rejected: origin/main has commits this branch doesn't have. Nothing was pushed."_s);
    rejected.upstream = u"origin/main"_s;
    rejected.failed = u"behind"_s;
    return rejected;
}

} // namespace quorvel
