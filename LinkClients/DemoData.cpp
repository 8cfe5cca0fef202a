/*
 * Supplies the sample content of the demo: sessions, boards, prompts, plans, changes,
 * conversations, folders, pictures, share links and a command center thread. Small builders fill
 * one record each, and the DemoCanvas methods assemble them into lists. Most times are counted
 * back from the `now` a caller passes in, so the samples keep their relative ages. The parts are
 * tied together by plain ids such as "qv-site" and "qv-api", which recur in the sessions, changes,
 * prompts and thread; renaming one means changing it wherever it appears. Most results are built
 * afresh on each call and keep no state.
 */
#include "LinkClients/DemoData.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QUrl>
#include <QUuid>

namespace quorvel {

namespace {

// Both are seconds since the epoch and are read as UTC below, so the samples that use them come
// out the same on every run and in every time zone.
constexpr qint64 kSampleNow = 1791100000;
constexpr qint64 kSamplePlanDate = 1791475200;

const QString kLight = QStringLiteral("#F0E9D7");
const QString kInk = QStringLiteral("#242421");

// Takes a positive count of seconds into the past: ago(now, 120) is two minutes before now. Larger
// numbers therefore mean older entries throughout the samples.
QDateTime ago(const QDateTime &now, qint64 seconds) { return now.addSecs(-seconds); }

ActivityEntry entry(ActivityEntry::Kind kind, const QString &text, const QDateTime &at)
{
    ActivityEntry e;
    e.kind = kind;
    e.text = text;
    e.at = at;
    return e;
}

// The one shape of every sample and placeholder page.
QString page(int width, int height, const QString &background, const QString &color, const QString &content)
{
    // The placeholders are filled in the short pieces first, and the content is joined on with +
    // afterwards. A percent sign in the content is therefore never taken for a placeholder. The
    // content goes in as markup, so a caller that puts free text into it has to escape that text
    // itself, as boardPage does.
    return QStringLiteral("<!doctype html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n")
        + QStringLiteral("<meta name=\"board\" content=\"%1x%2\">\n").arg(width).arg(height)
        + QStringLiteral("<title>Board</title>\n</head>\n")
        + QStringLiteral("<body style=\"margin:0;background:%1;color:%2\">\n").arg(background, color) + content
        + QStringLiteral("\n</body>\n</html>\n");
}

Session session(const QString &id, const QString &name, const AgentKind &agent, const QString &cwd, SessionStatus status,
    const QDateTime &since, const QString &lastLine, const QDateTime &created, const QString &group, qint64 order)
{
    Session s;
    s.id = id;
    s.name = name;
    s.agent = agent;
    s.cwd = cwd;
    s.status = status;
    s.statusSince = since;
    s.lastLine = lastLine;
    s.createdAt = created;
    s.group = group;
    s.order = order;
    // Only a waiting session whose last line starts with "?" is marked as waiting for an answer:
    // "? Run migration 0042_rooms?" is, "Then the tests for…" is not. A sample that waits for
    // another reason has to set waitingFor after this call, as the stalled one in studioSessions
    // does.
    if (status == SessionStatus::waiting && lastLine.startsWith(QLatin1Char('?')))
        s.waitingFor = WaitingFor::answer;
    return s;
}

ChangeCommit commit(const char *hash, const QString &subject, const QDateTime &at, qint64 added, qint64 removed, bool pushed)
{
    return ChangeCommit {.hash = QString::fromLatin1(hash), .subject = subject, .at = at, .added = added, .removed = removed, .pushed = pushed};
}

ChangedFile changed(const QString &path, ChangeStatus status, qint64 added, qint64 removed)
{
    // The samples contain no renamed file, so `from` is always none here.
    return ChangedFile {.path = path, .status = status, .from = std::nullopt, .added = added, .removed = removed};
}

// The two numbers say on which side a line exists: a context line has both, a removed line only
// the old one, an added line only the new one, and a hunk header neither.
DiffLine diffLine(DiffLine::Kind kind, const QString &text, std::optional<qint64> old, std::optional<qint64> fresh)
{
    return DiffLine {.kind = kind, .text = text, .old = old, .newLine = fresh};
}

Conversation conversation(const QString &id, const AgentKind &agent, const QString &cwd, const QString &title,
    const QString &lastPrompt, const QDateTime &updated)
{
    // Leaves the link to a session and the running mark at their defaults; conversations sets them
    // on the two samples that need them.
    Conversation c;
    c.id = id;
    c.agent = agent;
    c.cwd = cwd;
    c.title = title;
    c.lastPrompt = lastPrompt;
    c.updatedAt = updated;
    return c;
}

// Session and title are optional because some entries of the thread, such as what the person
// typed, belong to no single session.
CommandCenterEntry ccEntry(const QString &id, const QString &kind, const QDateTime &at, const QString &text,
    std::optional<QString> session = std::nullopt, std::optional<QString> title = std::nullopt)
{
    CommandCenterEntry e;
    e.id = id;
    e.kind = kind;
    e.at = at;
    e.text = text;
    e.session = std::move(session);
    e.title = std::move(title);
    return e;
}

HighlightTile boardTile(const QString &id, const QString &name, const QDateTime &at)
{
    HighlightTile t;
    t.id = id;
    t.kind = QStringLiteral("board");
    t.at = at;
    t.caption = name;
    // Folder, canvas and file together have to lead back to a board: boardFile knows the samples
    // only under the website folder and "canvas-1", and by their full file name. The name passed
    // in is therefore a file name from boards() without its ".html", as in "R2B · Phone".
    t.cwd = DemoCanvas::websiteFolder();
    t.group = QStringLiteral("g-demo");
    t.canvas = QStringLiteral("canvas-1");
    t.file = name + QStringLiteral(".html");
    return t;
}

HighlightTile screenTile(const QString &id, const QString &caption, const QDateTime &at, qint64 width, qint64 height)
{
    HighlightTile t;
    t.id = id;
    t.kind = QStringLiteral("screen");
    t.at = at;
    t.caption = caption;
    t.mime = QStringLiteral("image/png");
    // The size is taken on trust from the caller. picture() draws 390 by 844 for an id ending in
    // "-p" and 1280 by 800 for other ids, so a tile whose picture is drawn from its id needs the
    // matching numbers, as "h-demo-s3-p" and "h-demo-s1" have.
    t.width = width;
    t.height = height;
    return t;
}

HighlightWord word(const QString &kind, const QDateTime &at, const QString &text)
{
    return HighlightWord {.kind = kind, .at = at, .text = text};
}

} // namespace

QDateTime DemoCanvas::now()
{
    // A fixed moment, unlike the `now` parameters of the methods below; boardFile takes its
    // modification times from it.
    return QDateTime::fromSecsSinceEpoch(kSampleNow, Qt::UTC);
}

QDateTime DemoCanvas::samplePlanDate()
{
    return QDateTime::fromSecsSinceEpoch(kSamplePlanDate, Qt::UTC);
}

// ---- boards -------------------------------------------------------------------------------------

std::vector<DemoCanvas::Board> DemoCanvas::boards()
{
    const QString accent = QStringLiteral("#D9622B");
    // The file name repeats the number, the letter and the name that follow as separate fields:
    // "R2B · Phone.html" goes with 2, "B" and "Phone". Nothing derives one from the other, so they
    // have to be changed together. The page is left empty here and filled in next.
    Board hero1 {QStringLiteral("R1A \u00B7 Hero.html"), QStringLiteral("Hero"), 1, QStringLiteral("A"), 1280, 800, {}};
    // Width and height are given twice, in the board and in its page's meta line, and have to stay
    // equal.
    hero1.html = page(1280, 800, kLight, kInk,
        QStringLiteral("<main style=\"padding:96px 120px;font-family:sans-serif\">\n")
            + QStringLiteral("<p style=\"color:%1;font-weight:600;letter-spacing:.08em\">Quorvel</p>\n").arg(accent)
            + QStringLiteral("<h1 style=\"font-size:72px;margin:24px 0\">Your agents, in your pocket.</h1>\n")
            + QStringLiteral("<p style=\"font-size:22px;max-width:640px\">See every coding session on your computers, answer what they ask, and send the next step from wherever you are.</p>\n")
            + QStringLiteral("</main>"));

    Board hero2 {QStringLiteral("R2A \u00B7 Hero.html"), QStringLiteral("Hero"), 2, QStringLiteral("A"), 1280, 800, {}};
    // The same two colours as the first board but swapped, which gives a dark page. Inside the
    // content, placeholders are filled piece by piece before the pieces are joined, so each piece
    // counts its own from %1.
    hero2.html = page(1280, 800, kInk, kLight,
        QStringLiteral("<main style=\"display:grid;grid-template-columns:1fr 1fr;gap:64px;padding:96px 120px;font-family:sans-serif\">\n")
            + QStringLiteral("<div>\n<p style=\"color:%1;font-weight:600\">Needs you \u00B7 2 sessions</p>\n").arg(accent)
            + QStringLiteral("<h1 style=\"font-size:64px;margin:24px 0\">Answer your agents from anywhere.</h1>\n")
            + QStringLiteral("<a style=\"display:inline-block;padding:14px 28px;border-radius:999px;background:%1;color:%2\">Get started</a>\n</div>\n").arg(accent, kInk)
            + QStringLiteral("<div style=\"border-radius:24px;background:#3A3A35;min-height:480px\"></div>\n")
            + QStringLiteral("</main>"));

    Board phone {QStringLiteral("R2B \u00B7 Phone.html"), QStringLiteral("Phone"), 2, QStringLiteral("B"), 390, 844, {}};
    // The phone board is the one sample with a narrow page, 390 by 844.
    phone.html = page(390, 844, kLight, kInk,
        QStringLiteral("<main style=\"padding:72px 28px;font-family:sans-serif\">\n")
            + QStringLiteral("<h1 style=\"font-size:34px\">Answer your agents from anywhere.</h1>\n")
            + QStringLiteral("</main>"));
    return {hero1, hero2, phone};
}

QString DemoCanvas::boardPage(const QString &file)
{
    QString name = boardDisplayName(file);
    // The ampersand has to go first. The other way round, "<" would become "&lt;" and then
    // "&amp;lt;", which shows as text. In this order "A<B&C" becomes "A&lt;B&amp;C". The name
    // stands between tags and not in an attribute, so quotes can stay as they are.
    name.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    name.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    QString blocks;
    // Three equal blocks stand in for content; flex:1 lets them share the width of the row.
    for (int i = 0; i < 3; ++i)
        blocks += QStringLiteral("<div style=\"flex:1;height:220px;border-radius:16px;background:#E2D9C4\"></div>\n");
    return page(1280, 800, kLight, kInk,
        QStringLiteral("<main style=\"padding:96px 120px;font-family:sans-serif\">\n")
            + QStringLiteral("<p style=\"font-weight:600;letter-spacing:.08em\">Board</p>\n")
            + QStringLiteral("<h1 style=\"font-size:56px;margin:16px 0 48px\">") + name + QStringLiteral("</h1>\n")
            + QStringLiteral("<div style=\"display:flex;gap:24px\">\n") + blocks + QStringLiteral("</div>\n</main>"));
}

std::optional<CanvasBoardFile> DemoCanvas::boardFile(const CanvasRef &ref, const QString &file)
{
    // The reference is copied into the answer before anything is looked up, so the caller can
    // match the file to the canvas it asked for.
    CanvasBoardFile b;
    b.id = QStringLiteral("demo");
    b.cwd = ref.cwd;
    b.group = ref.group;
    b.canvas = ref.canvas;
    b.file = file;
    // Outside the website folder there are no sample boards, so whatever file is asked for gets a
    // placeholder page bearing its name. A request there never comes back empty.
    if (ref.cwd != websiteFolder()) {
        b.html = boardPage(file);
        b.modified = now();
        // Counts the encoded bytes, not the length of the string: the middle dot, for one, is a
        // single UTF-16 unit but two bytes in UTF-8.
        b.bytes = b.html.toUtf8().size();
        return b;
    }
    // A reference that names no canvas is accepted too and searches the same boards; only a
    // different canvas id is turned away.
    if (ref.canvas && *ref.canvas != QLatin1StringView("canvas-1"))
        return std::nullopt;
    const auto all = boards();
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].file != file)
            continue;
        b.html = all[i].html;
        // Each board is a minute newer than the one before it in boards(): the first at now(), the
        // second 60 seconds later, the third 120. Sorting by time thus gives the list's own
        // sequence, and reordering the list changes the times.
        b.modified = now().addSecs(60 * qint64(i));
        b.bytes = b.html.toUtf8().size();
        return b;
    }
    // In the website folder an unknown file has no answer, while in other folders it would get a
    // placeholder.
    return std::nullopt;
}

// ---- sessions ---------------------------------------------------------------------------------

std::vector<Session> DemoCanvas::sessions(const QDateTime &now)
{
    // Sessions that share a group id form one group, and their last argument is the place in it,
    // counted from 0. The app folder's three sessions have 0, 1 and 2 in "g-7f3a91", the website's
    // two have 0 and 1 in "g-2c4d10", and the others stand alone at 0. The creation times within
    // each group follow the same sequence.
    const QString app = appFolder();
    const QString site = websiteFolder();
    std::vector<Session> out;

    // The leading "?" makes the builder mark this session as waiting for an answer. The question
    // prompt in prompts() carries the same id and the same age of 120 seconds, so the two tell one
    // story.
    Session quorvel = session(QStringLiteral("qv-quorvel"), QStringLiteral("quorvel"), AgentKind::claude(), app, SessionStatus::waiting,
        ago(now, 120), QStringLiteral("? Keep tmux, or switch to a raw PTY?"), ago(now, 3600), QStringLiteral("g-7f3a91"), 0);
    quorvel.summary = QStringLiteral("Asking whether to keep tmux for screen capture.");
    quorvel.context = SessionContext {124000, 200000};
    out.push_back(quorvel);

    out.push_back(session(QStringLiteral("qv-zsh"), QStringLiteral("zsh"), AgentKind::shell(), app, SessionStatus::idle, ago(now, 840),
        QStringLiteral("demo@mac quorvel %"), ago(now, 3540), QStringLiteral("g-7f3a91"), 1));

    // Its status starts at `now` itself, so activityLog, which ends at that moment, has its last
    // entry at now as well.
    Session ios = session(QStringLiteral("qv-ios"), QStringLiteral("ios-app"), AgentKind::codex(), app, SessionStatus::working, now,
        QStringLiteral("Editing SessionList.swift"), ago(now, 3480), QStringLiteral("g-7f3a91"), 2);
    ios.summary = QStringLiteral("Splitting the group list into one row per member.");
    ios.context = SessionContext {98000, 272000};
    out.push_back(ios);

    // This id is also the key for withChanges, changes, sampleDiff and two entries of the command
    // center thread.
    Session website = session(QStringLiteral("qv-site"), QStringLiteral("website"), AgentKind::claude(), site, SessionStatus::working,
        ago(now, 60), QStringLiteral("npm run logos"), ago(now, 3600), QStringLiteral("g-2c4d10"), 0);
    website.summary = QStringLiteral("Regenerating the logo PNGs from mark.ts.");
    website.context = SessionContext {166000, 200000};
    out.push_back(website);

    out.push_back(session(QStringLiteral("qv-dev"), QStringLiteral("dev-server"), AgentKind::shell(), site, SessionStatus::idle,
        ago(now, 2280), QStringLiteral("astro dev \u00B7 localhost:4321"), ago(now, 3540), QStringLiteral("g-2c4d10"), 1));

    // The second session that waits with a "?" line. Its age of 300 seconds is that of the
    // permission prompt, and it has a plan prompt of 200 seconds too.
    Session api = session(QStringLiteral("qv-api"), QStringLiteral("api-refactor"), AgentKind::claude(),
        QStringLiteral("/Users/demo/projects/api-refactor"), SessionStatus::waiting, ago(now, 300), QStringLiteral("? Run migration 0042_rooms?"),
        ago(now, 3600), QStringLiteral("g-9e01aa"), 0);
    api.summary = QStringLiteral("Needs approval to run the rooms migration.");
    api.context = SessionContext {186000, 200000};
    out.push_back(api);

    out.push_back(session(QStringLiteral("qv-notes"), QStringLiteral("notes"), AgentKind::shell(), QStringLiteral("/Users/demo/notes"),
        SessionStatus::idle, ago(now, 3600), QStringLiteral("vim todo.md"), ago(now, 3600), QStringLiteral("g-51b7c2"), 0));

    // The sample for a session that is gone; activityLog recognises the id and ends its log with
    // the same API error.
    out.push_back(session(QStringLiteral("qv-error"), QStringLiteral("data-pipeline"), AgentKind::claude(),
        QStringLiteral("/Users/demo/projects/pipeline"), SessionStatus::gone, ago(now, 180), QStringLiteral("API error: rate_limit_exceeded"),
        ago(now, 3600), QStringLiteral("g-b2f9e3"), 0));

    // The one idle Claude session in this list, and so the only one for which terminalScreens
    // makes a screen. The other idle ones are shells.
    out.push_back(session(QStringLiteral("qv-scratch"), QStringLiteral("scratch"), AgentKind::claude(), QStringLiteral("/Users/demo/scratch"),
        SessionStatus::idle, now, QStringLiteral("> "), ago(now, 3600), QStringLiteral("g-a4e6d8"), 0));
    return out;
}

std::vector<Session> DemoCanvas::studioSessions(const QDateTime &now)
{
    // A second computer's list, with its own home folder, session ids and group ids, so that
    // nothing in it collides with the sessions above if both are shown together.
    std::vector<Session> out;
    Session render = session(QStringLiteral("qv-render"), QStringLiteral("render-farm"), AgentKind::claude(),
        QStringLiteral("/Users/studio/projects/render"), SessionStatus::working, ago(now, 120), QStringLiteral("Rendering shot 12 of 40"),
        ago(now, 7200), QStringLiteral("g-studio1"), 0);
    render.summary = QStringLiteral("Batching the shot renders overnight.");
    out.push_back(render);

    out.push_back(session(QStringLiteral("qv-backup"), QStringLiteral("backup"), AgentKind::shell(), QStringLiteral("/Users/studio"),
        SessionStatus::idle, ago(now, 1800), QStringLiteral("studio@mac ~ %"), ago(now, 9000), QStringLiteral("g-studio2"), 0));

    Session stall = session(QStringLiteral("qv-stall"), QStringLiteral("api"), AgentKind::claude(), QStringLiteral("/Users/studio/projects/api"),
        SessionStatus::waiting, ago(now, 180), QStringLiteral("Then the tests for\u2026"), ago(now, 5400), QStringLiteral("g-studio3"), 0);
    // Set by hand, because the last line does not begin with "?" and the builder has left the
    // reason open. The text breaks off in mid-sentence, and the last entry of its activity log
    // breaks off at the same words.
    stall.waitingFor = WaitingFor::stopped;
    stall.stoppedBecause = StoppedBecause::sleep;
    stall.title = QStringLiteral("Rate limit the login route");
    stall.summary = QStringLiteral("Adding rate limiting to the login route.");
    stall.model = QStringLiteral("Opus 5.5");
    stall.context = SessionContext {412000, 1000000};
    out.push_back(stall);

    Session deploy = session(QStringLiteral("qv-deploy"), QStringLiteral("shop"), AgentKind::claude(), QStringLiteral("/Users/studio/projects/shop"),
        SessionStatus::working, ago(now, 150), QStringLiteral("\u273B Waiting for 1 background agent to finish"), ago(now, 3600),
        QStringLiteral("g-studio4"), 0);
    // Two tasks of different kinds: a shell task with its command, and an agent task that has
    // none. They began 134 and 48 seconds ago, both after the status began 150 seconds ago, which
    // is also when the session's log says the deploy is running in the background.
    deploy.background = std::vector<BackgroundTask> {
        BackgroundTask {.kind = QStringLiteral("shell"), .title = QStringLiteral("Deploy to staging"),
            .command = QStringLiteral("npm run deploy:staging"), .since = ago(now, 134)},
        BackgroundTask {.kind = QStringLiteral("agent"), .title = QStringLiteral("Review the migration"), .command = std::nullopt,
            .since = ago(now, 48)},
    };
    deploy.title = QStringLiteral("Deploy the API to staging");
    deploy.summary = QStringLiteral("Deploying the API to staging, then the smoke tests.");
    deploy.model = QStringLiteral("Opus 5.5");
    out.push_back(deploy);
    return out;
}

// Takes the list by value, marks the two sessions that have sample changes, and hands the list
// back. A caller can thus wrap sessions() with it; other ids pass through untouched.
std::vector<Session> DemoCanvas::withChanges(std::vector<Session> sessions)
{
    for (Session &s : sessions) {
        if (s.id == QLatin1StringView("qv-site"))
            s.changes = SessionChanges {.branch = QStringLiteral("main"), .upstream = QStringLiteral("origin/main"),
                .remote = QStringLiteral("origin"), .ahead = 2, .behind = 0, .commits = 2, .files = 3, .added = 42, .removed = 7,
                .pushing = std::nullopt};
        else if (s.id == QLatin1StringView("qv-api"))
            s.changes = SessionChanges {.branch = QStringLiteral("rooms-table"), .upstream = QStringLiteral("origin/rooms-table"),
                .remote = QStringLiteral("origin"), .ahead = 2, .behind = 0, .commits = 2, .files = 0, .added = 0, .removed = 0,
                .pushing = std::nullopt};
    }
    return sessions;
}

std::vector<ActivityEntry> DemoCanvas::activityLog(const Session &session)
{
    using K = ActivityEntry::Kind;
    // Starts the log 150 seconds before the status began, so an entry at offset 150 falls exactly
    // on the status change. A session idle for 840 seconds gets a first entry 990 seconds ago and
    // a last one 840 seconds ago.
    const QDateTime base = session.statusSince.addSecs(-150);
    const auto at = [&](qint64 offset) { return base.addSecs(offset); };

    // The special cases are tried from top to bottom, and whatever matches none of them gets the
    // shared log at the end. This one stops at offset 24, 126 seconds before the session's status
    // changed.
    if (session.id == QLatin1StringView("qv-stall"))
        return {
            entry(K::asked, QStringLiteral("Add rate limiting to the login route and write tests for it."), at(0)),
            entry(K::said, QStringLiteral("I'll put a token bucket in a rate-limit middleware in front of the login route, five tries a minute per address. Then the tests for\u2026"), at(24)),
        };
    // Chosen by the state of the session and not by its id, so another session with background
    // work would get this log too.
    if (session.hasBackgroundWork())
        return {
            entry(K::asked, QStringLiteral("Deploy the API to staging, then run the smoke tests against it."), at(0)),
            entry(K::said, QStringLiteral("The deploy to staging is running in the background. When it is up I'll run the smoke tests against it."), at(150)),
        };
    // The error stands at offset 150, the moment the session became gone.
    if (session.id == QLatin1StringView("qv-error"))
        return {
            entry(K::asked, QStringLiteral("Run the nightly ingestion and summarise what came in."), at(0)),
            entry(K::said, QStringLiteral("Starting the nightly ingestion run."), at(12)),
            entry(K::said, QStringLiteral("Parsed 4 182 records. Writing summaries now."), at(66)),
            entry(K::errored, QStringLiteral("API error: rate_limit_exceeded. The run stopped part-way, after 1 907 summaries."), at(150)),
        };

    // Together with the closing entry this puts a table, bold text, a list, inline code and a
    // fenced block into one log.
    const QString table = QStringLiteral(
        "Here is what changes:\n\n"
        "| Surface | Today | After |\n"
        "|---|---|---|\n"
        "| Buttons | Flat fill | Frosted glass with a soft edge |\n"
        "| Chips | Solid outline | Tinted glass |\n"
        "| Badges | Solid colour | Glass over the accent colour |");
    // A working session must not claim to be done, so its last entry tells what it is doing. Every
    // other status gets the finished summary.
    const QString last = session.status == SessionStatus::working
        ? QStringLiteral("I'm checking where the website styles its buttons, so the app and the site stay one look.")
        : QStringLiteral(
            "**Done.** Buttons, chips and badges now use the glass look.\n\n"
            "What changed:\n"
            "- One `GlassStyle` that every button takes\n"
            "- Chips and badges tinted from the design tokens\n"
            "- The old flat fills removed\n\n"
            "```sh\nnpm test\n```");
    return {
        entry(K::asked, QStringLiteral("Can we make the buttons and badges feel like glass, the way the new iOS does?"), at(0)),
        entry(K::said, QStringLiteral("Let me look at how the buttons are built first."), at(6)),
        entry(K::said, QStringLiteral("Reading the design tokens for colours, radii and blur."), at(48)),
        entry(K::said, QStringLiteral("Found it: every button goes through one button style, so the change lands in one place."), at(84)),
        entry(K::said, table, at(114)),
        entry(K::said, last, at(150)),
    };
}

std::vector<DemoCanvas::ActivityBatch> DemoCanvas::activityLogs(const std::vector<Session> &sessions)
{
    std::vector<ActivityBatch> out;
    for (const Session &s : sessions)
        if (s.agent != AgentKind::shell())
            out.push_back(ActivityBatch {s.id, activityLog(s), true});
    return out;
}

std::vector<Screen> DemoCanvas::terminalScreens(const std::vector<Session> &sessions)
{
    // 44 characters long, the same as the screen's cols, so the rule fills the width. The two
    // numbers have to change together.
    const QString rule(44, QChar(0x2500));
    // Seven lines, matching rows below. A line added or removed here needs rows changed too.
    const std::vector<QString> lines {QString(), QStringLiteral(" \u273B Welcome to Claude Code!"), QString(), rule,
        QStringLiteral("\u276F "), rule, QStringLiteral("  ? for shortcuts")};
    std::vector<Screen> out;
    for (const Session &s : sessions) {
        // Other sessions get no screen at all, not an empty one. The picture shows a prompt
        // waiting for input, which would not fit a session that is working or asking.
        if (s.agent != AgentKind::claude() || s.status != SessionStatus::idle)
            continue;
        Screen screen;
        screen.sessionId = s.id;
        screen.seq = 0;
        screen.cols = 44;
        screen.rows = 7;
        screen.lines = lines;
        // The styled lines are the plain ones, so the sample carries no colours.
        screen.styled = lines;
        // 4 is the index of the prompt line in `lines`, counted from 0, and 2 is the length of its
        // text, which puts the cursor right behind the prompt. A line inserted above it would have
        // to move the 4.
        screen.cursor = Cursor {4, 2};
        out.push_back(screen);
    }
    return out;
}

std::vector<ChangesList> DemoCanvas::changes(const QDateTime &now)
{
    ChangesList site;
    site.sessionId = QStringLiteral("qv-site");
    // The sums, 42 lines added and 7 removed in 3 files, are repeated in withChanges and have to
    // be kept equal. The untracked file counts with its full 21 lines.
    site.files = {
        changed(QStringLiteral("src/brand/held.ts"), ChangeStatus::modified, 18, 6),
        changed(QStringLiteral("src/pages/install.astro"), ChangeStatus::modified, 3, 1),
        changed(QStringLiteral("scripts/logos.mjs"), ChangeStatus::untracked, 21, 0),
    };
    // Newest first. The last argument tells whether a commit is pushed: two are not, which is the
    // "ahead" of 2 in withChanges, and the oldest one is.
    site.commits = std::vector<ChangeCommit> {
        commit("9f4c2e1a7b3d5f6081c2a9e4d7b1f3a5c6e8d902", QStringLiteral("Logos: trace the poster drawing again"), ago(now, 240), 230, 12, false),
        commit("3b7e91d04c6a2f8e5d1b9c7a3e0f4d6b8a2c5e71", QStringLiteral("Install page: the Mac's download first"), ago(now, 720), 6, 1, false),
        commit("c1d2e3f405a6b7c8d9e0f1a2b3c4d5e6f708a9b0", QStringLiteral("Header: option A"), ago(now, 3000), 54, 0, true),
    };

    ChangesList api;
    // No files are set, only two commits that are not pushed, to match the zero files in
    // withChanges.
    api.sessionId = QStringLiteral("qv-api");
    api.commits = std::vector<ChangeCommit> {
        commit("7a0e5c3b9d1f4e6a8c2b0d7f5e3a1c9b4d6f8e02", QStringLiteral("Rooms: their own table and migration 0042"), ago(now, 420), 140, 31, false),
        commit("e2b4d6f8a0c1e3b5d7f9a1c3e5b7d9f0a2c4e6b8", QStringLiteral("Rooms: read from the new table"), ago(now, 540), 22, 18, false),
    };
    return {site, api};
}

FileDiff DemoCanvas::sampleDiff()
{
    using K = DiffLine::Kind;
    FileDiff d;
    d.sessionId = QStringLiteral("qv-site");
    d.path = QStringLiteral("src/brand/held.ts");
    d.lines = {
        diffLine(K::hunk, QStringLiteral("@@ -12,9 +12,12 @@ export const held = {"), std::nullopt, std::nullopt),
        diffLine(K::context, QStringLiteral("  name: \"held\","), 12, 12),
        diffLine(K::removed, QStringLiteral("  path: trace(poster),"), 13, std::nullopt),
        diffLine(K::added, QStringLiteral("  path: trace(poster, { smooth: 0.4 }),"), std::nullopt, 13),
        diffLine(K::added, QStringLiteral("  // traced again from the poster drawing"), std::nullopt, 14),
        diffLine(K::context, QStringLiteral("  size: 64,"), 14, 15),
    };
    return d;
}

QString DemoCanvas::samplePlan()
{
    // One Markdown text for every sample plan, with headings, a numbered and a bulleted list, bold
    // text and a fenced block.
    return QStringLiteral(
        "# Plan: publish canvas boards and plans to a secret link\n\n"
        "Anyone with the link can look and leave comments; nobody else can find it.\n\n"
        "## The service\n\n"
        "1. Pack the canvas folder's boards, or the session's plan, into one upload.\n"
        "2. Send it to the share host with a fresh **secret token**.\n"
        "3. Keep the token and the link's state, and list them for the app.\n\n"
        "## The share host\n\n"
        "- Serves each board read-only under its token\n"
        "- Keeps the reviewers' comments next to the boards\n"
        "- Forgets a link when it expires\n\n"
        "## This computer\n\n"
        "- A **Publish** button on the canvas and the plan\n"
        "- The link's state and its comments in the sidebar\n\n"
        "```sh\nquorvel publish --canvas ~/projects/quorvel-website\n```\n");
}

std::vector<PlanFile> DemoCanvas::planFiles(const std::vector<Session> &sessions)
{
    std::vector<PlanFile> out;
    for (const Session &s : sessions) {
        // Both checks are needed before the dereference below: a session may have no plan, or a
        // plan without a file. Such sessions are skipped, so the answer can be shorter than the
        // list passed in, or empty.
        if (!s.plan || !s.plan->file)
            continue;
        PlanFile f;
        f.sessionId = s.id;
        f.file = *s.plan->file;
        f.folder = planFolder();
        // File name and writing state come from the session's own plan, while text and date are
        // the same for each one. The date is fixed and does not move with the clock.
        f.text = samplePlan();
        f.modified = samplePlanDate();
        f.by = PlanFile::Author::agent;
        f.writing = s.plan->writing;
        out.push_back(f);
    }
    return out;
}

// ---- conversations and folders ---------------------------------------------------------------

std::vector<Conversation> DemoCanvas::conversations(const QDateTime &now)
{
    const QString app = appFolder();
    Conversation c1 = conversation(QStringLiteral("demo-c1"), AgentKind::claude(), app, QStringLiteral("Keep tmux for screen capture"),
        QStringLiteral("Keep tmux, or switch to a raw PTY?"), ago(now, 180));
    // Ties the conversation to a session that is in the list. Its title and last prompt match what
    // that session is asking.
    c1.sessionId = QStringLiteral("qv-quorvel");
    Conversation c3 = conversation(QStringLiteral("demo-c3"), AgentKind::claude(), websiteFolder(), QStringLiteral("Regional landing pages"),
        QStringLiteral("The FAQ block breaks on the regional pages"), ago(now, 18000));
    // Running but without a session id, unlike the first one, so both kinds of live conversation
    // occur in the list.
    c3.running = true;
    // Listed by last update, newest first: 180, 7200, 18000, 28800, 93600 and 345600 seconds ago.
    // The ids do not follow that sequence, so a new sample belongs where its age puts it.
    return {
        c1,
        conversation(QStringLiteral("demo-c2"), AgentKind::claude(), app, QStringLiteral("Glass buttons and badges"),
            QStringLiteral("Can we make the buttons feel like glass?"), ago(now, 7200)),
        c3,
        conversation(QStringLiteral("demo-c6"), AgentKind::codex(), app, QStringLiteral("Paginate the rooms endpoint"),
            QStringLiteral("Add cursor pagination to GET /rooms"), ago(now, 28800)),
        conversation(QStringLiteral("demo-c4"), AgentKind::claude(), QStringLiteral("/Users/demo/projects/api-refactor"),
            QStringLiteral("Rooms migration plan"), QStringLiteral("Write the migration for rooms and seats"), ago(now, 93600)),
        conversation(QStringLiteral("demo-c5"), AgentKind::claude(), app, QStringLiteral("Terminal and phone joke"),
            QStringLiteral("Tell me a joke about a terminal and a phone"), ago(now, 345600)),
    };
}

std::optional<std::vector<ActivityEntry>> DemoCanvas::activity(const QString &conversationId, const QDateTime &now)
{
    // The list is rebuilt from `now`, so the caller has to pass the same moment it gave to
    // conversations() for the times to agree.
    for (const Conversation &c : conversations(now)) {
        if (c.id != conversationId)
            continue;
        const QDateTime end = c.updatedAt;
        // Counted back from the last update, which is the time of the closing entry. For the
        // conversation updated 7200 seconds ago, the first entry lies 1020 seconds earlier, at
        // 8220. Without a last prompt, the title is used as the question.
        return std::vector<ActivityEntry> {
            entry(ActivityEntry::Kind::asked, c.lastPrompt.value_or(c.title), end.addSecs(-1020)),
            entry(ActivityEntry::Kind::said, QStringLiteral("I'll start by reading how this works today, so the change fits what is there."), end.addSecs(-960)),
            entry(ActivityEntry::Kind::said, QStringLiteral("Found the one place it is decided; everything else goes through it."), end.addSecs(-540)),
            entry(ActivityEntry::Kind::said, QStringLiteral("**Done.** ") + c.title + QStringLiteral(" is in, and the tests pass."), end),
        };
    }
    // An unknown id gives no answer at all, which a caller can tell from a conversation with an
    // empty log.
    return std::nullopt;
}

std::map<QString, std::vector<QString>> DemoCanvas::folderTree()
{
    // Keys are full paths without a trailing slash; values are the names of the subfolders, not
    // their paths. A folder is found only through a key of its own, so "/Users/demo/Desktop",
    // which is merely named under its parent, is reported as missing.
    return {
        {QStringLiteral("/Users/demo"), {QStringLiteral("Desktop"), QStringLiteral("Documents"), QStringLiteral("projects"), QStringLiteral("scratch")}},
        {QStringLiteral("/Users/demo/projects"),
            {QStringLiteral("api-refactor"), QStringLiteral("quorvel"), QStringLiteral("quorvel-website"), QStringLiteral("website")}},
        {QStringLiteral("/Users/demo/projects/quorvel"), {QStringLiteral("docs"), QStringLiteral("scripts"), QStringLiteral("src")}},
    };
}

FolderListing DemoCanvas::folders(const QString &path)
{
    QString resolved = path;
    // Only "~" and "~/..." are expanded; a "~" followed by other text stays as typed and will not
    // be found. For "~/projects/", mid(2) drops the first two characters and leaves "projects/".
    if (resolved == QLatin1StringView("~"))
        resolved = homeFolder();
    else if (resolved.startsWith(QLatin1StringView("~/")))
        resolved = homeFolder() + QLatin1Char('/') + resolved.mid(2);
    // Removes every trailing slash, as the keys have none. The size check keeps a lone "/" from
    // being cut down to nothing.
    while (resolved.size() >= 2 && resolved.endsWith(QLatin1Char('/')))
        resolved.chop(1);

    FolderListing listing;
    // The answer carries the path as it was asked for, not the resolved one, so that the caller
    // can match it to its request.
    listing.path = path;
    const auto tree = folderTree();
    const auto it = tree.find(resolved);
    if (it != tree.end())
        listing.folders = it->second;
    else
        listing.missing = true;
    return listing;
}

// ---- pictures ---------------------------------------------------------------------------------

int DemoCanvas::pictureHash(const QString &text)
{
    // Goes by whole code points, so a character outside the basic plane counts once and not as two
    // surrogates. The result stays between 0 and 65535, so picture() can use its remainders as
    // indexes. "a" gives 97, and "ab" gives 31 * 97 + 98 = 3105. Unlike qHash, which is seeded per
    // process, it gives an id the same number in each run.
    int hash = 0;
    for (const char32_t scalar : text.toUcs4())
        hash = int((31 * qint64(hash) + qint64(scalar)) % 65536);
    return hash;
}

std::optional<QByteArray> DemoCanvas::picture(const QString &id)
{
    // Everything that varies in the picture is taken from the id, so the same id is always drawn
    // alike. With "a" the hash is 97: odd, so the light colours are used; 97 % 3 is 1, so the
    // second accent; 97 % 5 is 2, so the rows start with the third width.
    const int hash = pictureHash(id);
    const bool phone = id.endsWith(QLatin1StringView("-p"));
    const int width = phone ? 390 : 1280;
    const int height = phone ? 844 : 800;
    const bool light = hash % 2 == 1;
    static const QColor accents[] {QColor(0x2F, 0x6F, 0xE4), QColor(0x2E, 0xA0, 0x5A), QColor(0xE0, 0x7A, 0x22)};
    const QColor accent = accents[hash % 3];
    const QColor background = light ? QColor(0xF0, 0xE9, 0xD7) : QColor(0x24, 0x24, 0x21);
    const QColor panel = light ? QColor(0xE4, 0xDC, 0xC8) : QColor(0x30, 0x30, 0x2C);
    const QColor rule = light ? QColor(0xC9, 0xBF, 0xA8) : QColor(0x46, 0x46, 0x40);
    const QColor text = light ? QColor(0xB8, 0xAE, 0x98) : QColor(0x5A, 0x5A, 0x52);

    QImage image(width, height, QImage::Format_RGB32);
    // An image that could not be allocated is null, and painting on it would not work.
    if (image.isNull())
        return std::nullopt;
    image.fill(background);
    {
        // The inner block ends the painter before the image is saved; an image should not be read
        // out while a painter is still active on it.
        QPainter p(&image);
        if (!p.isActive())
            return std::nullopt;
        const int bar = phone ? 90 : 56;
        p.fillRect(0, 0, width, bar, panel);
        p.fillRect(0, bar, width, 1, rule);
        int left = 0;
        // Only the wide picture has a side panel: 280 pixels and a line of one pixel, so the
        // content begins at 281. On the phone it begins at 0.
        if (!phone) {
            p.fillRect(0, bar + 1, 280, height - bar - 1, panel);
            p.fillRect(280, bar + 1, 1, height - bar - 1, rule);
            left = 281;
        }
        const int margin = 32;
        // The width left for the rows: 1280 - 281 - 64 = 935 on the wide picture and 390 - 64 =
        // 326 on the phone.
        const int free = width - left - 2 * margin;
        static const double widths[] {0.78, 0.55, 0.92, 0.40, 0.66};
        int row = 0;
        // Rows are 12 pixels high and start 32 apart. The condition tests the lower edge of a row,
        // so none reaches into the bottom margin. The wide picture has 21 rows, from y 89 to 729.
        for (int y = bar + 1 + margin; y + 12 <= height - margin; y += 32, ++row) {
            // The hash only chooses where in the five widths the sequence starts; after that they
            // repeat. For hash 97 the first row takes 0.92 of 935, which is 860 pixels. The third
            // row is drawn in the accent colour.
            const double share = widths[(hash % 5 + row) % 5];
            p.fillRect(left + margin, y, int(free * share), 12, row == 2 ? accent : text);
        }
        // Switched on only now, for the round dot; the rectangles before it lie on whole pixels
        // and need no smoothing.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        // A dot of 16 pixels whose right edge keeps the margin and which sits in the middle of the
        // bar: its top is at 20 in the wide picture and at 37 on the phone.
        p.drawEllipse(width - margin - 16, (bar - 16) / 2, 16, 16);
    }
    QByteArray png;
    // The buffer writes into `png` and does not own it, so the array is declared first and
    // outlives it.
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

// ---- share links, comments, voice ------------------------------------------------------------

std::vector<PublishedLink> DemoCanvas::publishedLinks(const QDateTime &now)
{
    // Fills what both links have in common. The title is the last piece of the project path, such
    // as "quorvel-website", and the address is put together from the share base and the token, so
    // it cannot drift from the token.
    const auto sample = [](QString token, QString project) {
        PublishedLink l;
        l.token = token;
        l.kind = QStringLiteral("canvas");
        l.cwd = project;
        l.folder = project + QStringLiteral("/.quorvel/canvas");
        l.title = project.section(QLatin1Char('/'), -1);
        l.url = QUrl(shareBase() + QStringLiteral("/c/") + token);
        return l;
    };
    // This link has to stay first in the answer: commentThreads takes the front one's token as the
    // key for its threads.
    PublishedLink site = sample(QStringLiteral("k7Qm2xVb9TfR4sLd"), QStringLiteral("/Users/demo/projects/quorvel-website"));
    site.scope = PublishScope::newest;
    site.expiry = PublishExpiry::never;
    // As many as boards() returns.
    site.boards = 3;
    site.created = now.addSecs(-86400);
    site.updated = now.addSecs(-120);
    site.state = PublishState::live;

    PublishedLink app = sample(QStringLiteral("p3Wn8cHy5JzA1eGu"), QStringLiteral("/Users/demo/projects/quorvel"));
    app.scope = PublishScope::all;
    app.expiry = PublishExpiry::sevenDays;
    // Created two days ago and running out in five, which adds up to the seven days of its expiry.
    // The other link never expires and so has no such date.
    app.expires = now.addSecs(5 * 86400);
    app.boards = 12;
    app.created = now.addSecs(-2 * 86400);
    app.updated = now.addSecs(-3600);
    app.state = PublishState::failed;
    // Goes with the failed state above; the live link leaves it unset.
    app.error = QStringLiteral("The share host did not answer. Trying again in a minute.");
    return {site, app};
}

std::map<QString, std::vector<CommentThread>> DemoCanvas::commentThreads(const QDateTime &now, const QStringList &boards)
{
    // The threads are pinned to the caller's boards where there are any. With one board all three
    // land on it, since the second falls back to the first; with none they use a fixed name.
    const QString first = boards.isEmpty() ? QStringLiteral("R1A \u00B7 Home.html") : boards.at(0);
    const QString second = boards.size() > 1 ? boards.at(1) : first;
    const CommentAuthor ana {.id = QStringLiteral("r-ana"), .name = QStringLiteral("Ana Brooks"), .owner = false};
    const CommentAuthor theo {.id = QStringLiteral("r-theo"), .name = QStringLiteral("Theo Lind"), .owner = false};
    const CommentAuthor owner {.id = QStringLiteral("owner"), .name = ownerName(), .owner = true};
    // The position is given as fractions between 0 and 1. The element is optional: a comment can
    // be pinned to a thing on the page or just to a spot.
    const auto board = [](const QString &file, double x, double y, std::optional<CommentElement> element) {
        return CommentAnchor {CommentAnchor::Board {.file = file, .x = x, .y = y, .element = std::move(element)}};
    };

    CommentThread button;
    button.id = QStringLiteral("t-demo-1");
    button.anchor = board(first, 0.62, 0.41,
        CommentElement {.selector = QStringLiteral("#get-started"), .tag = QStringLiteral("button"),
            .label = QStringLiteral("Get started"), .text = QStringLiteral("Get started")});
    // Oldest first, 12, 8 and 3 minutes ago. The thread's updated time repeats that of the last
    // comment, so the two have to be changed together.
    button.comments = {
        {QStringLiteral("c-demo-1"), ana, QStringLiteral("Could this button be a touch larger? It gets lost next to the picture."), now.addSecs(-12 * 60)},
        {QStringLiteral("c-demo-2"), owner, QStringLiteral("Good call. I'll try the next size up."), now.addSecs(-8 * 60)},
        {QStringLiteral("c-demo-3"), theo, QStringLiteral("Agreed, and maybe the accent colour for it."), now.addSecs(-3 * 60)},
    };
    button.updated = now.addSecs(-3 * 60);
    // One unread comment, in keeping with the last one: it came from a reviewer after the owner
    // had answered.
    button.unread = 1;

    CommentThread paragraph;
    paragraph.id = QStringLiteral("t-demo-2");
    paragraph.anchor = board(second, 0.30, 0.66,
        CommentElement {.selector = QStringLiteral("section.plans p"), .tag = QStringLiteral("p"), .label = std::nullopt,
            .text = QStringLiteral("Every plan includes the phone app.")});
    paragraph.comments = {
        {QStringLiteral("c-demo-4"), ana, QStringLiteral("Does this hold for the free plan too?"), now.addSecs(-3600)},
    };
    paragraph.updated = now.addSecs(-3600);

    CommentThread done;
    done.id = QStringLiteral("t-demo-3");
    // Pinned to a spot only, with no element, as the one such case among the three.
    done.anchor = board(first, 0.18, 0.12, std::nullopt);
    done.comments = {
        {QStringLiteral("c-demo-5"), theo, QStringLiteral("The logo looks blurry at this size."), now.addSecs(-86400)},
    };
    done.resolved = true;
    done.resolvedBy = owner;
    // Resolved 20 hours ago, four hours after the comment was made. Here the updated time follows
    // the resolving and not the last comment.
    done.resolvedAt = now.addSecs(-20 * 3600);
    done.updated = now.addSecs(-20 * 3600);

    // Keys the threads by the first published link, so they show up on that link and no other. The
    // token is read from there and not written out twice.
    const QString token = publishedLinks(now).front().token;
    return {{token, {button, paragraph, done}}};
}

std::vector<VoiceProviderInfo> DemoCanvas::voiceProviders()
{
    // One provider with a key, shown shortened, and one without, so that both states can be seen.
    return {
        VoiceProviderInfo {.id = QStringLiteral("openai"), .name = QStringLiteral("OpenAI"), .uses = {QStringLiteral("talk")},
            .key = QStringLiteral("sk-\u2026demo")},
        VoiceProviderInfo {.id = QStringLiteral("gemini"), .name = QStringLiteral("Google"), .uses = {QStringLiteral("talk")},
            .key = std::nullopt},
    };
}

// ---- prompts, limits, the typed thread -------------------------------------------------------

std::vector<Prompt> DemoCanvas::prompts(const QDateTime &now)
{
    // Session ids and ages agree with sessions(): this one has waited 120 seconds like
    // "qv-quorvel", and the permission below 300 seconds like "qv-api".
    Prompt question;
    question.sessionId = QStringLiteral("qv-quorvel");
    question.promptId = QStringLiteral("p-demo-question");
    question.since = ago(now, 120);
    question.kind = Prompt::Kind::question;
    // Two questions in one prompt: the first allows one choice and explains its options, the
    // second allows several and gives bare labels.
    question.questions = std::vector<Prompt::Question> {
        Prompt::Question {.question = QStringLiteral("Keep tmux for screen capture, or switch to a raw PTY?"),
            .header = QStringLiteral("Capture"),
            .options = {Prompt::Option {QStringLiteral("Keep tmux"), QStringLiteral("Sessions stay attachable from the desktop.")},
                Prompt::Option {QStringLiteral("Raw PTY"), QStringLiteral("Fewer moving parts, but no attach.")}},
            .multiSelect = false},
        Prompt::Question {.question = QStringLiteral("Which sessions should the change cover?"), .header = QStringLiteral("Scope"),
            .options = {Prompt::Option {QStringLiteral("Claude Code"), std::nullopt}, Prompt::Option {QStringLiteral("Codex"), std::nullopt},
                Prompt::Option {QStringLiteral("Shell"), std::nullopt}},
            .multiSelect = true},
    };

    Prompt permission;
    permission.sessionId = QStringLiteral("qv-api");
    permission.promptId = QStringLiteral("p-demo-permission");
    permission.since = ago(now, 300);
    permission.kind = Prompt::Kind::permission;
    permission.tool = QStringLiteral("Bash");
    permission.detail = QStringLiteral("npm run migrate -- --only 0042_rooms");
    permission.note = QStringLiteral("Run the rooms migration");

    // A second prompt for the same session as the permission, so the session id alone does not
    // identify a prompt; the prompt id does.
    Prompt plan;
    plan.sessionId = QStringLiteral("qv-api");
    plan.promptId = QStringLiteral("p-demo-plan");
    plan.since = ago(now, 200);
    plan.kind = Prompt::Kind::plan;
    plan.plan = QStringLiteral(
        "# Move rooms to their own table\n\n"
        "## Steps\n\n"
        "- Add the `rooms` table and migration 0042\n"
        "- Copy the rooms out of `spaces` in one pass\n"
        "- Read rooms from the new table\n\n"
        "## Check\n\n"
        "- The rooms endpoint answers the same before and after\n");
    return {question, permission, plan};
}

std::vector<Prompt> DemoCanvas::prompts(const std::vector<Session> &sessions, const QDateTime &now)
{
    std::vector<Prompt> out;
    // Keeps the prompts whose session is in the given list, in the sequence of prompts() and not
    // of the sessions. The sessions of studioSessions have other ids, so for them the answer is
    // empty.
    for (const Prompt &p : prompts(now)) {
        for (const Session &s : sessions) {
            if (s.id == p.sessionId) {
                out.push_back(p);
                // Stops at the first match, so a session listed twice does not repeat its prompt.
                break;
            }
        }
    }
    return out;
}

std::vector<PlanLimit> DemoCanvas::limits(const QDateTime &now)
{
    // The reset is given in seconds from now, the window in minutes.
    const auto limit = [&](const AgentKind &agent, qint64 minutes, double used, qint64 resetsIn) {
        return PlanLimit {.agent = agent, .minutes = minutes, .usedPercent = used, .resetsAt = now.addSecs(resetsIn), .at = now};
    };
    // Windows of 300 minutes (five hours) and 10080 minutes (seven days). Each reset lies within
    // its own window: 13200 seconds is 3 hours 40 minutes, 345600 is four days and 15120 is 4
    // hours 12 minutes.
    return {
        limit(AgentKind::claude(), 300, 42, 13200),
        limit(AgentKind::claude(), 10080, 84, 345600),
        limit(AgentKind::codex(), 300, 11, 15120),
    };
}

std::vector<CommandCenterEntry> DemoCanvas::commandCenterThread(const QDateTime &now)
{
    // Names for the kinds used more than once below, so that they cannot be misspelt in one place;
    // the rarer kinds are written out where they occur.
    const QString you = QStringLiteral("you");
    const QString it = QStringLiteral("it");
    const QString sent = QStringLiteral("sent");
    const QString working = QStringLiteral("working");
    const QString finished = QStringLiteral("finished");

    CommandCenterEntry which = ccEntry(QStringLiteral("demo-t6"), QStringLiteral("which"), ago(now, 1188), QStringLiteral("Two sessions fit. Which one?"));
    // The choices refer to sessions by their ids in sessions(). The person's answer, "ios-app",
    // follows 48 seconds later in the thread, and the prompt is then sent to that session.
    which.choices = std::vector<CommandCenterChoice> {
        CommandCenterChoice {QStringLiteral("qv-ios"), QStringLiteral("ios-app"), QStringLiteral("working")},
        CommandCenterChoice {QStringLiteral("qv-quorvel"), QStringLiteral("quorvel"), QStringLiteral("waiting")},
    };

    CommandCenterEntry f5 = ccEntry(QStringLiteral("demo-f5"), finished, ago(now, 450),
        QStringLiteral("Wrote `src/pages/changelog.astro` with the first three entries, newest first."), QStringLiteral("qv-scratch"),
        QStringLiteral("Changelog page"));
    // The tiles are from 520 and 470 seconds ago, before the entry itself at 450, and the "asked"
    // word is as old as the "started" entry of the same task, 720 seconds.
    f5.highlights = Highlights {
        {boardTile(QStringLiteral("h-demo-b1"), QStringLiteral("R1A \u00B7 Hero"), ago(now, 520)),
            boardTile(QStringLiteral("h-demo-b2"), QStringLiteral("R2B \u00B7 Phone"), ago(now, 470))},
        {word(QStringLiteral("asked"), ago(now, 720), QStringLiteral("Write the changelog page"))},
    };

    CommandCenterEntry t10 = ccEntry(QStringLiteral("demo-t10"), finished, ago(now, 360),
        QStringLiteral("## Done\n\nRegenerated the logo PNGs from `mark.ts` and committed them as `a1b2c3d`.\n\n"
                       "- The mark at 64, 128 and 256\n- The favicon changed too"),
        QStringLiteral("qv-site"), QStringLiteral("website"));
    // Built by hand, since the two tile builders cover only boards and screens. The short hash and
    // the subject are repeated in the texts around it and have to match them.
    HighlightTile shipped;
    shipped.id = QStringLiteral("h-demo-p1");
    shipped.kind = QStringLiteral("shipped");
    shipped.at = ago(now, 365);
    shipped.caption = QStringLiteral("Regenerate the logo PNGs from mark.ts");
    shipped.upstream = QStringLiteral("origin/main");
    shipped.commits = std::vector<ActivityEntry::PushedCommit> {
        ActivityEntry::PushedCommit {QStringLiteral("a1b2c3d"), QStringLiteral("Regenerate the logo PNGs from mark.ts"), std::nullopt}};
    // The words retell the task from the request 2508 seconds ago, the same moment as the "sent"
    // entry for this session, to the report 370 seconds ago, just before the finished entry at
    // 360.
    t10.highlights = Highlights {
        {boardTile(QStringLiteral("h-demo-b3"), QStringLiteral("R2A \u00B7 Hero"), ago(now, 420)),
            screenTile(QStringLiteral("h-demo-s1"), QStringLiteral("The mark at 64, 128 and 256, regenerated from mark.ts."), ago(now, 400), 1280, 800),
            screenTile(QStringLiteral("h-demo-s2"), QStringLiteral("The favicon in the tab, before and after."), ago(now, 390), 1280, 800),
            shipped},
        {word(QStringLiteral("asked"), ago(now, 2508), QStringLiteral("Regenerate the logo PNGs from mark.ts and commit them.")),
            word(QStringLiteral("said"), ago(now, 2400), QStringLiteral("I'll render the mark at the three sizes, then look at each against the old files.")),
            word(QStringLiteral("said"), ago(now, 370),
                QStringLiteral("Regenerated the logo PNGs from mark.ts and committed them as a1b2c3d. The favicon changed too."))},
    };

    CommandCenterEntry f6 = ccEntry(QStringLiteral("demo-f6"), finished, ago(now, 270),
        QStringLiteral("The sessions list refreshes without the glitch; three screens checked on the simulator."), QStringLiteral("qv-ios"),
        QStringLiteral("ios-app"));
    // Three tall pictures: ids ending in "-p" go with 390 by 844. Their times run from 300 to 280
    // seconds ago, in the order in which the captions tell the story.
    f6.highlights = Highlights {
        {screenTile(QStringLiteral("h-demo-s3-p"), QStringLiteral("The list at rest."), ago(now, 300), 390, 844),
            screenTile(QStringLiteral("h-demo-s4-p"), QStringLiteral("Pulled: the spinner where the glitch was."), ago(now, 290), 390, 844),
            screenTile(QStringLiteral("h-demo-s5-p"), QStringLiteral("Let go: the rows back in place."), ago(now, 280), 390, 844)},
        {word(QStringLiteral("asked"), ago(now, 2100), QStringLiteral("Fix the pull-to-refresh glitch on the sessions list"))},
    };

    // Oldest first, from 2520 down to 180 seconds ago. The ids are not in sequence, so a new entry
    // goes by its time and not by its number. The entries built above are put in at their place
    // because they needed choices or highlights that ccEntry does not take.
    return {
        ccEntry(QStringLiteral("demo-t1"), you, ago(now, 2520),
            QStringLiteral("Ask the website one to regenerate the logos, and tell me what the api one is waiting on")),
        ccEntry(QStringLiteral("demo-t2"), sent, ago(now, 2508), QStringLiteral("Regenerate the logo PNGs from mark.ts and commit them."),
            QStringLiteral("qv-site"), QStringLiteral("website")),
        ccEntry(QStringLiteral("demo-t3"), it, ago(now, 2496),
            QStringLiteral("Sent to **website**. The api one is waiting on you: it wants to run the `0042_rooms` migration. Its card is on your phone.")),
        ccEntry(QStringLiteral("demo-f1"), working, ago(now, 2100), QStringLiteral("Fix the pull-to-refresh glitch on the sessions list"),
            QStringLiteral("qv-ios"), QStringLiteral("ios-app")),
        ccEntry(QStringLiteral("demo-f2"), working, ago(now, 1980), QStringLiteral("Add the rooms table and its migration"), QStringLiteral("qv-api"),
            QStringLiteral("api-refactor")),
        ccEntry(QStringLiteral("demo-t4"), QStringLiteral("needsYou"), ago(now, 1800), QStringLiteral("Run the `0042_rooms` migration on the dev database?"),
            QStringLiteral("qv-api")),
        ccEntry(QStringLiteral("demo-t5"), you, ago(now, 1200), QStringLiteral("Make the list rows one per member")),
        which,
        ccEntry(QStringLiteral("demo-t7"), you, ago(now, 1140), QStringLiteral("ios-app")),
        ccEntry(QStringLiteral("demo-t8"), sent, ago(now, 1134), QStringLiteral("Make the list rows one per member."), QStringLiteral("qv-ios")),
        ccEntry(QStringLiteral("demo-t9"), QStringLiteral("started"), ago(now, 720), QStringLiteral("Write the changelog page"),
            QStringLiteral("qv-scratch"), QStringLiteral("Changelog page")),
        ccEntry(QStringLiteral("demo-f3"), working, ago(now, 660), QStringLiteral("Write the changelog page"), QStringLiteral("qv-scratch"),
            QStringLiteral("Changelog page")),
        ccEntry(QStringLiteral("demo-f4"), working, ago(now, 540), QStringLiteral("Make the list rows one per member."), QStringLiteral("qv-ios"),
            QStringLiteral("ios-app")),
        f5,
        t10,
        f6,
        ccEntry(QStringLiteral("demo-t11"), QStringLiteral("failed"), ago(now, 180),
            QStringLiteral("Claude Code took longer than 5 minutes, so I stopped it. Say it again to try once more.")),
    };
}

CommandCenterEntry DemoCanvas::commandCenterReply(const QDateTime &at)
{
    // The thread's entries have fixed ids, but a reply can be asked for again and again, so each
    // one gets a fresh random id and can stand in the same thread as the earlier ones. The caller
    // supplies the time.
    return ccEntry(QStringLiteral("demo-reply-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(), QStringLiteral("it"), at,
        QStringLiteral("This is the demo, so nothing was sent. On your computer I would work out which session you mean and send it "
                       "there, or ask you which one first."));
}

} // namespace quorvel
