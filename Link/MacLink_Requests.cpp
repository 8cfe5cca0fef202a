// The link's waiting requests: each parks a one-shot waiter in its table, sends its frame and
// starts its time-out in the same turn; whoever ends the wait takes the entry out and resumes it.

#include "Link/MacLink.h"

namespace quorvel {

namespace {

template <class T>
QCoro::Task<T> awaitShot(QFuture<T> future, T fallback)
{
    // The fallback travels with the future so that the wait has a value of its own to end on.
    // createSession, for one, passes the same failure that its time-out reports.
    return awaitValue(std::move(future), std::move(fallback));
}

} // namespace

QCoro::Task<bool> MacLink::pause(std::chrono::milliseconds duration)
{
    // Sleeps on m_clock, the same clock that drives the time-outs, so polling and time-outs follow
    // one source of time.
    return sleepOn(m_clock, this, duration);
}

bool MacLink::plansOffered() const
{
    return m_offersPlans;
}

std::optional<QString> MacLink::pendingCreateId() const
{
    if (!m_pendingCreate)
        return std::nullopt;
    return m_pendingCreate->id;
}

// ---- session creation ------------------------------------------------------------------------

QCoro::Task<MacLink::CreateResult> MacLink::createSession(QString name, QString cwd, AgentKind agent, std::optional<QString> group,
                                                          std::optional<QString> resume)
{
    if (!isConnected())
        co_return CreateResult::failed(notConnectedText());
    // A slug of api gives the id qv-api. settleCreate later looks for exactly this id among the
    // listed sessions.
    const QString predicted = QStringLiteral("qv-") + sessionSlug(name);
    // The answer is recognised by the predicted id, so a live session that already has it
    // would be taken for the new one: refuse, and leave any creation under way alone.
    for (const Session &s : m_sessions)
        if (s.id == predicted && s.status != SessionStatus::gone)
            co_return CreateResult::failed(QStringLiteral("A session named ") + name + QStringLiteral(" is already running."));
    // Must come before m_pendingCreate is assigned. Overwriting the entry would drop the earlier
    // shot, and its caller would not hear that it was replaced.
    finishCreate(CreateResult::failed(QStringLiteral("Replaced by a newer request.")));

    const QUuid request = QUuid::createUuid();
    OneShot<CreateResult> shot;
    // The table holds a copy of the shot while this coroutine takes the future from its own, so
    // resuming the copy ends the wait below. The entry is in place before the frame is sent, ready
    // for the answer.
    m_pendingCreate = PendingCreate {request, predicted, shot};
    emit pendingCreateChanged();
    send(ClientFrame::SessionCreate {name, cwd, agent, group, resume});
    const QString timeout = QStringLiteral("The ") + computerWord(m_daemon) + QStringLiteral(" did not answer. Try again.");
    // The timer carries the tag of its own request. If creation A is replaced by B, A's timer
    // still fires, finds B's tag in m_pendingCreate and does nothing.
    m_clock->singleShot(kCreateTimeout, this, [this, timeout, request] { finishCreate(CreateResult::failed(timeout), request); });
    co_return co_await awaitShot(shot.take(), CreateResult::failed(timeout));
}

void MacLink::finishCreate(const CreateResult &result, std::optional<QUuid> request)
{
    // Without a request the pending creation is ended whatever its tag; a time-out passes its tag
    // and ends only its own.
    if (!m_pendingCreate || (request && *request != m_pendingCreate->request))
        return;
    // The shot is copied out and the entry cleared before the signal and the resume. A slot or
    // caller that starts a new creation from there would otherwise have it wiped by the reset.
    OneShot<CreateResult> shot = m_pendingCreate->finish;
    m_pendingCreate.reset();
    emit pendingCreateChanged();
    shot.resume(result);
}

void MacLink::settleCreate()
{
    if (!m_pendingCreate)
        return;
    // Copied, because finishCreate clears the entry that holds it. The immediate return afterwards
    // matters as well: slots run by finishCreate may have changed the list this loop walks.
    const QString predicted = m_pendingCreate->id;
    for (const Session &s : m_sessions)
        if (s.id == predicted && s.status != SessionStatus::gone) {
            finishCreate(CreateResult::created(predicted));
            return;
        }
}

// ---- model switches --------------------------------------------------------------------------

QCoro::Task<MacLink::ModelSwitchResult> MacLink::switchModel(QString sessionId, ModelPicker::Switch to)
{
    if (!isConnected())
        co_return ModelSwitchResult::failed(notConnectedText());
    // Has to precede the next line: finishing the earlier switch also erases the session's entry
    // in m_modelSwitches, which would remove the new choice if it were already written.
    finishModelSwitch(sessionId, ModelSwitchResult::failed(QStringLiteral("Replaced by a newer request.")));
    m_modelSwitches[sessionId] = to;
    emit modelSwitchesChanged();

    const QUuid request = QUuid::createUuid();
    OneShot<ModelSwitchResult> shot;
    // Waits are kept per session, so switches in different sessions run side by side, and the tag
    // keeps an old time-out away from a newer switch.
    m_pendingModels[sessionId] = TaggedWait<ModelSwitchResult> {request, shot};
    send(ClientFrame::SessionModel {sessionId, to.model, to.effort});
    const QString timeout = QStringLiteral("Your ") + computerWord(m_daemon) + QStringLiteral(" did not answer.");
    m_clock->singleShot(kModelTimeout, this, [this, sessionId, timeout, request] {
        finishModelSwitch(sessionId, ModelSwitchResult::failed(timeout), request);
    });
    co_return co_await awaitShot(shot.take(), ModelSwitchResult::failed(timeout));
}

void MacLink::finishModelSwitch(const QString &sessionId, const ModelSwitchResult &result, std::optional<QUuid> request)
{
    const auto it = m_pendingModels.find(sessionId);
    if (it == m_pendingModels.end() || (request && *request != it->second.request))
        return;
    // Taken out before the erase, which invalidates the iterator. The table and the shown switch
    // are cleared before the caller resumes, so it can start another switch at once.
    OneShot<ModelSwitchResult> shot = it->second.finish;
    m_pendingModels.erase(it);
    if (m_modelSwitches.erase(sessionId))
        emit modelSwitchesChanged();
    shot.resume(result);
}

void MacLink::failModelSwitches(const QString &message)
{
    // finishModelSwitch erases from the map, so the ids are copied before the first call.
    std::vector<QString> sessions;
    for (const auto &entry : m_pendingModels)
        sessions.push_back(entry.first);
    for (const QString &sessionId : sessions)
        finishModelSwitch(sessionId, ModelSwitchResult::failed(message));
}

// ---- plan mode -------------------------------------------------------------------------------

QCoro::Task<bool> MacLink::enterPlanMode(QString sessionId)
{
    // Takes the link as an argument instead of capturing it, because after a pause the link is
    // reached through the guarded pointer.
    auto planning = [](const MacLink *link, const QString &id) {
        const auto s = link->session(id);
        return s && s->plan && s->plan->planning;
    };
    if (planning(this, sessionId))
        co_return true;
    if (!plansOffered() || !isConnected())
        co_return false;
    // A refusal left from an earlier attempt would make the first check below give up at once, so
    // it is removed before asking again.
    m_planModeRefused.erase(sessionId);
    m_pendingPlanModes.insert(sessionId);
    send(ClientFrame::SessionMode {sessionId, QStringLiteral("plan")});

    // Checked before each pause, so that an answer the service gave at once ends the wait at
    // once.
    QPointer<MacLink> self(this);
    // The loop has no condition of its own and ends through its returns. If kPlanModePolls were 3,
    // the state would be checked at polls 0, 1, 2 and 3 with three pauses between, so the last
    // pause is still followed by a check.
    for (int poll = 0;; ++poll) {
        if (planning(self, sessionId)) {
            self->m_pendingPlanModes.erase(sessionId);
            co_return true;
        }
        // Erasing doubles as the test: it returns 1 if a refusal was recorded and uses it up in
        // the same step.
        if (self->m_planModeRefused.erase(sessionId) || poll == kPlanModePolls) {
            self->m_pendingPlanModes.erase(sessionId);
            co_return false;
        }
        const bool slept = co_await self->pause(kPlanModePoll);
        // The link can be destroyed during the pause, so self is tested before any member is
        // touched again.
        if (!self || !slept)
            co_return false;
    }
}

// ---- subscriptions, screens, history, words --------------------------------------------------

void MacLink::subscribe(const QString &sessionId)
{
    // The signal marks a change of the set, but the frame goes out each time, so subscribing again
    // asks the service again.
    if (m_subscriptions.insert(sessionId).second)
        emit subscriptionsChanged();
    send(ClientFrame::Subscribe {sessionId});
}

void MacLink::unsubscribe(const QString &sessionId)
{
    if (m_subscriptions.erase(sessionId))
        emit subscriptionsChanged();
    m_givenBack.erase(sessionId);
    if (m_widths.erase(sessionId))
        emit widthsChanged();
    // The rows are dropped before the history wait ends. An olderRows caller that resumes then
    // finds no scrollback and returns nothing.
    m_scrollbacks.erase(sessionId);
    finishHistory(sessionId);
    send(ClientFrame::Unsubscribe {sessionId});
}

void MacLink::resumeWaiters(const QString &sessionId, bool value, SharedWaits<QString, bool> &table)
{
    table.resume(sessionId, value);
}

QCoro::Task<std::optional<std::vector<ActivityEntry>>> MacLink::recentWords(QString sessionId)
{
    auto entries = [](const MacLink *link, const QString &id) {
        const ActivityLog *log = link->m_activity.find(id);
        return log ? log->entries : std::vector<ActivityEntry> {};
    };
    // A followed session already receives its activity, so its log is returned without a request.
    // An empty vector means that nothing is kept; nullopt means that the words could not be read.
    if (m_subscriptions.count(sessionId))
        co_return entries(this, sessionId);
    if (!isConnected())
        co_return std::nullopt;
    OneShot<bool> shot;
    // Callers asking for the same session share one wait. The join that returns true sends the
    // frame and starts the time-out; the others only wait for the same result.
    if (m_pendingWords.join(sessionId, shot)) {
        send(ClientFrame::Subscribe {sessionId});
        m_clock->singleShot(kReadTimeout, this, [this, sessionId] { resumeWaiters(sessionId, false, m_pendingWords); });
    }
    QPointer<MacLink> self(this);
    const bool arrived = co_await awaitShot(shot.take(), false);
    if (!self)
        co_return std::nullopt;
    if (!self->m_subscriptions.count(sessionId))
        self->send(ClientFrame::Unsubscribe {sessionId});
    if (!arrived)
        co_return std::nullopt;
    co_return entries(self, sessionId);
}

QCoro::Task<std::optional<Screen>> MacLink::screenNow(QString sessionId)
{
    auto screen = [](const MacLink *link, const QString &id) -> std::optional<Screen> {
        const Screen *kept = link->m_screens.find(id);
        if (!kept)
            return std::nullopt;
        // Returns a copy, so the caller holds nothing that points into the cache.
        return *kept;
    };
    if (m_subscriptions.count(sessionId))
        co_return screen(this, sessionId);
    if (!isConnected())
        co_return std::nullopt;
    OneShot<bool> shot;
    // Shared like the wait in recentWords, but in its own table: a screen ends this wait, a full
    // activity frame ends the other.
    if (m_pendingScreens.join(sessionId, shot)) {
        send(ClientFrame::Subscribe {sessionId});
        m_clock->singleShot(kReadTimeout, this, [this, sessionId] { resumeWaiters(sessionId, false, m_pendingScreens); });
    }
    QPointer<MacLink> self(this);
    const bool arrived = co_await awaitShot(shot.take(), false);
    if (!self)
        co_return std::nullopt;
    // The temporary subscription is given back unless someone still needs its frames: a real
    // subscription made in the meantime, or a recentWords call waiting on the same session.
    if (!self->m_subscriptions.count(sessionId) && !self->m_pendingWords.contains(sessionId))
        self->send(ClientFrame::Unsubscribe {sessionId});
    if (!arrived)
        co_return std::nullopt;
    co_return screen(self, sessionId);
}

QCoro::Task<std::optional<Scrollback::Slice>> MacLink::olderRows(QString sessionId, qint64 before, qint64 epoch, qint64 max)
{
    auto cached = [](const MacLink *link, const QString &id, qint64 before, qint64 epoch, qint64 max) -> std::optional<Scrollback::Slice> {
        const Scrollback *kept = link->m_scrollbacks.find(id);
        if (!kept)
            return std::nullopt;
        return kept->slice(before, epoch, max);
    };
    // The cache is asked first, so rows already held are returned even without a connection.
    if (auto slice = cached(this, sessionId, before, epoch, max))
        co_return slice;
    if (!isConnected())
        co_return std::nullopt;
    const Scrollback *kept = m_scrollbacks.find(sessionId);
    // The caller's row numbers belong to one epoch. If the scrollback is in another, a fetched
    // page would not fit them, so nothing is requested.
    if (!kept || !kept->epoch || *kept->epoch != epoch)
        co_return std::nullopt;
    const auto edge = kept->top();
    // Asks only when the missing rows lie above the cache. With the top at 120, before = 120 leads
    // to a request, while before = 200 does not, as the cache already reaches above that row. A
    // top below 1 means that there is nothing older to fetch.
    if (!edge || *edge < 1 || *edge < before)
        co_return std::nullopt;

    // One history wait per session: the earlier caller is released before its entry is replaced.
    finishHistory(sessionId);
    const QUuid request = QUuid::createUuid();
    OneShot<bool> shot;
    m_pendingHistory[sessionId] = TaggedWait<bool> {request, shot};
    send(ClientFrame::History {sessionId, *edge, kHistoryPage});
    m_clock->singleShot(kHistoryTimeout, this, [this, sessionId, request] { finishHistory(sessionId, request); });
    QPointer<MacLink> self(this);
    co_await awaitShot(shot.take(), false);
    if (!self)
        co_return std::nullopt;
    // The wait's own result is not used. After a page, a refusal or a time-out alike, the cache is
    // sliced again and decides what is returned.
    co_return cached(self, sessionId, before, epoch, max);
}

void MacLink::finishHistory(const QString &sessionId, std::optional<QUuid> request)
{
    const auto it = m_pendingHistory.find(sessionId);
    if (it == m_pendingHistory.end() || (request && *request != it->second.request))
        return;
    OneShot<bool> shot = it->second.finish;
    m_pendingHistory.erase(it);
    shot.resume(true);
}

void MacLink::setWidth(qint64 width, const QString &sessionId)
{
    const auto it = m_widths.find(sessionId);
    // The signal follows a real change, while the frame below is sent even for the same width. The
    // stored value is what welcome() sends after a reconnect.
    if (it == m_widths.end() || it->second != width) {
        m_widths[sessionId] = width;
        emit widthsChanged();
    }
    send(ClientFrame::Resize {sessionId, width, std::nullopt});
}

void MacLink::clearWidth(const QString &sessionId)
{
    // Without a stored width there is nothing to undo, so no frame goes out. Otherwise the empty
    // width in the Resize withdraws the one set earlier.
    if (!m_widths.erase(sessionId))
        return;
    emit widthsChanged();
    send(ClientFrame::Resize {sessionId, std::nullopt, std::nullopt});
}

// ---- conversations ---------------------------------------------------------------------------

void MacLink::loadConversations()
{
    if (m_hasConversations)
        send(ClientFrame::Conversations {});
}

QCoro::Task<std::optional<std::vector<ActivityEntry>>> MacLink::preview(QString conversationId)
{
    if (!isConnected() || !m_hasConversations)
        co_return std::nullopt;
    // Ends an earlier wait for the same conversation. emplace() leaves an existing key as it is,
    // so without this the new shot would not get into the table.
    finishPreview(conversationId, std::nullopt);
    OneShot<std::optional<std::vector<ActivityEntry>>> shot;
    m_pendingPreviews.emplace(conversationId, shot);
    send(ClientFrame::ConversationPreview {conversationId});
    m_clock->singleShot(kPreviewTimeout, this, [this, conversationId] { finishPreview(conversationId, std::nullopt); });
    co_return co_await awaitShot(shot.take(), std::optional<std::vector<ActivityEntry>> {});
}

void MacLink::finishPreview(const QString &conversationId, const std::optional<std::vector<ActivityEntry>> &entries)
{
    const auto it = m_pendingPreviews.find(conversationId);
    if (it == m_pendingPreviews.end())
        return;
    // Copied out and erased before the resume, so the caller can ask for the same preview again
    // straight away.
    auto shot = it->second;
    m_pendingPreviews.erase(it);
    shot.resume(entries);
}

QCoro::Task<std::optional<QString>> MacLink::deleteConversation(QString conversationId)
{
    if (!isConnected() || !m_deletesConversations)
        co_return m_daemon.name + QStringLiteral(" cannot delete conversations. Update Quorvel on the ") + computerWord(m_daemon)
            + QLatin1Char('.');
    // Only one delete waits at a time. The previous caller gets its answer before the entry is
    // overwritten.
    finishDelete(QStringLiteral("Replaced by a newer request."));
    OneShot<std::optional<QString>> shot;
    m_pendingDelete = PendingDelete {conversationId, shot};
    send(ClientFrame::ConversationDelete {conversationId});
    const QString timeout = QStringLiteral("The ") + computerWord(m_daemon) + QStringLiteral(" did not answer. Try again.");
    m_clock->singleShot(kDeleteTimeout, this, [this, conversationId, timeout] {
        if (m_pendingDelete && m_pendingDelete->id == conversationId)
            finishDelete(timeout);
    });
    co_return co_await awaitShot(shot.take(), std::optional<QString> {timeout});
}

// The result reads the other way round from the other requests: nullopt means that the
// conversation is gone, and a text says why it is not.
void MacLink::finishDelete(const std::optional<QString> &failure)
{
    if (!m_pendingDelete)
        return;
    auto shot = m_pendingDelete->finish;
    m_pendingDelete.reset();
    shot.resume(failure);
}

std::optional<std::vector<Conversation>> MacLink::resumableConversations() const
{
    const auto &all = conversations();
    // nullopt means that no list has arrived yet, which differs from an empty result, where the
    // list is known but nothing in it can be resumed.
    if (!all)
        return std::nullopt;
    std::vector<Conversation> out;
    for (const Conversation &c : *all)
        if (canResume(c))
            out.push_back(c);
    return out;
}

bool MacLink::canResume(const Conversation &conversation) const
{
    if (!m_hasConversations)
        return false;
    const AgentKind kind = conversation.agent.value_or(AgentKind::claude());
    // The first entry of the matching kind decides. An agent that the service does not list gives
    // false, so its conversations are not offered for resuming.
    for (const AgentInfo &agent : m_agents.agents)
        if (agent.kind == kind)
            return agent.conversations == true;
    return false;
}

// ---- folders ---------------------------------------------------------------------------------

QCoro::Task<std::optional<FolderListing>> MacLink::folders(QString path)
{
    if (!isConnected() || !m_browsesFolders)
        co_return std::nullopt;
    OneShot<std::optional<FolderListing>> shot;
    // Requests are shared by path: while one is waiting, a second call for the same path joins it
    // and sends no frame of its own.
    if (m_pendingFolders.join(path, shot)) {
        send(ClientFrame::Folders {path});
        m_clock->singleShot(kFoldersTimeout, this, [this, path] { finishFolders(path, std::nullopt); });
    }
    co_return co_await awaitShot(shot.take(), std::optional<FolderListing> {});
}

void MacLink::finishFolders(const QString &path, const std::optional<FolderListing> &listing)
{
    m_pendingFolders.resume(path, listing);
}

// ---- uploads ---------------------------------------------------------------------------------

QCoro::Task<MacLink::UploadResult> MacLink::upload(QString id, QString sessionId, QString name, QString mime, QByteArray data)
{
    if (!isConnected())
        co_return UploadResult::failed(notConnectedText());
    // Checked before anything is parked, so a refused file leaves no entry and no timer behind. A
    // file of exactly kMaxUploadBytes is still accepted.
    if (data.size() > kMaxUploadBytes)
        co_return UploadResult::failed(QStringLiteral("That file is too large to send."));
    OneShot<UploadResult> shot;
    // Upload ids are unique among waiting uploads; a repeated one ends the earlier wait first
    // so that no waiter is left without an answer.
    finishUpload(id, QStringLiteral("Replaced by a newer request."), true);
    m_pendingUploads.emplace(id, shot);
    send(ClientFrame::Attachment {id, sessionId, name, mime, data});
    const QString timeout = QStringLiteral("The ") + computerWord(m_daemon) + QStringLiteral(" did not confirm the upload.");
    m_clock->singleShot(kUploadTimeout, this, [this, id, timeout] { finishUpload(id, timeout, true); });
    co_return co_await awaitShot(shot.take(), UploadResult::failed(timeout));
}

// The text has two meanings: the reason when failed is true, the saved path when it is false. An
// id that no longer waits is ignored, so a time-out firing after the confirmation changes nothing.
void MacLink::finishUpload(const QString &id, const QString &text, bool failed)
{
    const auto it = m_pendingUploads.find(id);
    if (it == m_pendingUploads.end())
        return;
    auto shot = it->second;
    m_pendingUploads.erase(it);
    shot.resume(failed ? UploadResult::failed(text) : UploadResult::saved(text));
}

void MacLink::failUploads(const QString &text)
{
    // Moved out before anyone resumes, so an upload that a resumed caller starts lands in the
    // emptied table and is not failed along with the old ones.
    auto taken = std::move(m_pendingUploads);
    m_pendingUploads.clear();
    for (auto &entry : taken)
        entry.second.resume(UploadResult::failed(text));
}

} // namespace quorvel
