#include "Features/Sidebar/Model/SessionGroups.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace quorvel {

QString groupKey(const Session &session)
{
    return session.group ? *session.group : session.id;
}

bool isLive(const Session &session)
{
    return session.status != SessionStatus::gone;
}

namespace {

const Session *firstWithId(const QString &id, const std::vector<Session> &sessions)
{
    for (const Session &s : sessions)
        if (s.id == id)
            return &s;
    return nullptr;
}

// A working folder's pieces as the person reads the folder: cleaned, so that one folder
// written two ways ("a//b/", "a/./b") reads the same, and under a home folder (this
// computer's, or /home/<name> or /Users/<name> as another computer's service names it)
// starting from "~", as "~/src/infra" itself does.
QStringList folderPieces(const QString &cwd)
{
    const QString trimmed = cwd.trimmed();
    if (trimmed.isEmpty())
        return {};
    QString path = QDir::cleanPath(trimmed);
    const QString home = QDir::cleanPath(QDir::homePath());
    static const QRegularExpression otherHome(QStringLiteral("^/(?:Users|home)/[^/]+(?=/|$)"));
    if (home != QLatin1String("/") && (path == home || path.startsWith(home + QLatin1Char('/'))))
        path = QLatin1Char('~') + path.mid(home.size());
    else if (const QRegularExpressionMatch m = otherHome.match(path); m.hasMatch())
        path = QLatin1Char('~') + path.mid(m.capturedEnd());
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

} // namespace

bool SessionGroup::memberOrder(const Session &a, const Session &b)
{
    return memberOrderLess(a, b);
}

std::vector<SessionGroup> SessionGroup::groups(const std::vector<Session> &sessions)
{
    std::vector<QString> keys;
    QHash<QString, std::vector<Session>> buckets;
    for (const Session &s : sessions) {
        const QString key = groupKey(s);
        auto it = buckets.find(key);
        if (it == buckets.end()) {
            keys.push_back(key);
            it = buckets.insert(key, {});
        }
        it->push_back(s);
    }
    std::vector<SessionGroup> out;
    out.reserve(keys.size());
    for (const QString &key : keys) {
        std::vector<Session> &bucket = buckets[key];
        SessionGroup g;
        g.id = key;
        g.lead = bucket.front();
        sortByMemberOrder(bucket);
        g.members = std::move(bucket);
        out.push_back(std::move(g));
    }
    return out;
}

QString SessionGroup::name() const
{
    for (const Session &s : members)
        if (s.groupName)
            return *s.groupName;
    return folderName();
}

QString SessionGroup::folderName() const
{
    if (members.empty())
        return lead.name;
    // Members mostly share a folder: each distinct one is read once.
    std::vector<QStringList> folders;
    folders.reserve(members.size());
    QHash<QString, QStringList> read;
    for (const Session &s : members) {
        auto it = read.constFind(s.cwd);
        if (it == read.constEnd())
            it = read.insert(s.cwd, folderPieces(s.cwd));
        folders.push_back(*it);
    }
    QStringList common = folders.front();
    for (size_t i = 1; i < folders.size() && !common.isEmpty(); ++i) {
        qsizetype shared = 0;
        while (shared < common.size() && shared < folders[i].size() && common[shared] == folders[i][shared])
            ++shared;
        common.resize(shared);
    }
    // A folder they all work in, below the home folder if under it.
    if (common.size() > (common.value(0) == QLatin1String("~") ? 1 : 0))
        return common.last();
    // None: the folder most of them work in, and on a tie the lead's (the group's first listed
    // session), so that a session that joins from another folder leaves the name as it was.
    QHash<QStringList, int> counts;
    for (const QStringList &f : folders)
        ++counts[f];
    const QStringList leadFolder = folderPieces(lead.cwd);
    const QStringList *best = nullptr;
    int most = 0;
    for (const QStringList &f : folders) {
        const int n = counts.value(f);
        if (n > most || (n == most && f == leadFolder && (!best || *best != leadFolder))) {
            best = &f;
            most = n;
        }
    }
    if (!best || best->isEmpty())
        return members.front().name;
    return *best == QStringList {QStringLiteral("~")} ? QStringLiteral("Home") : best->last();
}

std::vector<Session> SessionGroup::membersOf(const QString &sessionId, const std::vector<Session> &sessions)
{
    std::vector<Session> out;
    const Session *s = firstWithId(sessionId, sessions);
    if (!s)
        return out;
    const QString key = groupKey(*s);
    for (const Session &other : sessions)
        if (groupKey(other) == key)
            out.push_back(other);
    sortByMemberOrder(out);
    return out;
}

std::vector<SessionGroup> SessionGroup::otherGroups(const QString &sessionId, const std::vector<Session> &sessions)
{
    const Session *s = firstWithId(sessionId, sessions);
    if (!s)
        return {};
    const QString key = groupKey(*s);
    std::vector<Session> kept;
    for (const Session &other : sessions)
        if (isLive(other) && other.group && *other.group != key)
            kept.push_back(other);
    return groups(kept);
}

std::optional<Session> SessionGroup::neighbor(const Session &departed, const std::vector<Session> &sessions)
{
    const QString key = groupKey(departed);
    std::vector<Session> candidates;
    for (const Session &s : sessions)
        if (groupKey(s) == key && s.id != departed.id && isLive(s))
            candidates.push_back(s);
    if (candidates.empty())
        return std::nullopt;
    sortByMemberOrder(candidates);
    for (const Session &c : candidates)
        if (memberOrder(departed, c))
            return c;
    return candidates.back();
}

} // namespace quorvel
