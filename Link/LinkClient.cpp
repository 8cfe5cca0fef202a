/*
 * Holds the state a feature client shares with its link: the channel's closures, the offered flag,
 * the request tables and the stores charged to a budget. Requests pass through readiness before
 * taking an id, and connectionLost fails the registered tables. Stores and tables are kept as
 * plain pointers, so they must stay alive while the client may use them.
 */
#include "Link/LinkClient.h"

#include "Protocol/Observation.h"

namespace quorvel {

LinkClient::LinkClient(QString idPrefix, std::chrono::milliseconds answerTimeout, QObject *parent)
    : QObject(parent), m_idPrefix(std::move(idPrefix)), m_timeout(answerTimeout)
{
    // A private budget from the start means m_budget is never null, which keepsIn and budget()
    // rely on.
    useBudget(std::make_shared<LinkBudget>());
}

void LinkClient::useBudget(std::shared_ptr<LinkBudget> budget)
{
    if (!budget || budget == m_budget)
        return;
    m_budget = std::move(budget);
    for (HeldAccount *store : m_stores)
        store->moveTo(m_budget);
}

void LinkClient::keepsIn(HeldAccount &store)
{
    m_stores.push_back(&store);
    store.moveTo(m_budget);
}

qint64 LinkClient::heldBytes() const
{
    qint64 bytes = 0;
    for (const HeldAccount *store : m_stores)
        bytes += store->heldBytes();
    return bytes;
}

void LinkClient::attached(const LinkChannel &channel)
{
    send = channel.send;
    isConnected = channel.isConnected;
    mac = channel.computerName;
    macId = [id = channel.computerId] { return id; };
    // An empty closure would throw when called, so the earlier one stays.
    if (channel.showsSession)
        showsSession = channel.showsSession;
}

void LinkClient::connectionLost()
{
    const Failure failure = Failure::notConnected(mac());
    for (PendingTable *table : m_tables)
        table->failAll(failure);
    dropConnectionState();
}

bool LinkClient::writeOffered(bool offered)
{
    return setIfChanged(m_offered, offered, this, &LinkClient::isOfferedChanged);
}

std::optional<FeatureFailure> LinkClient::readiness() const
{
    // Connection comes first, so a lost link is reported as such whatever the offered flag last
    // said.
    if (!isConnected())
        return Failure::notConnected(mac());
    if (!m_offered)
        return Failure::needsUpdate(mac());
    return std::nullopt;
}

QString LinkClient::nextId()
{
    return m_idPrefix + QString::number(++m_requests);
}

void LinkClient::failsOnLoss(PendingTable &table)
{
    m_tables.push_back(&table);
}

} // namespace quorvel
