// The frame dispatcher: every frame of the service is applied here, one at a time, in the
// order the connection delivered them.

#include "Link/MacLink.h"

#include <QLoggingCategory>
#include <QMetaMethod>

#include <algorithm>
#include <set>
#include <type_traits>
#include <utility>

namespace quorvel {

namespace {
Q_LOGGING_CATEGORY(linkLog, "quorvel.link")

// A refusal that no request waits for goes to the log, not to the person.
void logStray(const QString &computer, const QString &ref, const QString &message)
{
    // noquote() stops the stream from putting quotation marks and escapes around the QString
    // arguments, so the log line reads as a plain sentence.
    qCWarning(linkLog).noquote() << computer << "refused a" << ref << "that no request waits for:" << message;
}
} // namespace

// Each payload type has its own branch, chosen at compile time, so a branch can use the fields of
// its own frame without a cast. State is changed before signals go out or waiters are resumed,
// because whoever is told reads the link's members next. Keep that order when adding a branch.
void MacLink::dispatch(const DaemonFrame &frame)
{
    // Runs before the frame is applied, so settleCommands works with the link as it was before
    // this frame. Below the visit it would meet the changed state instead.
    settleCommands(frame);
    // A return inside the visitor leaves only the lambda. The budget is still settled below for a
    // frame that is ignored or handled early.
    std::visit(
        [this, &frame](const auto &f) {
            using F = std::decay_t<decltype(f)>;
            using D = DaemonFrame;
            if constexpr (std::is_same_v<F, D::Welcome>) {
                welcome(f);
            } else if constexpr (std::is_same_v<F, D::Error>) {
                error(f);
            } else if constexpr (std::is_same_v<F, D::Sessions>) {
                // The frame is const, so a copy is sorted and cut. Sorting comes before the cut:
                // what goes past kMaxSessions is what sorts last, not what the service happened to
                // list last.
                std::vector<Session> list = f.sessions;
                sortSessions(list);
                if (list.size() > kMaxSessions) {
                    qCWarning(linkLog).noquote() << m_daemon.name << "listed" << list.size() << "sessions; the first" << kMaxSessions << "are kept";
                    list.resize(kMaxSessions);
                }
                // Prompts still waiting for a session the service no longer lists are not sent.
                std::set<QString> unlisted;
                // The ids are gathered first, so that no prompt is failed while the outbox's
                // prompts are being walked. The set also merges repeats: three prompts waiting for
                // one lost session lead to a single failAll.
                for (const OutgoingPrompt &prompt : m_outbox->outbox().prompts)
                    if (prompt.state.kind == OutgoingPrompt::State::Kind::waiting
                        && std::none_of(list.begin(), list.end(), [&](const Session &s) { return s.id == prompt.sessionId; }))
                        unlisted.insert(prompt.sessionId);
                for (const QString &sessionId : unlisted)
                    m_outbox->failAll(sessionId);
                // A prompt kept over a lost connection whose session is gone or no longer
                // waits is closed; the others wait a moment for the service to send them again.
                dropHeldOver([&](const Prompt &p) {
                    return std::none_of(list.begin(), list.end(), [&](const Session &s) {
                        return s.id == p.sessionId && s.status == SessionStatus::waiting;
                    });
                });
                // Still set here only if this is the first listing since a welcome. It is read
                // without being cleared, because the flush further down needs it too.
                if (m_flushOnList)
                    waitForHeldOver();
                // The checks above need the new list, which is moved away here. The steps below
                // read m_sessions instead, so they have to come after the store: what to forget,
                // which early prompts now have a session, and whether the awaited new session is
                // there.
                storeSessions(std::move(list));
                forgetUnkeptSessions();
                adoptEarlyPrompts();
                write(m_hasListed, true, &MacLink::hasListedChanged);
                settleCreate();
                // Clearing the flag in the same step as reading it gives one flush per welcome;
                // later listings leave the outbox alone. By now the prompts of unlisted sessions
                // have been failed, so the flush does not send them.
                if (std::exchange(m_flushOnList, false))
                    flushOutbox();
            } else if constexpr (std::is_same_v<F, D::SessionUpdated>) {
                Session session = f.session;
                capSession(session);
                mergeSession(session);
                // Comes after the merge, so that a prompt which arrived ahead of its session can
                // find that session in the list.
                adoptEarlyPrompts();
            } else if constexpr (std::is_same_v<F, D::SessionRemoved>) {
                removeSession(f.sessionId);
            } else if constexpr (std::is_same_v<F, D::Groups>) {
                writeList(m_groupOrder, std::optional(f.order), &MacLink::groupOrderChanged);
            } else if constexpr (std::is_same_v<F, D::Screen>) {
                const Screen &screen = f.screen;
                if (!keepsFramesOf(screen.sessionId))
                    return;
                // Only a subscribed session builds up scrollback. A single read by screenNow adds
                // no subscription, so its screen is kept below while its rows are not collected.
                if (m_subscriptions.count(screen.sessionId))
                    m_scrollbacks.change(screen.sessionId, [&](Scrollback &kept) { kept.absorb(screen); });
                // Stored before the waiters are resumed, because screenNow looks the screen up in
                // m_screens once its wait ends.
                m_screens.put(screen.sessionId, screen);
                emit screensChanged();
                resumeWaiters(screen.sessionId, true, m_pendingScreens);
            } else if constexpr (std::is_same_v<F, D::History>) {
                // The rows go in first and the wait ends second: olderRows slices the scrollback
                // again when it resumes, and the other way round it could miss the page it asked
                // for.
                m_scrollbacks.changeIfHeld(f.history.sessionId, [&](Scrollback &kept) { kept.prepend(f.history); });
                finishHistory(f.history.sessionId);
            } else if constexpr (std::is_same_v<F, D::InputSent>) {
                m_outbox->acknowledge(f.id);
            } else if constexpr (std::is_same_v<F, D::AttachmentSaved>) {
                // The last argument says that the upload did not fail, so the path is passed on as
                // the saved result and not as an error text.
                finishUpload(f.saved.id, f.saved.path, false);
            } else if constexpr (std::is_same_v<F, D::Paired>) {
            } else if constexpr (std::is_same_v<F, D::PushState>) {
                write(m_pushState, f.state, &MacLink::pushStateChanged);
            } else if constexpr (std::is_same_v<F, D::BoardState>) {
                write(m_boardState, f.state, &MacLink::boardStateChanged);
            } else if constexpr (std::is_same_v<F, D::Prompt>) {
                // Only the sessions this link follows keep prompts: one for a session not listed
                // yet waits, a few at most, for the listing that names it.
                const Prompt &prompt = f.prompt;
                if (!keepsFramesOf(prompt.sessionId)) {
                    holdEarlyPrompt(prompt);
                    return;
                }
                m_prompts.changeKey(prompt.sessionId, [&](OpenPrompts &open) { open.add(prompt); });
                // Sent again after a welcome: live, and an answer held for it goes now.
                m_heldOver.erase(prompt.promptId);
                const auto held = m_heldAnswers.find(prompt.promptId);
                if (held == m_heldAnswers.end()) {
                    emit promptsChanged();
                    return;
                }
                // The answer is taken out of the table before the signal and the call below. If
                // the same prompt arrives again, it finds no held answer and is not answered
                // twice, and nothing here depends on an iterator that a slot might have
                // invalidated.
                HeldAnswer answer = std::move(held->second);
                m_heldAnswers.erase(held);
                emit promptsChanged();
                // The local variable answer hides the method of the same name, hence the explicit
                // this.
                this->answer(prompt, answer.allow, std::move(answer.answers), std::move(answer.feedback), answer.build, std::move(answer.note));
            } else if constexpr (std::is_same_v<F, D::PromptClosed>) {
                promptClosed(f.closed);
            } else if constexpr (std::is_same_v<F, D::Activity>) {
                if (!keepsFramesOf(f.activity.sessionId))
                    return;
                // A frame that leaves the flag out counts as a partial update.
                const bool full = f.activity.full.value_or(false);
                std::vector<ActivityEntry> entries;
                // Only what the log keeps is copied and cut.
                const size_t from = f.activity.entries.size() > ActivityLog::limit ? f.activity.entries.size() - ActivityLog::limit : 0;
                // The newest entries are at the end. With three entries more than the limit, from
                // is 3 and the first three are skipped; at the limit or below, from is 0 and the
                // whole vector is copied.
                entries.assign(f.activity.entries.begin() + qsizetype(from), f.activity.entries.end());
                m_activity.change(f.activity.sessionId, [&](ActivityLog &log) { log.apply(entries, full); });
                emit activityChanged();
                // recentWords waits for the whole log, so a partial update does not end its wait,
                // even though its entries have just been applied.
                if (full)
                    resumeWaiters(f.activity.sessionId, true, m_pendingWords);
            } else if constexpr (std::is_same_v<F, D::Conversations>) {
                writeList(m_conversations, std::optional(f.conversations), &MacLink::conversationsChanged);
                // A delete counts as done when a listing arrives without the conversation. While
                // the id is still listed the wait goes on, until a later listing, a refusal or the
                // time-out ends it.
                if (m_pendingDelete) {
                    const QString pending = m_pendingDelete->id;
                    const bool listed = std::any_of(f.conversations.begin(), f.conversations.end(),
                                                    [&](const Conversation &c) { return c.id == pending; });
                    if (!listed)
                        finishDelete(std::nullopt);
                }
            } else if constexpr (std::is_same_v<F, D::ConversationPreview>) {
                finishPreview(f.conversationId, f.entries);
            } else if constexpr (std::is_same_v<F, D::TermOutput>) {
                m_terms->deliverOutput(f.sessionId, f.data, f.reset);
            } else if constexpr (std::is_same_v<F, D::TermClosed>) {
                m_terms->deliverClosed(f.sessionId, f.reason);
            } else if constexpr (std::is_same_v<F, D::Folders>) {
                finishFolders(f.listing.path, f.listing);
            } else if constexpr (std::is_same_v<F, D::Limits>) {
                writeList(m_limits, std::optional(f.limits), &MacLink::limitsChanged);
            } else if constexpr (std::is_same_v<F, D::BrowserCommand>) {
                // With no slot connected nobody would answer the command, so the service is told
                // at once instead of being left to wait.
                if (isSignalConnected(QMetaMethod::fromSignal(&MacLink::browserCommandReceived)))
                    emit browserCommandReceived(f.command);
                else
                    send(noBrowserAnswer(f.command));
            } else {
                // A feature's frame goes to the client that takes it; pong (the connection
                // measures latency), unknown and unpaired (the connection stops for good) to none.
                for (const HostedClient &c : std::vector<HostedClient>(m_clients))
                    if (c.client->receive(frame))
                        return;
            }
        },
        frame.payload());
    // Past its budget the link gives back what the window does not show.
    m_budget->settle();
}

ClientFrame MacLink::noBrowserAnswer(const BrowserCommand &command)
{
    BrowserResult result;
    // The command's id is repeated in the result, which lets the service match this refusal to
    // what it asked.
    result.id = command.id;
    result.ok = false;
    result.message = QStringLiteral("This app has no browser.");
    return ClientFrame::BrowserResult {result};
}

// Brings a service that has just greeted the link up to date. What this side remembers
// (subscriptions, widths, registrations) is sent again, and the feature flags are rewritten from
// what this daemon offers, so a flag from an earlier connection does not linger.
void MacLink::welcome(const DaemonFrame::Welcome &frame)
{
    const DaemonInfo &info = frame.daemon;
    write(m_lastError, std::nullopt, &MacLink::lastErrorChanged);
    adopt(info);

    // Subscribe goes out before Resize for the same session. A session without an entry in
    // m_widths gets no Resize at all.
    for (const QString &sessionId : m_subscriptions) {
        send(ClientFrame::Subscribe {sessionId});
        const auto width = m_widths.find(sessionId);
        if (width != m_widths.end())
            send(ClientFrame::Resize {sessionId, width->second, std::nullopt});
    }
    if (m_pushRegistration)
        send(ClientFrame::PushRegister {*m_pushRegistration});

    // Written before the registration below is considered, because that test reads m_hasBoard: a
    // stored board registration is sent only to a service that offers the board in this welcome.
    write(m_hasBoard, DaemonInfo::offers(info.board), &MacLink::hasBoardChanged);
    write(m_hostsAgentBrowser, DaemonInfo::offers(info.browser), &MacLink::hostsAgentBrowserChanged);
    if (m_hasBoard && m_boardRegistration)
        send(ClientFrame::BoardRegister {*m_boardRegistration});

    m_acknowledgesInput = DaemonInfo::offers(info.inputSent);
    write(m_hasConversations, DaemonInfo::offers(info.conversations), &MacLink::hasConversationsChanged);
    write(m_deletesConversations, DaemonInfo::offers(info.conversationDelete), &MacLink::deletesConversationsChanged);
    write(m_streamsTerminal, DaemonInfo::offers(info.term), &MacLink::streamsTerminalChanged);
    write(m_browsesFolders, DaemonInfo::offers(info.folders), &MacLink::browsesFoldersChanged);
    write(m_namesGroups, DaemonInfo::offers(info.groupNames), &MacLink::namesGroupsChanged);
    m_offersPlans = DaemonInfo::offers(info.plans);
    // The loop walks a copy of m_clients, so a client that is added or removed during the call
    // does not disturb the iteration. The other loops over the clients do the same.
    for (const HostedClient &c : std::vector<HostedClient>(m_clients))
        c.client->offered(info);
    write(m_hasLimits, DaemonInfo::offers(info.limits), &MacLink::hasLimitsChanged);

    // A service that sends no agent list gets one derived from the rest of its information, so
    // m_agents is filled either way.
    write(m_agents, info.agents ? AgentCapabilities {*info.agents} : AgentCapabilities::fallback(info), &MacLink::agentsChanged);

    // Needs the value of m_streamsTerminal written above, not the one left from the previous
    // connection.
    m_terms->reopen(m_streamsTerminal);
    // The outbox is flushed once the list that follows the welcome says which sessions are back.
    m_flushOnList = true;
    // Emitted last, so slots see the new flags and the pending flush already in place.
    emit welcomed();
}

// Looks for whoever is waiting for the refused request and stops at the first taker: the hosted
// clients, then the link's own requests by ref. A request that is no longer waiting falls through
// in most cases, and its refusal ends up as the last error and in the log.
void MacLink::error(const DaemonFrame::Error &frame)
{
    const auto &ref = frame.ref;
    const auto &id = frame.id;
    // The sentence is shown and kept as the computer's last error: one line's worth of it.
    QString message = frame.message;
    // Cut before anything reads it, so the clients, the waiters, the last error and the log share
    // the same shortened text.
    LinkBudget::capText(message, LinkBudget::kMaxLineChars);

    for (const HostedClient &c : std::vector<HostedClient>(m_clients))
        if (c.client->refused(ref, id, message))
            return;
    // The refusal is not matched to a session, so each session waiting for plan mode is marked.
    // enterPlanMode finds the mark at its next check. Comparing an empty optional with a string
    // gives false, so an error without a ref passes on.
    if (ref == QStringLiteral("session.mode")) {
        m_planModeRefused.insert(m_pendingPlanModes.begin(), m_pendingPlanModes.end());
        return;
    }

    if (ref) {
        const QString &r = *ref;
        // Without an id there is no telling which input was refused, so such an error goes on to
        // the general handling at the end.
        if (r == QLatin1String("input") && id) {
            m_outbox->refuse(*id, message);
            return;
        }
        // Refusals of terminal frames that no client took stop here and do not replace the last
        // error.
        if (r.startsWith(QLatin1String("term.")))
            return;
        if (r == QLatin1String("history")) {
            // finishHistory erases from m_pendingHistory, so the keys are copied before the first
            // call. Each reader then falls back on whatever rows are cached.
            std::vector<QString> sessions;
            for (const auto &entry : m_pendingHistory)
                sessions.push_back(entry.first);
            for (const QString &sessionId : sessions)
                finishHistory(sessionId);
            return;
        }
        if (r == QLatin1String("session.create") && m_pendingCreate) {
            finishCreate(CreateResult::failed(message));
            return;
        }
        if (r == QLatin1String("conversation.delete") && m_pendingDelete) {
            finishDelete(message);
            return;
        }
        if (r == QLatin1String("conversation.preview")) {
            // The table is emptied before any waiter resumes. A preview requested by a resumed
            // caller goes into the fresh table and is not ended by this loop. The clear() is
            // needed because a moved-from container has no guaranteed content.
            auto previews = std::move(m_pendingPreviews);
            m_pendingPreviews.clear();
            for (auto &entry : previews)
                entry.second.resume(std::nullopt);
            return;
        }
        if (const auto command = linkCommandOf(r)) {
            // A refused answer takes the mark off each prompt being answered, whether or not a
            // command is found waiting just below.
            if (*command == LinkCommand::answer && !m_answering.empty()) {
                m_answering.clear();
                emit answeringChanged();
            }
            if (takeWaitingCommand(*command, message))
                return;
            if (*command == LinkCommand::answer) {
                write(m_lastError, message, &MacLink::lastErrorChanged);
                logStray(m_daemon.name, r, message);
                return;
            }
        }
        // A refusal of a model switch is not tied to a session here, so it ends each switch under
        // way.
        if (r == QLatin1String("session.model") && !m_pendingModels.empty()) {
            failModelSwitches(message);
            return;
        }
        if (r == QLatin1String("attachment") && !m_pendingUploads.empty()) {
            // A known id ends one upload. With uploads a and b waiting, a refusal for b leaves a
            // alone, while one without an id, or with an unknown id, fails both, since either
            // could be meant.
            if (id && m_pendingUploads.count(*id))
                finishUpload(*id, message, true);
            else
                failUploads(message);
            return;
        }
    }

    // No request of the person's waits for it: the computer's last error, and the log.
    write(m_lastError, message, &MacLink::lastErrorChanged);
    if (ref)
        logStray(m_daemon.name, *ref, message);
    if (frame.code == ErrorCode::unauthorized)
        emit unauthorized();
}

void MacLink::mergeSession(const Session &session)
{
    // Compares whole sessions, not ids. An update that repeats what is kept causes no sort and no
    // store.
    const bool known = std::any_of(m_sessions.begin(), m_sessions.end(), [&](const Session &s) { return s == session; });
    if (!known) {
        std::vector<Session> list = m_sessions.list();
        auto it = std::find_if(list.begin(), list.end(), [&](const Session &s) { return s.id == session.id; });
        // The cap holds back new ids only: a full list still takes changes to the sessions it has.
        // A session left out returns at once, before the steps that settle waiting requests.
        if (it != list.end()) {
            *it = session;
        } else if (list.size() >= kMaxSessions) {
            qCWarning(linkLog).noquote() << m_daemon.name << "sent a session past the" << kMaxSessions << "kept; it is left out";
            return;
        } else {
            list.push_back(session);
        }
        // A replaced session may belong in another place now, so the list is sorted after a
        // replacement as well as after an addition.
        sortSessions(list);
        storeSessions(std::move(list));
        settleCreate();
    }
    // Outside the block on purpose: an update that changes nothing in the list is still checked
    // against a waiting model switch.
    settleModelSwitch(session);
}

void MacLink::forgetUnkeptSessions()
{
    // What the service sent for sessions it no longer lists goes with them, unless this link
    // still follows the session.
    std::set<QString> listed;
    for (const Session &s : m_sessions)
        listed.insert(s.id);
    // A session can be followed without being listed. screenNow and recentWords subscribe for a
    // single read, and without the two pending checks a listing arriving in between could erase
    // what they are about to return.
    const auto kept = [&](const QString &id) {
        return listed.count(id) || m_subscriptions.count(id) || m_pendingScreens.contains(id) || m_pendingWords.contains(id);
    };
    if (m_screens.eraseIf([&](const QString &id, const Screen &) { return !kept(id); }) > 0)
        emit screensChanged();
    if (m_activity.eraseIf([&](const QString &id, const ActivityLog &) { return !kept(id); }) > 0)
        emit activityChanged();
    if (m_prompts.eraseIf([&](const Prompt &p) { return !kept(p.sessionId); }) > 0)
        emit promptsChanged();
}

// Unlike forgetUnkeptSessions, this does not ask whether the session is still followed, and it
// drops the scrollback too.
void MacLink::forgetSessionViews(const QString &sessionId)
{
    if (m_screens.erase(sessionId))
        emit screensChanged();
    if (m_activity.erase(sessionId))
        emit activityChanged();
    m_scrollbacks.erase(sessionId);
}

void MacLink::removeSession(const QString &sessionId)
{
    // The session leaves the list first, so clients and slots called further down no longer find
    // it there.
    changeSessions([&](std::vector<Session> &list) {
        list.erase(std::remove_if(list.begin(), list.end(), [&](const Session &s) { return s.id == sessionId; }), list.end());
    });
    forgetSessionViews(sessionId);
    dropHeldOver([&](const Prompt &p) { return p.sessionId == sessionId; });
    m_prompts.changeKey(sessionId, [&](OpenPrompts &open) { open.removeAll(sessionId); });
    emit promptsChanged();
    for (const HostedClient &c : std::vector<HostedClient>(m_clients))
        c.client->sessionGone(sessionId);
    // The session's open requests are ended now, so their callers do not sit through a time-out
    // for a session that cannot answer.
    m_outbox->failAll(sessionId);
    finishHistory(sessionId);
    finishModelSwitch(sessionId, ModelSwitchResult::failed(QStringLiteral("That session has ended.")));
}

void MacLink::promptClosed(const PromptClosed &closed)
{
    // The prompt may be unknown here. Then no receipt is written, but the early prompts and the
    // answer marks are still cleared.
    const auto it = std::find_if(m_prompts.begin(), m_prompts.end(), [&](const Prompt &p) { return p.promptId == closed.promptId; });
    if (it != m_prompts.end()) {
        std::optional<bool> answered;
        const auto sent = m_sent.find(closed.promptId);
        // Stays empty when this link sent no answer, which lets the receipt tell a prompt answered
        // from here from one that closed for another reason.
        if (sent != m_sent.end())
            answered = sent->second;
        write(m_receipt, PromptReceipt::closing(*it, closed.reason, answered, isMacOs(m_daemon)), &MacLink::receiptChanged);
    }
    // Copied out because the iterator must not be used once the calls below change m_prompts.
    const std::optional<QString> sessionId = it != m_prompts.end() ? std::optional<QString>(it->sessionId) : std::nullopt;
    dropHeldOver([&](const Prompt &p) { return p.promptId == closed.promptId; });
    if (sessionId)
        m_prompts.changeKey(*sessionId, [&](OpenPrompts &open) { open.close(closed.promptId); });
    // A prompt can close while it still waits for its session to be listed. Left in place, it
    // would be opened by adoptEarlyPrompts after it had already closed.
    m_earlyPrompts.eraseIf([&](const Prompt &p) { return p.promptId == closed.promptId; });
    emit promptsChanged();
    if (m_answering.erase(closed.promptId))
        emit answeringChanged();
    // Erased only now, because the receipt above reads it.
    m_sent.erase(closed.promptId);
}

} // namespace quorvel
