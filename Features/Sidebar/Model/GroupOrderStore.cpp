/*
 * Keeps a map from computer id to an ordered list of group ids, read once at construction and
 * written back as one JSON value. A new session list goes through reconcile, which computes the
 * next order with the pure function reconciled and, if it differs, stores it and then saves.
 * setByMac and setOrder change memory only, so their callers must call save themselves.
 * orderGroups applies such an order to groups and puts unknown ones first, which agrees with where
 * reconciled puts brand-new keys.
 */
#include "Features/Sidebar/Model/GroupOrderStore.h"

#include "Protocol/Observation.h"

#include <QHash>

#include <algorithm>

namespace quorvel {

using namespace Qt::StringLiterals;

GroupOrder GroupOrder::decode(const wire::ObjectReader &r)
{
    return {r.required<std::vector<QString>>("ids"_L1)};
}

void GroupOrder::encode(wire::ObjectWriter &w) const
{
    w.put("ids"_L1, ids);
}

// ---- store ---------------------------------------------------------------------------------

GroupOrderStore::GroupOrderStore(SettingsStore *defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults)
{
    if (!m_defaults)
        return;
    const QVariant stored = settings::groupOrder.value(m_defaults);
    if (!stored.isValid() || stored.isNull())
        return;
    // A value that does not decode leaves the map empty and stays in the defaults until a later
    // save replaces it.
    if (auto orders = decodeOrders(stored.toByteArray()))
        m_byMac = std::move(*orders);
}

void GroupOrderStore::setByMac(std::map<QString, GroupOrder> byMac)
{
    setIfChanged(m_byMac, std::move(byMac), this, &GroupOrderStore::byMacChanged);
}

void GroupOrderStore::setOrder(const QString &macId, GroupOrder order)
{
    // The change is made on a copy so that setByMac can compare old with new and stay quiet when
    // they are equal.
    auto next = m_byMac;
    next[macId] = std::move(order);
    setByMac(std::move(next));
}

std::vector<QString> GroupOrderStore::order(const QString &macId, const std::optional<std::vector<QString>> &serviceOrder) const
{
    if (serviceOrder)
        return *serviceOrder;
    const auto it = m_byMac.find(macId);
    return it == m_byMac.end() ? std::vector<QString> {} : it->second.ids;
}

std::vector<QString> GroupOrderStore::reconciled(const std::vector<QString> &stored, const std::vector<Session> &sessions,
                                                 const std::vector<Session> &previous)
{
    // Holds each group key once, in order of first appearance, which the hash alone would lose.
    std::vector<QString> keys;
    QHash<QString, std::vector<const Session *>> byKey;
    for (const Session &s : sessions) {
        const QString k = groupKey(s);
        auto it = byKey.find(k);
        if (it == byKey.end()) {
            keys.push_back(k);
            it = byKey.insert(k, {});
        }
        it->push_back(&s);
    }
    // With no sessions no stored id could survive the filter below, so reconcile then empties the
    // computer's remembered order.
    if (keys.empty())
        return {};

    // Stored ids whose group has no session left are dropped; the rest keep their relative order.
    std::vector<QString> kept;
    for (const QString &id : stored)
        if (byKey.contains(id))
            kept.push_back(id);

    QHash<QString, const Session *> previousById;
    for (const Session &p : previous)
        if (!previousById.contains(p.id))
            previousById.insert(p.id, &p);

    // A key the stored order lacks goes right behind the group one of its sessions came from, or
    // to the front when there is none. With A, B stored, a session moving from A to a new group C
    // gives A, C, B; a new group D of unseen sessions then makes it D, A, C, B.
    std::vector<QString> fresh;
    for (const QString &k : keys) {
        if (std::find(kept.begin(), kept.end(), k) != kept.end())
            continue;
        std::vector<const Session *> members = byKey.value(k);
        // Member order decides which session is asked first, so the result does not depend on how
        // the list orders a group's sessions.
        std::stable_sort(members.begin(), members.end(),
                         [](const Session *a, const Session *b) { return SessionGroup::memberOrder(*a, *b); });
        bool placed = false;
        for (const Session *m : members) {
            const Session *before = previousById.value(m->id);
            if (!before)
                continue;
            const QString from = groupKey(*before);
            // The session was in this group before too, so it says nothing about a neighbour.
            if (from == k)
                continue;
            const auto at = std::find(kept.begin(), kept.end(), from);
            if (at == kept.end())
                continue;
            // Inserting into kept at once lets a later key find this one as its own origin.
            kept.insert(at + 1, k);
            placed = true;
            break;
        }
        if (!placed)
            fresh.push_back(k);
    }
    fresh.insert(fresh.end(), kept.begin(), kept.end());
    return fresh;
}

void GroupOrderStore::reconcile(const QString &macId, const std::vector<Session> &sessions, const std::vector<Session> &previous)
{
    const auto it = m_byMac.find(macId);
    const std::vector<QString> current = it == m_byMac.end() ? std::vector<QString> {} : it->second.ids;
    std::vector<QString> next = reconciled(current, sessions, previous);
    // An unchanged order neither signals nor writes to the defaults.
    if (next == current)
        return;
    setOrder(macId, GroupOrder {std::move(next)});
    save();
}

void GroupOrderStore::save()
{
    if (!m_defaults)
        return;
    const QByteArray data = encodeOrders(m_byMac);
    // Empty bytes are how encodeOrders reports an encoding error; returning here keeps the value
    // already stored.
    if (data.isEmpty())
        return;
    settings::groupOrder.set(data, m_defaults);
}

QByteArray GroupOrderStore::encodeOrders(const std::map<QString, GroupOrder> &byMac)
{
    try {
        return wire::serialize(wire::ObjectWriter::encodeValue(byMac));
    } catch (const wire::EncodeError &) {
        return {};
    }
}

std::optional<std::map<QString, GroupOrder>> GroupOrderStore::decodeOrders(const QByteArray &data)
{
    try {
        const QJsonObject o = wire::parseObject(data);
        return wire::wireDecoder.decode<std::map<QString, GroupOrder>>(QJsonValue(o));
    } catch (const wire::DecodeError &) {
        return std::nullopt;
    }
}

// ---- list functions ------------------------------------------------------------------------

std::vector<SessionGroup> orderGroups(const std::vector<SessionGroup> &groups, const std::vector<QString> &order)
{
    QHash<QString, qsizetype> position;
    // A repeated id counts at its first position: in A, B, A the group A has position 0.
    for (qsizetype i = 0; i < qsizetype(order.size()); ++i)
        if (!position.contains(order[size_t(i)]))
            position.insert(order[size_t(i)], i);
    std::vector<SessionGroup> unknown;
    std::vector<std::pair<qsizetype, const SessionGroup *>> known;
    for (const SessionGroup &g : groups) {
        const auto it = position.constFind(g.id);
        if (it == position.constEnd())
            unknown.push_back(g);
        else
            known.emplace_back(*it, &g);
    }
    std::stable_sort(known.begin(), known.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    // The known groups are pointers into the caller's list, copied only now, behind the unknown
    // ones.
    for (const auto &[_, g] : known)
        unknown.push_back(*g);
    return unknown;
}

std::vector<SessionGroup> sidebarGroups(const std::vector<Session> &listed, const std::vector<QString> &order)
{
    return orderGroups(SessionGroup::groups(listed), order);
}

} // namespace quorvel
