#pragma once

// The stand-in's plan files. A scripted session may name a plan file on disk ("planFile" in its
// script entry); the session then reports its plan ("plan" in the session record), every
// client that sent "plan.subscribe" gets a "plan" frame by "agent" whenever the file changes
// on disk (looked at every 100 ms), and "plan.write" writes the file and sends it back by
// "user": with the write's id to the writer, without one to the other followers. A write
// while the plan is being written is refused (ref "plan.write", with the write's id).
//
// Test hook (control port):
//   POST /test/plan {"sessionId":"s1","planning":true,"writing":false,"file":"/path/plan.md"}
//        sets what the session reports (each key optional) and tells every client

#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <optional>

class QTimer;

namespace quorvel::standin {

struct HttpRequest;
struct HttpResponse;

class Plans : public QObject {
public:
    struct Hooks {
        // The scripted session record, or null when there is none.
        std::function<QJsonObject *(const QString &sessionId)> session;
        // The record changed: tell every client ("session.updated").
        std::function<void(const QString &sessionId)> updated;
        // Sends a frame to one client; false when that client is gone.
        std::function<bool(const void *client, const QJsonObject &frame)> send;
        std::function<void(const void *client, const char *code, const QString &message, const QString &ref, const QString &id)> refuse;
    };

    // files: session id -> the plan file's path.
    Plans(Hooks hooks, const std::map<QString, QString> &files, QObject *parent = nullptr);

    // "plan.subscribe", "plan.unsubscribe" and "plan.write"; false for every other type.
    bool handle(const void *client, const QString &type, const QJsonObject &frame);
    void dropClient(const void *client);
    std::optional<HttpResponse> testHook(const HttpRequest &request);

    // The text of a session's plan file as last read (for publishing).
    std::optional<QString> text(const QString &sessionId) const;

private:
    struct File {
        QString path;
        std::optional<QString> known; // the text last seen on disk; none while it is missing
        QSet<const void *> followers;
    };
    void report(const QString &sessionId, bool tell);
    QJsonObject frame(const QString &sessionId, const File &file, const QString &by) const;
    void poll();

    Hooks m_hooks;
    std::map<QString, File> m_files;
    QTimer *m_timer;
};

} // namespace quorvel::standin
