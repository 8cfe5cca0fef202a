#include "Features/Sidebar/Model/SessionGroups.h"

#include <QHash>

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
    QStringList common = members.front().cwd.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (size_t i = 1; i < members.size() && !common.isEmpty(); ++i) {
        const QStringList pieces = members[i].cwd.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        qsizetype shared = 0;
        while (shared < common.size() && shared < pieces.size() && common[shared] == pieces[shared])
            ++shared;
        common.resize(shared);
    }
    if (!common.isEmpty())
        return common.last();
    return members.front().name;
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
