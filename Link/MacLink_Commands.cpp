// Session commands, prompt answers, the outbox and the terminal streams of a link. No command
// blocks on the service: each checks the connection, sends one frame and applies the change
// the service is expected to confirm, but for ending a session, which the service's own
// removal applies; then it waits for the frame that shows it done or for its refusal.

#include "Link/MacLink.h"

#include "Link/SessionOrder.h"

#include <algorithm>
#include <utility>

namespace quorvel {

bool MacLink::notConnectedForCommand(LinkCommand command, CommandAsker asker)
{
    if (isConnected())
        return false;
    const QString sentence = QStringLiteral("Not connected to the ") + computerWord(m_daemon) + QLatin1Char('.');
    write(m_lastError, sentence, &MacLink::lastErrorChanged);
    if (asker == CommandAsker::person)
        emit commandFailed(command, sentence);
    return true;
}

void MacLink::awaitAnswer(CommandWait wait)
{
    const QUuid request = QUuid::createUuid();
    const bool ending = wait.command == LinkCommand::endSession;
    m_waitingCommands.push_back(WaitingCommand {request, std::move(wait)});
    if (ending)
        emit endingChanged();
    QPointer<MacLink> self(this);
    m_clock->singleShot(kCommandRefusalWait, this, [self, request] {
        if (!self)
            return;
        auto &waiting = self->m_waitingCommands;
        const auto it = std::find_if(waiting.begin(), waiting.end(), [&](const WaitingCommand &w) { return w.request == request; });
        if (it == waiting.end())
            return;
        const CommandWait wait = it->wait;
        self->stopWaiting(it);
        // Only an end is always answered, by the session's removal: one that hears nothing
        // did not reach a service that acts.
        if (wait.command != LinkCommand::endSession)
            return;
        const QString sentence = QStringLiteral("The ") + computerWord(self->m_daemon) + QStringLiteral(" did not answer. Try again.");
        self->write(self->m_lastError, sentence, &MacLink::lastErrorChanged);
        if (wait.asker == CommandAsker::person)
            emit self->commandFailed(wait.command, sentence);
    });
}

void MacLink::stopWaiting(std::vector<WaitingCommand>::iterator it)
{
    const bool ending = it->wait.command == LinkCommand::endSession;
    m_waitingCommands.erase(it);
    if (ending)
        emit endingChanged();
}

void MacLink::settleCommands(const DaemonFrame &frame)
{
    bool ending = false;
    std::erase_if(m_waitingCommands, [&](const WaitingCommand &w) {
        const bool done = w.wait.doneBy && w.wait.doneBy(frame);
        ending |= done && w.wait.command == LinkCommand::endSession;
        return done;
    });
    // Told once the list is whole again: a listener may ask for another command.
    if (ending)
        emit endingChanged();
}

bool MacLink::takeWaitingCommand(LinkCommand command, const QString &message)
{
    const auto it = std::find_if(m_waitingCommands.begin(), m_waitingCommands.end(),
                                 [&](const WaitingCommand &w) { return w.wait.command == command; });
    if (it == m_waitingCommands.end())
        return false;
    const CommandWait wait = it->wait;
    stopWaiting(it);
    if (wait.undo)
        wait.undo();
    write(m_lastError, message, &MacLink::lastErrorChanged);
    if (wait.asker == CommandAsker::person)
        emit commandFailed(command, message);
    return true;
}

void MacLink::dropWaitingCommands()
{
    // A refusal no longer comes for a command sent over the lost connection. An end the person
    // waits on says so; the list after the next welcome tells whether the session still runs.
    std::vector<WaitingCommand> waiting = std::exchange(m_waitingCommands, {});
    bool ending = false;
    for (const WaitingCommand &w : waiting)
        if (w.wait.command == LinkCommand::endSession) {
            ending = true;
            if (w.wait.asker == CommandAsker::person) {
                write(m_lastError, lossText(), &MacLink::lastErrorChanged);
                emit commandFailed(w.wait.command, lossText());
            }
        }
    if (ending)
        emit endingChanged();
}

bool MacLink::awaitsRefusal(LinkCommand command) const
{
    return std::any_of(m_waitingCommands.begin(), m_waitingCommands.end(), [&](const WaitingCommand &w) { return w.wait.command == command; });
}

bool MacLink::isEnding(const QString &sessionId) const
{
    return std::any_of(m_waitingCommands.begin(), m_waitingCommands.end(), [&](const WaitingCommand &w) {
        return w.wait.command == LinkCommand::endSession && w.wait.subject == sessionId;
    });
}

namespace {

using Frame = DaemonFrame;

// The first of the service's session records in this frame that `matches`, when it carries one.
template <class Match>
const Session *reportedWhere(const DaemonFrame &frame, const Match &matches)
{
    if (const auto *updated = frame.as<Frame::SessionUpdated>())
        return matches(updated->session) ? &updated->session : nullptr;
    if (const auto *list = frame.as<Frame::Sessions>())
        for (const Session &s : list->sessions)
            if (matches(s))
                return &s;
    return nullptr;
}

// The service's record of the session in this frame, when it carries one.
const Session *reported(const DaemonFrame &frame, const QString &sessionId)
{
    return reportedWhere(frame, [&](const Session &s) { return s.id == sessionId; });
}

} // namespace

bool MacLink::answer(const Prompt &prompt, bool allow, std::optional<std::vector<std::vector<QString>>> answers,
                     std::optional<QString> feedback, std::optional<PlanBuild> build, std::optional<QString> note)
{
    if (!isConnected() && m_heldOver.count(prompt.promptId) && m_prompts.list().prompt(prompt.sessionId)) {
        m_heldAnswers[prompt.promptId] = HeldAnswer {allow, std::move(answers), std::move(feedback), build, std::move(note)};
        emit answeringChanged();
        return true;
    }
    if (notConnectedForCommand(LinkCommand::answer))
        return false;
    if (m_answering.insert(prompt.promptId).second)
        emit answeringChanged();
    m_sent[prompt.promptId] = allow;
    if (!plansOffered()) {
        build.reset();
        note.reset();
    }
    // Waited for before it goes: a sample computer answers within the send.
    const QString promptId = prompt.promptId;
    awaitAnswer({LinkCommand::answer, promptId, CommandAsker::person, [promptId](const DaemonFrame &frame) {
                     const auto *closed = frame.as<Frame::PromptClosed>();
                     return closed && closed->closed.promptId == promptId;
                 }, {}});
    send(ClientFrame::PromptAnswer {PromptAnswer {prompt.sessionId, prompt.promptId, allow, std::move(answers), std::move(feedback), build, std::move(note)}});
    return true;
}

void MacLink::dropHeldOver(const std::function<bool(const Prompt &)> &gone)
{
    std::vector<QString> refused;
    const bool dropped = m_prompts.eraseIf([&](const Prompt &p) {
        if (!m_heldOver.count(p.promptId) || !gone(p))
            return false;
        m_heldOver.erase(p.promptId);
        if (m_heldAnswers.erase(p.promptId))
            refused.push_back(p.promptId);
        return true;
    }) > 0;
    if (dropped)
        emit promptsChanged();
    if (refused.empty())
        return;
    emit answeringChanged();
    const QString sentence = QStringLiteral("Your answer was not sent: the question closed while not connected to the ")
        + computerWord(m_daemon) + QLatin1Char('.');
    write(m_lastError, sentence, &MacLink::lastErrorChanged);
    for (size_t i = 0; i < refused.size(); ++i)
        emit commandFailed(LinkCommand::answer, sentence);
}

void MacLink::waitForHeldOver()
{
    if (m_heldOver.empty())
        return;
    const quint64 generation = ++m_heldOverGeneration;
    QPointer<MacLink> self(this);
    m_clock->singleShot(kHeldOverWait, this, [self, generation] {
        if (!self || self->m_heldOverGeneration != generation || !self->isConnected())
            return;
        self->dropHeldOver([](const Prompt &) { return true; });
    });
}

bool MacLink::killSession(const QString &sessionId, CommandAsker asker)
{
    if (notConnectedForCommand(LinkCommand::endSession, asker))
        return false;
    // The session stays listed until its service confirms the end (its session.removed, or a
    // list without it), so a refused end never hides a session that still runs; meanwhile its
    // row says it is ending. Waited for before the frame goes: a sample computer confirms
    // within the send.
    awaitAnswer({LinkCommand::endSession, sessionId, asker, [sessionId](const DaemonFrame &frame) {
                     if (const auto *removed = frame.as<Frame::SessionRemoved>())
                         return removed->sessionId == sessionId;
                     if (const Session *session = reported(frame, sessionId))
                         return session->status == SessionStatus::gone;
                     return frame.as<Frame::Sessions>() != nullptr;
                 }, {}});
    send(ClientFrame::SessionKill {sessionId});
    return true;
}

bool MacLink::moveGroup(const QString &group, qint64 index, const std::vector<QString> &shownOrder)
{
    if (!groupOrder())
        return false;
    if (notConnectedForCommand(LinkCommand::moveGroup))
        return false;
    const std::vector<QString> order = moved(group, index, shownOrder);
    const qint64 at = qint64(std::find(order.begin(), order.end(), group) - order.begin());
    writeList(m_groupOrder, std::optional(order), &MacLink::groupOrderChanged);
    send(ClientFrame::GroupMove {group, at});
    awaitAnswer({LinkCommand::moveGroup, group, CommandAsker::person,
                 [](const DaemonFrame &frame) { return frame.as<Frame::Groups>() != nullptr; }, {}});
    return true;
}

bool MacLink::moveSession(const QString &sessionId, const std::optional<QString> &group, std::optional<qint64> index)
{
    if (notConnectedForCommand(LinkCommand::moveSession))
        return false;
    send(ClientFrame::SessionGroup {sessionId, group, index});
    awaitAnswer({LinkCommand::moveSession, sessionId, CommandAsker::person, [sessionId, group](const DaemonFrame &frame) {
                     const Session *session = reported(frame, sessionId);
                     // A new group is the service's to name: any record of the session after the move.
                     return session && (!group || session->group == group);
                 }, {}});
    // Shown at once the way the service will place it; its answer then confirms it. A new
    // group is the service's to name.
    if (group)
        changeSessions([&](std::vector<Session> &list) { list = placing(sessionId, *group, index, list); });
    return true;
}

bool MacLink::renameGroup(const QString &group, const std::optional<QString> &name)
{
    if (!m_namesGroups)
        return false;
    if (notConnectedForCommand(LinkCommand::renameGroup))
        return false;
    send(ClientFrame::GroupRename {group, name});
    // A refused name goes again: the members show what they showed before, unless the service
    // has named them since.
    std::map<QString, std::optional<QString>> before;
    for (const Session &s : m_sessions)
        if (s.group == group)
            before[s.id] = s.groupName;
    const auto named = [group, name](const Session &s) { return s.group == group && s.groupName == name; };
    awaitAnswer({LinkCommand::renameGroup, group, CommandAsker::person,
                 [named](const DaemonFrame &frame) { return reportedWhere(frame, named) != nullptr; },
                 [this, group, name, before = std::move(before)] {
                     changeSessions([&](std::vector<Session> &list) {
                         for (Session &s : list)
                             if (const auto was = before.find(s.id); was != before.end() && s.group == group && s.groupName == name)
                                 s.groupName = was->second;
                     });
                 }});
    changeSessions([&](std::vector<Session> &list) {
        for (Session &s : list)
            if (s.group == group)
                s.groupName = name;
    });
    return true;
}

void MacLink::dismissReceipt(const QString &promptId)
{
    if (m_receipt && m_receipt->id == promptId)
        write(m_receipt, std::nullopt, &MacLink::receiptChanged);
}

// ---- outbox ----------------------------------------------------------------------------------

void MacLink::pressKey(const QString &sessionId, KeyName key) { send(ClientFrame::Key {sessionId, key}); }

void MacLink::markSeen(const QString &sessionId) { send(ClientFrame::Seen {sessionId}); }

void MacLink::askLimits() { send(ClientFrame::Limits {}); }

void MacLink::announceAgentBrowser() { send(ClientFrame::BrowserHost {}); }

void MacLink::answerBrowserCommand(const BrowserResult &result) { send(ClientFrame::BrowserResult {result}); }

const Outbox &MacLink::outbox() const
{
    return m_outbox->outbox();
}

std::optional<QString> MacLink::enqueue(const QString &sessionId, const QString &text)
{
    return m_outbox->enqueue(sessionId, text);
}

void MacLink::flushOutbox()
{
    m_outbox->flush();
}

bool MacLink::deleteQueued(const QString &id)
{
    return m_outbox->deleteQueued(id);
}

void MacLink::retryQueued(const QString &id)
{
    m_outbox->retryQueued(id);
}

void MacLink::dropSentSoon(const QString &id)
{
    m_outbox->dropSentSoon(id);
}

// ---- terminals -------------------------------------------------------------------------------

const std::map<QString, TermStreams::Stream> &MacLink::terms() const
{
    return m_terms->terms();
}

const TermQueue &MacLink::termQueue() const
{
    return m_terms->queue();
}

bool MacLink::drainingTerms() const
{
    return m_terms->isDraining();
}

QUuid MacLink::registerTerminal(const QString &sessionId, TermSink sink, qint64 cols, qint64 rows)
{
    return m_terms->registerStream(sessionId, std::move(sink), cols, rows);
}

void MacLink::sendTerminalInput(const QString &sessionId, const QByteArray &data)
{
    m_terms->sendInput(sessionId, data);
}

void MacLink::resizeTerminal(const QString &sessionId, qint64 cols, qint64 rows)
{
    m_terms->resize(sessionId, cols, rows);
}

void MacLink::closeTerminal(const QString &sessionId, const QUuid &token)
{
    const auto it = m_terms->terms().find(sessionId);
    if (it != m_terms->terms().end() && it->second.token == token)
        terminalHolds(sessionId, token, 0);
    m_terms->close(sessionId, token);
}

void MacLink::terminalHolds(const QString &sessionId, const QUuid &token, qint64 bytes)
{
    const auto it = m_terms->terms().find(sessionId);
    if (it == m_terms->terms().end() || it->second.token != token)
        return;
    if (bytes > 0)
        m_budget->charge(m_held.terminals, sessionId, bytes);
    else
        m_budget->release(m_held.terminals, sessionId);
    if (m_connection)
        m_connection->setHeldByOwner(m_budget->usedBy(m_held.terminals));
}

void MacLink::drainTerminalQueue()
{
    m_terms->drain();
}

} // namespace quorvel
