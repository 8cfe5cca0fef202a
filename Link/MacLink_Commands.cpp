// Session commands, prompt answers, the outbox and the terminal streams of a link. None of the
// commands waits for the service: each checks the connection, sends one frame and applies the
// change the service is expected to confirm, but for ending a session, which the service's
// own removal applies.

#include "Link/MacLink.h"

#include "Link/SessionOrder.h"

#include <algorithm>

namespace quorvel {

bool MacLink::notConnectedForCommand(LinkCommand command)
{
    if (isConnected())
        return false;
    const QString sentence = QStringLiteral("Not connected to the ") + computerWord(m_daemon) + QLatin1Char('.');
    write(m_lastError, sentence, &MacLink::lastErrorChanged);
    emit commandFailed(command, sentence);
    return true;
}

void MacLink::awaitRefusal(LinkCommand command, std::function<void()> undo)
{
    const QUuid request = QUuid::createUuid();
    m_waitingCommands.push_back(WaitingCommand {request, command, std::move(undo)});
    QPointer<MacLink> self(this);
    m_clock->singleShot(kCommandRefusalWait, this, [self, request] {
        if (!self)
            return;
        auto &waiting = self->m_waitingCommands;
        waiting.erase(std::remove_if(waiting.begin(), waiting.end(), [&](const WaitingCommand &w) { return w.request == request; }),
                      waiting.end());
    });
}

bool MacLink::takeWaitingCommand(LinkCommand command)
{
    const auto it = std::find_if(m_waitingCommands.begin(), m_waitingCommands.end(),
                                 [&](const WaitingCommand &w) { return w.command == command; });
    if (it == m_waitingCommands.end())
        return false;
    const std::function<void()> undo = std::move(it->undo);
    m_waitingCommands.erase(it);
    if (undo)
        undo();
    return true;
}

bool MacLink::awaitsRefusal(LinkCommand command) const
{
    return std::any_of(m_waitingCommands.begin(), m_waitingCommands.end(), [&](const WaitingCommand &w) { return w.command == command; });
}

bool MacLink::answer(const Prompt &prompt, bool allow, std::optional<std::vector<std::vector<QString>>> answers,
                     std::optional<QString> feedback, std::optional<PlanBuild> build, std::optional<QString> note)
{
    if (notConnectedForCommand(LinkCommand::answer))
        return false;
    if (m_answering.insert(prompt.promptId).second)
        emit answeringChanged();
    m_sent[prompt.promptId] = allow;
    if (!plansOffered()) {
        build.reset();
        note.reset();
    }
    send(ClientFrame::PromptAnswer {PromptAnswer {prompt.sessionId, prompt.promptId, allow, std::move(answers), std::move(feedback), build, std::move(note)}});
    awaitRefusal(LinkCommand::answer);
    return true;
}

bool MacLink::killSession(const QString &sessionId)
{
    if (notConnectedForCommand(LinkCommand::endSession))
        return false;
    send(ClientFrame::SessionKill {sessionId});
    awaitRefusal(LinkCommand::endSession);
    // The session stays listed until its service confirms the end (its session.removed, or a
    // list without it), so a refused end never hides a session that still runs.
    return true;
}

bool MacLink::moveGroup(const QString &group, qint64 index, const std::vector<QString> &shownOrder)
{
    if (!m_groupOrder)
        return false;
    if (notConnectedForCommand(LinkCommand::moveGroup))
        return false;
    const std::vector<QString> order = moved(group, index, shownOrder);
    const qint64 at = qint64(std::find(order.begin(), order.end(), group) - order.begin());
    write(m_groupOrder, order, &MacLink::groupOrderChanged);
    m_budget->charge(m_held.groups, QString(), LinkBudget::footprint(order));
    send(ClientFrame::GroupMove {group, at});
    awaitRefusal(LinkCommand::moveGroup);
    return true;
}

bool MacLink::moveSession(const QString &sessionId, const std::optional<QString> &group, std::optional<qint64> index)
{
    if (notConnectedForCommand(LinkCommand::moveSession))
        return false;
    send(ClientFrame::SessionGroup {sessionId, group, index});
    awaitRefusal(LinkCommand::moveSession);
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
    awaitRefusal(LinkCommand::renameGroup, [this, group, name, before = std::move(before)] {
        changeSessions([&](std::vector<Session> &list) {
            for (Session &s : list)
                if (const auto was = before.find(s.id); was != before.end() && s.group == group && s.groupName == name)
                    s.groupName = was->second;
        });
    });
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
    m_terms->close(sessionId, token);
}

void MacLink::drainTerminalQueue()
{
    m_terms->drain();
}

} // namespace quorvel
