#pragma once

// The stand-in's share links and highlight pictures. It keeps the published links in the state
// folder, answers the "publish." requests with the whole list, plays the share-link service on
// a port of its own (GET /c/<token> and /p/<token>, loopback only; reviewers' comments are
// posted there too, see Comments.h), and answers picture
// requests from the files its script names per highlight id.
//
// Test hooks (control port):
//   GET  /test/publish                               {"sharePort":n,"sharing":b,"links":[...]}
//   POST /test/publish {"sharing":false}             switches the share port off (uploads fail)
//   POST /test/publish {"advanceSeconds":604801}     moves this service's clock forward
//   POST /test/publish {"uploads":"held"}            links stay uploading until {"uploads":"run"}
//   GET  /test/highlights                            {"removed":[{"row":..,"highlight":..}]}

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include "HttpExchange.h"

#include <functional>
#include <optional>

class QTcpServer;

namespace quorvel::standin {

struct HttpRequest;
struct HttpResponse;

class Publishing : public QObject {
    Q_OBJECT
public:
    using Reply = std::function<void(const QJsonObject &frame)>;
    using Refuse = std::function<void(const char *code, const QString &message, const QString &ref, const QString &id)>;

    // pictures: highlight id -> a file path, or {"file","mime","width","height"}.
    // plans: session id -> {"title","text"}.
    Publishing(QString stateDir, quint16 sharePort, QJsonObject pictures, QJsonObject plans, QObject *parent = nullptr);

    bool listen(QString *error);
    quint16 sharePort() const { return m_port; }
    // The folder a canvas link is kept under, as the application names a canvas's folder: a
    // group's canvas ("canvas-" and a number) in its group's folder under the project's canvas
    // root, any other canvas (the shared one, or none named) the root itself.
    static QString canvasFolder(const QString &cwd, const QJsonValue &group, const QJsonValue &canvas);

    // Frames a client sent; false when the type is none of this part's.
    bool handle(const QString &type, const QJsonObject &frame, const Reply &reply, const Refuse &refuse);
    // A link's comment counts ({"open","unread"}), none without threads; and the share port's
    // other routes (the comments POST), tried before its pages.
    std::function<std::optional<QJsonObject>(const QString &token)> commentCounts = [](const QString &) { return std::nullopt; };
    std::function<std::optional<HttpResponse>(const HttpRequest &request)> sharePost;
    bool isPublished(const QString &token) const;
    // Sends the whole list again to every welcomed client.
    void announce() { broadcast(listFrame(QString())); }
    // Every welcomed client gets frames that no request asked for (finished uploads, expiry).
    std::function<void(const QJsonObject &frame)> broadcast = [](const QJsonObject &) {};

    // Test hooks; nothing when the path is not this part's.
    std::optional<HttpResponse> testHook(const HttpRequest &request);

private:
    QDateTime now() const;
    QJsonObject listFrame(const QString &id) const;
    QString newToken() const;
    void upload(const QString &token);
    void expire();
    void load();
    void save() const;
    QStringList boardFiles(const QJsonObject &link) const;
    QString boardFolder(const QJsonObject &link) const;
    HttpResponse page(const HttpRequest &request);
    bool openSharePort(QString *error);

    QString m_stateDir;
    quint16 m_port = 0;
    QJsonObject m_pictures;
    QJsonObject m_plans;
    QTcpServer *m_share = nullptr;
    bool m_sharing = true;
    // While set, finished uploads wait here (by token) until the test lets them run.
    bool m_uploadsHeld = false;
    QStringList m_heldUploads;
    qint64 m_clockOffsetSecs = 0;
    QJsonArray m_links;
    QJsonArray m_removed;
};

} // namespace quorvel::standin
