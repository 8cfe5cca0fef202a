#pragma once

// The stand-in background service: a WebSocket "/ws" and GET "/health" on one port, the
// control interface on another, pairing by minted code, the sealed channel, and scripted
// sessions. Everything runs on the main event loop of the quorvel-standin process.

#include "Flood.h"
#include "Launcher.h"
#include "Script.h"
#include "ServiceChannel.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>

#include <map>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QTimer;
class QWebSocket;
class QWebSocketServer;

namespace quorvel::standin {

struct HttpRequest;
struct HttpResponse;

struct Options {
    quint16 wsPort = 7788;
    quint16 controlPort = 7789;
    QString version = QStringLiteral("0.1.10");
    QString stateDir;      // empty: nothing is kept between runs
    bool welcome = true;   // false: hellos are never answered
    bool pong = true;      // false: pings are never answered
    bool restarts = true;  // false: started by hand, so it cannot restart itself
    quint16 sharePort = 0; // the share-link service's port (0 picks a free one)
    QString foldersHome;   // the folder that "~" lists; empty: the home folder
    std::optional<quint16> relayPort; // set: the relay's connect path listens there (Relay.cpp)
    bool sealed = true;    // false: an older service without the sealed channel
    QByteArray voiceSecret;      // shared with quorvel-voice-standin; tokens are made with it
    int voiceTokenSeconds = 600; // lifetime of a minted voice token
    bool voiceTokenOnce = false; // tokens good for one connection
    int diffLineLimit = 50000;   // longer diffs are sent as too long (Changes.cpp)
    QStringList without;         // feature numbers left out of the welcome, as an older service
    QStringList with;            // feature numbers put in the welcome as 1 ("voice" for run.sh)
    int agentPaceMs = 900;       // one step of a created session's scripted agent (Agent.h)
};

class StandinService : public QObject {
    Q_OBJECT
public:
    StandinService(Options options, Script script, Identity identity, QObject *parent = nullptr);
    ~StandinService() override;

    bool listen(QString *error);
    quint16 wsPort() const;
    quint16 controlPort() const;
    quint16 sharePort() const;
    quint16 relayPort() const;

private:
    struct Client {
        QWebSocket *socket = nullptr;
        bool decided = false;      // first message seen: sealed or plain
        std::optional<ServiceChannel> channel;
        bool welcomed = false;
        QString token;
        QSet<QString> subscriptions;
        bool viaRelay = false;     // came through the relay's connect path
        QSet<QString> commentTokens; // links whose comments it listed (Comments.cpp)
    };
    struct Scripted {
        QJsonObject session;
        QJsonArray activity;
        QJsonArray prompts;
        QStringList screen;
        QJsonArray growEntries;
        int growNext = 0;
        QTimer *growTimer = nullptr;
        int screenSeq = 0;
    };
    struct PairCode {
        QByteArray secret;
        QByteArray six;
        qint64 expiresAtMs = 0;
        QString state = QStringLiteral("waiting");
        QString phone;
        QString route;
    };

    // ---- web socket port
    void acceptWsPort();
    void routeWsRequest(QTcpSocket *socket);
    void acceptWebSocket();
    void onText(QWebSocket *socket, const QByteArray &text);
    void handleFrame(Client &client, const QJsonObject &frame);
    void answerFrame(Client &client, const QString &type, const QJsonObject &frame);
    void handleHello(Client &client, const QJsonObject &frame);
    void handlePair(Client &client, const QJsonObject &frame);
    void handleRequest(Client &client, const QString &type, const QJsonObject &frame);
    // "voice", "voice.token" and "voice.key" (Voice.cpp); false for any other type.
    bool handleVoice(Client &client, const QString &type, const QJsonObject &frame);
    QJsonObject voiceProviders() const;
    // The spoken assistant's requests and hooks (TalkTools.cpp).
    bool handleTalkTools(Client &client, const QString &type, const QJsonObject &frame);
    bool refuseOnRequest(Client &client, const QString &type, const QJsonObject &frame);
    // "talk.thread", "talk.say" and "talk.agent", answered by a scripted agent (TalkThread.cpp).
    bool handleTalkThread(Client &client, const QString &type, const QJsonObject &frame);
    QJsonObject talkThread() const;
    void addTalkEntry(const QJsonObject &entry);
    void setTalkBusy(bool busy);
    void answerTalk(const QString &words);
    void giveScreen(Scripted &s);
    // The session's text screen becomes these lines, sent to its subscribers.
    void showScreen(Scripted &s, const QStringList &lines);
    // Ctrl-C or Escape while the session works: its turn stops.
    void stopTurn(Scripted &s);
    // The script's published canvases and their threads (SampleLinks.cpp).
    void seedPublished();
    std::optional<HttpResponse> talkHook(const HttpRequest &request);
    void send(Client &client, const QJsonObject &frame);
    void sendError(Client &client, const char *code, const QString &message, const QString &ref = {}, const QString &id = {});
    void broadcast(const QJsonObject &frame);
    void sendToSubscribers(const QString &sessionId, const QJsonObject &frame);

    // ---- sessions
    Scripted *find(const QString &sessionId);
    QJsonArray sessionList() const;
    void appendActivity(Scripted &s, QJsonObject entry);
    void setStatus(Scripted &s, const QString &status, const QString &waitingFor, const QString &lastLine);
    void replyLater(const QString &sessionId, const QString &text);
    void grow(const QString &sessionId);

    // ---- self-description and pairing
    QJsonObject daemonInfo() const;
    QString daemonId() const;
    bool tokenAccepted(const QString &token) const;
    void loadTokens();
    void saveTokens();
    qint64 pausedUntilMs() const;

    // ---- models and plan limits (Models.cpp)
    QJsonObject scriptModels() const;
    void addModels(QJsonObject &info) const;
    void answerLimits(Client &client);
    void switchModel(Client &client, Scripted &s, const QJsonObject &frame);
    // ---- the relay (Relay.cpp)
    bool listenRelay(QString *error);
    void routeRelayRequest(QTcpSocket *socket);
    bool relayAccepts(const QString &bearer) const;
    HttpResponse relayHook(const QJsonObject &body);
    HttpResponse pauseHook(const QJsonObject &body);
    // The walk-through's hooks (Onboarding.cpp): the relay link's state as the command-line
    // tool sets it, and the status GET /agents answers with.
    std::optional<HttpResponse> onboardingHook(const HttpRequest &request);
    // The update endpoints of the control port (Onboarding.cpp), run on the release below.
    std::optional<HttpResponse> updateControl(const HttpRequest &request);
    std::optional<QString> m_relayLinkState;
    int m_agentsStatus = 200;
    // A release of the tool that the update hook offers: /update/install puts it on disk after
    // the given time, and an accepted /update/restart runs it.
    struct Release {
        QString latest;
        std::optional<QString> method;
        std::optional<QString> installed;
        int installMs = 300;
    };
    std::optional<Release> m_release;
    QString relayId() const;
    QString relayUrl() const;

    // ---- control interface
    HttpResponse control(const HttpRequest &request);
    HttpResponse health(const HttpRequest &request);
    HttpResponse mintCode();
    QJsonObject statusObject() const;
    // Test hooks under /test/ (TestHooks.cpp): push frames, read what clients sent, drop them.
    HttpResponse testHook(const HttpRequest &request);
    // The terminals' part of the service (Terminals.cpp): made once the sessions are known.
    void makeTerminals();
    bool handleTerminal(Client &client, const QString &type, const QJsonObject &frame);
    // /test/term: POST {"cut":seed} cuts every terminal output into random frames ({"cut":null}
    // stops); both answer {"sentBytes":n}.
    HttpResponse terminalHook(const HttpRequest &request);
    // /test/flood (Flood.h).
    HttpResponse floodHook(const HttpRequest &request);
    // A frame's text as it is, sealed for a client of the sealed channel.
    void sendText(Client &client, QByteArray text);
    void floodStep();

    Options m_options;
    Script m_script;
    Identity m_identity;
    QTcpServer *m_wsListener = nullptr;
    QWebSocketServer *m_wsServer = nullptr;
    QTcpServer *m_controlListener = nullptr;
    QTcpServer *m_relayListener = nullptr;
    int m_relayRefusal = 0; // a status every relay upgrade is refused with; 0: none
    std::map<QWebSocket *, Client> m_clients;
    std::vector<std::unique_ptr<Scripted>> m_sessions;
    QStringList m_groups;
    QHash<QString, QJsonObject> m_pairedTokens; // token -> client description
    QSet<QString> m_revokedScriptTokens;
    std::optional<PairCode> m_code;
    int m_wrongCodes = 0;
    int m_strikes = 0;
    qint64 m_pausedUntilMs = 0;
    QJsonObject m_lastStrike;
    QString m_installState;
    int m_createdCount = 0;
    QJsonArray m_received;   // every frame clients sent, in order (test hooks)
    QSet<QString> m_quiet;   // request types noted but left unanswered (test hooks)
    QSet<QString> m_held;    // request types handled at once, their answers kept back (test hooks)
    QWebSocket *m_holding = nullptr; // the client whose answers are kept back right now
    std::vector<std::pair<QWebSocket *, QJsonObject>> m_heldAnswers;
    QSet<QString> m_refused; // request types refused with m_refusal (TalkTools.cpp)
    QString m_refusal;
    QJsonArray m_talkEntries; // the typed thread (TalkThread.cpp)
    bool m_talkBusy = false;
    QString m_talkAgent = QStringLiteral("claude");
    int m_talkAnswerDelay = 200;
    std::optional<QString> m_talkFailure; // the next request's "failed" entry (POST /test/talk-fail)
    QHash<QString, QStringList> m_screensToCome; // screens set by a test, by session id
    class Publishing *m_publishing = nullptr; // share links and highlight pictures (Publishing.cpp)
    std::unique_ptr<Launcher> m_launcher; // folders, conversations, agents (Launcher.cpp)
    class Changes *m_changes = nullptr; // git changes of sessions in work trees (Changes.cpp)
    class Terminals *m_terminals = nullptr; // live terminals and numbered rows (Terminals.cpp)
    std::unique_ptr<Flood> m_flood;
    QTimer *m_floodTimer = nullptr;
    class Plans *m_plans = nullptr; // plan files of scripted sessions (Plans.cpp)
    class Canvases *m_canvases = nullptr; // canvas folders the script maps (Canvas.cpp)
    class Comments *m_comments = nullptr; // reviewers' threads on share links (Comments.cpp)
    class Agents *m_agents = nullptr; // the scripted agents of created sessions (Agent.cpp)
};

} // namespace quorvel::standin
