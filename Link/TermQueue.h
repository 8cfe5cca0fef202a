#pragma once

// Live terminal streams of a link and the one queue of their outgoing frames.
//
// TermQueue is a plain value: the terminal frames waiting to be sent, oldest first. Typed bytes
// of a session merge into the last queued item while it is that session's input, so that a
// burst of keystrokes leaves as one frame; consecutive size changes of a session collapse into
// the latest. TermStreams keeps the registered stream of each session (where its bytes go and
// its last size, and in its route table the parser the connection's reader feeds), fills the
// queue and drains it with one task at a time, so that the frames reach the service in the
// order they were made.

#include "Link/TermRoutes.h"
#include "Protocol/ClientFrame.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace quorvel {

// Where a stream's output goes; the calls come on the main thread.
struct TermSink {
    // A chunk of terminal bytes; reset: clear the terminal before showing them.
    std::function<void(const QByteArray &data, bool reset)> output;
    // The service closed the stream, with its reason.
    std::function<void(const QString &reason)> closed;
    // With a parser, the connection's reader feeds the stream's output there itself (TermRoutes)
    // and `fed` hears of it in its place among the link's frames, without the bytes: once a batch,
    // with `reset` when the terminal was cleared first. `output` then has only what reaches the
    // link some other way (a responder's frames).
    std::shared_ptr<term::ParsedTerminal> parser;
    std::function<void(bool reset)> fed;
};

struct TermQueue {
    // The most bytes one termInput frame carries.
    static constexpr qsizetype kMaxInputBytes = 0x10000;

    // Typed bytes of one session, not yet encoded.
    struct Input {
        QString sessionId;
        QByteArray bytes;
        bool operator==(const Input &) const = default;
    };
    // A complete frame (termOpen, termResize, termClose) or typed bytes.
    using Item = std::variant<ClientFrame, Input>;

    std::vector<Item> items;

    // Adds typed bytes, filling the last item when it is the same session's input, in pieces
    // of at most kMaxInputBytes.
    void appendInput(const QString &sessionId, QByteArrayView bytes);
    // Adds a size change, replacing one of the same session that is the last item.
    void appendResize(const QString &sessionId, qint64 cols, qint64 rows);
    void append(ClientFrame frame);

    bool isEmpty() const { return items.empty(); }
    std::optional<Item> takeFirst();
    // The frame an item leaves as.
    static ClientFrame frame(const Item &item);

    bool operator==(const TermQueue &) const = default;
};

class TermStreams : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        // Hands one frame to the link's connection, which writes it only while connected.
        std::function<void(const ClientFrame &)> send;
        // The link is in the connected state.
        std::function<bool()> isConnected;
        // The link holds a connection object (connected or not).
        std::function<bool()> hasConnection;
    };

    struct Stream {
        TermSink sink;
        qint64 cols = 0;
        qint64 rows = 0;
        QUuid token;
    };

    explicit TermStreams(Hooks hooks, QObject *parent = nullptr);

    // Registers the session's stream (replacing an earlier one) and opens it when connected.
    // The answer is the token that closes it.
    QUuid registerStream(const QString &sessionId, TermSink sink, qint64 cols, qint64 rows);
    void sendInput(const QString &sessionId, QByteArrayView data);
    // Records the size also while disconnected, so the next welcome opens at that size.
    void resize(const QString &sessionId, qint64 cols, qint64 rows);
    // Ends the registration when the token is still the session's current one.
    void close(const QString &sessionId, const QUuid &token);
    // Starts the drain unless one runs or there is no connection.
    void drain();

    // From the service: output and closes of streams that are not registered are dropped; a
    // close leaves the registration in place.
    void deliverOutput(const QString &sessionId, const QByteArray &data, bool reset);
    void deliverClosed(const QString &sessionId, const QString &reason);
    // The reader fed the registration's parser (TermSink::fed); nothing once it is not the
    // session's current one.
    void deliverFed(const QString &sessionId, const QUuid &token, bool reset);
    // What the link's connection feeds on its reader's thread: the registrations, kept with them.
    const std::shared_ptr<TermRoutes> &routes() const { return m_routes; }

    // On each welcome: forgets what was queued and, when the service streams terminals,
    // opens every registered stream again at its recorded size.
    void reopen(bool streamsTerminal);
    // On a lost connection: queued frames are dropped, not sent later.
    void clearQueue();

    const std::map<QString, Stream> &terms() const { return m_terms; }
    const TermQueue &queue() const { return m_queue; }
    TermQueue &queue() { return m_queue; }
    bool isDraining() const { return m_draining; }

protected:
    bool event(QEvent *e) override;

private:
    // Each turn of a drain is an event posted to the streams.
    static QEvent::Type stepEvent();
    void postStep(Qt::EventPriority priority);
    bool connected() const;
    void step();

    Hooks m_hooks;
    std::map<QString, Stream> m_terms;
    const std::shared_ptr<TermRoutes> m_routes = std::make_shared<TermRoutes>();
    TermQueue m_queue;
    bool m_draining = false;
};

} // namespace quorvel
