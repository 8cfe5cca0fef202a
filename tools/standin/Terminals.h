#pragma once

// Live terminals of the stand-in service. A shell session runs a real shell in a
// pseudo-terminal (forkpty) with a throw-away home folder, started at its first "term.open";
// the home lies in the state folder when there is one (a stand-in that is killed, as tests
// stop it, leaves nothing elsewhere), else in the temporary folder;
// every other session streams its scripted byte file (or its scripted screen) after a reset.
// Screens may carry numbered rows: a session's scripted history rows come before its screen,
// and "history" requests are answered from them.
//
// A session entry of the script may hold:
// A session with a scripted agent (Agent.h) shows the screen the agent draws.
//
//   "terminal": { "file": "/path/bytes",          the bytes an agent session's terminal shows
//                 "history": 3000 | ["row", ...], rows above the screen (a count makes rows
//                                                  "history row N")
//                 "epoch": 1 }                     the numbering of those rows

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>

class QSocketNotifier;
class QTemporaryDir;
class QTimer;

namespace quorvel::standin {

class Terminals : public QObject {
    Q_OBJECT
public:
    using Send = std::function<void(const QJsonObject &frame)>;
    struct Hooks {
        // The scripted session record, or null when there is none.
        std::function<const QJsonObject *(const QString &sessionId)> session;
        // A shell exited on its own: the service reports the session gone.
        std::function<void(const QString &sessionId)> ended;
        // The session's scripted screen rows.
        std::function<QStringList(const QString &sessionId)> screen;
        // Whether the welcome offers terminal streaming.
        std::function<bool()> offered;
        // The screen a scripted agent draws, as terminal bytes; empty for other sessions.
        std::function<QByteArray(const QString &sessionId)> agentScreen;
        // Bytes typed into a session that runs no shell, and the size its stream is shown at.
        std::function<void(const QString &sessionId, const QByteArray &bytes)> typed;
        std::function<void(const QString &sessionId, int cols, int rows)> resized;
    };

    // stateDir: the service's state folder, or empty when it keeps none.
    Terminals(Hooks hooks, std::map<QString, QJsonObject> scripts, QString stateDir, QObject *parent = nullptr);
    ~Terminals() override;

    // "term.open", "term.input", "term.resize" and "term.close" of one client; false for
    // every other type.
    bool answer(const void *client, const Send &send, const QString &type, const QJsonObject &frame);
    // The client went away: its streams close.
    void forgetClient(const void *client);
    // The session was killed: its shell goes, without a "term.closed".
    void endSession(const QString &sessionId);
    // The agent's screen changed: every open stream of the session draws it anew.
    void redraw(const QString &sessionId);
    // Typed into the session's shell, when it runs one; false when it does not.
    bool typeIntoShell(const QString &sessionId, const QByteArray &bytes);

    // Numbered rows of a session's screen: the screen's first row number and its epoch; none
    // for a session without scripted history.
    std::optional<std::pair<qint64, qint64>> screenNumbering(const QString &sessionId) const;
    // The "history" answer for rows before `before`, at most `count`.
    QJsonObject history(const QString &sessionId, qint64 before, qint64 count) const;

    // Test hook: every "term.output" is cut into frames of random sizes from this seed on;
    // none sends whole chunks again.
    void setCut(std::optional<quint32> seed);
    // The open streams of a session: each client (its socket) and how to send to it.
    std::vector<std::pair<const void *, Send>> streamsOf(const QString &sessionId) const;
    // The number of terminal bytes sent so far, all clients together (test hook).
    qint64 sentBytes() const { return m_sentBytes; }

private:
    struct Shell {
        int fd = -1;
        int pid = -1;
        QSocketNotifier *reader = nullptr;
        QSocketNotifier *writer = nullptr;
        QByteArray pending;   // typed bytes the pty did not take yet
        QByteArray replay;    // the latest output, for a stream opened later
    };
    struct Stream {
        const void *client = nullptr;
        Send send;
    };

    bool startShell(const QString &sessionId, int cols, int rows);
    void readShell(const QString &sessionId);
    void writeShell(const QString &sessionId);
    void closeShell(const QString &sessionId, bool told);
    void output(const QString &sessionId, const QByteArray &bytes, bool reset, const void *onlyClient = nullptr);
    void sendOutput(const Send &send, const QString &sessionId, const QByteArray &bytes, bool reset);
    void streamFile(const QString &sessionId, const void *client, QByteArray rest);
    QStringList historyRows(const QString &sessionId) const;

    Hooks m_hooks;
    std::map<QString, QJsonObject> m_scripts;
    bool makeHome();

    QString m_stateDir;
    QString m_home;
    std::unique_ptr<QTemporaryDir> m_temporaryHome;
    std::map<QString, std::unique_ptr<Shell>> m_shells;
    std::multimap<QString, Stream> m_streams;
    std::optional<std::mt19937> m_cut;
    qint64 m_sentBytes = 0;
};

} // namespace quorvel::standin
