/*
 * Keeps the comment threads of each share link in memory as JSON arrays and mirrors them to one
 * file. Two paths change them: post() takes a reviewer's HTTP comment, and handle() takes the
 * owner's WebSocket frames. Both end a change in touch(), which saves and then hands the fresh
 * list to the changed callback. The unread count ties the two sides together: a reviewer's comment
 * raises it, an owner's reply or seen frame sets it back to 0. Until the service sets isPublished,
 * no link counts as published and post() answers 404.
 */
#include "Comments.h"

#include "Protocol/WireCoding.h"
#include "HttpExchange.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>

namespace quorvel::standin {

namespace {

// Written as the author id of the owner's comments and refused by post() as a reviewer's id, so
// both places have to use this one constant.
const QString kOwnerId = QStringLiteral("owner");

// A missing key and a value that is not a string both read as empty text, so callers that must
// tell these apart test isString() first.
QString str(const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)).toString(); }

HttpResponse answer(const QJsonObject &object, int status)
{
    return {status, QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

HttpResponse problem(int status, const QString &message)
{
    return answer(QJsonObject {{QStringLiteral("error"), message}}, status);
}

QString now() { return wire::formatDate(QDateTime::currentDateTimeUtc()); }

// True for a string, null or an absent key; a number, bool, array or object fails. Callers still
// test isString() before copying, so a null is accepted but not stored.
bool optionalText(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isUndefined() || v.isNull() || v.isString();
}

// Only anchors the app can decode are kept, so one bad post cannot spoil a link's list.
std::optional<QJsonObject> checkedAnchor(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject a = value.toObject();
    if (!a.value(QLatin1String("kind")).isString())
        return std::nullopt;
    const QString kind = str(a, "kind");
    if (kind == QLatin1String("board")) {
        if (!a.value(QLatin1String("file")).isString() || !a.value(QLatin1String("x")).isDouble() || !a.value(QLatin1String("y")).isDouble())
            return std::nullopt;
        QJsonObject out {{QStringLiteral("kind"), kind}, {QStringLiteral("file"), a.value(QLatin1String("file"))},
                         {QStringLiteral("x"), a.value(QLatin1String("x"))}, {QStringLiteral("y"), a.value(QLatin1String("y"))}};
        const QJsonValue element = a.value(QLatin1String("element"));
        // The element is optional and null counts as absent. Inside it, {"tag":"h1","label":null}
        // is kept as {"tag":"h1"}, while {"tag":"h1","text":7} refuses the anchor.
        if (element.isObject()) {
            QJsonObject e;
            for (const char *key : {"selector", "tag", "label", "text"}) {
                if (!optionalText(element.toObject(), key))
                    return std::nullopt;
                if (element.toObject().value(QLatin1String(key)).isString())
                    e.insert(QLatin1String(key), element.toObject().value(QLatin1String(key)));
            }
            out.insert(QLatin1String("element"), e);
        } else if (!element.isUndefined() && !element.isNull()) {
            return std::nullopt;
        }
        return out;
    }
    if (kind == QLatin1String("passage")) {
        if (!a.value(QLatin1String("quote")).isString() || !optionalText(a, "prefix") || !optionalText(a, "suffix"))
            return std::nullopt;
        QJsonObject out {{QStringLiteral("kind"), kind}, {QStringLiteral("quote"), a.value(QLatin1String("quote"))}};
        for (const char *key : {"prefix", "suffix"})
            if (a.value(QLatin1String(key)).isString())
                out.insert(QLatin1String(key), a.value(QLatin1String(key)));
        const QJsonValue line = a.value(QLatin1String("line"));
        // toInteger() gives 0 for a number with a fraction, so 12 passes as 12 == 12, while 12.5
        // fails as 12.5 != 0 and the anchor is refused below. Storing the integer keeps the line
        // whole in the JSON.
        if (line.isDouble() && line.toDouble() == double(line.toInteger()))
            out.insert(QLatin1String("line"), line.toInteger());
        else if (!line.isUndefined() && !line.isNull())
            return std::nullopt;
        return out;
    }
    // A kind not handled above is still accepted, but only its name is kept.
    return QJsonObject {{QStringLiteral("kind"), kind}};
}

} // namespace

Comments::Comments(QString stateDir, QObject *parent) : QObject(parent), m_stateDir(std::move(stateDir))
{
    load();
}

// One counter serves all links, so ids do not depend on the token. It is stored by save() together
// with the threads; if it started again at 0, new ids would repeat stored ones. With the prefix
// "c" the first id is "c1".
QString Comments::nextId(const char *prefix)
{
    return QLatin1String(prefix) + QString::number(++m_counter);
}

// The name is copied into each comment as it is now, so a later "owner.name" frame does not rename
// the author of older comments.
QJsonObject Comments::ownerAuthor() const
{
    return {{QStringLiteral("id"), kOwnerId}, {QStringLiteral("name"), m_ownerName}, {QStringLiteral("owner"), true}};
}

// An unpublished link still gets its kept threads, with an error text beside them. An empty id is
// left out, which is how touch() makes the frame that answers no request.
QJsonObject Comments::listFrame(const QString &token, const QString &id) const
{
    const auto it = m_threads.find(token);
    QJsonObject frame {{QStringLiteral("type"), QStringLiteral("comments")}, {QStringLiteral("token"), token},
                       {QStringLiteral("threads"), it == m_threads.end() ? QJsonArray {} : it->second}};
    if (!id.isEmpty())
        frame.insert(QLatin1String("id"), id);
    if (!isPublished(token))
        frame.insert(QLatin1String("error"), QStringLiteral("This link is not published."));
    return frame;
}

// Only open threads count, also for the unread sum. With unread counts of 2 (resolved), 1 and 0,
// the result is open 2 and unread 1. A link whose threads are all resolved gives two zeros, not
// none.
std::optional<QJsonObject> Comments::counts(const QString &token) const
{
    const auto it = m_threads.find(token);
    if (it == m_threads.end() || it->second.isEmpty())
        return std::nullopt;
    qint64 open = 0;
    qint64 unread = 0;
    for (const QJsonValue &v : it->second) {
        const QJsonObject t = v.toObject();
        if (t.value(QLatin1String("resolved")).toBool())
            continue;
        ++open;
        unread += t.value(QLatin1String("unread")).toInteger();
    }
    return QJsonObject {{QStringLiteral("open"), open}, {QStringLiteral("unread"), unread}};
}

// Call it after the changed thread is back in m_threads: both the file and the frame are built
// from the map, and an edit still in a local copy would miss them.
void Comments::touch(const QString &token)
{
    save();
    changed(token, listFrame(token, QString()));
}

bool Comments::handle(const QString &type, const QJsonObject &frame, const Reply &reply, const Refuse &refuse,
                      const std::function<void(const QString &token)> &listed)
{
    static const QStringList mine {QStringLiteral("comments.list"), QStringLiteral("comment.reply"), QStringLiteral("comment.resolve"),
                                   QStringLiteral("comment.seen"), QStringLiteral("owner.name")};
    // False lets the caller try other handlers. From here on the frame belongs to this class, so
    // every path returns true, refusals included.
    if (!mine.contains(type))
        return false;
    const QString id = str(frame, "id");
    const QString token = str(frame, "token");
    if (type == QLatin1String("owner.name")) {
        const QJsonValue name = frame.value(QLatin1String("name"));
        // Without a string name the frame only asks for the current one. An empty or blank name
        // clears it, as the text is trimmed first.
        if (name.isString()) {
            m_ownerName = name.toString().trimmed();
            save();
        }
        QJsonObject owner {{QStringLiteral("type"), QStringLiteral("owner")}, {QStringLiteral("name"), m_ownerName}};
        if (!id.isEmpty())
            owner.insert(QLatin1String("id"), id);
        reply(owner);
        return true;
    }
    if (token.isEmpty()) {
        refuse("bad_frame", QStringLiteral("The frame names no share link."), type, id);
        return true;
    }
    // This frame needs neither a published link nor existing threads: an unknown token is reported
    // to the callback too and is answered with an empty list and the error text.
    if (type == QLatin1String("comments.list")) {
        listed(token);
        reply(listFrame(token, id));
        return true;
    }
    const QString threadId = str(frame, "thread");
    auto it = m_threads.find(token);
    // -1 stands for both an unknown token and an unknown thread, and the iterator may only be used
    // once the index is known to be 0 or more.
    qsizetype index = -1;
    if (it != m_threads.end())
        for (qsizetype i = 0; i < it->second.size(); ++i)
            if (str(it->second.at(i).toObject(), "id") == threadId)
                index = i;
    if (index < 0) {
        // Marking a vanished thread as seen has nothing left to do, so it passes silently; a reply
        // or a resolve would lose the owner's action, so it is refused.
        if (type != QLatin1String("comment.seen"))
            refuse("not_found", QStringLiteral("That comment thread is gone."), type, id);
        return true;
    }
    QJsonObject thread = it->second.at(index).toObject();
    if (type == QLatin1String("comment.seen")) {
        // Nothing would change, so a repeated seen frame causes no file write and no new list for
        // the clients. It gets no reply either, even with an id.
        if (thread.value(QLatin1String("unread")).toInteger() == 0)
            return true;
        thread.insert(QLatin1String("unread"), 0);
    } else if (type == QLatin1String("comment.reply")) {
        // Trimming only decides whether the text is blank; the stored text keeps its spaces and
        // line breaks.
        if (!frame.value(QLatin1String("text")).isString() || str(frame, "text").trimmed().isEmpty()) {
            refuse("bad_frame", QStringLiteral("A reply needs some text."), type, id);
            return true;
        }
        const QString at = now();
        QJsonArray list = thread.value(QLatin1String("comments")).toArray();
        list.append(QJsonObject {{QStringLiteral("id"), nextId("c")}, {QStringLiteral("author"), ownerAuthor()},
                                 {QStringLiteral("text"), str(frame, "text")}, {QStringLiteral("at"), at}});
        thread.insert(QLatin1String("comments"), list);
        thread.insert(QLatin1String("updated"), at);
        // Answering counts as having read the thread. The resolved state stays as it was.
        thread.insert(QLatin1String("unread"), 0);
    } else { // comment.resolve
        // toBool() would turn a missing or mistyped field into false and reopen the thread, so the
        // type is checked first.
        if (!frame.value(QLatin1String("resolved")).isBool()) {
            refuse("bad_frame", QStringLiteral("Resolve or reopen: the frame says neither."), type, id);
            return true;
        }
        const bool resolved = frame.value(QLatin1String("resolved")).toBool();
        const QString at = now();
        thread.insert(QLatin1String("resolved"), resolved);
        if (resolved) {
            thread.insert(QLatin1String("resolvedBy"), ownerAuthor());
            thread.insert(QLatin1String("resolvedAt"), at);
        } else {
            // An open thread carries neither key, so a reopened one looks like one that was never
            // resolved.
            thread.remove(QLatin1String("resolvedBy"));
            thread.remove(QLatin1String("resolvedAt"));
        }
        thread.insert(QLatin1String("updated"), at);
    }
    // The thread edited above is a copy; without this line the change would be lost.
    it->second[index] = thread;
    // The sender gets its own answer with the request id. The frame from touch() has none, so it
    // cannot take this one's place.
    if (!id.isEmpty())
        reply(listFrame(token, id));
    touch(token);
    return true;
}

// The checks run from the route to the body and none of them changes a thread. Another path gives
// none, so the service can try other handlers; a matching path always gets a response.
std::optional<HttpResponse> Comments::post(const HttpRequest &request)
{
    static const QRegularExpression route(QStringLiteral("^/[cp]/([A-Za-z0-9]{16})/comments$"));
    const auto m = route.match(request.path);
    if (!m.hasMatch())
        return std::nullopt;
    if (request.method != "POST")
        return problem(405, QStringLiteral("Comments are posted."));
    const QString token = m.captured(1);
    if (!isPublished(token))
        return problem(404, QStringLiteral("This link is not published."));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return problem(400, QStringLiteral("The comment is not a JSON object."));
    const QJsonObject body = doc.object();
    // An author that is missing or not an object becomes an empty object here and then fails the
    // id check below.
    const QJsonObject author = body.value(QLatin1String("author")).toObject();
    if (!author.value(QLatin1String("id")).isString() || str(author, "id").isEmpty() || !author.value(QLatin1String("name")).isString())
        return problem(400, QStringLiteral("The comment needs an author with an id and a name."));
    // A reviewer never writes as the owner.
    if (str(author, "id") == kOwnerId)
        return problem(400, QStringLiteral("That author id is the owner's."));
    if (!body.value(QLatin1String("text")).isString() || str(body, "text").trimmed().isEmpty())
        return problem(400, QStringLiteral("The comment needs some text."));

    const QString at = now();
    // The author is rebuilt from id and name with owner fixed to false, so an owner flag in the
    // posted body has no effect. The id is taken before the thread and anchor are checked, so a
    // refused post can leave a gap in the numbers.
    QJsonObject comment {{QStringLiteral("id"), nextId("c")},
                         {QStringLiteral("author"), QJsonObject {{QStringLiteral("id"), str(author, "id")},
                                                                 {QStringLiteral("name"), str(author, "name")},
                                                                 {QStringLiteral("owner"), false}}},
                         {QStringLiteral("text"), str(body, "text")},
                         {QStringLiteral("at"), at}};
    // A reference into the map, so the edits below act on the stored list. It also creates an
    // empty list for a new token, which counts() treats like a missing one.
    QJsonArray &threads = m_threads[token];
    QString threadId;
    if (body.value(QLatin1String("thread")).isString()) {
        threadId = str(body, "thread");
        qsizetype index = -1;
        for (qsizetype i = 0; i < threads.size(); ++i)
            if (str(threads.at(i).toObject(), "id") == threadId)
                index = i;
        if (index < 0)
            return problem(404, QStringLiteral("There is no such thread."));
        QJsonObject thread = threads.at(index).toObject();
        QJsonArray list = thread.value(QLatin1String("comments")).toArray();
        list.append(comment);
        thread.insert(QLatin1String("comments"), list);
        thread.insert(QLatin1String("updated"), at);
        // Each reviewer comment adds one, so a thread with 2 unread goes to 3. A resolved thread
        // stays resolved when a reply arrives.
        thread.insert(QLatin1String("unread"), thread.value(QLatin1String("unread")).toInteger() + 1);
        threads[index] = thread;
    } else {
        const auto anchor = checkedAnchor(body.value(QLatin1String("anchor")));
        if (!anchor)
            return problem(400, QStringLiteral("A new thread needs an anchor with a kind."));
        // The opening comment's id is the thread's.
        threadId = str(comment, "id");
        // Unread starts at 1 because the opening comment is itself a reviewer's.
        threads.append(QJsonObject {{QStringLiteral("id"), threadId}, {QStringLiteral("anchor"), *anchor},
                                    {QStringLiteral("comments"), QJsonArray {comment}}, {QStringLiteral("resolved"), false},
                                    {QStringLiteral("updated"), at}, {QStringLiteral("unread"), 1}});
    }
    touch(token);
    return answer(QJsonObject {{QStringLiteral("thread"), threadId}, {QStringLiteral("comment"), str(comment, "id")}}, 201);
}

// Lists the threads of all tokens, those of unpublished links too.
std::optional<HttpResponse> Comments::testHook(const HttpRequest &request)
{
    if (request.path != QLatin1String("/test/comments"))
        return std::nullopt;
    QJsonObject threads;
    for (const auto &[token, list] : m_threads)
        threads.insert(token, list);
    return answer(QJsonObject {{QStringLiteral("owner"), m_ownerName}, {QStringLiteral("threads"), threads}}, 200);
}

// Runs from the constructor, before the service has set its callbacks, so it must not call them.
// Without a state folder, or when the file cannot be opened, the members keep their initial
// values.
void Comments::load()
{
    if (m_stateDir.isEmpty())
        return;
    QFile file(QDir(m_stateDir).filePath(QStringLiteral("comments.json")));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    m_ownerName = str(root, "owner");
    m_counter = root.value(QLatin1String("counter")).toInteger();
    const QJsonObject threads = root.value(QLatin1String("threads")).toObject();
    for (auto it = threads.begin(); it != threads.end(); ++it)
        m_threads[it.key()] = it.value().toArray();
}

// Writes the same three keys that load() reads, so a new field has to be added in both. Without a
// state folder the threads live in memory only.
void Comments::save() const
{
    if (m_stateDir.isEmpty())
        return;
    QDir().mkpath(m_stateDir);
    // QSaveFile writes to a temporary file and replaces the old one in commit(), so a write that
    // breaks off leaves the previous threads readable.
    QSaveFile file(QDir(m_stateDir).filePath(QStringLiteral("comments.json")));
    if (!file.open(QIODevice::WriteOnly))
        return;
    QJsonObject threads;
    for (const auto &[token, list] : m_threads)
        threads.insert(token, list);
    file.write(QJsonDocument(QJsonObject {{QStringLiteral("owner"), m_ownerName}, {QStringLiteral("counter"), m_counter},
                                          {QStringLiteral("threads"), threads}})
                   .toJson());
    file.commit();
}

} // namespace quorvel::standin
