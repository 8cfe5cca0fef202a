/*
 * Carries one voice conversation over a WebSocket, with a VoiceWire translating both ways:
 * commands and audio become text frames, and arriving messages become events on a single signal.
 * Frames sent before the connection is up wait in a list and leave in order once it is. Errors, a
 * disconnect and a handshake timeout all end in the same close, which reports once and silences
 * everything after it.
 */
#include "Features/Voice/Engine/VoiceSocket.h"

using namespace Qt::StringLiterals;

namespace quorvel {

std::unique_ptr<VoiceSocket> VoiceSocket::create(const QString &token, const VoiceWire &wire, const VoiceEndpoints &endpoints)
{
    auto request = wire.request(token);
    if (!request || request->url().isEmpty())
        return nullptr;
    // The token is already in the request here, so the address is checked before a socket exists
    // that could send it.
    if (!VoiceProviders::isAllowedEndpoint(request->url(), endpoints.hosts(wire.provider())))
        return nullptr;
    return std::unique_ptr<VoiceSocket>(new VoiceSocket(std::move(*request), wire.clone()));
}

VoiceSocket::VoiceSocket(QNetworkRequest request, std::unique_ptr<VoiceWire> wire)
    : m_request(std::move(request)), m_wire(std::move(wire)), m_socket(kMaxMessageBytes)
{
    const VoiceTimings &timings = VoiceTimings::current();
    m_pinger.setInterval(timings.ping);
    m_handshake.setInterval(timings.handshake);
    m_handshake.setSingleShot(true);

    connect(&m_socket, &WebSocketClient::connected, this, [this] {
        m_handshake.stop();
        // The exchange empties the waiting list before the first frame goes out, so no frame is
        // sent twice.
        for (const QString &frame : std::exchange(m_waiting, {}))
            m_socket.sendTextMessage(frame);
    });
    connect(&m_socket, &WebSocketClient::messageReceived, this,
        [this](const QByteArray &bytes, bool) { received(QString::fromUtf8(bytes)); });
    connect(&m_socket, &WebSocketClient::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        // The first status found is kept, so a later error does not replace it before the wire
        // turns it into a reason.
        if (!m_status)
            m_status = m_socket.handshakeStatus();
        // A refused handshake may not disconnect: the socket was never connected.
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            lost();
    });
    connect(&m_socket, &WebSocketClient::disconnected, this, &VoiceSocket::lost);
    connect(&m_socket, &WebSocketClient::pong, this, [this] { ++m_pongs; });
    connect(&m_pinger, &QTimer::timeout, this, [this] {
        // The pinger runs from the start, so ticks during the handshake are skipped and not
        // counted.
        if (m_closed || m_socket.state() != QAbstractSocket::ConnectedState)
            return;
        ++m_pings;
        m_socket.ping();
    });
    connect(&m_handshake, &QTimer::timeout, this, [this] {
        m_socket.abort();
        lost();
    });
}

VoiceSocket::~VoiceSocket()
{
    // Disconnected first, so that the abort cannot call back into an object being destroyed;
    // destruction therefore reports no close.
    m_socket.disconnect(this);
    m_socket.abort();
}

void VoiceSocket::start()
{
    if (m_closed)
        return;
    m_handshake.start();
    m_pinger.start();
    m_socket.open(m_request);
}

void VoiceSocket::received(const QString &text)
{
    if (m_closed)
        return;
    const QDateTime at = QDateTime::currentDateTimeUtc();
    for (VoiceEvent &e : m_wire->decode(text, at)) {
        emit incoming(Event {std::move(e), at});
        // The owner may stop the socket while handling an event.
        if (m_closed)
            return;
    }
}

void VoiceSocket::lost()
{
    if (m_closed)
        return;
    const QString reason = m_socket.closeReason();
    // The wire may name a cause from the HTTP status or the close reason; the general sentence
    // stands in when it names none.
    close(m_wire->failure(m_status, reason).value_or(u"The connection was lost."_s));
}

void VoiceSocket::send(const VoiceCommand &command)
{
    if (m_closed)
        return;
    for (const QString &frame : m_wire->encode(command))
        sendText(frame);
}

void VoiceSocket::sendText(const QString &frame)
{
    // The owner configures right after the start, before the handshake is through.
    if (m_socket.state() == QAbstractSocket::ConnectedState)
        m_socket.sendTextMessage(frame);
    else
        m_waiting << frame;
}

void VoiceSocket::sendAudio(const QByteArray &pcm)
{
    if (m_closed)
        return;
    sendText(m_wire->audio(pcm));
}

void VoiceSocket::close(const QString &reason)
{
    if (m_closed)
        return;
    // Set before the signal, so an owner that calls stop or send while handling the close finds
    // the socket closed and gets no second report.
    m_closed = true;
    m_pinger.stop();
    m_handshake.stop();
    emit incoming(Closed {reason});
}

void VoiceSocket::stop()
{
    // Reported before the socket is touched: the disconnect that follows reaches lost(), which
    // then returns early, so the reason stays "Closed" and is not a lost connection.
    close(u"Closed"_s);
    m_waiting.clear();
    if (m_socket.state() == QAbstractSocket::ConnectedState)
        m_socket.close(QWebSocketProtocol::CloseCodeNormal);
    else
        m_socket.abort();
}

} // namespace quorvel
