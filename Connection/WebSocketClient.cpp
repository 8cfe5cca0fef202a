/*
 * Drives the client end of a WebSocket as a state machine fed by the signals of one TCP or TLS
 * socket. `m_phase` decides what each event means: open() starts the connection, socketConnected()
 * sends the upgrade request, readHandshake() checks the answer, and from then on readFrames()
 * turns bytes into messages and control frames. Reading stops while isReadHeld() is true, so
 * whatever lifts a hold has to schedule a read again. An end that comes from the peer or the
 * network waits until its last bytes are read, then passes through finishGone(); a breach of the
 * protocol goes through end() and drops the socket at once.
 */
#include "Connection/WebSocketClient.h"

#include "Connection/WebSocketFrame.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace quorvel {

namespace {

using namespace websocket;

// The text serves as close reason and error string when readFrame() refuses a header. The switch
// has no default, so a compiler can warn when a new Fault value has no text.
QString faultText(Fault fault)
{
    switch (fault) {
    case Fault::lengthOutOfRange:
        return WebSocketClient::tr("A frame's length is out of range.");
    case Fault::extension:
        return WebSocketClient::tr("A frame uses an extension that was not agreed.");
    case Fault::masked:
        return WebSocketClient::tr("The server masked a frame.");
    case Fault::unknownKind:
        return WebSocketClient::tr("A frame is of an unknown kind.");
    case Fault::controlSplitOrLong:
        return WebSocketClient::tr("A control frame is split or too long.");
    case Fault::outOfOrder:
        return WebSocketClient::tr("A message's frames are out of order.");
    case Fault::tooLarge:
        return WebSocketClient::tr("A message is larger than this connection takes.");
    case Fault::none:
        break;
    }
    return {};
}

// The key goes in as the base64 text that was sent, not as the 16 bytes behind it. The GUID is
// fixed by RFC 6455; the 20 bytes of SHA-1 become 28 characters of base64.
QByteArray acceptKey(const QByteArray &key)
{
    return QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
}

bool hasLineBreak(QByteArrayView text)
{
    return text.contains('\r') || text.contains('\n');
}

// True when the comma-separated header value holds the token, in any case.
bool listsToken(QByteArrayView value, QByteArrayView token)
{
    // "keep-alive, Upgrade" splits into "keep-alive" and " Upgrade"; trimmed and compared without
    // case, the second matches "upgrade". Whole pieces are compared, so "upgrades" does not match.
    for (const QByteArray &piece : value.toByteArray().split(','))
        if (piece.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// XORs the bytes in place with the key's four bytes in turn. The key is laid out big-endian, just
// as writeFrame() puts it on the wire, or the server would unmask to garbage. With key 0x01020304,
// the byte at index 5 uses k[1], which is 0x02.
void mask(char *data, qsizetype size, quint32 key)
{
    uchar k[4];
    qToBigEndian(key, k);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char(uchar(data[i]) ^ k[i & 3]);
}

} // namespace

WebSocketClient::WebSocketClient(qint64 maxMessageBytes, QObject *parent) : QObject(parent), m_maxMessageBytes(maxMessageBytes) {}

WebSocketClient::~WebSocketClient()
{
    // Detaches the socket's signals first, so that aborting it cannot call back into an object
    // being destroyed.
    releaseSocket();
}

qint64 WebSocketClient::bytesToWrite() const
{
    return m_socket ? m_socket->bytesToWrite() : 0;
}

// The six bytes are two of frame header and four of masking key; a control payload is short enough
// to need no wider length field.
qint64 WebSocketClient::pendingWriteBytes() const
{
    // An owed pong goes out as a header of six bytes and its payload.
    return bytesToWrite() + (m_owedPong ? 6 + m_owedPong->size() : 0);
}

bool WebSocketClient::isWriteHeld() const
{
    // Writes to a socket that is no longer connected never drain: they hold nothing back.
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    // An owed pong holds the reading by itself, however little waits. Without one the limit is
    // strict: exactly 1 MiB waiting still lets reading go on.
    return m_owedPong.has_value() || m_socket->bytesToWrite() > kMaxWriteBytes;
}

void WebSocketClient::setState(QAbstractSocket::SocketState state)
{
    // This is only what state() reports. The decisions in this class go by `m_phase` and the
    // socket's own state, so the two must be set together where both change.
    m_state = state;
}

void WebSocketClient::releaseSocket()
{
    // deleteLater() rather than delete: this can run inside the timer's own timeout, by way of
    // failUpgrade().
    if (m_upgradeTimer) {
        m_upgradeTimer->stop();
        m_upgradeTimer->deleteLater();
        m_upgradeTimer = nullptr;
    }
    // The order matters. The member is cleared first, so nothing reached from here finds the old
    // socket; the signals are cut before abort(), which would otherwise enter socketGone() at
    // once; and deletion waits for the event loop, since the caller may be a slot of this very
    // socket.
    if (QTcpSocket *socket = std::exchange(m_socket, nullptr)) {
        socket->disconnect(this);
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->abort();
        socket->deleteLater();
    }
}

// ---- opening -------------------------------------------------------------------------------

void WebSocketClient::open(const QNetworkRequest &request)
{
    // An earlier connection is dropped without any signal. Its results are reset below, but the
    // owner's settings (paused reading, the text check left to the owner) carry over to the new
    // connection.
    releaseSocket();
    m_request = request;
    m_answer.clear();
    m_handshakeStatus.reset();
    m_error = QAbstractSocket::UnknownSocketError;
    m_errorString.clear();
    m_closeCode = QWebSocketProtocol::CloseCodeNormal;
    m_closeReason.clear();
    m_closeSent = false;
    m_peerGone = false;
    m_closeReceived = false;
    m_heldError.reset();
    m_heldErrorString.clear();
    m_owedPong.reset();
    m_inFrame = false;
    m_inMessage = false;
    m_message.clear();
    m_control.clear();
    m_phase = Phase::upgrading;
    setState(QAbstractSocket::ConnectingState);

    const QUrl url = request.url();
    const QString scheme = url.scheme().toLower();
    const bool secure = scheme == QLatin1String("wss");
    if (!url.isValid() || url.host().isEmpty() || (!secure && scheme != QLatin1String("ws"))) {
        // Told from the loop, as every other failure is.
        QMetaObject::invokeMethod(this, [this] { failUpgrade(QAbstractSocket::HostNotFoundError, tr("This address cannot be opened.")); },
                                  Qt::QueuedConnection);
        return;
    }

    // QSslSocket is a QTcpSocket, so the code below treats both alike and asks with qobject_cast
    // where TLS makes a difference.
    QTcpSocket *socket = secure ? new QSslSocket(this) : new QTcpSocket(this);
    m_socket = socket;
    // The socket keeps at most this much of what came; past it the kernel holds the rest.
    socket->setReadBufferSize(kReadBufferBytes);
    // Qt drops options set before the socket exists in the kernel, so they are set once it is
    // connected (before a TLS handshake, which a plain connect precedes).
    connect(socket, &QAbstractSocket::connected, this, [socket] {
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, int(kKernelReadBytes));
    });
    connect(socket, &QIODevice::readyRead, this, &WebSocketClient::socketReadable);
    connect(socket, &QAbstractSocket::disconnected, this, &WebSocketClient::socketGone);
    connect(socket, &QAbstractSocket::errorOccurred, this, &WebSocketClient::socketFailed);
    connect(socket, &QIODevice::bytesWritten, this, &WebSocketClient::socketWritten);

    // The timer runs from here until the upgrade is accepted or the socket released, so it covers
    // name lookup, connecting, the TLS handshake and the server's answer together. A timeout of
    // zero sets no bound.
    if (const int timeout = request.transferTimeout(); timeout > 0) {
        m_upgradeTimer = new QTimer(this);
        m_upgradeTimer->setSingleShot(true);
        m_upgradeTimer->setInterval(timeout);
        connect(m_upgradeTimer, &QTimer::timeout, this, [this] {
            if (m_phase == Phase::upgrading)
                failUpgrade(QAbstractSocket::SocketTimeoutError, tr("The server did not answer in time."));
        });
        m_upgradeTimer->start();
    }

    if (auto *tls = qobject_cast<QSslSocket *>(socket)) {
        connect(tls, &QSslSocket::encrypted, this, &WebSocketClient::socketConnected);
        tls->connectToHostEncrypted(url.host(), quint16(url.port(443)));
    } else {
        connect(socket, &QAbstractSocket::connected, this, &WebSocketClient::socketConnected);
        socket->connectToHost(url.host(), quint16(url.port(80)));
    }
}

void WebSocketClient::socketConnected()
{
    if (m_phase != Phase::upgrading || !m_socket)
        return;
    const QUrl url = m_request.url();
    // Fully encoded, the path and query are plain ASCII, so toLatin1() loses nothing.
    QByteArray resource = url.path(QUrl::FullyEncoded).toLatin1();
    if (resource.isEmpty())
        resource = "/";
    if (url.hasQuery())
        resource += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // QUrl gives an IPv6 host without its brackets, and the colon tells it from a name: "::1" on
    // port 8080 becomes "[::1]:8080".
    if (host.contains(':'))
        host = '[' + host + ']';
    const bool secure = qobject_cast<QSslSocket *>(m_socket) != nullptr;
    host += ':' + QByteArray::number(url.port(secure ? 443 : 80));

    // 16 random bytes, filled as four 32-bit words. The base64 form is kept in `m_key`, because
    // readHandshake() needs it to check the server's accept value.
    QByteArray nonce(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(nonce.data()), nonce.size() / 4);
    m_key = nonce.toBase64();

    QByteArray upgrade;
    upgrade += "GET " + resource + " HTTP/1.1\r\n";
    upgrade += "Host: " + host + "\r\n";
    upgrade += "Upgrade: websocket\r\nConnection: Upgrade\r\n";
    upgrade += "Sec-WebSocket-Key: " + m_key + "\r\n";
    upgrade += "Sec-WebSocket-Version: 13\r\n";
    for (const QByteArray &name : m_request.rawHeaderList()) {
        const QByteArray value = m_request.rawHeader(name);
        // A header that would end the line early could add headers of its own.
        if (hasLineBreak(name) || hasLineBreak(value) || hasLineBreak(resource)) {
            failUpgrade(QAbstractSocket::ConnectionRefusedError, tr("The request holds a line break."));
            return;
        }
        upgrade += name + ": " + value + "\r\n";
    }
    upgrade += "\r\n";
    // Written in one piece at the end, so a request refused in the loop above has sent nothing.
    m_socket->write(upgrade);
}

void WebSocketClient::readHandshake()
{
    // Reading by whole lines leaves whatever follows the empty line in the socket, where
    // readFrames() finds it as the first frame. A line that is only partly there stays too, until
    // the next readyRead.
    while (m_phase == Phase::upgrading && m_socket && m_socket->canReadLine()) {
        const QByteArray line = m_socket->readLine(kMaxHandshakeBytes);
        m_answer += line;
        if (m_answer.size() > kMaxHandshakeBytes) {
            failUpgrade(QAbstractSocket::ConnectionRefusedError, tr("The server's answer is too long."));
            return;
        }
        if (line != "\r\n" && line != "\n")
            continue;

        // The whole answer is in: its status line, then its headers.
        const QList<QByteArray> lines = m_answer.split('\n');
        // "HTTP/1.1 101 Switching Protocols" gives "HTTP/1.1" and "101". value() yields an empty
        // array for a missing piece, so a short line fails the number check instead of reading
        // past the list.
        const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
        bool numeric = false;
        const int code = status.value(1).toInt(&numeric);
        if (!status.value(0).startsWith("HTTP/1.") || !numeric) {
            failUpgrade(QAbstractSocket::ConnectionRefusedError, tr("The server's answer is not HTTP."));
            return;
        }
        if (code != 101) {
            // Set before failUpgrade() emits, so that a slot of errorOccurred can already read the
            // status.
            m_handshakeStatus = code;
            failUpgrade(QAbstractSocket::ConnectionRefusedError, tr("The server refused the upgrade with status code: %1").arg(code));
            return;
        }
        QByteArray upgradeHeader, connectionHeader, accept, extensions, protocol;
        bool namesProtocol = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray &header = lines[i];
            const qsizetype colon = header.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = header.left(colon).trimmed().toLower();
            const QByteArray value = header.mid(colon + 1).trimmed();
            if (name == "upgrade")
                upgradeHeader = value;
            else if (name == "connection")
                connectionHeader = value;
            else if (name == "sec-websocket-accept")
                accept = value;
            else if (name == "sec-websocket-extensions")
                extensions = value;
            else if (name == "sec-websocket-protocol") {
                protocol = value;
                // Tells a header with an empty value, which is refused, from no header at all,
                // which is fine. If "a, b" was asked for, the answer "b" passes and "a, b" does
                // not, since the server has to pick one.
                namesProtocol = true;
            }
        }
        // A subprotocol is taken only when it is one of those asked for.
        if (namesProtocol && (protocol.contains(',') || !listsToken(m_request.rawHeader("Sec-WebSocket-Protocol"), protocol) || protocol.isEmpty())) {
            failUpgrade(QAbstractSocket::ConnectionRefusedError, tr("The server chose a subprotocol that was not asked for."));
            return;
        }
        // Connection may list several tokens, while Upgrade has to be "websocket" alone. The
        // accept value proves that the server read this request's key. Any extension is refused,
        // because the frame reader applies none.
        if (upgradeHeader.compare("websocket", Qt::CaseInsensitive) != 0 || !listsToken(connectionHeader, "upgrade")
            || accept != acceptKey(m_key) || !extensions.isEmpty()) {
            failUpgrade(QAbstractSocket::ConnectionRefusedError, tr("The server's answer is not a WebSocket upgrade."));
            return;
        }
        m_answer.clear();
        if (m_upgradeTimer) {
            m_upgradeTimer->stop();
            m_upgradeTimer->deleteLater();
            m_upgradeTimer = nullptr;
        }
        // The phase changes before the signal, so a slot of `connected` can send at once: the send
        // methods refuse in any phase but open.
        m_phase = Phase::open;
        setState(QAbstractSocket::ConnectedState);
        Q_EMIT connected();
        // Frames may have come right behind the answer.
        scheduleRead();
        return;
    }
    // The check in the loop sees only finished lines. This one catches a server that sends on and
    // on without a line break.
    if (m_phase == Phase::upgrading && m_socket && m_socket->bytesAvailable() > kMaxHandshakeBytes)
        failUpgrade(QAbstractSocket::ConnectionRefusedError, tr("The server's answer is too long."));
}

void WebSocketClient::failUpgrade(QAbstractSocket::SocketError error, const QString &why)
{
    // Only the first failure is told: a late timeout or a queued call finds the phase changed and
    // does nothing.
    if (m_phase != Phase::upgrading)
        return;
    // Phase, error and socket are settled before the signals go out, so slots see a connection
    // that has already ended.
    m_phase = Phase::closed;
    m_error = error;
    m_errorString = why;
    releaseSocket();
    setState(QAbstractSocket::UnconnectedState);
    Q_EMIT errorOccurred(error);
    Q_EMIT disconnected();
}

// ---- the socket's events -------------------------------------------------------------------

void WebSocketClient::socketReadable()
{
    // Reached from readyRead and from the queued call of scheduleRead(), so the phase is looked at
    // when it runs, not when it was scheduled.
    if (m_phase == Phase::upgrading)
        readHandshake();
    else
        readFrames();
}

void WebSocketClient::scheduleRead()
{
    // At most one read is queued at a time. The flag is cleared before the read starts, so that
    // readFrames() can queue its own next turn.
    if (m_readScheduled)
        return;
    m_readScheduled = true;
    QMetaObject::invokeMethod(this, [this] {
        m_readScheduled = false;
        socketReadable();
    }, Qt::QueuedConnection);
}

void WebSocketClient::socketFailed(QAbstractSocket::SocketError error)
{
    if (m_phase == Phase::upgrading) {
        failUpgrade(error, m_socket ? m_socket->errorString() : QString());
        return;
    }
    if (m_phase == Phase::closed || m_phase == Phase::idle)
        return;
    // The peer ended the stream with some of what it sent unread (a last error, say): that is
    // read and delivered first, and the end told after it.
    if (error == QAbstractSocket::RemoteHostClosedError && m_socket && m_socket->bytesAvailable() > 0 && !m_closeReceived) {
        // finishGone() tells this error once the remaining bytes are read.
        m_heldError = error;
        m_heldErrorString = m_socket->errorString();
        m_peerGone = true;
        // A pong cannot reach a peer that has gone, and an owed one would hold up the reading
        // while the socket still counts as connected.
        m_owedPong.reset();
        setState(QAbstractSocket::ClosingState);
        if (!isReadHeld())
            scheduleRead();
        return;
    }
    m_error = error;
    if (m_socket)
        m_errorString = m_socket->errorString();
    // A slot may call abort() here, so `m_socket` is tested again afterwards.
    Q_EMIT errorOccurred(error);
    // A socket that failed while connected goes: `disconnected` follows once it has.
    if (m_socket && m_socket->state() == QAbstractSocket::UnconnectedState)
        socketGone();
}

void WebSocketClient::socketGone()
{
    if (m_phase == Phase::upgrading) {
        failUpgrade(QAbstractSocket::RemoteHostClosedError, tr("The server closed the connection."));
        return;
    }
    if (m_phase == Phase::closed || m_phase == Phase::idle)
        return;
    // What the peer sent before it went is still read, in its turn (a last error, say); once
    // its close frame came, nothing after it is.
    if (m_socket && m_socket->bytesAvailable() > 0 && !m_closeReceived) {
        // The phase stays as it was, so readFrames() goes on delivering; only the reported state
        // moves to closing. If reading is paused now, setReadPaused() picks this up on resuming.
        m_peerGone = true;
        m_owedPong.reset();
        if (m_phase == Phase::open)
            setState(QAbstractSocket::ClosingState);
        if (!isReadHeld())
            scheduleRead();
        return;
    }
    finishGone();
}

void WebSocketClient::finishGone()
{
    // Both the socket's error and its `disconnected` can lead here; the end is told once.
    if (m_phase == Phase::closed || m_phase == Phase::idle)
        return;
    m_phase = Phase::closed;
    // Without a close frame in either direction the code is 1006. Otherwise the code that close()
    // or control() stored stands.
    if (!m_closeSent && !m_closeReceived)
        m_closeCode = QWebSocketProtocol::CloseCodeAbnormalDisconnection;
    releaseSocket();
    setState(QAbstractSocket::UnconnectedState);
    // A held error comes before `disconnected`, and taking it out of the member keeps it from
    // being told twice.
    if (const auto error = std::exchange(m_heldError, std::nullopt)) {
        m_error = *error;
        m_errorString = m_heldErrorString;
        Q_EMIT errorOccurred(*error);
    }
    Q_EMIT disconnected();
}

// ---- reading frames ------------------------------------------------------------------------

void WebSocketClient::setReadPaused(bool paused)
{
    if (m_paused == paused)
        return;
    // A peer that has gone raises no more signals, so resuming has to schedule a read even with
    // nothing left in the buffer; otherwise `disconnected` would not be told.
    m_paused = paused;
    // What waits in the socket's buffer raised no signal of its own: it is taken up now.
    if (!isReadHeld() && m_socket && (m_socket->bytesAvailable() > 0 || m_peerGone))
        scheduleRead();
}

void WebSocketClient::socketWritten()
{
    // The pong goes first, because while it is owed isReadHeld() stays true and the read below
    // would not be scheduled.
    answerPing();
    if (!isReadHeld() && m_socket && m_socket->bytesAvailable() > 0)
        scheduleRead();
}

void WebSocketClient::answerPing()
{
    if (!m_owedPong || !m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    // With 64 KiB or more still waiting the pong stays owed, and socketWritten() tries again as
    // the buffer drains.
    if (m_socket->bytesToWrite() >= kPongRoomBytes)
        return;
    const QByteArray payload = *std::exchange(m_owedPong, std::nullopt);
    writeFrame(pongFrame, payload);
}

void WebSocketClient::readFrames()
{
    QElapsedTimer pass;
    pass.start();
    // All conditions are tested anew for each frame, since a slot run by the last one may have
    // paused the reading, closed or aborted.
    while (!isReadHeld() && !m_closeReceived && m_socket && (m_phase == Phase::open || m_phase == Phase::closing)) {
        // The time is checked between frames only: a slot that takes longer than the slice is not
        // cut short, but the next frame then waits for another turn of the loop.
        if (pass.elapsed() >= kReadSlice.count()) {
            // Also when all is read of a peer that has gone: its end is told in the next turn.
            if (m_socket->bytesAvailable() > 0 || m_peerGone)
                scheduleRead();
            return;
        }
        if (!readFrame())
            break;
    }
    // The peer went before all it sent was read: once that is read (or its close came), the
    // socket goes too.
    if (m_peerGone && (!m_paused || m_closeReceived) && m_socket && (m_phase == Phase::open || m_phase == Phase::closing))
        finishGone();
}

bool WebSocketClient::readFrame()
{
    if (!m_inFrame) {
        // The header is only peeked at, so an incomplete one stays in the socket and is looked at
        // again when more has come. A failed peek, -1, counts as no bytes.
        char head[kMaxHeaderBytes];
        const qint64 seen = m_socket->peek(head, sizeof head);
        const Header header = readHeader(QByteArrayView(head, std::max<qint64>(seen, 0)), m_inMessage, m_message.size(), m_maxMessageBytes);
        if (header.status == Header::Status::needMore)
            return false;
        if (header.status == Header::Status::fault) {
            fail(QWebSocketProtocol::CloseCode(closeCodeFor(header.fault)), faultText(header.fault));
            return false;
        }
        const bool final = header.final;
        const quint8 opcode = header.opcode;
        const qint64 length = header.length;
        const qsizetype size = header.size;
        // Only a message's first data frame starts it afresh. A continuation adds to `m_message`,
        // and a control frame between two parts leaves it alone, as its payload goes to
        // `m_control`.
        if (!header.isControl() && opcode != continuation) {
            m_inMessage = true;
            m_messageBinary = opcode == binary;
            m_message.clear();
            m_message.reserve(qsizetype(length));
        }
        m_socket->skip(size);
        // From here the header is consumed. If the payload is not all there, the next call skips
        // this block and goes on with `m_frameLeft`.
        m_inFrame = true;
        m_frameFinal = final;
        m_frameOpcode = opcode;
        m_frameLeft = length;
        m_control.clear();
    }

    // The opcode's 0x08 bit marks control frames: 0x9 (ping) has it, 0x2 (binary) does not.
    const bool isControl = m_frameOpcode & 0x08;
    if (m_frameLeft > 0) {
        // The whole rest of the frame is asked for, not only what waits: a read the socket's
        // buffer cannot fill is what lets a socket whose buffer was full read from the kernel
        // again.
        QByteArray &into = isControl ? m_control : m_message;
        const qsizetype at = into.size();
        // Grown to the full rest, then cut back to what came. With 1000 bytes left and 300 read,
        // the buffer ends 300 longer, `m_frameLeft` becomes 700 and the call returns false.
        into.resize(at + qsizetype(m_frameLeft));
        const qint64 got = m_socket->read(into.data() + at, m_frameLeft);
        into.resize(at + qsizetype(std::max<qint64>(got, 0)));
        if (got <= 0)
            return false;
        m_frameLeft -= got;
        if (m_frameLeft > 0)
            return false;
    }
    // A frame without payload arrives here directly. The frame's state is settled before the
    // handlers below run the owner's slots, which may abort or open again.
    m_inFrame = false;
    if (isControl)
        control(m_frameOpcode, std::exchange(m_control, {}));
    else if (m_frameFinal)
        finishMessage();
    return true;
}

void WebSocketClient::finishMessage()
{
    m_inMessage = false;
    // Taken out of the member first, so a slot that calls abort() does not clear the bytes it was
    // handed.
    QByteArray message = std::exchange(m_message, {});
    // Checked on the whole message, because one character's bytes may be split between two frames.
    if (!m_messageBinary && !m_ownerChecksText && !QByteArrayView(message).isValidUtf8()) {
        fail(QWebSocketProtocol::CloseCodeWrongDatatype, tr("A text message is not UTF-8."));
        return;
    }
    Q_EMIT messageReceived(message, m_messageBinary);
}

void WebSocketClient::control(quint8 opcode, const QByteArray &payload)
{
    switch (opcode) {
    // After this side's close frame no other frame may follow, so a ping is then left unanswered.
    case pingFrame:
        if (m_closeSent)
            break;
        // Pings that come faster than their pongs leave are answered once, with the latest.
        m_owedPong = payload;
        answerPing();
        break;
    case pongFrame:
        Q_EMIT pong(payload);
        break;
    case closeFrame: {
        const Close close = readClose(payload);
        if (close.refusedWith) {
            fail(QWebSocketProtocol::CloseCode(close.refusedWith),
                 close.refusedWith == closeWrongDatatype ? tr("The server's close reason is not UTF-8.") : tr("The server's close frame breaks the protocol."));
            return;
        }
        const auto code = QWebSocketProtocol::CloseCode(close.code);
        m_closeCode = code;
        m_closeReason = close.reason;
        m_closeReceived = true;
        m_owedPong.reset();
        // When close() was called first, the peer's frame is already the answer to it and nothing
        // is sent back. Otherwise the peer's own code is returned to it.
        if (!m_closeSent) {
            QByteArray answer(2, Qt::Uninitialized);
            qToBigEndian(quint16(code), answer.data());
            writeFrame(closeFrame, answer);
            m_closeSent = true;
        }
        m_phase = Phase::closing;
        setState(QAbstractSocket::ClosingState);
        // Unlike abort(), this lets the close frame just written go out first. The socket's
        // `disconnected` then leads to finishGone().
        if (m_socket)
            m_socket->disconnectFromHost();
        break;
    }
    default:
        break;
    }
}

void WebSocketClient::fail(QWebSocketProtocol::CloseCode code, const QString &why)
{
    // No errorOccurred here: the owner learns the cause from closeCode(), closeReason() and
    // errorString(). When the connection had already ended, nothing is told again.
    if (end(code, why))
        Q_EMIT disconnected();
}

void WebSocketClient::refuseText()
{
    // The owner calls this from its own code, so the signal is queued instead of running its slots
    // inside the call.
    if (end(QWebSocketProtocol::CloseCodeWrongDatatype, tr("A text message is not UTF-8.")))
        QMetaObject::invokeMethod(this, [this] { Q_EMIT disconnected(); }, Qt::QueuedConnection);
}

bool WebSocketClient::end(QWebSocketProtocol::CloseCode code, const QString &why)
{
    if (m_phase != Phase::open && m_phase != Phase::closing)
        return false;
    m_owedPong.reset();
    if (!m_closeSent && m_socket) {
        QByteArray payload(2, Qt::Uninitialized);
        qToBigEndian(quint16(code), payload.data());
        writeFrame(closeFrame, payload);
        // abort() below discards what is still buffered, so the close frame is pushed to the
        // kernel first.
        m_socket->flush();
        m_closeSent = true;
    }
    // abort() leaves these three alone, so they can still be read when `disconnected` arrives.
    m_closeCode = code;
    m_closeReason = why;
    m_errorString = why;
    // Gone at once: a peer that sent too much is not read any further.
    abort();
    return true;
}

// ---- writing -------------------------------------------------------------------------------

qint64 WebSocketClient::writeFrame(quint8 opcode, QByteArrayView payload)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return -1;
    QByteArray frame;
    const qsizetype length = payload.size();
    // The longest header is 14 bytes: two fixed, eight of length and four of key.
    frame.reserve(14 + length);
    // 0x80 marks a final frame: each message goes out as a single frame.
    frame.append(char(0x80 | opcode));
    // The second byte holds the mask bit and a short length or a marker for a wider one. A length
    // of 5 gives 0x85; 300 gives 0xFE, then 0x01 0x2C; 70000 gives 0xFF, then eight bytes.
    if (length < 126) {
        frame.append(char(0x80 | length));
    } else if (length <= 0xFFFF) {
        frame.append(char(0x80 | 126));
        uchar wide[2];
        qToBigEndian(quint16(length), wide);
        frame.append(reinterpret_cast<const char *>(wide), 2);
    } else {
        frame.append(char(0x80 | 127));
        uchar wide[8];
        qToBigEndian(quint64(length), wide);
        frame.append(reinterpret_cast<const char *>(wide), 8);
    }
    // A new key for each frame, as the protocol requires of clients.
    const quint32 key = QRandomGenerator::global()->generate();
    uchar keyBytes[4];
    qToBigEndian(key, keyBytes);
    frame.append(reinterpret_cast<const char *>(keyBytes), 4);
    // Only the payload is masked, and in the frame's own copy, so the caller's bytes stay as they
    // were.
    const qsizetype at = frame.size();
    frame.append(payload.data(), length);
    mask(frame.data() + at, length, key);
    if (m_socket->write(frame) != frame.size())
        return -1;
    // The payload's length, not the frame's. The bytes may still wait in the socket's buffer.
    return length;
}

qint64 WebSocketClient::sendTextMessage(QByteArrayView utf8)
{
    if (m_phase != Phase::open)
        return -1;
    return writeFrame(text, utf8);
}

qint64 WebSocketClient::sendBinaryMessage(QByteArrayView bytes)
{
    if (m_phase != Phase::open)
        return -1;
    return writeFrame(binary, bytes);
}

// A payload too long for a control frame is cut, and outside the open phase the call does nothing.
void WebSocketClient::ping(const QByteArray &payload)
{
    if (m_phase == Phase::open)
        writeFrame(pingFrame, QByteArrayView(payload).first(std::min<qsizetype>(payload.size(), kMaxControlPayload)));
}

void WebSocketClient::close(QWebSocketProtocol::CloseCode code, const QString &reason)
{
    // Before the upgrade there is no WebSocket to send a close frame on. The attempt is dropped,
    // and no signal follows.
    if (m_phase == Phase::upgrading) {
        abort();
        return;
    }
    if (m_phase != Phase::open)
        return;
    QByteArray payload(2, Qt::Uninitialized);
    qToBigEndian(quint16(code), payload.data());
    // The code takes two bytes of the control payload, and the reason gets what is left.
    payload += reason.toUtf8().left(kMaxControlPayload - 2);
    m_owedPong.reset();
    writeFrame(closeFrame, payload);
    m_socket->flush();
    m_closeSent = true;
    m_closeCode = code;
    m_closeReason = reason;
    // Messages still on their way are read and delivered in this phase, until the peer's close
    // frame comes.
    m_phase = Phase::closing;
    setState(QAbstractSocket::ClosingState);
    // The peer answers the close and ends the connection; one that does not is dropped.
    QTimer::singleShot(2000, this, [this] {
        if (m_phase == Phase::closing && m_socket)
            m_socket->abort();
    });
}

void WebSocketClient::abort()
{
    // Emits nothing, because releaseSocket() cuts the socket's signals before dropping it. A
    // caller that wants `disconnected` told emits it itself, as fail() and refuseText() do.
    m_phase = Phase::closed;
    m_owedPong.reset();
    m_inFrame = false;
    m_inMessage = false;
    m_message.clear();
    releaseSocket();
    setState(QAbstractSocket::UnconnectedState);
}

} // namespace quorvel
