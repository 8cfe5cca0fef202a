/*
 * Keeps plan files on disk and connected clients in step through one record per session, whose
 * known text decides whether there is anything to tell. The timer compares each file with that
 * text and sends followers a frame when it differs. A client's write goes the other way, to disk
 * first and then into the record, so the next poll reads the same text back and doesn't announce
 * it as the agent's. Session records are looked up through the hooks on each use; their plan
 * object is copied out, changed and put back.
 */
#include "Plans.h"

#include "HttpExchange.h"
#include "Protocol/WireCoding.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTimer>

namespace quorvel::standin {

namespace {

// An unreadable file gives no value and an empty file gives an empty string, which lets poll tell
// a missing plan from an emptied one.
std::optional<QString> readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(f.readAll());
}

HttpResponse answer(const QJsonObject &object, int status = 200)
{
    return {status, QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

} // namespace

Plans::Plans(Hooks hooks, const std::map<QString, QString> &files, QObject *parent)
    : QObject(parent), m_hooks(std::move(hooks)), m_timer(new QTimer(this))
{
    for (const auto &[id, path] : files) {
        // The first read happens before the timer starts, so text already on disk counts as known
        // and isn't sent as a change. The entry has to be stored before report looks it up.
        m_files[id] = File {path, readText(path), {}};
        report(id, false);
    }
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &Plans::poll);
    m_timer->start();
}

void Plans::report(const QString &sessionId, bool tell)
{
    QJsonObject *session = m_hooks.session(sessionId);
    const auto it = m_files.find(sessionId);
    if (!session || it == m_files.end())
        return;
    QJsonObject plan = session->value(QLatin1String("plan")).toObject();
    plan.insert(QLatin1String("file"), QFileInfo(it->second.path).fileName());
    // Flags that are already booleans keep their value; a missing or mistyped one becomes false.
    // The file name above is replaced each time.
    if (!plan.value(QLatin1String("planning")).isBool())
        plan.insert(QLatin1String("planning"), false);
    if (!plan.value(QLatin1String("writing")).isBool())
        plan.insert(QLatin1String("writing"), false);
    session->insert(QLatin1String("plan"), plan);
    if (tell)
        m_hooks.updated(sessionId);
}

QJsonObject Plans::frame(const QString &sessionId, const File &file, const QString &by) const
{
    const QFileInfo info(file.path);
    bool writing = false;
    if (QJsonObject *session = m_hooks.session(sessionId))
        writing = session->value(QLatin1String("plan")).toObject().value(QLatin1String("writing")).toBool();
    // The text comes from the record, but the modified time is read from disk when the frame is
    // built.
    return QJsonObject {{QStringLiteral("type"), QStringLiteral("plan")},
                        {QStringLiteral("sessionId"), sessionId},
                        {QStringLiteral("file"), info.fileName()},
                        {QStringLiteral("folder"), info.absolutePath()},
                        {QStringLiteral("text"), file.known.value_or(QString())},
                        {QStringLiteral("modified"), wire::formatDate(info.lastModified().toUTC())},
                        {QStringLiteral("by"), by},
                        {QStringLiteral("writing"), writing}};
}

bool Plans::handle(const void *client, const QString &type, const QJsonObject &request)
{
    if (!type.startsWith(QLatin1String("plan.")))
        return false;
    const QString sessionId = request.value(QLatin1String("sessionId")).toString();
    const QString id = request.value(QLatin1String("id")).toString();
    const auto it = m_files.find(sessionId);
    // Handled ahead of the unknown-plan check, so unsubscribing from a session without a plan file
    // is silently accepted.
    if (type == QLatin1String("plan.unsubscribe")) {
        if (it != m_files.end())
            it->second.followers.remove(client);
        return true;
    }
    if (type != QLatin1String("plan.subscribe") && type != QLatin1String("plan.write"))
        return false;
    if (it == m_files.end()) {
        m_hooks.refuse(client, "unknown_plan", QStringLiteral("Session %1 has no plan file.").arg(sessionId), type, id);
        return true;
    }
    File &file = it->second;
    if (type == QLatin1String("plan.subscribe")) {
        file.followers.insert(client);
        // With no text known yet nothing is sent now; the subscriber gets its first frame when
        // poll manages to read the file.
        if (file.known)
            m_hooks.send(client, frame(sessionId, file, QStringLiteral("agent")));
        return true;
    }
    QJsonObject *session = m_hooks.session(sessionId);
    if (session && session->value(QLatin1String("plan")).toObject().value(QLatin1String("writing")).toBool()) {
        m_hooks.refuse(client, "plan_busy", QStringLiteral("Claude is writing this plan right now, so your edit was not saved."), type, id);
        return true;
    }
    const QString text = request.value(QLatin1String("text")).toString();
    QSaveFile out(file.path);
    // QSaveFile replaces the target only at commit, so a failure in any of the three steps leaves
    // the old file and the known text as they were.
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit()) {
        m_hooks.refuse(client, "write_failed", QStringLiteral("The plan file could not be written."), type, id);
        return true;
    }
    file.known = text;
    QJsonObject answer = frame(sessionId, file, QStringLiteral("user"));
    // The writer is skipped here and answered below whether or not it follows the file, so it gets
    // one frame. Adding the id after this loop keeps it out of the others' frames.
    for (const void *follower : file.followers)
        if (follower != client)
            m_hooks.send(follower, answer);
    if (!id.isEmpty())
        answer.insert(QLatin1String("id"), id);
    m_hooks.send(client, answer);
    return true;
}

void Plans::dropClient(const void *client)
{
    for (auto &[id, file] : m_files)
        file.followers.remove(client);
}

void Plans::poll()
{
    for (auto &[id, file] : m_files) {
        const std::optional<QString> now = readText(file.path);
        // A deleted file clears the known text without a frame. If it returns with the same text
        // as before, that differs from no value and is sent.
        if (now == file.known)
            continue;
        file.known = now;
        if (!now)
            continue;
        const QJsonObject changed = frame(id, file, QStringLiteral("agent"));
        for (const void *follower : file.followers)
            m_hooks.send(follower, changed);
    }
}

std::optional<QString> Plans::text(const QString &sessionId) const
{
    const auto it = m_files.find(sessionId);
    return it == m_files.end() ? std::nullopt : it->second.known;
}

std::optional<HttpResponse> Plans::testHook(const HttpRequest &request)
{
    if (request.path != QLatin1String("/test/plan") || request.method != "POST")
        return std::nullopt;
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString sessionId = body.value(QLatin1String("sessionId")).toString();
    QJsonObject *session = m_hooks.session(sessionId);
    if (!session)
        return answer({{QStringLiteral("error"), QStringLiteral("unknown_session")}}, 404);
    if (body.value(QLatin1String("file")).isString()) {
        // Creates the entry if the session had none, and poll watches it from then on. An existing
        // entry keeps its followers while path and text are swapped.
        File &file = m_files[sessionId];
        file.path = body.value(QLatin1String("file")).toString();
        file.known = readText(file.path);
    }
    QJsonObject plan = session->value(QLatin1String("plan")).toObject();
    for (const char *key : {"planning", "writing"})
        if (body.value(QLatin1String(key)).isBool())
            plan.insert(QLatin1String(key), body.value(QLatin1String(key)));
    session->insert(QLatin1String("plan"), plan);
    report(sessionId, false);
    // Without an entry in m_files, report returns early and adds no file name, so the flag
    // defaults are filled in here instead.
    if (!session->value(QLatin1String("plan")).toObject().contains(QLatin1String("file"))) {
        // A session without a plan file still reports its planning.
        if (!plan.value(QLatin1String("planning")).isBool())
            plan.insert(QLatin1String("planning"), false);
        if (!plan.value(QLatin1String("writing")).isBool())
            plan.insert(QLatin1String("writing"), false);
        session->insert(QLatin1String("plan"), plan);
    }
    m_hooks.updated(sessionId);
    return answer({});
}

} // namespace quorvel::standin
