/*
 * Queues the outgoing terminal frames of a link and sends them one per turn of the event loop.
 * TermStreams records each session's stream, appends frames while the link is connected, and
 * starts a drain that reposts its own step event until the queue is empty. What comes from the
 * service is handed to the session's registered sink. The token made at registration decides
 * whether a close, or a notice from the reader, still concerns the current stream.
 */
#include "Link/TermQueue.h"

#include <QCoreApplication>

#include <algorithm>

namespace quorvel {

// ---- TermQueue -----------------------------------------------------------------------------

void TermQueue::appendInput(const QString &sessionId, QByteArrayView bytes)
{
    QByteArrayView rest = bytes;
    while (!rest.isEmpty()) {
        // Looked up again on each round, because emplace_back may move the items and leave an
        // earlier pointer dangling.
        Input *last = items.empty() ? nullptr : std::get_if<Input>(&items.back());
        if (last && last->sessionId == sessionId && last->bytes.size() < kMaxInputBytes) {
            // With 65,530 bytes in the last item, 10 new ones split: 6 fill it up to 65,536 and 4
            // start the next item.
            const qsizetype n = std::min(kMaxInputBytes - last->bytes.size(), rest.size());
            last->bytes.append(rest.first(n));
            rest = rest.sliced(n);
        } else {
            const qsizetype n = std::min(kMaxInputBytes, rest.size());
            items.emplace_back(Input {sessionId, QByteArray(rest.data(), n)});
            rest = rest.sliced(n);
        }
    }
}

void TermQueue::appendResize(const QString &sessionId, qint64 cols, qint64 rows)
{
    // Only the last item is looked at. A resize with input queued behind it stays, so that those
    // bytes still reach the service after the size they were typed at.
    if (!items.empty()) {
        if (const auto *frame = std::get_if<ClientFrame>(&items.back())) {
            if (const auto *resize = frame->as<ClientFrame::TermResize>(); resize && resize->sessionId == sessionId)
                items.pop_back();
        }
    }
    items.emplace_back(ClientFrame(ClientFrame::TermResize {sessionId, cols, rows}));
}

void TermQueue::append(ClientFrame frame)
{
    items.emplace_back(std::move(frame));
}

std::optional<TermQueue::Item> TermQueue::takeFirst()
{
    if (items.empty())
        return std::nullopt;
    Item first = std::move(items.front());
    items.erase(items.begin());
    return first;
}

ClientFrame TermQueue::frame(const Item &item)
{
    if (const auto *input = std::get_if<Input>(&item))
        return ClientFrame::TermInput {input->sessionId, input->bytes};
    return std::get<ClientFrame>(item);
}

// ---- TermStreams ---------------------------------------------------------------------------

TermStreams::TermStreams(Hooks hooks, QObject *parent) : QObject(parent), m_hooks(std::move(hooks)) {}

bool TermStreams::connected() const
{
    return m_hooks.isConnected && m_hooks.isConnected();
}

QUuid TermStreams::registerStream(const QString &sessionId, TermSink sink, qint64 cols, qint64 rows)
{
    const QUuid token = QUuid::createUuid();
    // The route is added before the open is queued, so the reader finds it when output arrives. It
    // also has to come before the next line, which moves the sink and its parser away.
    m_routes->add(sessionId, token, sink.parser);
    m_terms[sessionId] = Stream {std::move(sink), cols, rows, token};
    if (connected()) {
        m_queue.append(ClientFrame::TermOpen {sessionId, cols, rows});
        drain();
    }
    return token;
}

void TermStreams::sendInput(const QString &sessionId, QByteArrayView data)
{
    // Input typed while disconnected is dropped, not kept for the next connection.
    if (!m_terms.contains(sessionId) || !connected())
        return;
    m_queue.appendInput(sessionId, data);
    drain();
}

void TermStreams::resize(const QString &sessionId, qint64 cols, qint64 rows)
{
    const auto it = m_terms.find(sessionId);
    if (it == m_terms.end())
        return;
    // An unchanged size sends nothing.
    if (it->second.cols == cols && it->second.rows == rows)
        return;
    it->second.cols = cols;
    it->second.rows = rows;
    if (connected()) {
        m_queue.appendResize(sessionId, cols, rows);
        drain();
    }
}

void TermStreams::close(const QString &sessionId, const QUuid &token)
{
    const auto it = m_terms.find(sessionId);
    // A view that was replaced still holds its old token; its late close must not end the stream
    // that took its place.
    if (it == m_terms.end() || it->second.token != token)
        return;
    m_routes->remove(sessionId, token);
    m_terms.erase(it);
    if (connected()) {
        m_queue.append(ClientFrame::TermClose {sessionId});
        drain();
    }
}

void TermStreams::drain()
{
    if (m_draining || !m_hooks.hasConnection || !m_hooks.hasConnection())
        return;
    // Stays set until a step finds the queue empty, so that frames added meanwhile join the
    // running drain and no second chain of events starts.
    m_draining = true;
    // The drain runs after the caller has finished, one frame per turn of the event loop, so
    // keystrokes that come in while a frame is handed over join the last queued item. Its
    // first frame goes ahead of what the window has queued already (a flood's decoded frames
    // and delivery): a letter typed into a quiet terminal is not held behind another's output.
    postStep(Qt::HighEventPriority);
}

void TermStreams::postStep(Qt::EventPriority priority)
{
    QCoreApplication::postEvent(this, new QEvent(stepEvent()), priority);
}

QEvent::Type TermStreams::stepEvent()
{
    // Registered once per process, since each call to registerEventType uses up another number.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

bool TermStreams::event(QEvent *e)
{
    if (e->type() != stepEvent())
        return QObject::event(e);
    step();
    return true;
}

void TermStreams::step()
{
    auto item = m_queue.takeFirst();
    // Also the way a drain ends when clearQueue or reopen emptied the queue while a step was still
    // posted.
    if (!item) {
        m_draining = false;
        return;
    }
    if (m_hooks.send)
        m_hooks.send(TermQueue::frame(*item));
    postStep(Qt::NormalEventPriority);
}

void TermStreams::deliverOutput(const QString &sessionId, const QByteArray &data, bool reset)
{
    const auto it = m_terms.find(sessionId);
    if (it != m_terms.end() && it->second.sink.output)
        it->second.sink.output(data, reset);
}

void TermStreams::deliverFed(const QString &sessionId, const QUuid &token, bool reset)
{
    const auto it = m_terms.find(sessionId);
    // The token is compared because the reader may have fed a batch for a registration that has
    // since been replaced.
    if (it != m_terms.end() && it->second.token == token && it->second.sink.fed)
        it->second.sink.fed(reset);
}

void TermStreams::deliverClosed(const QString &sessionId, const QString &reason)
{
    const auto it = m_terms.find(sessionId);
    if (it != m_terms.end() && it->second.sink.closed)
        it->second.sink.closed(reason);
}

void TermStreams::reopen(bool streamsTerminal)
{
    m_queue.items.clear();
    if (!streamsTerminal)
        return;
    // The queue was just emptied, so a drain of these opens would only send them one after the
    // other; sending them now keeps them ahead of the prompts the welcome flushes next.
    if (!m_hooks.hasConnection || !m_hooks.hasConnection() || !m_hooks.send) {
        // Uses the sizes resize recorded while the link was down.
        for (const auto &[sessionId, stream] : m_terms)
            m_queue.append(ClientFrame::TermOpen {sessionId, stream.cols, stream.rows});
        drain();
        return;
    }
    for (const auto &[sessionId, stream] : m_terms)
        m_hooks.send(ClientFrame::TermOpen {sessionId, stream.cols, stream.rows});
}

void TermStreams::clearQueue()
{
    m_queue.items.clear();
}

} // namespace quorvel
