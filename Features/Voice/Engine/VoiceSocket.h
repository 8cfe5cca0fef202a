#pragma once

// One WebSocket connection to a realtime voice provider for one command-center connection.
// Its wire builds the opening request and decodes every message; the owner gets the events,
// stamped with their arrival, and then exactly one `closed`, last. It never reconnects.

#include "Features/Voice/Model/VoiceSettings.h"
#include "Features/Voice/Model/VoiceWire.h"
#include "Connection/WebSocketClient.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>
#include <variant>

namespace quorvel {

class VoiceSocket : public QObject {
    Q_OBJECT

public:
    struct Event {
        VoiceEvent event;
        QDateTime at;
        bool operator==(const Event &) const = default;
    };
    struct Closed {
        QString reason;
        bool operator==(const Closed &) const = default;
    };
    using Incoming = std::variant<Event, Closed>;

    static constexpr qint64 kMaxMessageBytes = 16 * 1024 * 1024;

    // None when the wire gives no request or the endpoint is neither the provider's own host
    // over wss nor this machine. Nothing is connected yet.
    static std::unique_ptr<VoiceSocket> create(const QString &token, const VoiceWire &wire,
        const VoiceEndpoints &endpoints = VoiceEndpoints::fromSettings());
    ~VoiceSocket() override;

    void start();
    // Failed sends are ignored; after the close nothing is sent.
    void send(const VoiceCommand &command);
    void sendAudio(const QByteArray &pcm);
    // Ends the connection on the owner's wish: `closed` "Closed".
    void stop();

    bool isClosed() const { return m_closed; }
    // While paused nothing more is read from the provider, which TCP then holds back.
    void setReadPaused(bool paused) { m_socket.setReadPaused(paused); }
    bool isReadPaused() const { return m_socket.isReadPaused(); }
    // Keep-alive pings sent and pongs that came back.
    int pingsSent() const { return m_pings; }
    int pongsReceived() const { return m_pongs; }

signals:
    void incoming(const quorvel::VoiceSocket::Incoming &item);

private:
    VoiceSocket(QNetworkRequest request, std::unique_ptr<VoiceWire> wire);
    void received(const QString &text);
    void lost();
    void sendText(const QString &frame);
    void close(const QString &reason);

    QNetworkRequest m_request;
    std::unique_ptr<VoiceWire> m_wire;
    WebSocketClient m_socket;
    // Frames sent before the handshake finished, in order.
    QStringList m_waiting;
    QTimer m_pinger;
    QTimer m_handshake;
    bool m_closed = false;
    // The refused handshake's HTTP status, once known.
    std::optional<int> m_status;
    int m_pings = 0;
    int m_pongs = 0;
};

} // namespace quorvel

Q_DECLARE_METATYPE(quorvel::VoiceSocket::Incoming)
