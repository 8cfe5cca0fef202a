#pragma once

// The one WebSocket link from this application to one background service.
//
// Threading: a DaemonConnection is a QObject that lives on the thread that created it (the
// main thread for the daemon link) and is driven by that thread's event loop, which serves as
// its serial executor: every field is read and written only there, and socket events, timers
// and reconnection waits all arrive as events of that loop. Nothing blocks.
//
// Events: the state, frame, latency and route signals form one ordered event stream. They are
// never emitted from inside start(), send() or close() or from inside a socket's own signal;
// they are queued and delivered, in the order they were produced, from the event loop. An owner
// may therefore call start(), send() or close() from its slots. After close() the remaining
// events are delivered and then finished() ends the stream; nothing is emitted after it. Use
// deleteLater() to let go of a connection from one of its own slots.
//
// Reading: the socket hands its texts over unchecked; the reader's thread checks that each is
// UTF-8, opens it (on a sealed route) and decodes it, in arrival order, and a text that is not
// UTF-8 ends the socket in its place (close code 1007). Terminal output an OutputRoute takes is
// fed there, on the reader's thread; the owner hears of it in its place (outputRouted), without
// the bytes.
//
// Flow control: what the socket brought is held at three stages, texts not yet decoded, frames
// decoded but not yet delivered to the owner, and what the owner took but has not applied yet
// (setHeldByOwner). While the three hold kMaxBacklogBytes or more the socket is not read, so
// the service is held to the pace at which the owner takes its frames.
// Delivery runs in slices of the event loop, so keys, clicks and paints keep their turn while a
// backlog drains, and serves the sessions' terminal output in turns. A pong counts only once the frames before it are delivered: a connection
// whose backlog does not move is stalled whatever the service answers. The socket's write side
// is bounded as well (WebSocketClient::kMaxWriteBytes): a service that does not read what it
// is sent is not read either.
//
// The end of a socket is acted on only once the texts it brought before it are handled, so a
// last `error` or `unpaired` behind a backlog still stops the reconnections.

#include "Connection/ConnectionTimings.h"
#include "Connection/E2ESession.h"
#include "Connection/WebSocketClient.h"
#include "Protocol/ClientFrame.h"
#include "Protocol/DaemonFrame.h"
#include "Protocol/DaemonInfo.h"
#include "Protocol/Endpoint.h"

#include <QNetworkRequest>
#include <QObject>
#include <QThreadPool>
#include <QString>
#include <QUuid>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

class QTimer;

namespace quorvel {

class DaemonConnection : public QObject {
    Q_OBJECT
public:
    struct State {
        enum class Kind {
            connected,    // welcomed; `daemon` is the welcome's self-description
            reconnecting, // waiting for or opening a further attempt; `attempt` counts failures
            offline,      // not connected and not trying
            connecting,   // the first round of attempts
        };
        Kind kind = Kind::offline;
        std::optional<DaemonInfo> daemon; // connected only
        qint64 attempt = 0;               // reconnecting only

        static State connected(DaemonInfo info) { return {Kind::connected, std::move(info), 0}; }
        static State reconnecting(qint64 attempt) { return {Kind::reconnecting, std::nullopt, attempt}; }
        static State offline() { return {}; }
        static State connecting() { return {Kind::connecting, std::nullopt, 0}; }

        bool operator==(const State &) const = default;
    };

    // Where terminal output goes straight from the reader's thread, without the owner's: the
    // owner's live terminals, each fed on that thread. Called with the connection's inbox held,
    // so that no batch of a socket torn down since is fed; what it does must be short.
    class OutputRoute {
    public:
        // What became of one frame.
        struct Routing {
            enum Kind {
                owner,   // handed to the owner as a frame, as any other
                fed,     // fed to the terminal of registration `token`
                dropped, // no terminal takes the stream's output
            } kind = owner;
            QUuid token;
        };
        virtual ~OutputRoute() = default;
        // One batch's term.output frames, oldest first: one answer each, in order. A terminal
        // is fed each batch's output of its stream as one piece, and woken once.
        virtual std::vector<Routing> route(const std::vector<const DaemonFrame::TermOutput *> &outputs) = 0;
    };

    // The largest message, in bytes, that a socket takes; a larger one fails the receive.
    static constexpr qint64 kMaxMessageBytes = 4 * 1024 * 1024;
    // What may wait in the connection, counted as the texts' UTF-8 bytes, before it stops
    // reading: room for one message of the largest size, so that one such message never stops
    // the next from being read while it is decoded.
    static constexpr qint64 kMaxBacklogBytes = kMaxMessageBytes + 1024 * 1024;
    // The most text the reader's thread reads in one batch, unless one text is longer.
    static constexpr qint64 kBatchBytes = 256 * 1024;
    static constexpr int kProtocolVersion = 1;

    // Opens nothing. When any route carries the service's key, the plain routes are left out:
    // the pairing token then travels only inside the sealed channel.
    DaemonConnection(std::vector<ConnectionRoute> routes, QString token, ClientInfo client,
                     ConnectionTimings timings = {}, QObject *parent = nullptr);
    ~DaemonConnection() override;

    // Begins again at the first route; failures counted since the last welcome stay counted.
    void start();
    // Sends one frame while connected; otherwise drops it. True when the frame was handed to
    // the open socket (callers that must not count a dropped frame as delivered read this).
    bool send(const ClientFrame &frame);
    // Stops for good: closes the socket, reports offline, then finishes the event stream.
    void close();

    const State &state() const { return m_state; }
    // The routes tried, in order (after leaving out plain routes for a keyed service).
    const std::vector<ConnectionRoute> &routes() const { return m_routes; }
    // True once close() has run; finished() follows the events still queued.
    bool isFinished() const { return m_finishing; }
    // Bytes waiting now (texts not decoded, frames not delivered), the most that ever waited,
    // and whether the socket is not being read because of them.
    qint64 backlogBytes() const { return m_unreadBytes + m_undeliveredBytes + m_heldByOwner; }
    // Bytes of delivered frames the owner holds and has not applied yet (terminal output its
    // parser has still to read); they count with the backlog. Reading starts again as soon as
    // the owner says it holds less.
    void setHeldByOwner(qint64 bytes);
    qint64 backlogPeak() const { return m_backlogPeak; }
    bool isHoldingBack() const;
    // Terminal output is fed on the reader's thread where the route takes it (OutputRoute);
    // set before start().
    void setOutputRoute(std::shared_ptr<OutputRoute> route);
    // What waits to be written to the service (the socket's buffer and an owed pong).
    qint64 pendingWriteBytes() const;

    // The upgrade request for a route, or nothing when no address can be formed for it (a relay
    // address the builder refuses, or an endpoint whose host gives no URL).
    static std::optional<QNetworkRequest> makeRequest(const ConnectionRoute &route, const ConnectionTimings &timings);
    static bool isSealed(const ConnectionRoute &route);

    // How one received text reads: a frame, a text that is no frame (dropped), or a sealed text
    // that does not open (the connection starts again).
    struct Reading {
        bool opened = true;
        std::optional<DaemonFrame> frame;
        bool notUtf8 = false; // not opened because the text is not UTF-8: the socket refuses it
    };
    // A plain text.
    static Reading readPlain(QStringView text);
    // A sealed text, opened with the session, which counts it on success.
    static Reading readSealed(E2ESession &session, QStringView text);

Q_SIGNALS:
    void stateChanged(const quorvel::DaemonConnection::State &state);
    void frameReceived(const quorvel::DaemonFrame &frame);
    void latencyMeasured(double seconds);
    void routeEstablished(quorvel::ConnectionRoute::Kind kind, bool sealed);
    // The route fed a registration's terminal `frames` term.output frames of its session, in
    // their place among the other frames: once a batch, and again at a reset and after the
    // stream's term.closed. The bytes are not here: they went to the terminal.
    void outputRouted(const QString &sessionId, const QUuid &token, bool reset, int frames);
    void finished();

private:
    struct Frame {
        DaemonFrame frame;
        qint64 bytes; // the text it was read from
    };
    // Output the route fed: it stands for its frames among the events.
    struct Routed {
        QString sessionId;
        QUuid token;
        bool reset = false;
        int frames = 0;
        qint64 bytes = 0; // the texts it was read from
    };
    // A text read, and the length of the frame's text it held.
    struct Read {
        Reading reading;
        qint64 bytes = 0;
        std::optional<Routed> routed; // in place of the frame, which the route took
    };
    // A pong is handled in its place among the frames, so that it says the frames before it
    // were taken.
    struct Pong {
        double t;
        quint64 socket; // the socket generation it came on
        qint64 bytes;
    };
    struct Route {
        ConnectionRoute::Kind kind;
        bool sealed;
    };
    // Terminal output that came one after the other, between two other events: delivered in
    // turns, one frame of each session at a time and each session's in order, so that one
    // session's flood never keeps another's echo waiting behind it. Any other event delivers
    // every frame before it first.
    struct Turns {
        std::map<QString, std::deque<Frame>> bySession;
        std::deque<QString> order; // the sessions with frames waiting, the next first
    };
    using Event = std::variant<State, Frame, Pong, Route, Turns, Routed>;

    void connectRoute();
    void teardown();
    void scheduleReconnect();
    // The current socket ended (its peer closed, or it failed).
    void socketEnded();
    // Reconnects once the texts of a socket that ended are all handled.
    void readingSettled();
    void startPinging();
    void ping();
    void pong(double t);

    bool sendOn(const ClientFrame &frame, WebSocketClient *socket);
    bool write(WebSocketClient *socket, const QString &text);
    void writeFailed(WebSocketClient *socket);
    void receive(WebSocketClient *socket, const QByteArray &bytes, bool binary);
    // A text of the socket's was not UTF-8.
    void refuse(WebSocketClient *socket);
    // Reads the current socket's texts in the order they came, on the reader's thread: it
    // opens (on a sealed route) and decodes them in batches of what came while the last batch
    // was read, one after the other, without waiting for this thread to handle the last one,
    // and this thread only handles the frames, so that neither a frame of megabytes nor a
    // flood of small ones holds up the window while it is decoded, nor a busy window the
    // reading.
    void take(QByteArray text);
    void readDone(quint64 generation, std::vector<Read> batch, qint64 bytes, qint64 texts);
    void handleFrame(DaemonFrame frame, qint64 bytes);
    // Reads the socket, or stops reading it, by what waits.
    void paceReading();
    void stopForGood();

    const ConnectionRoute *currentRoute() const;
    bool currentRouteSealed() const;
    ClientFrame helloFrame() const;

    void setState(State state);
    void emitEvent(Event event);
    void deliver();

    std::vector<ConnectionRoute> m_routes;
    QString m_token;
    ClientInfo m_client;
    ConnectionTimings m_timings;

    WebSocketClient *m_task = nullptr;
    QStringList m_unsent;            // written once the current socket has opened
    QTimer *m_pingLoop = nullptr;
    QTimer *m_welcomeTimer = nullptr;
    State m_state;
    qint64 m_unansweredPings = 0;
    bool m_deliveredSincePing = false; // a frame reached the owner since the last ping
    std::map<double, std::chrono::steady_clock::time_point> m_pingSentAt;
    qint64 m_attempt = 0;
    qint64 m_routeIndex = 0;
    bool m_closedByUser = false;
    std::optional<E2ESession::Handshake> m_handshake;
    std::optional<E2ESession> m_e2e;

    // One thread of its own reads the texts, started by the first and kept while the connection
    // lives: a pool shared with other work could start a thread per batch.
    QThreadPool m_reader;
    // The texts not read yet, shared with the reader's thread, which runs while there are any.
    struct Inbox {
        struct Text {
            QByteArray text;
            quint64 generation;
            // Opens the sealed texts of its socket, on the reader's thread only; the main
            // thread seals with m_e2e. Null on a plain route.
            std::shared_ptr<E2ESession> opener;
        };
        std::mutex mutex;
        std::deque<Text> texts;
        bool running = false; // the reader's loop runs
        bool stopped = false; // the connection goes: nothing more is handed back
        quint64 generation = 0; // the current socket's: a batch of another is not fed
        std::shared_ptr<OutputRoute> route;
    };
    static void readLoop(const std::shared_ptr<Inbox> &inbox, DaemonConnection *connection);
    // The route's pass over one batch, under the inbox's lock: the frames it fed leave the
    // batch, and a Routed stands in for them.
    static void routeOutput(Inbox &inbox, quint64 generation, std::vector<Read> &batch);
    const std::shared_ptr<Inbox> m_inbox = std::make_shared<Inbox>();
    std::shared_ptr<E2ESession> m_opener; // the current socket's, handed with each text
    qint64 m_unreadBytes = 0;         // the texts taken and not handled yet
    qint64 m_unreadTexts = 0;
    qint64 m_undeliveredBytes = 0;    // the frames in m_events
    qint64 m_heldByOwner = 0;         // setHeldByOwner
    qint64 m_backlogPeak = 0;
    quint64 m_socketGeneration = 0;   // counts the sockets torn down: a read of an old one is dropped
    bool m_endedWhileReading = false; // the socket ended while its texts were still read

    std::deque<Event> m_events;
    bool m_deliveryScheduled = false;
    bool m_finishing = false;  // close() ran: nothing more is queued
    bool m_finished = false;   // finished() has been emitted
};

} // namespace quorvel

Q_DECLARE_METATYPE(quorvel::DaemonConnection::State)
