#pragma once

// The order in which the sidebar lists a computer's groups. A service that keeps its own order
// reports it through its link; for the others this application keeps one order per computer
// in the user defaults, under "quorvel.groupOrder".

#include "Features/Sidebar/Model/SessionGroups.h"
#include "Features/System/Model/Setting.h"
#include "Protocol/WireCoding.h"

#include <QObject>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace quorvel {

struct GroupOrder {
    std::vector<QString> ids;

    static GroupOrder decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const GroupOrder &) const = default;
};

namespace settings {
// Each computer's order of its groups, as GroupOrderStore encodes it.
inline const Setting<QVariant> groupOrder {"quorvel.groupOrder", QVariant()};
} // namespace settings

class GroupOrderStore : public QObject {
    Q_OBJECT

public:
    // Fills the store from the defaults; without defaults nothing is read or written. The
    // defaults must outlive the store.
    explicit GroupOrderStore(SettingsStore *defaults = nullptr, QObject *parent = nullptr);

    const std::map<QString, GroupOrder> &byMac() const { return m_byMac; }
    // An equal map notifies nobody.
    void setByMac(std::map<QString, GroupOrder> byMac);
    // Replaces one computer's entry (the sidebar stores a dropped group header this way and
    // then saves).
    void setOrder(const QString &macId, GroupOrder order);

    SettingsStore *defaults() const { return m_defaults; }

    // The order to show a computer's groups in: the service's own when its link carries one
    // (even an empty one), else the stored one.
    std::vector<QString> order(const QString &macId, const std::optional<std::vector<QString>> &serviceOrder) const;
    // The same for a link (anything with id() and groupOrder()); no link gives an empty order.
    template <class Link>
    std::vector<QString> order(const Link *link) const
    {
        if (!link)
            return {};
        return order(link->id(), link->groupOrder());
    }

    // Brings a computer's stored order in step with its new session list; saves on a change.
    void reconcile(const QString &macId, const std::vector<Session> &sessions, const std::vector<Session> &previous);
    static std::vector<QString> reconciled(const std::vector<QString> &stored, const std::vector<Session> &sessions,
                                           const std::vector<Session> &previous);

    void save();

    // The stored form: a JSON object from computer id to {"ids": [...]}.
    static QByteArray encodeOrders(const std::map<QString, GroupOrder> &byMac);
    // Nothing unless the whole value reads.
    static std::optional<std::map<QString, GroupOrder>> decodeOrders(const QByteArray &data);

signals:
    void byMacChanged();

private:
    SettingsStore *m_defaults = nullptr;
    std::map<QString, GroupOrder> m_byMac;
};

// The groups in display order: those the order does not know first, in their given order,
// then the others by their first position in the order.
std::vector<SessionGroup> orderGroups(const std::vector<SessionGroup> &groups, const std::vector<QString> &order);

// A computer's listed sessions grouped as the sidebar shows them, in the group order of
// GroupOrderStore::order. Next and Previous Session step through the same list.
std::vector<SessionGroup> sidebarGroups(const std::vector<Session> &listed, const std::vector<QString> &order);

} // namespace quorvel
