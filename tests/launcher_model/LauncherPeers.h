/*
 * Gives the launcher tests a service they can steer and a link that talks to it. A test makes its
 * folders, starts the service and passes it to connectLink, which returns a connected link with an
 * empty record of frames. From then on the test drives the link and uses the control interface to
 * silence answers, push frames by hand and read what the service received. The frames read are
 * those since the last forget, so call that before counting requests.
 */
#pragma once

// The stand-in service for the launcher and conversation tests: a real folder tree for "~",
// the launcher's script (conversations, previews, refusals, agents), and a link connected to
// it over a loopback WebSocket.

#include "LinkClients/FeatureClients.h"
#include "tests/link/LinkPeers.h"

#include <QDir>
#include <QTemporaryDir>

namespace quorvel::test {

class LauncherService {
public:
    // The home folder is made here, so it exists when start hands its path to the service, even if
    // a test adds no folders.
    LauncherService() : m_standin(m_dir.path()) { QDir().mkpath(home()); }

    // The folder the service's "~" lists.
    QString home() const { return m_dir.path() + QStringLiteral("/home"); }
    void makeFolders(const QStringList &relative) const
    {
        // Parents are made along the way: "code/app" gives both ~/code and ~/code/app.
        for (const QString &r : relative)
            QDir().mkpath(home() + u'/' + r);
    }

    bool start(const QJsonObject &launcher = {}, const QJsonArray &sessions = {}, const QJsonObject &daemonOverrides = {})
    {
        QJsonObject daemon = daemonOverrides;
        // Set after the overrides are copied, so they can't change the name and id. record() uses
        // the same two values, and the link is made from that record.
        daemon.insert(QLatin1String("name"), QStringLiteral("Studio"));
        daemon.insert(QLatin1String("id"), QStringLiteral("studio"));
        QJsonObject script = serviceScript(daemon, sessions);
        script.insert(QStringLiteral("launcher"), launcher);
        Standin::Setup setup;
        setup.script = QJsonDocument(script).toJson(QJsonDocument::Compact);
        setup.extraArgs = {QStringLiteral("--folders-home"), home()};
        return m_standin.start(setup);
    }

    PairedDaemon record() const { return m_standin.record(QStringLiteral("studio"), QStringLiteral("Studio")); }

    QJsonObject control(const QByteArray &method, const QString &path, const QJsonObject &body = {})
    {
        // Only the body is passed on, so a caller learns nothing about the status of the answer.
        return m_standin.control(method, path, body).body;
    }
    void changeLauncher(const QJsonObject &launcher) { control("POST", QStringLiteral("/test/launcher"), launcher); }
    // Silenced types are still recorded when they arrive, they just get no answer. A test can wait
    // for the request and then answer it with push, or let it time out.
    void quiet(const QStringList &types) { control("POST", QStringLiteral("/test/quiet"), {{QStringLiteral("types"), QJsonArray::fromStringList(types)}}); }
    void push(const QJsonObject &frame) { control("POST", QStringLiteral("/test/push"), {{QStringLiteral("frames"), QJsonArray {frame}}}); }
    void forget() { control("POST", QStringLiteral("/test/forget")); }
    QJsonArray received(const QString &type)
    {
        QJsonArray out;
        // Asks the service anew each time and keeps the order of arrival, so it can be polled
        // until a frame shows up.
        for (const QJsonValue &v : control("GET", QStringLiteral("/test/received")).value(QLatin1String("frames")).toArray())
            if (v.toObject().value(QLatin1String("type")).toString() == type)
                out.append(v);
        return out;
    }
    QStringList receivedPaths()
    {
        QStringList out;
        for (const QJsonValue &v : received(QStringLiteral("folders")))
            out << v.toObject().value(QLatin1String("path")).toString();
        return out;
    }

    Standin &standin() { return m_standin; }

private:
    QTemporaryDir m_dir;
    Standin m_standin;
};

// A link connected to the service, with the frames of its start forgotten; none when it did
// not connect.
inline std::unique_ptr<MacLink> connectLink(LauncherService &service, LinkClock *clock)
{
    auto link = std::unique_ptr<MacLink>(makeLink(service.record(), clock));
    link->setConnectionTimings(fastTimings());
    link->connect();
    if (!waitConnected(*link))
        return nullptr;
    // Frames sent on connecting may still be under way. Waiting before forget keeps them from
    // turning up later in a test's counts.
    settle(100);
    service.forget();
    return link;
}

// Runs a task without a value; the flag turns true when it has finished.
inline std::shared_ptr<bool> run(QCoro::Task<> &&task)
{
    auto done = std::make_shared<bool>(false);
    // The task and the flag are parameters and not captures: parameters are kept in the
    // coroutine's own frame, while captures would go with the lambda object at the end of this
    // statement, before the task has finished.
    [](QCoro::Task<> task, std::shared_ptr<bool> done) -> QCoro::Task<> {
        co_await task;
        *done = true;
    }(std::move(task), done);
    return done;
}

// The id serves as the name as well, and the creation time also as the time of the last status
// change.
inline QJsonObject sessionRecord(const QString &id, const QString &cwd, const QString &agent = QStringLiteral("claude"),
                                 const QString &status = QStringLiteral("idle"), const QString &createdAt = QStringLiteral("2026-01-01T10:00:00Z"))
{
    return QJsonObject {{QStringLiteral("id"), id}, {QStringLiteral("name"), id}, {QStringLiteral("agent"), agent},
                        {QStringLiteral("cwd"), cwd}, {QStringLiteral("status"), status},
                        {QStringLiteral("statusSince"), createdAt}, {QStringLiteral("lastLine"), QString()},
                        {QStringLiteral("createdAt"), createdAt}};
}

inline QJsonObject agentSetup(const QString &kind, const QString &name, bool installed, std::optional<bool> signedIn)
{
    QJsonObject o {{QStringLiteral("kind"), kind}, {QStringLiteral("name"), name}, {QStringLiteral("installed"), installed},
                   {QStringLiteral("install"), QStringLiteral("true")}, {QStringLiteral("signIn"), QStringLiteral("true")}};
    // Left out when unknown, which is a different answer from false: the set-up rules block an
    // agent that is signed out but not one without this field.
    if (signedIn)
        o.insert(QLatin1String("signedIn"), *signedIn);
    return o;
}

} // namespace quorvel::test
