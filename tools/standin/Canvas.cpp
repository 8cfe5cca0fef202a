/*
 * Answers requests about canvases, which are folders of HTML files, straight from disk, and tells
 * followers when a folder's listing changes. Each request becomes a Ref of cwd, group and canvas;
 * diskFolder checks it and maps it to a real folder, and listing builds the reply from the files
 * there. Subscriptions live in m_follows, one entry per Ref with its clients and last listing,
 * which poll compares with a fresh one on each timer tick. The owner must call dropClient when a
 * client goes away, or its pointer stays in m_follows.
 */
#include "Canvas.h"

#include "Protocol/WireCoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTimer>

namespace quorvel::standin {

namespace {

const QString kRoot = QStringLiteral("/.quorvel/canvas");

// Keeps an absent field apart from an empty one: a missing key, null or number gives nullopt,
// while "" comes back as a value, which diskFolder refuses for group or canvas.
std::optional<QString> optionalString(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? std::optional(v.toString()) : std::nullopt;
}

// The name is joined onto a disk path, so ".." or "a/b" would reach another folder and an embedded
// null could cut the path short.
bool plainName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(QChar(0));
}

bool isBoard(const QFileInfo &info)
{
    const QString suffix = info.suffix().toLower();
    return info.isFile() && !info.fileName().startsWith(u'.') && (suffix == u"html" || suffix == u"htm");
}

QFileInfoList boardFiles(const QString &folder)
{
    QFileInfoList out;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
        if (isBoard(info))
            out << info;
    return out;
}

// Reads at most 8192 bytes, so a title or size tag further in goes unseen; an unreadable file
// gives an empty string and the callers' fallbacks apply.
QString head(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.read(8192)) : QString();
}

QJsonObject boardInfo(const QFileInfo &info)
{
    // The lookahead forbids a further letter or digit: "R12b Login.html" gives 12 and "b", while
    // "R12345.html" and "Report.html" do not match and keep their full name.
    static const QRegularExpression revision(QStringLiteral("^[Rr]([0-9]{1,4})([A-Za-z]{0,3})(?![A-Za-z0-9])"));
    static const QRegularExpression size(QStringLiteral("<meta[^>]*name=[\"']board[\"'][^>]*content=[\"']\\s*([0-9]{2,5})\\s*x\\s*([0-9]{2,5})"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString name = info.completeBaseName();
    QJsonObject o {{QStringLiteral("file"), info.fileName()}};
    const auto r = revision.match(info.fileName());
    if (r.hasMatch()) {
        o.insert(QLatin1String("revision"), r.captured(1).toInt());
        if (!r.captured(2).isEmpty())
            o.insert(QLatin1String("letter"), r.captured(2));
        // Drops the tag and the separators after it: "R3b - Login" loses three characters and then
        // " - ", leaving "Login". A bare "R3" would leave nothing, so the whole base name is used.
        name = name.mid(r.capturedLength()).remove(QRegularExpression(QStringLiteral("^[\\s\\x{00B7}\\-_:.]+")));
        if (name.isEmpty())
            name = info.completeBaseName();
    }
    const auto s = size.match(head(info.filePath()));
    o.insert(QLatin1String("name"), name);
    o.insert(QLatin1String("width"), s.hasMatch() ? std::min(s.captured(1).toInt(), 8000) : 1280);
    o.insert(QLatin1String("height"), s.hasMatch() ? std::min(s.captured(2).toInt(), 8000) : 800);
    o.insert(QLatin1String("modified"), wire::formatDate(info.lastModified().toUTC()));
    o.insert(QLatin1String("bytes"), double(info.size()));
    return o;
}

// Names a canvas after its first board: the title with whitespace collapsed, or the file's base
// name if the title is missing or blank. With no boards, "canvas-3" becomes "Canvas 3" (mid(7)
// skips the prefix), and listing's "shared" becomes "Canvas".
QString canvasName(const QString &canvas, const QFileInfoList &boards)
{
    static const QRegularExpression title(QStringLiteral("<title[^>]*>([\\s\\S]*?)</title>"), QRegularExpression::CaseInsensitiveOption);
    if (!boards.isEmpty()) {
        const auto t = title.match(head(boards.first().filePath()));
        if (t.hasMatch() && !t.captured(1).simplified().isEmpty())
            return t.captured(1).simplified();
        return boards.first().completeBaseName();
    }
    return canvas.startsWith(QLatin1String("canvas-")) ? QStringLiteral("Canvas ") + canvas.mid(7) : QStringLiteral("Canvas");
}

} // namespace

Canvases::Canvases(Hooks hooks, std::map<QString, QString> folders, QObject *parent)
    : QObject(parent), m_hooks(std::move(hooks)), m_folders(std::move(folders)), m_timer(new QTimer(this))
{
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &Canvases::poll);
    // m_folders is filled once, in this constructor, so without folders nothing can ever be
    // followed and the timer stays off.
    if (offered())
        m_timer->start();
}

// On failure the reason goes to *refusal, which must not be null. The folder itself need not
// exist; listing reports that with "missing".
std::optional<QString> Canvases::diskFolder(const Ref &ref, QString *refusal) const
{
    const auto it = m_folders.find(ref.cwd);
    if (it == m_folders.end()) {
        *refusal = QStringLiteral("There is no project at %1 on this computer.").arg(ref.cwd);
        return std::nullopt;
    }
    // group and canvas come together or not at all; with neither, the folder is the canvas root.
    // Numbers run from canvas-1 to canvas-9999, so canvas-0 and canvas-01 are refused.
    if (ref.group.has_value() != ref.canvas.has_value() || (ref.group && !plainName(*ref.group))
        || (ref.canvas && !QRegularExpression(QStringLiteral("^canvas-[1-9][0-9]{0,3}$")).match(*ref.canvas).hasMatch())) {
        *refusal = QStringLiteral("That is not a canvas.");
        return std::nullopt;
    }
    QString folder = it->second + kRoot;
    if (ref.group)
        folder += u'/' + *ref.group + u'/' + *ref.canvas;
    return folder;
}

// Reads from disk but names the folder under ref.cwd. The result carries no id, so poll can
// compare two listings and handle can add the id of its request.
QJsonObject Canvases::listing(const Ref &ref, const QString &disk) const
{
    QString named = ref.cwd + kRoot;
    if (ref.group)
        named += u'/' + *ref.group + u'/' + *ref.canvas;
    const QFileInfoList files = boardFiles(disk);
    QJsonArray boards;
    for (const QFileInfo &info : files)
        boards.append(boardInfo(info));
    QJsonObject o {{QStringLiteral("type"), QStringLiteral("canvas")}, {QStringLiteral("cwd"), ref.cwd}};
    if (ref.group)
        o.insert(QLatin1String("group"), *ref.group);
    if (ref.canvas)
        o.insert(QLatin1String("canvas"), *ref.canvas);
    o.insert(QLatin1String("name"), canvasName(ref.canvas.value_or(QStringLiteral("shared")), files));
    o.insert(QLatin1String("folder"), named);
    o.insert(QLatin1String("boards"), boards);
    // Tells an absent folder from an empty one; both have empty boards, so this flag is what lets
    // poll notice the difference.
    if (!QFileInfo(disk).isDir())
        o.insert(QLatin1String("missing"), true);
    return o;
}

bool Canvases::handle(const void *client, const QString &type, const QJsonObject &frame)
{
    static const QStringList types {QStringLiteral("canvases"), QStringLiteral("canvas"), QStringLiteral("canvas.subscribe"),
                                    QStringLiteral("canvas.unsubscribe"), QStringLiteral("canvas.board")};
    if (!types.contains(type))
        return false;
    const QString id = frame.value(QLatin1String("id")).toString();
    const QString cwd = frame.value(QLatin1String("cwd")).toString();
    QString refusal;
    if (type == u"canvases") {
        const QString group = frame.value(QLatin1String("group")).toString();
        // The request names no canvas, so canvas-1 is filled in to let diskFolder check cwd and
        // group; path() then strips it again. canvas-1 need not exist.
        Ref ref {cwd, group, QStringLiteral("canvas-1")};
        const auto disk = diskFolder(ref, &refusal);
        if (!disk) {
            m_hooks.refuse(client, "bad_request", refusal, type, id);
            return true;
        }
        const QString groupDisk = QFileInfo(*disk).path();
        QJsonArray canvases;
        QStringList names = QDir(groupDisk).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        // Sorts by number, so canvas-2 comes before canvas-10. Text that is no number counts as 0,
        // and names of another form are skipped in the loop.
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.mid(7).toInt() < b.mid(7).toInt(); });
        for (const QString &name : names) {
            if (!QRegularExpression(QStringLiteral("^canvas-[1-9][0-9]{0,3}$")).match(name).hasMatch() || QFileInfo(groupDisk + u'/' + name).isSymLink())
                continue;
            const QFileInfoList files = boardFiles(groupDisk + u'/' + name);
            QJsonObject c {{QStringLiteral("canvas"), name}, {QStringLiteral("name"), canvasName(name, files)}, {QStringLiteral("boards"), files.size()}};
            QDateTime newest;
            for (const QFileInfo &f : files)
                if (!newest.isValid() || f.lastModified() > newest)
                    newest = f.lastModified();
            if (newest.isValid())
                c.insert(QLatin1String("modified"), wire::formatDate(newest.toUTC()));
            canvases.append(c);
        }
        m_hooks.send(client, QJsonObject {{QStringLiteral("type"), QStringLiteral("canvases")}, {QStringLiteral("id"), id},
                                          {QStringLiteral("cwd"), cwd}, {QStringLiteral("group"), group},
                                          {QStringLiteral("folder"), cwd + kRoot + u'/' + group}, {QStringLiteral("canvases"), canvases}});
        return true;
    }
    const Ref ref {cwd, optionalString(frame, "group"), optionalString(frame, "canvas")};
    // Handled before diskFolder and without a reply, as it touches only m_follows. Removing the
    // last client drops the entry, so poll stops listing that folder.
    if (type == u"canvas.unsubscribe") {
        const auto it = m_follows.find(ref);
        if (it != m_follows.end() && it->second.clients.erase(client) && it->second.clients.empty())
            m_follows.erase(it);
        return true;
    }
    const auto disk = diskFolder(ref, &refusal);
    if (!disk) {
        m_hooks.refuse(client, "bad_request", refusal, type, id);
        return true;
    }
    if (type == u"canvas.board") {
        const QString file = frame.value(QLatin1String("file")).toString();
        const QFileInfo info(*disk + u'/' + file);
        if (!plainName(file) || !isBoard(info)) {
            m_hooks.refuse(client, "not_found", QStringLiteral("That board is not there any more."), type, id);
            return true;
        }
        QFile f(info.filePath());
        if (!f.open(QIODevice::ReadOnly)) {
            m_hooks.refuse(client, "not_found", QStringLiteral("That board is not there any more."), type, id);
            return true;
        }
        QJsonObject o {{QStringLiteral("type"), QStringLiteral("canvas.board")}, {QStringLiteral("id"), id}, {QStringLiteral("cwd"), cwd}};
        if (ref.group)
            o.insert(QLatin1String("group"), *ref.group);
        if (ref.canvas)
            o.insert(QLatin1String("canvas"), *ref.canvas);
        o.insert(QLatin1String("file"), file);
        o.insert(QLatin1String("html"), QString::fromUtf8(f.readAll()));
        o.insert(QLatin1String("modified"), wire::formatDate(info.lastModified().toUTC()));
        o.insert(QLatin1String("bytes"), double(info.size()));
        m_hooks.send(client, o);
        return true;
    }
    QJsonObject list = listing(ref, *disk);
    if (type == u"canvas.subscribe") {
        Follow &follow = m_follows[ref];
        follow.clients.insert(client);
        // Stored before the id is added below; with an id in it, this copy would differ from
        // poll's listing and the next tick would send a needless frame.
        follow.last = list;
    }
    list.insert(QLatin1String("id"), id);
    m_hooks.send(client, list);
    return true;
}

void Canvases::dropClient(const void *client)
{
    for (auto it = m_follows.begin(); it != m_follows.end();) {
        it->second.clients.erase(client);
        it = it->second.clients.empty() ? m_follows.erase(it) : std::next(it);
    }
}

// A listing holds each board's size and modification time, so a rewrite that keeps the size can
// still show up as a change.
void Canvases::poll()
{
    for (auto &[ref, follow] : m_follows) {
        QString refusal;
        const auto disk = diskFolder(ref, &refusal);
        if (!disk)
            continue;
        const QJsonObject now = listing(ref, *disk);
        if (now == follow.last)
            continue;
        follow.last = now;
        for (const void *client : std::set<const void *>(follow.clients))
            m_hooks.send(client, now);
    }
}

} // namespace quorvel::standin
