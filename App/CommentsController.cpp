/*
 * Connects the comment threads of published canvases and plans with tabs, the chat composer and
 * notifications. Tab-based calls go through publishedLink, which turns a tab into a link and a
 * published record; the record's token then keys the threads, the open column and the active
 * thread. Threads sent to chat wait in a queue per session id until they are taken, and
 * shareCommentsText turns queued items into text. A self-renewing watch scans the links for new
 * comments, and openCommentThread goes the opposite way, from a token back to a tab.
 */
#include "App/CommentsController.h"

#include "App/Links.h"
#include "App/Presentation.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "App/ComputersController.h"
#include "App/CanvasController.h"
#include "App/PlansController.h"
#include "App/ToolboxController.h"

#include "Features/Canvas/Model/CanvasMessages.h"
#include "Features/Canvas/Model/CanvasScheme.h"
#include "Features/Comments/Model/MacComments.h"
#include "Features/Comments/Model/ShareCommentsBlock.h"
#include "Features/Plans/Model/MacPlans.h"
#include "Features/Publishing/Model/MacPublishing.h"
#include "Features/Sidebar/Model/SessionGroups.h"
#include "Features/System/Model/MacNotifier.h"
#include "Features/System/Model/RegularFile.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Link/MacLink.h"
#include "Protocol/PlanRecords.h"
#include "Protocol/PublishingRecords.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QTimer>

namespace quorvel {

CommentsController::CommentsController(Links &links, Selection &selection, Presentation &presentation, Runtime &runtime,
                                       ToolboxStore &browsers, MacNotifier &notifier, PlansController &plans,
                                       ComputersController &computers, CanvasController &canvases, ToolboxController &toolbox)
    : m_links(links), m_selection(selection), m_presentation(presentation), m_runtime(runtime), m_toolboxStore(browsers),
      m_notifier(notifier), m_plans(plans), m_computers(computers), m_canvases(canvases), m_toolbox(toolbox)
{
    // Lower bound for notifications: comments dated at or before this moment are marked as told
    // but never announced, so starting up doesn't replay old ones.
    commentsWatchedSince = QDateTime::currentDateTimeUtc();
}

// A canvas is matched by its folder on the local link, a plan by its session id on whichever link
// holds that session. Other tabs, a plan tab without an id and a link without a publishing client
// all give nothing.
std::optional<std::pair<MacLink *, PublishedLink>> CommentsController::publishedLink(const ToolTab &tab, const QString &group) const
{
    if (tab.tool == Tool::canvas) {
        // Only this computer's own published canvases carry threads a canvas tab shows.
        MacLink *local = m_links.localLink();
        // A paired computer's canvas is not this computer's, whatever folder this one has there.
        if (!local || !local->client<MacPublishing>() || m_canvases.remoteCanvasLink(group))
            return std::nullopt;
        const auto folder = m_canvases.canvasFolder(tab, group);
        if (!folder)
            return std::nullopt;
        if (auto record = local->client<MacPublishing>()->link(*folder))
            return std::pair {local, std::move(*record)};
        return std::nullopt;
    }
    if (tab.tool == Tool::plan && tab.id) {
        MacLink *link = m_links.linkForSession(*tab.id);
        if (!link || !link->client<MacPublishing>())
            return std::nullopt;
        if (auto record = link->client<MacPublishing>()->linkForPlanSession(*tab.id))
            return std::pair {link, std::move(*record)};
    }
    return std::nullopt;
}

// An unpublished tab, a link without a comments client and a token with no threads held all give
// the same empty list.
std::vector<CommentThread> CommentsController::commentThreads(const ToolTab &tab, const QString &group) const
{
    const auto published = publishedLink(tab, group);
    if (!published || !published->first->client<MacComments>())
        return {};
    const auto &map = published->first->client<MacComments>()->threads();
    const auto it = map.find(published->second.token);
    return it == map.end() ? std::vector<CommentThread> {} : it->second;
}

// Held threads take precedence over the record's own count. With unread counts of 2, 3 and 1, the
// 3 being on a resolved thread, the answer is 3. A token held with an empty list gives 0; only a
// token not held at all falls back to the record.
qint64 CommentsController::commentCount(const ToolTab &tab, const QString &group) const
{
    const auto published = publishedLink(tab, group);
    if (!published)
        return 0;
    if (MacComments *comments = published->first->client<MacComments>()) {
        const auto &map = comments->threads();
        if (const auto it = map.find(published->second.token); it != map.end()) {
            qint64 sum = 0;
            for (const CommentThread &t : it->second)
                if (!t.resolved)
                    sum += t.unread;
            return sum;
        }
    }
    return published->second.comments ? published->second.comments->unread : 0;
}

void CommentsController::toggleCommentsColumn(const QString &token)
{
    // erase returns how many entries it removed, so 0 means the column was hidden and the token
    // has to be added.
    changeCommentsColumnShown([&](auto &s) {
        if (!s.erase(token))
            s.insert(token);
    });
}

// Opens the thread's column, makes the thread active and marks it seen. Link, group and tab may be
// missing: without a comments client nothing is marked, and without both a group and a canvas tab
// no reveal command is sent.
void CommentsController::showCommentThread(const QString &thread, const QString &token, MacLink *link,
                                 const std::optional<QString> &group, const std::optional<ToolTab> &tab)
{
    // Here and below, the state is changed only when it would really differ, so showing the same
    // thread again causes no needless change.
    if (!m_commentsColumnShown.count(token))
        changeCommentsColumnShown([&](auto &s) { s.insert(token); });
    if (const auto it = m_activeCommentThread.find(token); it == m_activeCommentThread.end() || it->second != thread)
        changeActiveCommentThread([&](auto &m) { m[token] = thread; });
    if (link && link->client<MacComments>())
        link->client<MacComments>()->markSeen(token, thread);
    if (group && tab && tab->tool == Tool::canvas)
        m_canvases.sendToCanvas(CanvasCommand {CanvasCommand::RevealComment {thread}}, *group);
}

// The parameters are taken by value because the coroutine goes on after its caller has returned,
// when references could dangle. The result is true only for a successful answer received while
// this controller still exists.
QCoro::Task<bool> CommentsController::resolveCommentThread(QString thread, QString token, QPointer<MacLink> link, bool resolved)
{
    QPointer<CommentsController> self(this);
    // A new action: the sentence of the last one that failed goes.
    setCommentProblem(std::nullopt);
    if (!link || !link->client<MacComments>()) {
        setCommentProblem(FeatureFailure::notConnected(link ? link->daemon().name : lostComputerName()).sentence());
        co_return false;
    }
    const FeatureResult<MacComments::Threads> result = co_await link->client<MacComments>()->resolve(token, thread, resolved);
    // The controller may have been destroyed during the wait, so no member may be touched before
    // this test.
    if (!self)
        co_return false;
    if (!result.ok()) {
        self->setCommentProblem(result.sentence());
        co_return false;
    }
    // Compared only now: a thread opened while the answer was on its way stays open.
    if (resolved) {
        if (const auto it = self->m_activeCommentThread.find(token); it != self->m_activeCommentThread.end() && it->second == thread)
            self->changeActiveCommentThread([&](auto &m) { m.erase(token); });
    }
    co_return true;
}

// Picks the session that receives the comments. A plan tab with an id goes to that plan's session,
// asked of the plans controller first and then looked up among the shown computer's sessions.
// Everything else, including a plan tab without an id, goes to the group's design session.
std::optional<Session> CommentsController::chatSession(const ToolTab &tab, const QString &group) const
{
    if (tab.tool == Tool::plan && tab.id) {
        if (auto session = m_plans.planSession(tab))
            return session;
        if (MacLink *shown = m_links.shownLink())
            for (const Session &s : shown->sessions())
                if (s.id == *tab.id)
                    return s;
        return std::nullopt;
    }
    return m_canvases.designSession(group);
}

// Queues the threads for the session chatSession picks, then selects that session and asks for the
// composer's focus. An unpublished tab ends the call silently, while a missing session leaves a
// sentence for the person.
void CommentsController::sendToChat(const std::vector<CommentThread> &threads, const ToolTab &tab, const QString &group)
{
    setCommentProblem(std::nullopt);
    const auto published = publishedLink(tab, group);
    if (!published)
        return;
    const auto session = chatSession(tab, group);
    if (!session) {
        setCommentProblem(QStringLiteral("No session in this group can take it. Start one first."));
        return;
    }
    QString title;
    std::optional<QString> planPath;
    std::optional<QString> folder;
    // These paths are what shareCommentsText later uses to find the commented text: the folder for
    // a board, the plan path for a plan. Where one is missing, the comment is still queued but
    // gets no line number.
    if (tab.tool == Tool::plan) {
        title = m_plans.planTitle(tab);
        if (const auto file = m_plans.planFile(tab))
            planPath = QDir(file->folder).filePath(file->file);
    } else {
        title = m_canvases.canvasName(group, tab);
        if (tab.tool == Tool::canvas)
            folder = m_canvases.canvasFolder(tab, group);
    }
    const PublishedLink &record = published->second;
    MacComments *comments = published->first->client<MacComments>();
    // The queue is extended in a copy and put back in a single change below, not one change per
    // thread.
    std::vector<QueuedShareComment> list;
    if (const auto it = m_queuedShareComments.find(session->id); it != m_queuedShareComments.end())
        list = it->second;
    for (const CommentThread &thread : threads) {
        // The test runs against the growing list, so it also catches repeats within `threads`:
        // with t1 queued and t1, t2, t2 passed in, the queue ends as t1, t2.
        const bool queued = std::any_of(list.begin(), list.end(), [&](const QueuedShareComment &q) { return q.thread.id == thread.id; });
        if (queued)
            continue;
        list.push_back(QueuedShareComment {thread, record.token, record.url, title, folder, planPath});
        if (comments)
            comments->markSeen(record.token, thread.id);
    }
    changeQueuedShareComments([&](auto &m) { m[session->id] = std::move(list); });
    // Selected without select(): the composer is asked for the focus once, below.
    m_selection.setSelection(session->id);
    // The browser gives up the focus before the composer is asked to take it.
    if (m_presentation.isBrowserFocused())
        m_presentation.setBrowserFocused(false);
    m_presentation.bumpComposerFocusRequest();
}

void CommentsController::unqueueShareComment(const QString &thread, const QString &session)
{
    const auto it = m_queuedShareComments.find(session);
    if (it == m_queuedShareComments.end())
        return;
    const auto &list = it->second;
    // Leaves before the change helper when the thread isn't queued, so an unneeded call changes
    // nothing.
    if (std::none_of(list.begin(), list.end(), [&](const QueuedShareComment &q) { return q.thread.id == thread; }))
        return;
    changeQueuedShareComments([&](auto &m) {
        auto &items = m[session];
        std::erase_if(items, [&](const QueuedShareComment &q) { return q.thread.id == thread; });
        // Removing the last item drops the session's key too, so no empty entry is left behind.
        if (items.empty())
            m.erase(session);
    });
}

std::vector<QueuedShareComment> CommentsController::takeQueuedShareComments(const QString &session)
{
    const auto it = m_queuedShareComments.find(session);
    if (it == m_queuedShareComments.end())
        return {};
    // Copied before the erase, which invalidates `it`. A second call for the same session then
    // finds nothing.
    std::vector<QueuedShareComment> list = it->second;
    changeQueuedShareComments([&](auto &m) { m.erase(session); });
    return list;
}

namespace {

// Boards live in a canvas folder an agent writes to: only a regular file of a board's size is read.
std::optional<QString> readBoard(const QString &path)
{
    const RegularFileRead read = readRegularFile(path, Canvas::kMaxFileBytes);
    if (read.outcome != RegularFileRead::Outcome::read)
        return std::nullopt;
    return QString::fromUtf8(read.data);
}

} // namespace

// The path serves only as a key. sendToChat builds it with the same folder and file join, so the
// two expressions must stay alike or no plan will match. The first match over all links wins.
std::optional<QString> CommentsController::planText(const QString &planPath) const
{
    // The service sends each plan's text with its record; the path it names is never read
    // from this disk.
    for (MacLink *link : m_links.allLinks()) {
        if (!link || !link->client<MacPlans>())
            continue;
        for (const auto &[session, file] : link->client<MacPlans>()->files())
            if (QDir(file.folder).filePath(file.file) == planPath)
                return file.text;
    }
    return std::nullopt;
}

// Builds the text block for queued comments, adding line numbers where they can be worked out. An
// item whose text is unavailable or whose anchor can't be located is only missing from `lines`; it
// still goes into the block.
std::optional<QString> CommentsController::shareCommentsText(const std::vector<QueuedShareComment> &items) const
{
    if (items.empty())
        return std::nullopt;
    std::map<QString, qint64> lines;
    for (const QueuedShareComment &item : items) {
        if (const auto *board = item.thread.anchor.board(); board && item.canvasFolder) {
            // The anchor comes from a reviewer: only a plain file name is read, never a path.
            if (!isPlainFileName(board->file))
                continue;
            const auto text = readBoard(QDir(*item.canvasFolder).filePath(board->file));
            if (!text)
                continue;
            if (const auto line = elementLine(board->element, *text))
                lines[item.thread.id] = *line;
        } else if (const auto *passage = item.thread.anchor.passage(); passage && item.planPath) {
            const auto text = planText(*item.planPath);
            if (!text)
                continue;
            if (const auto range = passageRange(*text, passage->quote, passage->prefix, passage->suffix, passage->line))
                lines[item.thread.id] = 1 + QStringView(*text).left(range->start).count(QLatin1Char('\n'));
        }
    }
    return shareCommentsBlock(items, lines, QDateTime::currentDateTimeUtc());
}

// Returns the title, then the body. A nameless reader replying on a canvas titled Home gives
// "Someone replied on Home"; the body starts with the board's place, or with the link's title when
// the thread isn't anchored to a board.
std::pair<QString, QString> CommentsController::commentNotificationText(const ThreadComment &comment, const CommentThread &thread,
                                                              const PublishedLink &link, bool isFirst)
{
    QString who = trimmedBlanks(comment.author.name);
    if (who.isEmpty())
        who = comment.author.owner ? QStringLiteral("Owner") : QStringLiteral("Someone");
    const QString verb = isFirst ? QStringLiteral("commented on") : QStringLiteral("replied on");
    const QString what = link.kind == QLatin1StringView("plan") ? QStringLiteral("your plan") : link.title;
    const QString where = thread.anchor.board() ? boardPlace(thread.anchor.board()->file) : link.title;
    return {who + QLatin1Char(' ') + verb + QLatin1Char(' ') + what, where + QStringLiteral(" · ") + comment.text};
}

// Tries the most direct match first: the plan's session, then the group and canvas named in the
// record, then a comparison of folders. A plan whose session is no longer listed falls through to
// the later attempts.
std::optional<std::pair<QString, ToolTab>> CommentsController::commentTarget(const PublishedLink &record, MacLink *link) const
{
    if (!link)
        return std::nullopt;
    if (record.kind == QLatin1StringView("plan") && record.sessionId) {
        for (const Session &s : link->sessions())
            if (s.id == *record.sessionId)
                return std::pair {groupKey(s), ToolTab {Tool::plan, s.id}};
    }
    if (record.group && record.canvas) {
        // The shared canvas is expressed as a tab without an id.
        const std::optional<QString> id = *record.canvas == QLatin1StringView("shared") ? std::nullopt : record.canvas;
        return std::pair {*record.group, ToolTab {Tool::canvas, id}};
    }
    const auto strip = [](QString path) {
        // Drops one trailing slash, so "/a/b/" and "/a/b" compare as equal.
        if (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        return path;
    };
    std::set<QString> seen;
    for (const Session &s : link->sessions()) {
        const QString group = groupKey(s);
        // Several sessions can share a group; each group's folder is compared only once.
        if (!seen.insert(group).second)
            continue;
        if (!m_toolboxStore.state(group).canvasFolder)
            continue;
        const auto root = m_canvases.canvasRootPath(group);
        if (root && strip(*root) == strip(record.folder))
            return std::pair {group, ToolTab {Tool::canvas, std::nullopt}};
    }
    return std::nullopt;
}

// Each pass scans every link afresh. `commentsTold` carries over between passes and keeps a
// comment from being announced twice.
void CommentsController::watchCommentNotifications()
{
    // The watch of the last pass ends; this pass arms the next one on the first change of
    // anything it reads.
    static const QString watchName = QStringLiteral("commentWatch");
    // The old object was the context of its connections, so deleting it drops them all and signals
    // don't pile up from pass to pass.
    delete findChild<QObject *>(watchName, Qt::FindDirectChildrenOnly);
    auto *watch = new QObject(this);
    watch->setObjectName(watchName);
    QPointer<CommentsController> self(this);
    const auto again = [self, watch] {
        // The first signal disarms the watch, so a burst of changes leads to one new pass.
        if (!watch->property("armed").toBool())
            return;
        watch->setProperty("armed", false);
        // Deferred to the event loop because the new pass deletes this watch, which must not
        // happen while one of its signals is still being delivered.
        QTimer::singleShot(0, self, [self] {
            if (self)
                self->watchCommentNotifications();
        });
    };
    // Armed before the scan starts, so a change signalled during this pass already schedules the
    // next.
    watch->setProperty("armed", true);
    connect(&m_links, &Links::localLinkChanged, watch, again);
    connect(&m_links, &Links::remoteLinksChanged, watch, again);

    for (MacLink *link : m_links.allLinks()) {
        if (!link)
            continue;
        // Connected before the clients are checked, so a link that lacks them now gets another
        // pass when its clients change.
        connect(link, &MacLink::clientsChanged, watch, again);
        MacPublishing *publishing = link->client<MacPublishing>();
        MacComments *comments = link->client<MacComments>();
        if (publishing)
            connect(publishing, &MacPublishing::linksChanged, watch, again);
        if (comments)
            connect(comments, &MacComments::threadsChanged, watch, again);
        if (!publishing || !comments)
            continue;
        // Links not yet known count as an empty list.
        const std::vector<PublishedLink> records = publishing->links().value_or(std::vector<PublishedLink> {});
        // A copy, so the follow calls below can't disturb the map while it is being searched.
        const MacComments::ThreadMap threads = comments->threads();

        for (const PublishedLink &record : records)
            if (record.comments && record.comments->unread >= 1)
                comments->follow(record.token);

        for (const PublishedLink &record : records) {
            const auto listed = threads.find(record.token);
            if (listed == threads.end())
                continue;
            for (const CommentThread &thread : listed->second) {
                if (thread.resolved)
                    continue;
                for (const ThreadComment &comment : thread.comments) {
                    if (comment.author.owner || commentsTold.count(comment.id))
                        continue;
                    // Considered once in the application's life, notified or not.
                    commentsTold.insert(comment.id);
                    // The comment is already marked as told at this point. One that is first
                    // scanned while the application is active therefore stays silent, even if the
                    // application becomes inactive a moment later.
                    if (!(comment.at > commentsWatchedSince) || thread.unread < 1 || m_runtime.isActive())
                        continue;
                    // A comment with the same id as its thread is taken as the one that opened it,
                    // which selects "commented on" over "replied on".
                    const auto [title, body] = commentNotificationText(comment, thread, record, comment.id == thread.id);
                    // The computer is named only when remote links exist; with just the local one
                    // there is nothing to tell apart.
                    const std::optional<QString> subtitle = m_links.remoteLinks().empty() ? std::nullopt : std::optional(m_computers.computerName(link->id()));
                    // The identifier is built from the thread, so two replies in one thread are
                    // posted under the same identifier.
                    if (m_notifier.isLive)
                        m_notifier.postComment(QStringLiteral("comment-") + thread.id, title, body, record.token, thread.id,
                                               m_runtime.isActive(), subtitle);
                }
            }
        }
    }
}

// Goes from a notification's token and thread back to the screen: finds the link holding the
// record, resolves its tab, then switches computer, session and tab in that order. An unknown
// token or a record without a target leaves everything as it was.
void CommentsController::openCommentThread(const QString &token, const QString &thread)
{
    MacLink *holder = nullptr;
    std::optional<PublishedLink> record;
    for (MacLink *link : m_links.allLinks()) {
        if (!link || !link->client<MacPublishing>() || !link->client<MacPublishing>()->links())
            continue;
        for (const PublishedLink &r : *link->client<MacPublishing>()->links())
            if (r.token == token) {
                holder = link;
                record = r;
                break;
            }
        // The inner break leaves only the loop over records; this one ends the search over links.
        if (holder)
            break;
    }
    if (!holder)
        return;
    const auto target = commentTarget(*record, holder);
    if (!target)
        return;
    const auto &[group, tab] = *target;
    // No id stands for the local computer, so the holder's id is passed only when it differs from
    // the local link's.
    m_computers.showComputer(m_links.localLink() && holder->id() == m_links.localLink()->id() ? std::nullopt : std::optional(holder->id()));
    for (const Session &s : holder->sessions())
        if (groupKey(s) == group) {
            // The first session listed in the group is enough to bring that group forward; the
            // comment need not belong to it.
            m_selection.setSelection(s.id);
            break;
        }
    m_toolboxStore.show(tab, group);
    m_toolbox.reveal(tab, group);
    if (!m_commentsColumnShown.count(token))
        changeCommentsColumnShown([&](auto &s) { s.insert(token); });
    // With an empty thread id the tab and its comments column still open, but no thread becomes
    // active or is marked seen.
    if (!thread.isEmpty())
        showCommentThread(thread, token, holder, group, tab);
}

} // namespace quorvel
