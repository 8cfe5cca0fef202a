#pragma once

// The stand-in's comment threads on its share links. Reviewers post on the share port as a
// reviewer's page would; the owner's client lists, replies, resolves and marks threads seen
// over the WebSocket. Threads are kept per link token in the state folder (comments.json).
//
// Share port (loopback only), for a published link's token:
//   POST /c/<token>/comments or /p/<token>/comments
//     {"author":{"id":"r1","name":"Pat"},"text":"...","anchor":{"kind":"board",...}}
//       a new thread with its anchor; the first comment's id is the thread's id
//     {"author":{...},"text":"...","thread":"<thread id>"}    a reply in that thread
//   answers 201 {"thread":"<id>","comment":"<id>"}; 400 for a bad body; 404 for an unknown
//   link or thread. A reviewer's comment counts as unread until the owner marks it seen.
//
// Test hook (control port):
//   GET /test/comments      {"owner":"<name>","threads":{"<token>":[...]}}

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace quorvel::standin {

struct HttpRequest;
struct HttpResponse;

class Comments : public QObject {
    Q_OBJECT
public:
    using Reply = std::function<void(const QJsonObject &frame)>;
    using Refuse = std::function<void(const char *code, const QString &message, const QString &ref, const QString &id)>;

    explicit Comments(QString stateDir, QObject *parent = nullptr);

    // Whether a token is a published link now (set by the service).
    std::function<bool(const QString &token)> isPublished = [](const QString &) { return false; };
    // A link's threads changed: the service sends the new "published" list and a "comments"
    // frame (this one, without id) to every client that listed the token.
    std::function<void(const QString &token, const QJsonObject &frame)> changed = [](const QString &, const QJsonObject &) {};

    // Frames a client sent; false when the type is none of this part's. `listed` is told the
    // token of every "comments.list" the client sent.
    bool handle(const QString &type, const QJsonObject &frame, const Reply &reply, const Refuse &refuse,
                const std::function<void(const QString &token)> &listed);
    // The share port's POST of a reviewer's comment; none when the path is not this part's.
    std::optional<HttpResponse> post(const HttpRequest &request);
    // {"open":n,"unread":n} of a link with threads; none for a link without any.
    std::optional<QJsonObject> counts(const QString &token) const;

    std::optional<HttpResponse> testHook(const HttpRequest &request);

private:
    QJsonObject listFrame(const QString &token, const QString &id) const;
    QJsonObject ownerAuthor() const;
    QString nextId(const char *prefix);
    void touch(const QString &token);
    void load();
    void save() const;

    QString m_stateDir;
    std::map<QString, QJsonArray> m_threads;
    QString m_ownerName;
    qint64 m_counter = 0;
};

} // namespace quorvel::standin
