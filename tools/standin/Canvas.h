#pragma once

// The stand-in's canvases. The script maps a session's project folder (its cwd as this
// service names it) to a folder on disk that holds the canvas root ".quorvel/canvas":
//
//   "canvasFolders": { "/Users/p/app": "/tmp/test-made/app" }
//
// and the five canvas frames are answered from there: "canvases" lists a group's canvases,
// "canvas" and "canvas.subscribe" list one canvas's boards, "canvas.board" sends a board's
// text, "canvas.unsubscribe" stops the follow. A followed canvas is listed again (a "canvas"
// frame without id) whenever its listing changes on disk (looked at every 100 ms). Folders in
// the answers are named under the cwd, as the service's own computer would name them.

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <tuple>
#include <map>
#include <optional>
#include <set>

class QTimer;

namespace quorvel::standin {

class Canvases : public QObject {
public:
    struct Hooks {
        // Sends a frame to one client; false when that client is gone.
        std::function<bool(const void *client, const QJsonObject &frame)> send;
        std::function<void(const void *client, const char *code, const QString &message, const QString &ref, const QString &id)> refuse;
    };

    // folders: cwd -> the folder on disk standing for it.
    Canvases(Hooks hooks, std::map<QString, QString> folders, QObject *parent = nullptr);

    bool offered() const { return !m_folders.empty(); }
    // The five canvas frames; false for every other type.
    bool handle(const void *client, const QString &type, const QJsonObject &frame);
    void dropClient(const void *client);

private:
    struct Ref {
        QString cwd;
        std::optional<QString> group;
        std::optional<QString> canvas;
        bool operator<(const Ref &o) const { return std::tie(cwd, group, canvas) < std::tie(o.cwd, o.group, o.canvas); }
    };
    struct Follow {
        std::set<const void *> clients;
        QJsonObject last; // the listing last sent, without id
    };
    std::optional<QString> diskFolder(const Ref &ref, QString *refusal) const;
    QJsonObject listing(const Ref &ref, const QString &disk) const;
    void poll();

    Hooks m_hooks;
    std::map<QString, QString> m_folders;
    std::map<Ref, Follow> m_follows;
    QTimer *m_timer;
};

} // namespace quorvel::standin
