/*
 * Plays the computer at the far end of a link: client frames come in through take, and daemon
 * frames built from the sample data and the state kept here go out through answer. It is started
 * either by open, which ties it to a whole link and sends the opening state, or by serve, which
 * ties it to one feature client. Both set m_answer, the way out that the later answers use.
 * Sessions themselves live in the link, so a change to one is made on a copy read from there and
 * sent back as SessionUpdated. Links, comment threads, plans and the owner's name are changed here
 * and answered from here.
 */
#include "LinkClients/DemoResponder.h"

#include "Features/Comments/Model/ShareCommentsBlock.h"
#include "Features/Plans/Model/PlanMarkdown.h"
#include "Link/SessionNames.h"
#include "LinkClients/DemoData.h"

#include <QDate>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <algorithm>

namespace quorvel {

namespace {

// Turns the choice into a date counted from now: seven days are 7 x 86400 = 604800 seconds, thirty
// days 30 x 86400 = 2592000. No date means the link does not expire.
std::optional<QDateTime> expiresFor(PublishExpiry expiry, const QDateTime &now)
{
    switch (expiry) {
    case PublishExpiry::never:
        return std::nullopt;
    case PublishExpiry::sevenDays:
        return now.addSecs(604800);
    case PublishExpiry::thirtyDays:
        return now.addSecs(2592000);
    }
    // Reached only by a value outside the enumerators, which is then treated like never.
    return std::nullopt;
}

// An expiry chosen again sets the date anew from now; none chosen leaves both as they are.
void applyExpiry(PublishedLink &l, std::optional<PublishExpiry> expiry, const QDateTime &now)
{
    if (!expiry)
        return;
    l.expiry = *expiry;
    // Choosing never also clears a date set earlier, so expiry and expires cannot disagree.
    l.expires = expiresFor(*expiry, now);
}

// A new live link of the kind, under the share service's "/c/" or "/p/".
PublishedLink freshLink(const QString &kind, std::optional<PublishExpiry> expiry, const QDateTime &now)
{
    PublishedLink l;
    // A UUID without braces has 36 characters; dropping its 4 hyphens leaves 32 hex digits, of
    // which the first 16 become the token.
    l.token = QUuid::createUuid().toString(QUuid::WithoutBraces).remove(QLatin1Char('-')).left(16);
    l.kind = kind;
    // Only the kind "plan" gets "/p/"; whatever else is passed gets "/c/".
    l.url = QUrl(DemoCanvas::shareBase() + (kind == QLatin1StringView("plan") ? QStringLiteral("/p/") : QStringLiteral("/c/")) + l.token);
    l.expiry = expiry.value_or(PublishExpiry::never);
    // Derived from l.expiry and not from the argument, so a request without an expiry consistently
    // yields never and no date.
    l.expires = expiresFor(l.expiry, now);
    l.created = l.updated = now;
    l.state = PublishState::live;
    return l;
}

// What a service shows of a session that has drawn no screen: its last line.
Screen lastLineScreen(const Session &session)
{
    Screen screen;
    screen.sessionId = session.id;
    screen.seq = 1;
    screen.cols = 80;
    screen.rows = 24;
    screen.lines = {session.lastLine};
    return screen;
}

} // namespace

// One reading of the time, m_now, dates both the links and the threads, so they agree with each
// other. Members are initialised in the order of their declaration, so m_now has to stay declared
// ahead of m_links and m_threads. A null clock falls back to the system clock.
DemoResponder::DemoResponder(PairedDaemon daemon, LinkClock *clock, QObject *parent)
    : QObject(parent), m_daemon(std::move(daemon)), m_clock(clock ? clock : LinkClock::system()), m_now(QDateTime::currentDateTimeUtc()),
      m_links(DemoCanvas::publishedLinks(m_now)), m_threads(DemoCanvas::commentThreads(m_now)), m_owner(DemoCanvas::ownerName()),
      m_pictures(&DemoCanvas::picture)
{
}

// Describes the three agents that daemonInfo offers. A feature not set here stays at the default
// of AgentInfo, so the shell gets no more than a kind and a name, and Codex names no models.
AgentCapabilities DemoResponder::agents()
{
    const std::vector<QString> efforts {QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high"), QStringLiteral("xhigh"),
        QStringLiteral("max")};
    AgentInfo claude;
    claude.kind = AgentKind::claude();
    claude.name = QStringLiteral("Claude Code");
    claude.activity = true;
    claude.conversations = true;
    // A model without a list of efforts, as the last one here, differs from one with an empty
    // list: the value is absent altogether.
    claude.models = std::vector<ModelChoice> {
        ModelChoice {QStringLiteral("Fable 5.1"), efforts},
        ModelChoice {QStringLiteral("Opus 5.5"), efforts},
        ModelChoice {QStringLiteral("Sonnet 5.5"), efforts},
        ModelChoice {QStringLiteral("Haiku 4.5"), std::nullopt},
    };
    claude.talk = true;
    claude.plans = true;

    AgentInfo codex;
    codex.kind = AgentKind::codex();
    codex.name = QStringLiteral("Codex");
    codex.activity = true;
    codex.conversations = true;
    codex.talk = true;

    AgentInfo shell;
    shell.kind = AgentKind::shell();
    shell.name = QStringLiteral("Shell");
    return AgentCapabilities {{claude, codex, shell}};
}

// Absent means no typed thread at all, and daemonInfo then offers no talk; an empty vector means a
// thread without entries. The empty switch wins when both are given.
std::optional<std::vector<CommandCenterEntry>> DemoResponder::typedThread(const QString &daemonId, const QStringList &arguments,
    const QDateTime &now)
{
    const bool sample = arguments.contains(typedThreadSwitch);
    const bool empty = arguments.contains(emptyThreadSwitch);
    if (!sample && !empty)
        return std::nullopt;
    // The sample entries belong to the computer with the id "demo" alone. With the sample switch,
    // another computer such as "studio" still gets a thread, but an empty one.
    if (daemonId == QLatin1StringView("demo") && !empty)
        return DemoCanvas::commandCenterThread(now);
    return std::vector<CommandCenterEntry> {};
}

// Used for the welcome of a whole link and for the offer to a single feature client, so both see
// the same features. It reads m_thread, so the typed thread has to be set before this is called.
DaemonInfo DemoResponder::daemonInfo() const
{
    DaemonInfo info;
    info.id = m_daemon.id;
    info.name = m_daemon.name;
    info.version = QStringLiteral("demo");
    // The record's own, so that the welcome changes nothing of it.
    info.os = m_daemon.os;
    info.relay = m_daemon.relay;
    info.agents = agents().agents;
    // An optional, so that the chained assignments below can pass the same value through fields of
    // one type.
    const std::optional<qint64> answered = 1;
    info.conversations = info.conversationDelete = info.folders = info.groupNames = info.limits = answered;
    info.voice = info.canvas = info.canvases = info.publish = info.comments = info.highlights = info.plans = info.changes = answered;
    if (m_thread)
        info.talk = answered;
    return info;
}

// Sends the opening state in the order the frames depend on each other: the welcome, then the
// sessions, then prompts, logs and screens that refer to those sessions by id, and last the
// limits.
void DemoResponder::open(MacLink &link, const std::vector<Session> &sessions, const std::optional<std::vector<Prompt>> &prompts)
{
    m_link = &link;
    // Set before the first answer below, since answer drops a frame as long as there is no
    // receiver.
    m_answer = [this](const DaemonFrame &frame) {
        if (m_link)
            m_link->dispatch(frame);
    };
    // Keyed by session, so the last plan listed for a session is the one kept. PlanSubscribe,
    // PlanWrite and planTitle read from this map.
    for (const PlanFile &plan : DemoCanvas::planFiles(sessions))
        m_plans[plan.sessionId] = plan;
    answer(DaemonFrame::Welcome {.protocol = 1, .daemon = daemonInfo()});
    answer(DaemonFrame::Sessions {DemoCanvas::withChanges(sessions)});
    // An empty list given by the caller means no prompts; only an absent one brings in the sample
    // prompts.
    for (const Prompt &p : prompts ? *prompts : DemoCanvas::prompts(sessions, m_now))
        answer(DaemonFrame::Prompt {p});
    for (const auto &batch : DemoCanvas::activityLogs(sessions))
        answer(DaemonFrame::Activity {Activity {.sessionId = batch.sessionId, .entries = batch.entries, .full = batch.full}});
    for (const Screen &screen : DemoCanvas::terminalScreens(sessions))
        answer(DaemonFrame::Screen {screen});
    answer(DaemonFrame::Limits {DemoCanvas::limits(m_now)});
}

// Ties the responder to one feature client without a link. Where open has not been called, m_link
// stays unset, so the session requests are passed over and only the feature requests are answered.
// A later call of serve or open replaces m_answer, and the answers then go to the new receiver.
void DemoResponder::serve(LinkClient &client)
{
    // Answers can come late, as the typed reply does after its delay, so the client is held weakly
    // and a frame for a destroyed one is dropped.
    QPointer<LinkClient> target(&client);
    m_answer = [target](const DaemonFrame &frame) {
        if (!target)
            return;
        // A client takes errors through a call of its own, with the request's kind and id, and
        // other frames through receive.
        if (const auto *error = frame.as<DaemonFrame::Error>())
            target->refused(error->ref, error->id, error->message);
        else
            target->receive(frame);
    };
    // The channel may outlive the responder: it then swallows frames, reports itself as not
    // connected and gives the substitute name.
    QPointer<DemoResponder> self(this);
    client.attached(LinkChannel {
        .send = [self](const ClientFrame &frame) {
            if (self)
                self->take(frame);
        },
        .isConnected = [self] { return !self.isNull(); },
        .computerName = [self] { return self ? self->m_daemon.name : lostComputerName(); },
        .computerId = m_daemon.id,
    });
    // Comes after attached, so the client already has its channel if it sends a request as soon as
    // it learns the features.
    client.offered(daemonInfo());
}

void DemoResponder::answer(const DaemonFrame &frame)
{
    if (m_answer)
        m_answer(frame);
}

// The ref names the kind of request, such as "voice.token", and the id the single request.
// Requests that carry no id are refused by kind alone.
void DemoResponder::refuse(const QString &ref, const std::optional<QString> &id, const QString &message)
{
    answer(DaemonFrame::Error {.code = ErrorCode::internalError, .message = message, .ref = ref, .id = id, .pausedUntil = std::nullopt});
}

// Returns the link's current state of the session, or nothing without a link or for an unknown id.
// Callers change their copy and must send it back for the change to show.
std::optional<Session> DemoResponder::linkedSession(const QString &sessionId) const
{
    return m_link ? m_link->session(sessionId) : std::nullopt;
}

// The session handler goes first, and its false means that the frame is not one of its own. True
// also covers requests that are deliberately left without an answer, so those do not fall through
// to the feature handler.
void DemoResponder::take(const ClientFrame &frame)
{
    if (!takeSessionFrame(frame))
        takeFeatureFrame(frame);
}

// ---- the link's own requests ----------------------------------------------------------------

bool DemoResponder::takeSessionFrame(const ClientFrame &frame)
{
    // These requests read or change what the link holds, so without a link none of them can be
    // answered here.
    if (!m_link)
        return false;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (frame.is<ClientFrame::Conversations>()) {
        // Built on the first request and then kept, so a deleted conversation stays away from
        // later lists.
        if (!m_conversations)
            m_conversations = DemoCanvas::conversations(now);
        answer(DaemonFrame::Conversations {*m_conversations});
    } else if (const auto *f = frame.as<ClientFrame::ConversationPreview>()) {
        if (auto entries = DemoCanvas::activity(f->conversationId, now))
            answer(DaemonFrame::ConversationPreview {f->conversationId, *entries});
        else
            refuse(QStringLiteral("conversation.preview"), std::nullopt, QStringLiteral("No such conversation."));
    } else if (const auto *f = frame.as<ClientFrame::ConversationDelete>()) {
        // A deletion may arrive before any list was asked for. The list has to exist first, or the
        // next request would build it anew with the deleted conversation in it.
        if (!m_conversations)
            m_conversations = DemoCanvas::conversations(now);
        // An unknown id removes nothing, and the full list is answered all the same.
        std::erase_if(*m_conversations, [&](const Conversation &c) { return c.id == f->conversationId; });
        answer(DaemonFrame::Conversations {*m_conversations});
    } else if (const auto *f = frame.as<ClientFrame::Folders>()) {
        answer(DaemonFrame::Folders {DemoCanvas::folders(f->path)});
    } else if (const auto *f = frame.as<ClientFrame::SessionCreate>()) {
        // Only a past conversation taken up again makes a session here; a fresh one is never
        // made, so its request times out.
        if (!f->resume)
            return true;
        // Looks in the list the link has received, so a conversation can be resumed only after the
        // list was delivered.
        const auto &known = m_link->conversations();
        const auto found = known ? std::find_if(known->begin(), known->end(), [&](const Conversation &c) { return c.id == *f->resume; })
                                 : std::vector<Conversation>::const_iterator();
        // The absent list is tested first: found is then a default iterator that must not be
        // compared or read.
        if (!known || found == known->end()) {
            refuse(QStringLiteral("session.create"), std::nullopt, QStringLiteral("No such conversation."));
            return true;
        }
        Session s;
        s.id = QStringLiteral("qv-") + sessionSlug(f->name);
        s.name = f->name;
        s.agent = found->agent.value_or(AgentKind::claude());
        s.cwd = found->cwd;
        // Waiting with the reason done makes the resumed session appear as finished with its last
        // turn, not as working.
        s.status = SessionStatus::waiting;
        s.statusSince = now;
        s.waitingFor = WaitingFor::done;
        s.lastLine = QString();
        s.model = QStringLiteral("Opus 5.5");
        s.createdAt = now;
        // Without a group in the request the session gets one named after itself: the id "qv-site"
        // gives "g-qv-site".
        s.group = f->group ? *f->group : QStringLiteral("g-") + s.id;
        s.order = 0;
        s.resumedFrom = found->id;
        s.resumedAt = now;
        const auto entries = DemoCanvas::activity(found->id, now);
        // The session goes out before its activity, so the link knows the id when the log arrives.
        answer(DaemonFrame::SessionUpdated {s});
        // A full log replaces what was there. The empty one is sent in every case, so a
        // conversation without entries still leaves the session with a log.
        answer(DaemonFrame::Activity {Activity {.sessionId = s.id, .entries = {}, .full = true}});
        if (entries && !entries->empty())
            answer(DaemonFrame::Activity {Activity {.sessionId = s.id, .entries = *entries, .full = true}});
    } else if (const auto *f = frame.as<ClientFrame::SessionModel>()) {
        // The values are copied into the callback because the frame is gone when it runs. The
        // session is looked up only then, so changes made during the pause are kept and a session
        // removed meanwhile is not brought back.
        m_clock->singleShot(pause, this, [this, id = f->sessionId, model = f->model, effort = f->effort] {
            if (auto s = linkedSession(id)) {
                s->model = model;
                s->effort = effort;
                answer(DaemonFrame::SessionUpdated {*s});
            }
        });
    } else if (const auto *f = frame.as<ClientFrame::Attachment>()) {
        // Nothing is written to disk; the path is only composed. For the session "qv-site" and the
        // file "shot.png" it is the attachments folder followed by "qv-site/shot.png".
        const AttachmentSaved saved {.id = f->id, .sessionId = f->sessionId,
            .path = attachmentsFolder + f->sessionId + QLatin1Char('/') + f->name, .bytes = f->data.size()};
        m_clock->singleShot(pause, this, [this, saved] { answer(DaemonFrame::AttachmentSaved {saved}); });
    } else if (frame.is<ClientFrame::SessionMode>()) {
        refuse(QStringLiteral("session.mode"), std::nullopt, QStringLiteral("The sample sessions do not plan."));
    } else if (const auto *f = frame.as<ClientFrame::PromptAnswer>()) {
        // The prompt closes whatever the answer says; its content has no effect on the session.
        answer(DaemonFrame::PromptClosed {PromptClosed {f->answer.sessionId, f->answer.promptId, PromptClosed::Reason::answered}});
    } else if (const auto *f = frame.as<ClientFrame::SessionKill>()) {
        answer(DaemonFrame::SessionRemoved {f->sessionId});
    } else if (const auto *f = frame.as<ClientFrame::SessionGroup>()) {
        // A session moved out of its group gets a group of its own; a move into a group the
        // link has placed already.
        if (f->group)
            return true;
        if (auto s = linkedSession(f->sessionId)) {
            // Six hex digits from a fresh UUID give a group such as "g-demo-3fa9c1", so sessions
            // moved out one after another land in different groups.
            s->group = QStringLiteral("g-demo-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().left(6);
            s->order = 0;
            answer(DaemonFrame::SessionUpdated {*s});
        }
    } else if (const auto *f = frame.as<ClientFrame::Subscribe>()) {
        // A session the link does not follow is asked for once, for its screen and its whole
        // log: what the link shows of it. One it follows has everything already.
        const auto s = linkedSession(f->sessionId);
        // An unknown session is passed over without an error.
        if (!s || m_link->subscriptions().count(f->sessionId))
            return true;
        const auto screen = m_link->screens().find(s->id);
        // A session whose screen the link has not received gets one made of its last line, so a
        // subscriber does not wait for a first screen.
        answer(DaemonFrame::Screen {screen != m_link->screens().end() ? screen->second : lastLineScreen(*s)});
        const auto log = m_link->activity().find(s->id);
        answer(DaemonFrame::Activity {Activity {
            .sessionId = s->id, .entries = log != m_link->activity().end() ? log->second.entries : std::vector<ActivityEntry> {}, .full = true}});
    } else {
        return false;
    }
    return true;
}

// ---- the feature clients' requests ----------------------------------------------------------

bool DemoResponder::takeFeatureFrame(const ClientFrame &frame)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The sample computer mints no voice tokens and keeps no new keys.
    const QString noVoice = FeatureFailure::notConnected(m_daemon.name).sentence();
    if (frame.is<ClientFrame::Voice>()) {
        answer(DaemonFrame::Voice {DemoCanvas::voiceProviders()});
    } else if (const auto *f = frame.as<ClientFrame::VoiceToken>()) {
        refuse(QStringLiteral("voice.token"), f->id, noVoice);
    } else if (frame.is<ClientFrame::VoiceKey>()) {
        refuse(QStringLiteral("voice.key"), std::nullopt, noVoice);
    } else if (const auto *f = frame.as<ClientFrame::CanvasBoard>()) {
        // The board is looked up by folder, group and canvas together with the file name.
        if (auto board = DemoCanvas::boardFile(CanvasRef {f->cwd, f->group, f->canvas}, f->file)) {
            // The request's id ties the board to the question, as several boards may be asked for
            // at once.
            board->id = f->id;
            answer(DaemonFrame::CanvasBoard {*board});
        } else {
            refuse(QStringLiteral("canvas.board"), f->id, QStringLiteral("That board is not there any more."));
        }
    } else if (const auto *f = frame.as<ClientFrame::PublishList>()) {
        answer(DaemonFrame::Published {PublishedList {.id = f->id, .links = m_links}});
    } else if (const auto *f = frame.as<ClientFrame::PublishRemove>()) {
        // Removing a link that is already gone changes nothing and still answers with the current
        // list.
        std::erase_if(m_links, [&](const PublishedLink &l) { return l.token == f->token; });
        answer(DaemonFrame::Published {PublishedList {.id = f->id, .links = m_links}});
    } else if (const auto *f = frame.as<ClientFrame::PublishCanvas>()) {
        QString project = f->cwd;
        // One trailing slash is dropped, so "/Users/demo/projects/quorvel/" and the same path
        // without it both give "/Users/demo/projects/quorvel/.quorvel/canvas". That folder is what
        // identifies the link, and two spellings would otherwise make two links.
        if (project.endsWith(QLatin1Char('/')))
            project.chop(1);
        const QString folder = project + QStringLiteral("/.quorvel/canvas");
        publish(
            f->id, [folder](const PublishedLink &l) { return l.folder == folder; },
            [&](PublishedLink &l) {
                // The token and address stay as they are, so a link already handed out keeps
                // working after an update.
                l.scope = f->scope;
                applyExpiry(l, f->expiry, now);
                l.updated = now;
            },
            [&] {
                PublishedLink l = freshLink(QStringLiteral("canvas"), f->expiry, now);
                l.cwd = f->cwd;
                l.folder = folder;
                // The last part of the path, "quorvel" in the example above; the dropped slash
                // matters here too, as it would leave an empty title.
                l.title = project.section(QLatin1Char('/'), -1);
                l.scope = f->scope;
                l.boards = 4;
                return l;
            },
            f->newLink);
    } else if (const auto *f = frame.as<ClientFrame::PublishPlan>()) {
        const QString sessionId = f->sessionId;
        // The kind is tested as well as the session, so a canvas link can never be updated as a
        // plan.
        publish(
            f->id, [sessionId](const PublishedLink &l) { return l.kind == QLatin1StringView("plan") && l.sessionId == sessionId; },
            [&](PublishedLink &l) {
                applyExpiry(l, f->expiry, now);
                l.updated = now;
            },
            [&] {
                PublishedLink l = freshLink(QStringLiteral("plan"), f->expiry, now);
                l.cwd = DemoCanvas::appFolder();
                l.folder = QStringLiteral("/Users/demo/.quorvel/plans");
                l.sessionId = sessionId;
                l.file = QStringLiteral("publish-links.md");
                l.title = planTitle(sessionId);
                l.scope = PublishScope::newest;
                return l;
            },
            f->newLink);
    } else if (const auto *f = frame.as<ClientFrame::CommentsList>()) {
        answerComments(f->id, f->token);
    } else if (const auto *f = frame.as<ClientFrame::CommentReply>()) {
        // An unknown token or thread adds no comment, but the list is answered in either case, so
        // the client's request is always completed.
        if (CommentThread *t = thread(f->token, f->thread)) {
            t->comments.push_back(ThreadComment {
                .id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), .author = owner(), .text = f->text, .at = now});
            t->updated = now;
            // Replying counts as having read the thread, and so does resolving or reopening it
            // below.
            t->unread = 0;
        }
        answerComments(f->id, f->token);
    } else if (const auto *f = frame.as<ClientFrame::CommentResolve>()) {
        if (CommentThread *t = thread(f->token, f->thread)) {
            t->resolved = f->resolved;
            // Reopening a thread also clears who resolved it.
            t->resolvedBy = f->resolved ? std::optional(owner()) : std::nullopt;
            t->unread = 0;
        }
        answerComments(f->id, f->token);
    } else if (const auto *f = frame.as<ClientFrame::CommentSeen>()) {
        // Only the count changes; no list is sent back for this request.
        if (CommentThread *t = thread(f->token, f->thread))
            t->unread = 0;
    } else if (const auto *f = frame.as<ClientFrame::OwnerName>()) {
        // A request without a name only asks for the current one. A new name applies to later
        // replies, while earlier comments keep the name they were written with.
        if (f->name)
            m_owner = trimmedBlanks(*f->name);
        answer(DaemonFrame::Owner {.id = f->id, .name = m_owner});
    } else if (frame.is<ClientFrame::CommandCenterThread>()) {
        if (m_thread)
            answer(DaemonFrame::CommandCenterThread {CommandCenterThread {
                .date = QDate::currentDate().toString(Qt::ISODate), .entries = *m_thread, .busy = false, .agent = AgentKind::claude()}});
    } else if (const auto *f = frame.as<ClientFrame::CommandCenterSay>()) {
        // Without a typed thread there is nobody to talk to, and daemonInfo has not offered talk
        // either.
        if (!m_thread)
            return true;
        CommandCenterEntry mine;
        mine.id = f->id;
        mine.at = now;
        mine.kind = QStringLiteral("you");
        mine.text = f->text;
        // The user's own words are sent back as an entry under the request's id, ahead of the busy
        // sign and the canned reply.
        answer(DaemonFrame::CommandCenterEntry {mine});
        answer(DaemonFrame::CommandCenterBusy {true});
        // With this as the context object, the timer does not fire into a destroyed responder. The
        // reply goes out before busy is cleared, so there is no moment in which the thread looks
        // idle but unanswered.
        QTimer::singleShot(DemoCanvas::replyDelay, this, [this] {
            answer(DaemonFrame::CommandCenterEntry {DemoCanvas::commandCenterReply(QDateTime::currentDateTimeUtc())});
            answer(DaemonFrame::CommandCenterBusy {false});
        });
    } else if (const auto *f = frame.as<ClientFrame::HighlightImage>()) {
        // The picture source may be empty or may fail to draw; both end in the same refusal.
        if (auto data = m_pictures ? m_pictures(f->highlight) : std::nullopt)
            answer(DaemonFrame::HighlightImage {HighlightImage {
                .id = f->id, .highlight = f->highlight, .mime = QStringLiteral("image/png"), .width = 0, .height = 0, .data = *data}});
        else
            refuse(QStringLiteral("highlight.image"), f->id, QStringLiteral("That picture is not there any more."));
    } else if (const auto *f = frame.as<ClientFrame::PlanSubscribe>()) {
        const auto plan = m_plans.find(f->sessionId);
        if (plan != m_plans.end())
            answer(DaemonFrame::Plan {plan->second});
    } else if (const auto *f = frame.as<ClientFrame::PlanWrite>()) {
        const auto plan = m_plans.find(f->sessionId);
        if (plan == m_plans.end())
            return true;
        // The kept plan is changed, so a later subscription and the title of a published plan show
        // the new text.
        plan->second.text = f->text;
        plan->second.by = PlanFile::Author::user;
        PlanFile written = plan->second;
        // The request's id is put on a copy only, so later answers from the kept plan do not carry
        // the id of this write.
        written.id = f->id;
        answer(DaemonFrame::Plan {written});
    } else if (const auto *f = frame.as<ClientFrame::Changes>()) {
        // Only the uncommitted changes have sample lists; a request for one commit is left without
        // an answer.
        if (f->commit)
            return true;
        // Uses the time of construction, so the ages in the list are counted from the same moment
        // on each request.
        for (const ChangesList &list : DemoCanvas::changes(m_now))
            if (list.sessionId == f->sessionId)
                answer(DaemonFrame::Changes {list});
    } else if (const auto *f = frame.as<ClientFrame::ChangesDiff>()) {
        const FileDiff diff = DemoCanvas::sampleDiff();
        // There is a single sample diff, so session, path and commit must all match; otherwise
        // another file would be shown with its lines.
        if (diff.sessionId == f->sessionId && diff.path == f->path && diff.commit == f->commit)
            answer(DaemonFrame::ChangesDiff {diff});
    } else {
        // Everything else (keys, widths, histories, renames, pushes, subscriptions to canvases
        // and the typed thread's agent) the sample computer takes without a word.
        return false;
    }
    return true;
}

// Shared by canvas and plan links: mine recognises the link, update refreshes it in place, make
// builds a new one. With links A and B where B matches, an update leaves A, B in order, while
// newLink drops B and gives N, A. With no match a new link is made in both cases.
void DemoResponder::publish(const QString &id, const std::function<bool(const PublishedLink &)> &mine,
                            const std::function<void(PublishedLink &)> &update, const std::function<PublishedLink()> &make, bool newLink)
{
    const auto found = std::find_if(m_links.begin(), m_links.end(), mine);
    if (found != m_links.end() && !newLink) {
        update(*found);
    } else {
        // Removes every match before inserting, so the old address disappears from the list
        // together with its link. The iterator found is invalid from here on.
        std::erase_if(m_links, mine);
        m_links.insert(m_links.begin(), make());
    }
    answer(DaemonFrame::Published {PublishedList {.id = id, .links = m_links}});
}

QString DemoResponder::planTitle(const QString &sessionId) const
{
    // As the window names a plan: its heading, else its session.
    const auto plan = m_plans.find(sessionId);
    if (plan != m_plans.end())
        if (const auto title = planSummary(plan->second.text).title)
            return planTitleWithoutPrefix(*title);
    // Reached when the plan is unknown or has no heading. The session's title is preferred to its
    // name, and without a session the fixed word below is used.
    if (const auto s = linkedSession(sessionId))
        return s->title.value_or(s->name);
    return QStringLiteral("Plan");
}

// The pointer leads into the vector kept in m_threads, so changes through it are lasting. Use it
// at once: adding or removing threads can invalidate it. Null stands for an unknown token as well
// as an unknown thread.
CommentThread *DemoResponder::thread(const QString &token, const QString &threadId)
{
    const auto threads = m_threads.find(token);
    if (threads == m_threads.end())
        return nullptr;
    const auto it = std::find_if(threads->second.begin(), threads->second.end(), [&](const CommentThread &t) { return t.id == threadId; });
    return it == threads->second.end() ? nullptr : &*it;
}

// The name is read at the time of the call and copied into the comment, while the id stays the
// same through a change of name.
CommentAuthor DemoResponder::owner() const
{
    return CommentAuthor {.id = QStringLiteral("owner"), .name = m_owner, .owner = true};
}

// Sends the whole list of the link's threads, not just the changed one. A link without threads,
// such as one just published, gets an empty list and no error.
void DemoResponder::answerComments(const std::optional<QString> &id, const QString &token)
{
    const auto threads = m_threads.find(token);
    answer(DaemonFrame::Comments {CommentsList {
        .id = id, .token = token, .threads = threads != m_threads.end() ? threads->second : std::vector<CommentThread> {}, .error = std::nullopt}});
}

} // namespace quorvel
