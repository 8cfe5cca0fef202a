#pragma once

// The git changes of scripted sessions whose folder is a git work tree: the summary inside
// each session (checked once a second), the "changes", "changes.diff" and "git.push" requests.
// Git runs with argument lists, never through a shell, and every path a client names must stay
// inside the session's work tree.

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QTimer;

namespace quorvel::standin {

class Changes : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<QStringList()> sessionIds;
        // The scripted session record, or null when there is none.
        std::function<QJsonObject *(const QString &sessionId)> session;
        // The record changed: tell every client ("session.updated").
        std::function<void(const QString &sessionId)> updated;
        std::function<void(const QString &sessionId, const QJsonObject &entry)> addActivity;
    };
    struct Reply {
        bool handled = false;
        std::optional<QJsonObject> toClient;
        std::optional<QString> refusal;
        const char *code = "bad_request";
    };

    Changes(Hooks hooks, int diffLineLimit, QObject *parent = nullptr);

    // Handles "changes", "changes.diff" and "git.push"; not handled for every other type.
    Reply answer(const QString &type, const QJsonObject &frame);

    // The frame limit of one message; a diff whose frame would pass it is sent as too long.
    static constexpr qint64 kMaxMessageBytes = 4 * 1024 * 1024;

private:
    struct Git {
        QByteArray out;
        QByteArray err;
        int exit = -1;
    };
    Git git(const QString &root, const QStringList &args) const;
    // The work tree's top folder of a session, or none when its folder is not in one.
    std::optional<QString> workTree(const QString &sessionId) const;
    std::optional<QJsonObject> summary(const QString &root, const QString &sessionId) const;
    void sweep();
    void refreshSummary(const QString &sessionId);

    QJsonObject list(const QString &root, const QString &sessionId) const;
    QJsonArray commitFiles(const QString &root, const QString &hash) const;
    QJsonArray commits(const QString &root, const QString &sessionId) const;
    QJsonObject diff(const QString &root, const QString &sessionId, const QString &path, const std::optional<QString> &commit) const;
    Reply push(const QString &root, const QString &sessionId);
    // The path cleaned, when it names something inside the work tree.
    static std::optional<QString> insideTree(const QString &root, const QString &path);
    bool isCommit(const QString &root, const QString &hash) const;

    Hooks m_hooks;
    int m_diffLineLimit;
    QTimer *m_timer;
    QSet<QString> m_pushing;
};

// Unified diff text as hunk, context, added and removed lines with their numbers; `binary` when
// git says the files are binary. Exposed for the stand-in's own use only.
struct ParsedDiff {
    QJsonArray lines;
    bool binary = false;
    bool tooLong = false;
};
ParsedDiff parseUnifiedDiff(const QByteArray &text, int lineLimit);

} // namespace quorvel::standin
