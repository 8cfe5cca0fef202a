#pragma once

// The client end of one WebSocket (RFC 6455), over TCP (ws) or TLS (wss), whose owner decides
// when more is read.
//
// Qt's own socket reads whatever the peer sends as fast as it comes and hands every message on
// at once, so a peer that sends faster than its messages are used fills the process's memory.
// Here the underlying socket keeps at most `kReadBufferBytes` of what came, and while the owner
// has paused the reading (setReadPaused) nothing more is taken from it: the kernel's buffers
// fill, and TCP holds the peer to the owner's pace.
//
// Messages are handed on whole, one `messageReceived` each; a message or frame longer than
// the limit closes the socket at its header, before its payload is read. The peer's pings are
// answered and its close is answered. Every signal is emitted from the event loop, never from
// inside open(), send, close() or abort().
//
// The write side is bounded too: while more than `kMaxWriteBytes` waits to be written, or a
// pong is owed that the socket has no room for, nothing more is read, so a peer that sends and
// never reads is held back by its own unread answers. Pings that come while a pong waits are
// answered once, with the latest one's payload (RFC 6455 allows it).
//
// The peer's last words are kept: when it ends the connection, what it sent before is still
// read and delivered, and only then are the error and `disconnected` told. Nothing after its
// close frame is delivered.

#include <QAbstractSocket>
#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QWebSocketProtocol>

#include <chrono>
#include <optional>

class QTcpSocket;
class QTimer;

namespace quorvel {

class WebSocketClient : public QObject {
    Q_OBJECT
public:
    // What the underlying socket may hold that was read but not yet taken: about what one turn
    // of the event loop reads, so that the reading keeps up with a fast peer (a smaller
    // buffer caps each turn's read at its size).
    static constexpr qint64 kReadBufferBytes = 2 * 1024 * 1024;
    // What the kernel may hold for this socket that it has not read: a fixed bound, where
    // Linux would grow the buffer to tens of MiB on a fast link, all of it ahead of the next
    // message (a typed letter's echo behind a flood) while reading is paused. Ample for the
    // bandwidth of a distant peer's round trip.
    static constexpr qint64 kKernelReadBytes = 1024 * 1024;
    // The longest upgrade answer (status line and headers).
    static constexpr qsizetype kMaxHandshakeBytes = 16 * 1024;
    // How long one turn of the event loop reads (the owner's handling of each message
    // included); what is left is read in the next turn, so that a burst of messages never
    // holds the loop for long.
    static constexpr std::chrono::milliseconds kReadSlice {8};
    // What may wait to be written (past what the kernel took) before reading pauses.
    static constexpr qint64 kMaxWriteBytes = 1024 * 1024;
    // A pong is written at once while less than this waits to be written; otherwise it is owed,
    // and reading pauses until it has gone.
    static constexpr qint64 kPongRoomBytes = 64 * 1024;

    explicit WebSocketClient(qint64 maxMessageBytes, QObject *parent = nullptr);
    ~WebSocketClient() override;

    // Connects to the request's ws or wss address and asks for the upgrade with the request's
    // raw headers. The request's transfer timeout, when set, bounds the time to the upgrade.
    void open(const QNetworkRequest &request);
    // One text message (the bytes are UTF-8), or a binary one. The answer is the number of bytes
    // handed to the socket, or -1 when it is not open.
    qint64 sendTextMessage(QByteArrayView utf8);
    qint64 sendTextMessage(const QString &text) { return sendTextMessage(QByteArrayView(text.toUtf8())); }
    qint64 sendBinaryMessage(QByteArrayView bytes);
    void ping(const QByteArray &payload = {});
    // Sends a close frame and closes once the peer answers it (or a little later without one).
    void close(QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodeNormal, const QString &reason = {});
    void abort();

    // Text messages are handed on unchecked: the owner checks that each is UTF-8 (away from
    // the thread that reads the socket) and calls refuseText() for one that is not.
    void leaveTextCheckToOwner() { m_ownerChecksText = true; }
    // Ends the connection as for a text message that is not UTF-8 (close code 1007), at once;
    // `disconnected` follows from the event loop.
    void refuseText();

    // While paused nothing more is read from the socket; resuming takes up what waits.
    void setReadPaused(bool paused);
    bool isReadPaused() const { return m_paused; }
    // Nothing is read now: the owner paused the reading, or what waits to be written holds it.
    bool isReadHeld() const { return m_paused || isWriteHeld(); }
    bool isWriteHeld() const;

    // Unconnected, connecting (also while upgrading), connected, closing.
    QAbstractSocket::SocketState state() const { return m_state; }
    QAbstractSocket::SocketError error() const { return m_error; }
    QString errorString() const { return m_errorString; }
    // The HTTP status of an upgrade the peer refused.
    std::optional<int> handshakeStatus() const { return m_handshakeStatus; }
    QWebSocketProtocol::CloseCode closeCode() const { return m_closeCode; }
    QString closeReason() const { return m_closeReason; }
    qint64 bytesToWrite() const;
    // The bytes this client holds to write: the socket's buffer and an owed pong.
    qint64 pendingWriteBytes() const;

Q_SIGNALS:
    void connected();
    // One whole message: a text message's bytes are valid UTF-8, unless the owner checks them.
    void messageReceived(const QByteArray &bytes, bool binary);
    void pong(const QByteArray &payload);
    void disconnected();
    void errorOccurred(QAbstractSocket::SocketError error);

private:
    enum class Phase { idle, upgrading, open, closing, closed };

    void socketConnected();
    void socketReadable();
    void socketGone();
    void finishGone();
    void socketFailed(QAbstractSocket::SocketError error);
    void socketWritten();
    void answerPing();
    void scheduleRead();
    void readHandshake();
    void readFrames();
    // Reads one frame, or as much of its payload as has come; false when it needs more bytes
    // (or the socket failed).
    bool readFrame();
    void finishMessage();
    void control(quint8 opcode, const QByteArray &payload);
    void fail(QWebSocketProtocol::CloseCode code, const QString &why);
    // fail() without telling it; false when the socket was not open.
    bool end(QWebSocketProtocol::CloseCode code, const QString &why);
    void failUpgrade(QAbstractSocket::SocketError error, const QString &why);
    qint64 writeFrame(quint8 opcode, QByteArrayView payload);
    void setState(QAbstractSocket::SocketState state);
    void releaseSocket();

    const qint64 m_maxMessageBytes;
    QTcpSocket *m_socket = nullptr;
    QTimer *m_upgradeTimer = nullptr;
    QNetworkRequest m_request;
    QByteArray m_key;
    QByteArray m_answer;

    Phase m_phase = Phase::idle;
    QAbstractSocket::SocketState m_state = QAbstractSocket::UnconnectedState;
    QAbstractSocket::SocketError m_error = QAbstractSocket::UnknownSocketError;
    QString m_errorString;
    std::optional<int> m_handshakeStatus;
    QWebSocketProtocol::CloseCode m_closeCode = QWebSocketProtocol::CloseCodeNormal;
    QString m_closeReason;
    bool m_closeSent = false;
    // The peer closed the connection while some of what it sent was still to be read.
    bool m_peerGone = false;
    // The peer's close frame came: nothing after it is read.
    bool m_closeReceived = false;
    bool m_ownerChecksText = false;
    // The socket's failure, told once what came before it is read.
    std::optional<QAbstractSocket::SocketError> m_heldError;
    QString m_heldErrorString;
    // The payload of the latest ping not answered yet.
    std::optional<QByteArray> m_owedPong;

    bool m_paused = false;
    bool m_readScheduled = false;

    // The frame being read.
    bool m_inFrame = false;
    bool m_frameFinal = false;
    quint8 m_frameOpcode = 0;
    qint64 m_frameLeft = 0;
    QByteArray m_control;
    // The message being put together from its frames.
    bool m_inMessage = false;
    bool m_messageBinary = false;
    QByteArray m_message;
};

} // namespace quorvel
