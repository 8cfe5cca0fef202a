#pragma once

// The voice providers' stand-in: both realtime dialects on one loopback port, taking only
// tokens the stand-in service minted, with a control port of /test/ hooks.

#include "../standin/HttpExchange.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <map>
#include <memory>
#include <optional>

namespace quorvel::standin {

struct VoiceStandinOptions {
    quint16 port = 0;
    quint16 controlPort = 0;
    QByteArray secret;
    // Raw 16-bit mono PCM at 24 kHz, sent as the reply; silence when empty.
    QByteArray replyAudio;
    // {"heard": text, "said": text, "usage": {...}, "toolCalls": [{"name":..., "arguments": {...}}]}
    QJsonObject script;
    // Milliseconds between two 100 ms reply chunks (100 is real time).
    int paceMs = 100;
    // Root mean square of a 20 ms frame above which it counts as speech.
    double speechLevel = 600;
};

class VoiceStandin : public QObject {
    Q_OBJECT

public:
    explicit VoiceStandin(VoiceStandinOptions options, QObject *parent = nullptr);
    bool listen(QString *error);
    quint16 port() const { return m_listener.serverPort(); }
    quint16 controlPort() const { return m_control.serverPort(); }

private:
    enum class Dialect { openAI, gemini };
    struct Reply {
        QString item;
        qsizetype sentBytes = 0;
        bool withCalls = false;
        QTimer timer;
    };
    struct Client {
        QWebSocket *socket = nullptr;
        Dialect dialect = Dialect::openAI;
        qint64 frames = 0;          // microphone frames received
        int voiced = 0;             // consecutive voiced 20 ms frames
        int silent = 0;             // consecutive silent 20 ms frames while speaking
        std::optional<qint64> speechStart;
        qint64 partial = 0;         // samples of the current 20 ms frame
        double energy = 0;
        int items = 0;
        bool toolsUsed = false;
        std::unique_ptr<Reply> reply;
    };

    void route(QTcpSocket *socket);
    std::optional<HttpResponse> refusal(const HttpRequest &request);
    void accept();
    void message(Client &c, const QString &text);
    void microphone(Client &c, const QByteArray &pcm);
    void speechStarted(Client &c, qint64 atMs);
    void speechStopped(Client &c, qint64 atMs);
    void startReply(Client &c);
    void replyChunk(Client &c);
    void endReply(Client &c, bool completed);
    void send(Client &c, const QJsonObject &frame);
    QString nextItem(Client &c, const char *kind);
    HttpResponse control(const HttpRequest &request);
    QList<QPointer<QWebSocket>> openSockets() const;

    VoiceStandinOptions m_options;
    QTcpServer m_listener;
    QTcpServer m_control;
    QWebSocketServer m_server {QStringLiteral("quorvel-voice-standin"), QWebSocketServer::NonSecureMode};
    std::map<QWebSocket *, Client> m_clients;
    QSet<QString> m_spentTokens;
    std::optional<int> m_refuseWith;
    // The next connections that are closed as soon as they open, with this code and reason.
    int m_dropNext = 0;
    int m_dropCode = 1000;
    QString m_dropReason;
    // What the tests read back.
    QJsonArray m_frames;
    QJsonArray m_truncations;
    QJsonArray m_toolOutputs;
    QJsonArray m_speech;
    QJsonArray m_replies;
    qint64 m_audioFrames = 0;
    int m_audioChunks = 0;
    int m_handshakes = 0;
};

} // namespace quorvel::standin
