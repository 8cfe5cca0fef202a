/*
 * Publishes plans and canvas folders as links held in one JSON array, which is saved to disk,
 * listed to clients and served as HTML on a loopback port. A publish request marks its link as
 * uploading, saves and replies; a timer later turns it live or failed, depending on whether
 * sharing is on, and broadcasts the list. Expiry has no timer of its own: it is worked out when a
 * request comes in, against a clock that tests can shift. Link objects are copies of the array's
 * entries, so a change counts only once it is written back by index, before saving and sending.
 */
#include "Publishing.h"

#include "HttpExchange.h"

#include "Protocol/WireCoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <set>
#include <utility>

namespace quorvel::standin {

namespace {

// Time a link stays uploading after its request was answered, in milliseconds.
constexpr int kUploadMs = 300;

// A missing key or a value that isn't a string reads as an empty string, so callers compare fields
// without checking that they exist.
QString str(const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)).toString(); }

HttpResponse json(const QJsonObject &object, int status = 200)
{
    return {status, QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

HttpResponse html(int status, const QString &text)
{
    return {status, text.toUtf8(), "text/html; charset=utf-8"};
}

// Reads a leading r or R, one to four digits and up to three letters, which no further letter or
// digit may follow. "R3.html" gives 3 and "r12ab-home.html" gives 12, while "r12345.html" and
// "r2draft.html" give none.
std::optional<int> revision(const QString &file)
{
    static const QRegularExpression pattern(QStringLiteral("^[Rr](\\d{1,4})[A-Za-z]{0,3}(?![A-Za-z0-9])"));
    const auto m = pattern.match(file);
    return m.hasMatch() ? std::optional<int>(m.captured(1).toInt()) : std::nullopt;
}

QString escaped(const QString &text) { return text.toHtmlEscaped(); }

} // namespace

Publishing::Publishing(QString stateDir, quint16 sharePort, QJsonObject pictures, QJsonObject plans, QObject *parent)
    : QObject(parent), m_stateDir(std::move(stateDir)), m_port(sharePort), m_pictures(std::move(pictures)), m_plans(std::move(plans))
{
    load();
}

bool Publishing::listen(QString *error) { return openSharePort(error); }

// Runs at start and again each time a test switches sharing back on, with a new server object each
// time.
bool Publishing::openSharePort(QString *error)
{
    m_share = new QTcpServer(this);
    // The lambda holds its own server pointer because m_share is cleared or replaced when sharing
    // is switched.
    connect(m_share, &QTcpServer::newConnection, this, [this, server = m_share] {
        while (QTcpSocket *socket = server->nextPendingConnection()) {
            // A pending socket starts as a child of its server. Moving it here lets a request in
            // progress outlive the server's deletion when sharing goes off.
            socket->setParent(this);
            serveOneRequest(socket, [this](const HttpRequest &r) { return page(r); });
        }
    });
    if (!m_share->listen(QHostAddress::LocalHost, m_port)) {
        if (error)
            *error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(m_port).arg(m_share->errorString());
        return false;
    }
    // If port 0 was asked for, the system has chosen one. Keeping the real number makes a later
    // reopening ask for the same port, so links already handed out still point at it.
    m_port = m_share->serverPort();
    return true;
}

QDateTime Publishing::now() const { return QDateTime::currentDateTimeUtc().addSecs(m_clockOffsetSecs); }

QJsonObject Publishing::listFrame(const QString &id) const
{
    QJsonArray links;
    for (const QJsonValue &v : m_links) {
        // Works on a copy: the fresh url and the comment counts go into the frame and never into
        // m_links or the saved file.
        QJsonObject link = v.toObject();
        // Links kept from an earlier run point at this run's share port.
        link.insert(QLatin1String("url"), QStringLiteral("http://127.0.0.1:%1/%2/%3")
                                              .arg(m_port)
                                              .arg(str(link, "kind") == QLatin1String("plan") ? "p" : "c", str(link, "token")));
        if (const auto counts = commentCounts(str(link, "token")))
            link.insert(QLatin1String("comments"), *counts);
        links.append(link);
    }
    QJsonObject frame {{QStringLiteral("type"), QStringLiteral("published")}, {QStringLiteral("links"), links}};
    // Only an answer to a request carries an id; broadcasts pass an empty one.
    if (!id.isEmpty())
        frame.insert(QLatin1String("id"), id);
    return frame;
}

// Sixteen characters drawn from the 62 letters and digits. The route pattern in page accepts
// exactly this length and alphabet, so the two must change together.
QString Publishing::newToken() const
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString token;
    for (int i = 0; i < 16; ++i)
        token += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(62)]);
    return token;
}

QString Publishing::boardFolder(const QJsonObject &link) const
{
    return str(link, "folder");
}

namespace {

// A group's folder name under the canvas root, as the application names it: the key itself
// when it is a plain folder name, else percent-encoded (dots too; "%" alone for an empty key).
QString groupFolderName(const QString &group)
{
    // A percent sign also forces encoding, which keeps a literal name apart from an encoded one:
    // "a/b" becomes "a%2Fb", while a group really called "a%2Fb" becomes "a%252Fb". Encoding dots
    // turns ".." into "%2E%2E", so it can't climb out of the root.
    const bool plain = !group.isEmpty() && group != QLatin1String(".") && group != QLatin1String("..") && !group.contains(QLatin1Char('/'))
        && !group.contains(QChar(0)) && !group.contains(QLatin1Char('%'));
    if (plain)
        return group;
    if (group.isEmpty())
        return QStringLiteral("%");
    return QString::fromLatin1(QUrl::toPercentEncoding(group, QByteArray(), QByteArrayLiteral(".")));
}

} // namespace

QString Publishing::canvasFolder(const QString &cwd, const QJsonValue &group, const QJsonValue &canvas)
{
    QString project = cwd;
    if (project.endsWith(QLatin1Char('/')))
        project.chop(1);
    const QString root = project + QStringLiteral("/.quorvel/canvas");
    // Accepts canvas-1 to canvas-9999, without leading zeros. With cwd "/home/p/", group "web" and
    // "canvas-2" the result is "/home/p/.quorvel/canvas/web/canvas-2"; with "canvas-0" it is
    // "/home/p/.quorvel/canvas".
    static const QRegularExpression canvasId(QStringLiteral("^canvas-[1-9][0-9]{0,3}$"));
    if (!group.isString() || !canvas.isString() || !canvasId.match(canvas.toString()).hasMatch())
        return root;
    return root + QLatin1Char('/') + groupFolderName(group.toString()) + QLatin1Char('/') + canvas.toString();
}

// Picks the HTML files a link shows. Unless the scope is "all", these are the files of the highest
// revision: from r1.html, r2a.html, r2b.html and notes.html it takes the two r2 files. If no name
// carries a revision, all files are shown.
QStringList Publishing::boardFiles(const QJsonObject &link) const
{
    const QStringList all = QDir(boardFolder(link)).entryList({QStringLiteral("*.html"), QStringLiteral("*.htm")}, QDir::Files, QDir::Name);
    if (str(link, "scope") == QLatin1String("all"))
        return all;
    std::set<int> revisions;
    for (const QString &f : all)
        if (auto r = revision(f))
            revisions.insert(*r);
    if (revisions.empty())
        return all;
    QStringList newest;
    // Revisions compare as numbers, so r10 is newer than r9 although it sorts earlier by name. A
    // file without a revision never equals the highest one and drops out.
    for (const QString &f : all)
        if (revision(f) == *revisions.rbegin())
            newest << f;
    return newest;
}

// True means the frame was dealt with, which includes a refusal.
bool Publishing::handle(const QString &type, const QJsonObject &frame, const Reply &reply, const Refuse &refuse)
{
    const QString id = str(frame, "id");
    if (type == QLatin1String("highlight.image")) {
        const QString highlight = str(frame, "highlight");
        const QJsonValue entry = m_pictures.value(highlight);
        // A plain path is wrapped into the object form, so the code below reads one shape. An
        // unknown highlight ends as an empty object and is refused.
        const QJsonObject spec = entry.isString() ? QJsonObject {{QStringLiteral("file"), entry.toString()}} : entry.toObject();
        QFile file(str(spec, "file"));
        if (spec.isEmpty() || !file.open(QIODevice::ReadOnly)) {
            refuse("unknown_highlight", QStringLiteral("There is no highlight %1.").arg(highlight), type, id);
            return true;
        }
        // A type named in the script wins; otherwise a .png ending decides, and everything else
        // counts as JPEG.
        const QString mime = spec.contains(QLatin1String("mime")) ? str(spec, "mime")
            : file.fileName().endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ? QStringLiteral("image/png")
                                                                                   : QStringLiteral("image/jpeg");
        reply(QJsonObject {{QStringLiteral("type"), QStringLiteral("highlight.image")}, {QStringLiteral("id"), id},
                           {QStringLiteral("highlight"), highlight}, {QStringLiteral("mime"), mime},
                           {QStringLiteral("width"), spec.value(QLatin1String("width")).toInt(0)},
                           {QStringLiteral("height"), spec.value(QLatin1String("height")).toInt(0)},
                           {QStringLiteral("data"), QString::fromLatin1(file.readAll().toBase64())}});
        return true;
    }
    if (type == QLatin1String("highlight.remove")) {
        // The removal is only recorded, without a reply, for the test hook to read back.
        m_removed.append(QJsonObject {{QStringLiteral("row"), frame.value(QLatin1String("row"))}, {QStringLiteral("highlight"), frame.value(QLatin1String("highlight"))}});
        return true;
    }
    if (!type.startsWith(QLatin1String("publish.")))
        return false;
    // Brings link states up to date before any publish request looks at them, so a list never
    // shows an overdue link as live. This may broadcast before the reply goes out.
    expire();
    if (type == QLatin1String("publish.list")) {
        reply(listFrame(id));
        return true;
    }
    if (type == QLatin1String("publish.remove")) {
        const QString token = str(frame, "token");
        const qsizetype before = m_links.size();
        // Runs backwards so that a removal doesn't shift entries still to be visited.
        for (qsizetype i = m_links.size() - 1; i >= 0; --i)
            if (str(m_links[i].toObject(), "token") == token)
                m_links.removeAt(i);
        if (m_links.size() == before) {
            refuse("unknown_link", QStringLiteral("Nothing is published under that link."), type, id);
            return true;
        }
        save();
        reply(listFrame(id));
        return true;
    }

    const bool plan = type == QLatin1String("publish.plan");
    if (!plan && type != QLatin1String("publish.canvas")) {
        refuse("bad_frame", QStringLiteral("The stand-in service does not handle %1.").arg(type), type, id);
        return true;
    }
    QString folder, cwd, title, sessionId;
    if (plan) {
        sessionId = str(frame, "sessionId");
        if (sessionId.isEmpty() || !m_plans.contains(sessionId)) {
            refuse("unknown_plan", QStringLiteral("Session %1 has no plan to publish.").arg(sessionId), type, id);
            return true;
        }
        const QJsonObject p = m_plans.value(sessionId).toObject();
        cwd = str(p, "cwd");
        folder = str(p, "folder");
        title = str(p, "title");
    } else {
        cwd = str(frame, "cwd");
        if (cwd.isEmpty() || !QDir::isAbsolutePath(cwd)) {
            refuse("bad_frame", QStringLiteral("A canvas is published from an absolute project folder."), type, id);
            return true;
        }
        QString project = cwd;
        // The last path part is empty when the path ends in a slash, so "/home/p/app/" has to lose
        // it to get the title "app".
        if (project.endsWith(QLatin1Char('/')))
            project.chop(1);
        // Each canvas has a link of its own, keyed by its folder.
        folder = canvasFolder(project, frame.value(QLatin1String("group")), frame.value(QLatin1String("canvas")));
        title = QFileInfo(project).fileName();
    }
    // Decides which existing link a request means. A token in a canvas request settles it alone;
    // otherwise a plan is matched by session and a canvas by folder.
    const auto mine = [&](const QJsonObject &l) {
        if (!plan && frame.contains(QLatin1String("token")))
            return str(l, "token") == str(frame, "token");
        return plan ? (str(l, "kind") == QLatin1String("plan") && str(l, "sessionId") == sessionId)
                    : (str(l, "kind") != QLatin1String("plan") && str(l, "folder") == folder);
    };
    const bool newLink = frame.value(QLatin1String("newLink")).toBool(false);
    const QDateTime at = now();
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_links.size(); ++i)
        if (mine(m_links[i].toObject())) {
            index = i;
            break;
        }
    QJsonObject link;
    // Publishing again reuses the link and so its token, which keeps the address the same; title
    // and scope also stay unless the request sets a scope.
    if (index >= 0 && !newLink) {
        link = m_links[index].toObject();
    } else {
        // Asking for a new link drops the matching old ones, so their addresses stop working. When
        // nothing matched, the loop removes nothing.
        for (qsizetype i = m_links.size() - 1; i >= 0; --i)
            if (mine(m_links[i].toObject()))
                m_links.removeAt(i);
        const QString token = newToken();
        link = QJsonObject {{QStringLiteral("token"), token},
                            {QStringLiteral("kind"), plan ? QStringLiteral("plan") : QStringLiteral("canvas")},
                            {QStringLiteral("cwd"), cwd},
                            {QStringLiteral("folder"), folder},
                            {QStringLiteral("title"), title},
                            {QStringLiteral("url"), QStringLiteral("http://127.0.0.1:%1/%2/%3").arg(m_port).arg(plan ? "p" : "c", token)},
                            {QStringLiteral("scope"), QStringLiteral("newest")},
                            {QStringLiteral("expiry"), QStringLiteral("never")},
                            {QStringLiteral("boards"), 0},
                            {QStringLiteral("created"), wire::formatDate(at)}};
        for (const char *key : {"group", "canvas"})
            if (!plan && frame.value(QLatin1String(key)).isString())
                link.insert(QLatin1String(key), frame.value(QLatin1String(key)));
        if (plan) {
            link.insert(QLatin1String("sessionId"), sessionId);
            link.insert(QLatin1String("file"), str(m_plans.value(sessionId).toObject(), "file"));
        }
        // Has to name the place the link is inserted at, because the finished copy is written back
        // there below.
        index = 0;
        m_links.insert(0, link);
    }
    if (!plan && frame.value(QLatin1String("scope")).isString())
        link.insert(QLatin1String("scope"), frame.value(QLatin1String("scope")));
    // Without an expiry in the request the link keeps the one it has. "7d" sets a date 604800
    // seconds after the request, and any value other than "7d" and "30d" removes the date.
    if (frame.value(QLatin1String("expiry")).isString()) {
        const QString expiry = str(frame, "expiry");
        link.insert(QLatin1String("expiry"), expiry);
        if (expiry == QLatin1String("7d"))
            link.insert(QLatin1String("expires"), wire::formatDate(at.addSecs(7 * 86400)));
        else if (expiry == QLatin1String("30d"))
            link.insert(QLatin1String("expires"), wire::formatDate(at.addSecs(30 * 86400)));
        else
            link.remove(QLatin1String("expires"));
    }
    link.insert(QLatin1String("state"), QStringLiteral("uploading"));
    link.remove(QLatin1String("error"));
    link.insert(QLatin1String("updated"), wire::formatDate(at));
    // Must come before saving and replying, since both read m_links and not this copy.
    m_links[index] = link;
    save();
    reply(listFrame(id));
    const QString token = str(link, "token");
    // Carries the token and not the index, because links may be added or removed during the wait.
    // If the link is gone by then, upload finds no match and does nothing.
    QTimer::singleShot(kUploadMs, this, [this, token] { upload(token); });
    return true;
}

void Publishing::upload(const QString &token)
{
    // The token is kept once, however many timers run out for it while uploads are held.
    if (m_uploadsHeld) {
        if (!m_heldUploads.contains(token))
            m_heldUploads.append(token);
        return;
    }
    for (qsizetype i = 0; i < m_links.size(); ++i) {
        QJsonObject link = m_links[i].toObject();
        // The state check makes a second timer for the same link harmless: the first has already
        // moved it out of uploading.
        if (str(link, "token") != token || str(link, "state") != QLatin1String("uploading"))
            continue;
        if (m_sharing) {
            link.insert(QLatin1String("state"), QStringLiteral("live"));
            // Boards are counted when the upload finishes, not when it was requested. Plans have
            // none.
            link.insert(QLatin1String("boards"), str(link, "kind") == QLatin1String("plan") ? 0 : int(boardFiles(link).size()));
        } else {
            link.insert(QLatin1String("state"), QStringLiteral("failed"));
            link.insert(QLatin1String("error"), QStringLiteral("The share host did not answer. Trying again in a minute."));
        }
        link.insert(QLatin1String("updated"), wire::formatDate(now()));
        m_links[i] = link;
        save();
        broadcast(listFrame({}));
        return;
    }
}

void Publishing::expire()
{
    bool changed = false;
    const QDateTime at = now();
    for (qsizetype i = 0; i < m_links.size(); ++i) {
        QJsonObject link = m_links[i].toObject();
        const auto expires = wire::parseDate(str(link, "expires"));
        // A link expires at the very second of its date. Skipping those already expired means each
        // expiry is saved and broadcast once, not on every request.
        if (expires && *expires <= at && str(link, "state") != QLatin1String("expired")) {
            link.insert(QLatin1String("state"), QStringLiteral("expired"));
            m_links[i] = link;
            changed = true;
        }
    }
    if (changed) {
        save();
        broadcast(listFrame({}));
    }
}

// Links that are uploading or failed count as published too. The answer rests on the stored state,
// as expire last left it.
bool Publishing::isPublished(const QString &token) const
{
    for (const QJsonValue &v : m_links)
        if (str(v.toObject(), "token") == token && str(v.toObject(), "state") != QLatin1String("expired"))
            return true;
    return false;
}

HttpResponse Publishing::page(const HttpRequest &request)
{
    expire();
    // The hook sees each request first; when it returns nothing, the request goes on to the pages
    // below.
    if (sharePost)
        if (auto answered = sharePost(request))
            return *answered;
    static const QRegularExpression route(QStringLiteral("^/([cp])/([A-Za-z0-9]{16})$"));
    const auto m = route.match(request.path);
    if (request.method != "GET" || !m.hasMatch())
        return html(404, QStringLiteral("<h1>Not found</h1>"));
    for (const QJsonValue &v : m_links) {
        const QJsonObject link = v.toObject();
        const bool plan = str(link, "kind") == QLatin1String("plan");
        // The letter in the path must fit the link's kind, so a canvas token under /p/ ends in the
        // 404 below.
        if (str(link, "token") != m.captured(2) || plan != (m.captured(1) == QLatin1String("p")))
            continue;
        if (str(link, "state") == QLatin1String("expired"))
            return html(410, QStringLiteral("<h1>This link has expired</h1>"));
        QString body = QStringLiteral("<!doctype html><title>%1</title><h1>%1</h1><p class=\"kind\">%2</p>")
                           .arg(escaped(str(link, "title")), plan ? QStringLiteral("plan") : QStringLiteral("canvas"));
        if (plan) {
            body += QStringLiteral("<pre class=\"plan\">%1</pre>").arg(escaped(str(m_plans.value(str(link, "sessionId")).toObject(), "text")));
        } else {
            // Files are chosen and read on each request, so the page shows the folder as it is now
            // and may hold more or fewer boards than the link's stored count.
            for (const QString &f : boardFiles(link)) {
                QFile file(QDir(boardFolder(link)).filePath(f));
                file.open(QIODevice::ReadOnly);
                // Passing both values to one arg call fills the two places in a single pass, so a
                // "%2" in the file name isn't taken for a marker. The board goes in as it is
                // because it is HTML itself.
                body += QStringLiteral("<section class=\"board\" data-file=\"%1\">%2</section>").arg(escaped(f), QString::fromUtf8(file.readAll()));
            }
        }
        return html(200, body);
    }
    return html(404, QStringLiteral("<h1>Not found</h1>"));
}

// An empty state folder means links live in memory only. A missing or malformed file leaves the
// list empty.
void Publishing::load()
{
    if (m_stateDir.isEmpty())
        return;
    QFile file(QDir(m_stateDir).filePath(QStringLiteral("published.json")));
    if (file.open(QIODevice::ReadOnly))
        m_links = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("links")).toArray();
}

void Publishing::save() const
{
    if (m_stateDir.isEmpty())
        return;
    QDir().mkpath(m_stateDir);
    // Written through QSaveFile, so the previous list stays in place until the new one is
    // committed.
    QSaveFile file(QDir(m_stateDir).filePath(QStringLiteral("published.json")));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(QJsonObject {{QStringLiteral("links"), m_links}}).toJson());
    file.commit();
}

std::optional<HttpResponse> Publishing::testHook(const HttpRequest &request)
{
    if (request.path == QLatin1String("/test/highlights"))
        return json({{QStringLiteral("removed"), m_removed}});
    if (request.path != QLatin1String("/test/publish"))
        return std::nullopt;
    if (request.method == "POST") {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        if (body.value(QLatin1String("sharing")).isBool()) {
            const bool on = body.value(QLatin1String("sharing")).toBool();
            // Acts only on a real change: repeating "sharing": true would otherwise open a second
            // server while the first still holds the port.
            if (on != m_sharing) {
                m_sharing = on;
                if (on) {
                    openSharePort(nullptr);
                } else {
                    // m_port keeps its value here, which is what lets the port be opened again
                    // under the same number.
                    m_share->close();
                    m_share->deleteLater();
                    m_share = nullptr;
                }
            }
        }
        if (body.value(QLatin1String("uploads")).isString()) {
            m_uploadsHeld = body.value(QLatin1String("uploads")).toString() == QLatin1String("held");
            // The hold is lifted and the list emptied before the uploads run, so none of them is
            // put back. Sharing was handled above, so a body with "sharing": false and "uploads":
            // "run" makes the waiting links fail.
            if (!m_uploadsHeld)
                for (const QString &token : std::exchange(m_heldUploads, {}))
                    upload(token);
        }
        // Steps add up: two posts of 3600 put the clock 7200 seconds ahead.
        if (body.value(QLatin1String("advanceSeconds")).isDouble())
            m_clockOffsetSecs += qint64(body.value(QLatin1String("advanceSeconds")).toDouble());
        // Run after the clock has moved, so the answer below already shows links that this step
        // made expire.
        expire();
    }
    return json({{QStringLiteral("sharePort"), int(m_port)}, {QStringLiteral("sharing"), m_sharing}, {QStringLiteral("links"), m_links}});
}

} // namespace quorvel::standin
