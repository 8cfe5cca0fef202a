#pragma once

// How a computer's sessions stand in their groups, as the link predicts a move the service is
// expected to confirm and the sidebar draws it: ids in code-point order, a group's members in
// member order, and an id moved within an order.

#include "Protocol/Session.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

namespace quorvel {

// Text order by Unicode code points (not UTF-16 units), as ids are compared.
bool codePointLess(QStringView a, QStringView b);

// A group's member order: by order value (none last), then by creation, then by id.
bool memberOrderLess(const Session &a, const Session &b);
// Sorts sessions by member order, keeping the given order among equals.
void sortByMemberOrder(std::vector<Session> &sessions);

// A stable sort of sessions that moves each session at most once: a session is a large record,
// and a group of thousands is sorted on every change of the list, mostly already in order.
template <class Less>
void stableSortSessions(std::vector<Session> &sessions, Less less)
{
    if (std::is_sorted(sessions.begin(), sessions.end(), less))
        return;
    std::vector<size_t> order(sessions.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return less(sessions[a], sessions[b]); });
    std::vector<Session> sorted;
    sorted.reserve(sessions.size());
    for (const size_t i : order)
        sorted.push_back(std::move(sessions[i]));
    sessions = std::move(sorted);
}

// The list with every occurrence of the id removed and the id inserted at the index, clamped.
std::vector<QString> moved(const QString &id, qint64 index, const std::vector<QString> &ids);

// The session list with the session placed into the group at the index (none: at the end);
// the group's members get their new positions as order values.
std::vector<Session> placing(const QString &sessionId, const QString &groupId, std::optional<qint64> index,
                             const std::vector<Session> &sessions);

} // namespace quorvel
