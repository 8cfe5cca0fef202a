/*
 * Keeps typed prompts in queue order, moves them between waiting, sending, sent and failed, and
 * holds a sorted list of the agent prompts still open. enqueue() and retryQueued() end in flush(),
 * which works in two ways. With acknowledgement one prompt is in flight at a time, and
 * acknowledge(), refuse() or the timer in watch() frees the place for the next. Without it,
 * flush() writes the waiting prompts one after another and takes a written frame as delivered. The
 * sender changes the outbox first and notifies afterwards.
 */
#include "Link/Outbox.h"

#include <QPointer>
#include <QUuid>

#include <algorithm>

namespace quorvel {

using Kind = OutgoingPrompt::State::Kind;

// ---- OutgoingPrompt ------------------------------------------------------------------------

QString OutgoingPrompt::caption(const QString &computerName, bool connected) const
{
    switch (state.kind) {
    case Kind::waiting:
        if (connected)
            return QStringLiteral("Queued");
        return QStringLiteral("Waiting for ") + computerName + QStringLiteral(u" \u00B7 sends when it reconnects");
    case Kind::sending:
        return QStringLiteral(u"Sending\u2026");
    case Kind::sent:
        return QStringLiteral("Sent");
    case Kind::failed:
        return QStringLiteral(u"Not sent \u00B7 ") + state.reason;
    }
    return {};
}

// ---- Outbox --------------------------------------------------------------------------------

std::optional<size_t> Outbox::index(const QString &id) const
{
    for (size_t i = 0; i < prompts.size(); ++i)
        if (prompts[i].id == id)
            return i;
    return std::nullopt;
}

bool Outbox::hasPending(const QString &sessionId) const
{
    return std::any_of(prompts.begin(), prompts.end(), [&](const OutgoingPrompt &p) {
        return p.sessionId == sessionId && (p.state.kind == Kind::waiting || p.state.kind == Kind::sending);
    });
}

std::vector<OutgoingPrompt> Outbox::shown(const QString &sessionId) const
{
    std::vector<OutgoingPrompt> out;
    for (const auto &p : prompts)
        if (p.sessionId == sessionId && p.isShown)
            out.push_back(p);
    return out;
}

std::vector<OutgoingPrompt> Outbox::waiting() const
{
    std::vector<OutgoingPrompt> out;
    for (const auto &p : prompts)
        if (p.state.kind == Kind::waiting)
            out.push_back(p);
    return out;
}

std::optional<OutgoingPrompt> Outbox::sending() const
{
    for (const auto &p : prompts)
        if (p.state.kind == Kind::sending)
            return p;
    return std::nullopt;
}

std::optional<OutgoingPrompt> Outbox::next() const
{
    // Holding back keeps the order: a second prompt is not written while the first still waits for
    // its answer.
    if (sending())
        return std::nullopt;
    for (const auto &p : prompts)
        if (p.state.kind == Kind::waiting)
            return p;
    return std::nullopt;
}

void Outbox::markSent(const QString &id)
{
    const auto i = index(id);
    if (!i)
        return;
    // The present state is not looked at, so a late confirmation also settles a prompt that the
    // watchdog has already put back to waiting.
    if (prompts[*i].isShown)
        prompts[*i].state = OutgoingPrompt::State::sent();
    else
        prompts.erase(prompts.begin() + qsizetype(*i));
}

bool Outbox::remove(const QString &id)
{
    const auto i = index(id);
    if (!i || prompts[*i].state.kind == Kind::sending)
        return false;
    prompts.erase(prompts.begin() + qsizetype(*i));
    return true;
}

void Outbox::retry(const QString &id)
{
    const auto i = index(id);
    if (i && prompts[*i].state.kind == Kind::failed)
        prompts[*i].state = OutgoingPrompt::State::waiting();
}

void Outbox::fail(const QString &id, const QString &reason)
{
    const auto i = index(id);
    if (!i)
        return;
    prompts[*i].state = OutgoingPrompt::State::failed(reason);
    // shown() leaves out unlisted prompts, so without this a prompt refused early would never show
    // its reason.
    prompts[*i].isShown = true;
}

void Outbox::failAll(const QString &sessionId)
{
    for (auto &p : prompts) {
        if (p.sessionId == sessionId && p.state.kind == Kind::waiting) {
            p.state = OutgoingPrompt::State::failed(QStringLiteral("The session has ended."));
            p.isShown = true;
        }
    }
}

void Outbox::requeueSending()
{
    for (auto &p : prompts) {
        if (p.state.kind == Kind::sending) {
            // The prompt keeps its place in the vector, so next() meets it before the ones queued
            // after it.
            p.state = OutgoingPrompt::State::waiting();
            p.isShown = true;
        }
    }
}

// ---- OpenPrompts ---------------------------------------------------------------------------

void OpenPrompts::add(const Prompt &prompt)
{
    // Dropping the old entry first lets a repeated promptId replace its content, and also move
    // when its since has changed.
    std::erase_if(all, [&](const Prompt &p) { return p.promptId == prompt.promptId; });
    // Put in its place: the list is kept in order, so nothing else moves.
    const auto before = [](const Prompt &a, const Prompt &b) {
        if (a.since != b.since)
            return a.since < b.since;
        return a.promptId < b.promptId;
    };
    all.insert(std::upper_bound(all.begin(), all.end(), prompt, before), prompt);
    // A session's agent waits on one prompt at a time; one that holds more than this many is
    // a service gone astray, and its oldest go first.
    if (count(prompt.sessionId) > kMaxPerSession) {
        // The new prompt is already counted: with 50 held, the insert makes 51, and the first
        // match in sorted order is the oldest. That can be the new prompt itself if its since is
        // the earliest. A match exists here because the count was above zero.
        const auto oldest = std::find_if(all.begin(), all.end(), [&](const Prompt &p) { return p.sessionId == prompt.sessionId; });
        all.erase(oldest);
    }
}

bool OpenPrompts::close(const QString &promptId)
{
    return std::erase_if(all, [&](const Prompt &p) { return p.promptId == promptId; }) > 0;
}

void OpenPrompts::removeAll(const QString &sessionId)
{
    std::erase_if(all, [&](const Prompt &p) { return p.sessionId == sessionId; });
}

std::optional<Prompt> OpenPrompts::prompt(const QString &sessionId) const
{
    for (const auto &p : all)
        if (p.sessionId == sessionId)
            return p;
    return std::nullopt;
}

int OpenPrompts::count(const QString &sessionId) const
{
    return int(std::count_if(all.begin(), all.end(), [&](const Prompt &p) { return p.sessionId == sessionId; }));
}

QHash<QString, Prompt::Kind> OpenPrompts::kindBySession() const
{
    QHash<QString, Prompt::Kind> out;
    // In sorted order the first entry met for a session is its oldest, the one prompt() returns,
    // so later ones must not overwrite it.
    for (const auto &p : all)
        if (!out.contains(p.sessionId))
            out.insert(p.sessionId, p.kind);
    return out;
}

// ---- OutboxSender --------------------------------------------------------------------------

OutboxSender::OutboxSender(Hooks hooks, LinkClock *clock, QObject *parent)
    : QObject(parent), m_hooks(std::move(hooks)), m_clock(clock)
{
}

bool OutboxSender::connected() const
{
    // An unset hook reads as not connected, which keeps prompts queued.
    return m_hooks.isConnected && m_hooks.isConnected();
}

bool OutboxSender::acknowledges() const
{
    return m_hooks.acknowledgesInput && m_hooks.acknowledgesInput();
}

void OutboxSender::changed()
{
    emit outboxChanged();
}

ClientFrame OutboxSender::inputFrame(const OutgoingPrompt &prompt, bool withId) const
{
    ClientFrame::Input input {.sessionId = prompt.sessionId, .text = prompt.text, .submit = true, .id = std::nullopt};
    if (withId)
        input.id = prompt.id;
    return input;
}

std::optional<QString> OutboxSender::enqueue(const QString &sessionId, const QString &text)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    // Typed while connected, a prompt starts unlisted and appears only if its delivery drags or
    // fails; typed while offline, it is listed at once.
    m_outbox.prompts.push_back(OutgoingPrompt {
        .id = id, .sessionId = sessionId, .text = text, .state = OutgoingPrompt::State::waiting(), .isShown = !connected()});
    changed();
    flush();
    // Without acknowledgement flush() may already have delivered and erased the prompt, so this id
    // need not be in the outbox any more.
    return id;
}

void OutboxSender::flush()
{
    if (!connected())
        return;

    if (acknowledges()) {
        const auto next = m_outbox.next();
        if (!next)
            return;
        const auto i = m_outbox.index(next->id);
        // Set before the notification and the send, so that a flush() called from either finds a
        // prompt in flight and sends nothing. The lines below use the copy in next, since a
        // listener may move or remove entries.
        m_outbox.prompts[*i].state = OutgoingPrompt::State::sending();
        changed();
        // A frame that does not reach the service is taken up again by the watchdog or by the
        // requeue when the connection is lost.
        if (m_hooks.send)
            m_hooks.send(inputFrame(*next, true));
        watch(next->id);
        return;
    }

    // Without acknowledgement a prompt counts as delivered once its frame was written, so one
    // the connection did not take stays queued (and listed) for the next welcome.
    const auto snapshot = m_outbox.waiting();
    // The loop runs over a copy because it erases entries and notifies listeners. Each id is
    // looked up again, since an earlier round may have shifted its index or a listener may have
    // settled it.
    for (const auto &prompt : snapshot) {
        const auto i = m_outbox.index(prompt.id);
        if (!i || m_outbox.prompts[*i].state.kind != Kind::waiting)
            continue;
        const bool written = m_hooks.send && m_hooks.send(inputFrame(prompt, false));
        // Stopping at the first failure keeps the order: if the second of three is not taken, the
        // third is not tried, and both stay waiting and become listed.
        if (!written) {
            bool listed = false;
            for (auto &p : m_outbox.prompts) {
                if (p.state.kind == Kind::waiting && !p.isShown) {
                    p.isShown = true;
                    listed = true;
                }
            }
            if (listed)
                changed();
            return;
        }
        if (m_outbox.prompts[*i].isShown)
            m_outbox.prompts[*i].state = OutgoingPrompt::State::sent();
        else
            m_outbox.prompts.erase(m_outbox.prompts.begin() + qsizetype(*i));
        changed();
        dropSentSoon(prompt.id);
    }
}

void OutboxSender::watch(const QString &id)
{
    // Both delays count from the send: 15000 - 1500 leaves 13500 ms for the second timer, so the
    // requeue comes 15 s after the frame went out.
    const auto resendAfter = kResendAfter - kShowAfter;
    m_clock->singleShot(kShowAfter, this, [this, id, resendAfter] {
        // At most one prompt is in flight, so another id or none means this one was settled or
        // requeued meanwhile.
        const auto inFlight = m_outbox.sending();
        if (!inFlight || inFlight->id != id)
            return;
        m_outbox.prompts[*m_outbox.index(id)].isShown = true;
        changed();
        m_clock->singleShot(resendAfter, this, [this, id] {
            const auto stillInFlight = m_outbox.sending();
            if (!stillInFlight || stillInFlight->id != id)
                return;
            // The prompt must be waiting again before flush(), or next() would still see it in
            // flight and return nothing. Its next frame carries the same id.
            m_outbox.requeueSending();
            changed();
            flush();
        });
    });
}

void OutboxSender::dropSentSoon(const QString &id)
{
    m_clock->singleShot(kDropSentAfter, this, [this, id] {
        m_outbox.remove(id);
        changed();
    });
}

bool OutboxSender::deleteQueued(const QString &id)
{
    const bool removed = m_outbox.remove(id);
    changed();
    return removed;
}

void OutboxSender::retryQueued(const QString &id)
{
    m_outbox.retry(id);
    changed();
    flush();
}

void OutboxSender::markSent(const QString &id)
{
    m_outbox.markSent(id);
    changed();
}

void OutboxSender::fail(const QString &id, const QString &reason)
{
    m_outbox.fail(id, reason);
    changed();
}

void OutboxSender::failAll(const QString &sessionId)
{
    m_outbox.failAll(sessionId);
    changed();
}

void OutboxSender::requeueSending()
{
    m_outbox.requeueSending();
    changed();
}

void OutboxSender::acknowledge(const QString &id)
{
    // Only a prompt this outbox holds: an id it never sent leaves nothing waiting behind it.
    if (!m_outbox.index(id))
        return;
    // Settling the prompt first frees the place in flight; flush() before it would find the prompt
    // still sending and leave the queue standing.
    markSent(id);
    dropSentSoon(id);
    flush();
}

void OutboxSender::refuse(const QString &id, const QString &message)
{
    // A failed prompt stays listed until it is removed or retried, but next() skips it, so it does
    // not hold up the queue.
    fail(id, message);
    flush();
}

} // namespace quorvel
