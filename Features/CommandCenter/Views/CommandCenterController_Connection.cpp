// The controller's live connection to the voice provider: connecting with a fresh token,
// configuring and listening, losing it, the tick that paces renewals and deliveries, and the
// tool calls the model makes.

#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/CommandCenter/Views/CommandCenterHost.h"

#include "Features/CommandCenter/Model/CommandCenterMemory.h"
#include "Features/Voice/Engine/VoiceAudio.h"
#include "Features/Voice/Engine/VoiceSocket.h"
#include "Link/MacLink.h"

#include <QCoroFuture>

namespace quorvel {

using namespace Qt::StringLiterals;

// ---- connection -------------------------------------------------------------------------

QCoro::Task<> CommandCenterController::connect()
{
    // Every check after the wait uses these two: the guard tells whether the controller still
    // exists, and the generation whether this is still the talk that asked to connect. First
    // connects, retries and renewals all come through here.
    QPointer<CommandCenterController> self(this);
    const int g = m_generation;
    // A retry or renewal finds the engine running and keeps its microphone sink. Only a fresh
    // start has to put the mute and pause states back on the engine.
    if (!m_audio->isRunning()) {
        const VoiceAudio::Started started = m_audio->start(m_environment.usesMicrophone);
        if (started.failure) {
            if (m_generation == g)
                end(*started.failure);
            co_return;
        }
        m_sink = started.sink;
        if (m_isMuted)
            m_audio->setMuted(true);
        if (m_isPaused)
            m_audio->pause();
        startMicrophonePump();
    }
    // Copied before the wait, so the token, the wire and the failure sentence all concern one
    // model.
    const VoiceModel model = m_model;
    const TokenResult token = co_await voiceToken(model);
    // The guard is tested first, because reading a member of a destroyed controller would be
    // invalid.
    if (!self || m_generation != g)
        co_return;
    if (const auto *failure = std::get_if<MacVoiceKeys::Failure>(&token)) {
        end(failure->sentence());
        co_return;
    }
    std::unique_ptr<VoiceWire> made = m_environment.wire ? m_environment.wire(model) : wire(model, m_environment.endpoints());
    std::unique_ptr<VoiceSocket> created = made ? VoiceSocket::create(std::get<QString>(token), *made, m_environment.endpoints()) : nullptr;
    if (!created) {
        end(u"Could not reach "_s + companyOf(model) + u'.');
        co_return;
    }
    // The old socket stays in use until its replacement exists, so a renewal leaves no gap while
    // the token is fetched.
    dropConnection();
    m_socket = created.release();
    m_socket->setParent(this);
    // From here on, events and tool outputs that carry the previous number no longer match and are
    // dropped.
    const int c = ++m_connection;
    // The new connection starts with an empty conversation and awareness; configure() feeds it the
    // earlier talk and the sessions as notes.
    m_conversation = VoiceConversation(made->style());
    m_awareness = {};
    m_renewAfter = made->provider() == VoiceProvider::gemini ? m_environment.timings.renewGemini : m_environment.timings.renewOpenAI;
    m_connectedAt = now();
    m_renewing = false;
    // Connected before start(), so no early event is missed. The handler keeps the numbers of this
    // connection, not the current ones.
    m_socketEvents = QObject::connect(m_socket, &VoiceSocket::incoming, this,
                                      [this, g, c](const VoiceSocket::Incoming &item) { listen(item, g, c); });
    m_socket->start();
    configure(g, c);
}

void CommandCenterController::startMicrophonePump()
{
    // Without this, a second call would send each chunk twice.
    QObject::disconnect(m_micChunks);
    if (!m_sink)
        return;
    m_micChunks = QObject::connect(m_sink, &VoiceMicSink::chunk, this, [this](const QByteArray &pcm) {
        // The socket is looked up for each chunk, so the pump carries over to a new socket by
        // itself; chunks that arrive between sockets are dropped.
        if (m_socket)
            m_socket->sendAudio(pcm);
    });
}

void CommandCenterController::configure(int generation, int connection)
{
    if (m_generation != generation || m_connection != connection) {
        if (m_socket)
            m_socket->stop();
        return;
    }
    m_commandsOpen = true;
    send(VoiceCommand::Configure {systemPrompt(), VoiceToolRunner::toolDefinitions()});
    const QDateTime t = now();
    QStringList notes;
    if (const auto memory = conversationMemory(m_transcript.entries(t), m_host ? m_host->typedLines() : std::vector<CommandCenterLine> {}))
        notes << *memory;
    notes << m_awareness.snapshot(m_runner->sessionFacts(), m_runner->handles, t);
    if (const auto projects = VoiceProject::listText(m_runner->projects()))
        notes << *projects;
    if (!m_attachments.empty())
        if (const auto note = VoiceAttachment::noteForModel(m_attachments, 0))
            notes << *note;
    // Each note passes through the conversation, and its effects are applied before the next one:
    // memory first, then sessions, projects and attachments.
    for (const QString &note : notes)
        apply(m_conversation.note(note, false, now()));
}

void CommandCenterController::dropConnection()
{
    // Cut before stop(), so that nothing the old socket emits while closing is taken for a lost
    // connection.
    QObject::disconnect(m_socketEvents);
    m_commandsOpen = false;
    if (m_socket) {
        VoiceSocket *old = m_socket;
        m_socket = nullptr;
        old->stop();
        old->deleteLater();
    }
}

void CommandCenterController::listen(const VoiceSocket::Incoming &item, int generation, int connection)
{
    if (m_generation != generation || m_connection != connection)
        return;
    if (const auto *closed = std::get_if<VoiceSocket::Closed>(&item)) {
        connectionLost(closed->reason);
        return;
    }
    const auto &event = std::get<VoiceSocket::Event>(item);
    const auto &v = event.event;
    // Only speech, reply audio and the start of a response put off the idle limit; other events
    // leave the idle time running.
    if (v.as<VoiceEvent::SpeechStarted>() || v.as<VoiceEvent::SpeechStopped>() || v.as<VoiceEvent::Audio>() || v.as<VoiceEvent::ResponseStarted>())
        m_lastActivityAt = event.at;
    if (v.as<VoiceEvent::SpeechStarted>())
        m_runner->routed.clear();
    apply(m_conversation.handle(v, event.at));
}

void CommandCenterController::connectionLost(const QString &reason)
{
    // This runs inside the socket's own signal, so the socket is deleted later, not here.
    QObject::disconnect(m_socketEvents);
    m_commandsOpen = false;
    if (m_socket) {
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    // A connection that became ready is worth another try. One that closed earlier ends the talk
    // with the given reason, unless that reason is exactly this sentence, so its wording must
    // match the socket's.
    const bool retryable = m_conversation.isReady || reason == u"The connection was lost."_s;
    if (!retryable) {
        end(reason);
        return;
    }
    if (m_isPaused) {
        end();
        return;
    }
    // With the count starting at 0, three losses are each followed by a retry and the fourth ends
    // the talk.
    if (m_attempts >= 3) {
        end(u"Lost the connection. Tap to try again."_s);
        return;
    }
    ++m_attempts;
    refresh();
    const int g = m_generation;
    QPointer<CommandCenterController> self(this);
    // The wait grows with the count: one step, then two, then three. The generation check cancels
    // the retry if the talk has changed by then.
    QTimer::singleShot(m_environment.timings.retryStep * m_attempts, this, [self, g] {
        if (self && self->m_generation == g)
            self->connect();
    });
}

// ---- tick -------------------------------------------------------------------------------

bool CommandCenterController::isQuiet() const
{
    // A renewal replaces the conversation, so it needs a moment with no speech, reply, tool call
    // or unheard audio. A paused talk is never quiet and so is not renewed.
    return !m_isPaused && m_conversation.isReady && !m_conversation.isUserSpeaking && !m_conversation.isResponding
        && m_conversation.toolsRunning < 1 && !m_conversation.asked && playedOut(m_audio->pendingFrames());
}

void CommandCenterController::tick()
{
    m_now = now();
    ++m_ticks;
    if (isDemo()) {
        demoStep();
        return;
    }
    refresh();
    if (applyPendingListening())
        return;
    // The steps below run on ticks 10, 20, 30 and so on; the refresh and a pending listening
    // request are handled on every tick.
    if (m_ticks % 10 != 0)
        return;
    apply(m_conversation.tick(m_now));
    // Applying the effects may have ended the talk.
    if (!m_phase.isLive())
        return;
    sessionsChanged();
    refreshDeliveries();
    saveTranscript();
    const double idle = secondsBetween(m_lastActivityAt, m_now);
    // A paused talk has its own limit, counted from the last activity.
    if (m_isPaused) {
        if (idle > m_pauseLimit) {
            end();
            return;
        }
    } else if (idle > m_environment.timings.idleLimit && playedOut(m_audio->pendingFrames()) && !m_conversation.isResponding
               && m_conversation.toolsRunning < 1 && !m_conversation.asked) {
        end();
        return;
    }
    // One renewal at a time: while a token is slow to come, the next quiet seconds wait for it.
    if (!m_renewing && secondsBetween(m_connectedAt, m_now) > m_renewAfter && isQuiet())
        renew();
}

void CommandCenterController::renew()
{
    m_renewing = true;
    ++m_renewalsStarted;
    QPointer<CommandCenterController> self(this);
    // The guard is a parameter because parameters are copied into the coroutine's frame; a capture
    // would die with the temporary lambda at the first wait.
    [](QPointer<CommandCenterController> self) -> QCoro::Task<> {
        co_await self->connect();
        // Covers the paths where connect() returned before installing a socket.
        if (self)
            self->m_renewing = false;
    }(self);
}

bool CommandCenterController::applyPendingListening()
{
    if (!m_pendingListening)
        return false;
    // The request waits until the reply has been heard, but no longer than its deadline.
    const bool finished = !m_conversation.isResponding && m_conversation.toolsRunning < 1 && !m_conversation.asked
        && playedOut(m_audio->pendingFrames());
    if (!finished && m_now < m_pendingListening->second)
        return false;
    const VoiceListening request = m_pendingListening->first;
    // Cleared first, so the request is carried out once.
    m_pendingListening.reset();
    if (request.mode == VoiceListening::Mode::end) {
        end();
        return true;
    }
    // Minutes to seconds: 5 minutes give a limit of 300, and the note names the time 300,000 ms
    // from now.
    const double limit = double(request.minutes) * 60;
    pause(VoiceListening::pauseNote(m_now.addMSecs(qint64(limit * 1000))), limit);
    // Only an ended talk stops the tick; after a pause it goes on.
    return false;
}

void CommandCenterController::refreshDeliveries()
{
    for (const VoiceEntry &e : m_transcript.entries(m_now)) {
        if (e.kind != VoiceEntry::Kind::receipt || e.delivery != VoiceEntry::Delivery::queued || !e.macId)
            continue;
        const auto answer = m_runner->delivery(e.id, *e.macId);
        // No answer, or one that is still queued, leaves the receipt to be asked about again.
        if (!answer || *answer == VoiceEntry::Delivery::queued)
            continue;
        if (VoiceEntry *line = changeNewest(e.id)) {
            line->delivery = answer;
            emit transcriptChanged();
        }
    }
}

QCoro::Task<> CommandCenterController::runTools(std::vector<VoiceToolCall> calls, int generation, int connection, bool mayAct)
{
    QPointer<CommandCenterController> self(this);
    // A round without calls is still reported to the conversation, with no outputs.
    if (calls.empty()) {
        if (m_connection == connection)
            apply(m_conversation.toolOutputs({}, now()));
        co_return;
    }
    QPointer<VoiceToolRunner> runner(m_runner);
    std::vector<VoiceToolOutput> outputs;
    // Calls run one after another, in the model's order. The controller may be gone or in another
    // talk after each wait, hence the repeated checks.
    for (const VoiceToolCall &call : calls) {
        if (!self || m_generation != generation || !runner)
            co_return;
        const VoiceToolRunner::Outcome outcome = co_await runner->run(call, mayAct, now());
        if (!self || m_generation != generation)
            co_return;
        if (outcome.receipt)
            recordEntry(*outcome.receipt);
        if (outcome.record) {
            markUnsaved(m_transcript.addRoute(*outcome.record));
            emit transcriptChanged();
        }
        if (!outcome.sentAttachments.empty()) {
            // Removed by id, so attachments added while the tool ran stay.
            const QSet<QString> sent(outcome.sentAttachments.begin(), outcome.sentAttachments.end());
            const auto before = m_attachments.size();
            m_attachments.erase(std::remove_if(m_attachments.begin(), m_attachments.end(), [&](const VoiceAttachment &a) { return sent.contains(a.id); }),
                                m_attachments.end());
            if (m_attachments.size() != before)
                emit attachmentsChanged();
        }
        // A later request in the same round replaces this one and its deadline.
        if (outcome.listening)
            m_pendingListening = std::pair {*outcome.listening, now().addMSecs(qint64(m_environment.timings.listeningWait * 1000))};
        outputs.push_back(VoiceToolOutput {call.id, call.name, outcome.output});
    }
    // After a renewal during the calls, their receipts and routes are still recorded, but the new
    // conversation never asked for these outputs and does not get them.
    if (m_connection == connection)
        apply(m_conversation.toolOutputs(outputs, now()));
}

} // namespace quorvel
