#pragma once

// The scripted agent of the sessions made with "session.create" whose agent is Claude or
// Codex. It draws the agent's screen (the text screen and the live terminal's bytes): first
// the start screen, then the input box, so that the session turns ready. A prompt (from the
// composer's "input" or typed into the terminal with Return) becomes a turn: an "asked"
// entry, the session working through a few steps, now and then a question the person answers
// (a "question" prompt), then a "said" reply and the session waiting, done. Ctrl-C or Escape
// stops a turn. Shell sessions keep their real shell; scripted sessions keep their script.
//
// Every wait is a multiple of the pace (--agent-pace-ms, 900 by default): the start screen
// stays for two paces (one for Codex), each step for one.

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

namespace quorvel::standin {

class Agents : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The session record, or null once it is gone.
        std::function<QJsonObject *(const QString &id)> session;
        // The record changed: "session.updated" to every client.
        std::function<void(const QString &id)> updated;
        // An activity entry for the session (its "at" is filled in).
        std::function<void(const QString &id, const QJsonObject &entry)> activity;
        // The session's text screen changed: kept and sent to its subscribers.
        std::function<void(const QString &id, const QStringList &lines)> screen;
        // The live terminal is drawn anew from terminalBytes().
        std::function<void(const QString &id)> redraw;
        // A prompt opens: kept with the session and sent to every client.
        std::function<void(const QJsonObject &prompt)> ask;
    };

    Agents(Hooks hooks, int paceMs, QObject *parent = nullptr);

    static bool scripts(const QString &agent);

    // A created session starts its agent.
    void start(const QString &id);
    bool drives(const QString &id) const { return m_runs.count(id) != 0; }
    void forget(const QString &id) { m_runs.erase(id); }

    // A prompt for the session: a turn now, or once the agent is ready.
    void prompt(const QString &id, const QString &text);
    // The person answered the agent's question (its prompt is already closed).
    void answered(const QString &id, const QJsonObject &answer);
    // Ctrl-C or Escape: a working turn ends here.
    void interrupt(const QString &id);
    // Bytes typed into the live terminal: printable ones go into the input box, Return sends
    // it. True when they held Ctrl-C or a lone Escape, which stop a working turn.
    bool typed(const QString &id, const QByteArray &bytes);

    // The live terminal's size: its screen is drawn for it.
    void resize(const QString &id, int cols, int rows);

    QStringList screenLines(const QString &id) const;
    QByteArray terminalBytes(const QString &id) const;

private:
    struct Line {
        QString text;
        QByteArray style; // SGR parameters, empty: plain
    };
    struct Run {
        QString agent;
        QString folder;
        bool ready = false;
        int turns = 0;
        int generation = 0; // a stopped or finished turn's waits come back to nothing
        bool working = false;
        std::optional<QString> asking; // the open question's prompt id
        QString prompt;                // the turn's prompt
        QString choice;                // the answer to the turn's question
        int step = 0;
        QStringList queued;            // prompts sent before the agent was ready
        QString typing;                // the input box's text
        int cols = 80;                 // the live terminal's size
        int rows = 24;
        std::vector<Line> transcript;
    };

    Run *run(const QString &id);
    void later(const QString &id, int paces, std::function<void(Run &)> then);
    void becomeReady(const QString &id);
    void beginTurn(const QString &id, const QString &text);
    void nextStep(const QString &id);
    void finishTurn(const QString &id);
    void setWorking(const QString &id, const QString &lastLine, std::optional<QString> step);
    void show(const QString &id);
    std::vector<Line> render(const Run &r, int width) const;

    Hooks m_hooks;
    int m_pace;
    std::map<QString, Run> m_runs;
};

} // namespace quorvel::standin
