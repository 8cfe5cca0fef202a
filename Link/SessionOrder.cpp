/*
 * Orders sessions within their group and works out the list as it stands after a move. placing
 * collects the group's members, sorts them with memberOrderLess, lets moved put the id in its
 * place, and writes the resulting positions back as order values. It works on copies, so the
 * caller's list stays as it was.
 */
#include "Link/SessionOrder.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace quorvel {

namespace {

// Maps UTF-16 units so that comparing them orders by code point: units from U+E000 up sort
// above every surrogate, because the code points surrogates encode are all above U+FFFF.
inline char32_t codePointRank(char16_t u)
{
    // U+E000 to U+FFFF become 0xD800 to 0xF7FF, and the surrogates below become 0xF800 to 0xFFFF,
    // so the two ranges swap places without overlapping.
    if (u >= 0xE000)
        return char32_t(u) - 0x800;
    if (u >= 0xD800)
        return char32_t(u) + 0x2000;
    return u;
}

} // namespace

bool codePointLess(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x != y)
            return codePointRank(x) < codePointRank(y);
    }
    return a.size() < b.size();
}

bool memberOrderLess(const Session &a, const Session &b)
{
    constexpr qint64 last = std::numeric_limits<qint64>::max();
    // A session without an order sorts behind the numbered ones; among several such, creation time
    // and then id decide.
    const qint64 oa = a.order.value_or(last);
    const qint64 ob = b.order.value_or(last);
    if (oa != ob)
        return oa < ob;
    if (a.createdAt != b.createdAt)
        return a.createdAt < b.createdAt;
    return codePointLess(a.id, b.id);
}

void sortByMemberOrder(std::vector<Session> &sessions)
{
    stableSortSessions(sessions, &memberOrderLess);
}

std::vector<QString> moved(const QString &id, qint64 index, const std::vector<QString> &ids)
{
    std::vector<QString> out;
    out.reserve(ids.size() + 1);
    for (const QString &other : ids)
        if (other != id)
            out.push_back(other);
    // The index counts places after the removal: moving b to 2 in a, b, c gives a, c, b.
    const qint64 at = std::clamp<qint64>(index, 0, qint64(out.size()));
    out.insert(out.begin() + at, id);
    return out;
}

std::vector<Session> placing(const QString &sessionId, const QString &groupId, std::optional<qint64> index,
                             const std::vector<Session> &sessions)
{
    std::vector<Session> members;
    for (const Session &s : sessions)
        if (s.group && *s.group == groupId)
            members.push_back(s);
    sortByMemberOrder(members);
    std::vector<QString> ids;
    ids.reserve(members.size());
    for (const Session &s : members)
        ids.push_back(s.id);
    // Without an index, the count may still include the session itself; the clamp in moved then
    // brings it down to the end.
    const std::vector<QString> order = moved(sessionId, index.value_or(qint64(ids.size())), ids);

    QHash<QString, qint64> position;
    for (qint64 i = 0; i < qint64(order.size()); ++i)
        position.insert(order[size_t(i)], i);
    std::vector<Session> out = sessions;
    for (Session &s : out) {
        // Sessions outside the group keep their values, and the list keeps its own sequence; only
        // the order values tell the new places.
        const auto it = position.constFind(s.id);
        if (it == position.constEnd())
            continue;
        s.group = groupId;
        s.order = *it;
    }
    return out;
}

} // namespace quorvel
