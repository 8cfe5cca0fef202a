#include "Link/LinkClient.h"

#include "Protocol/Observation.h"

#include <QPointer>

namespace quorvel {

LinkClient::LinkClient(QString idPrefix, std::chrono::milliseconds answerTimeout, QObject *parent)
    : QObject(parent), m_idPrefix(std::move(idPrefix)), m_timeout(answerTimeout)
{
    useBudget(std::make_shared<LinkBudget>());
}

LinkClient::~LinkClient()
{
    m_budget->releaseAll(m_account);
}

void LinkClient::useBudget(std::shared_ptr<LinkBudget> budget)
{
    if (!budget || budget == m_budget)
        return;
    openAccount(std::move(budget));
}

void LinkClient::trimsHeldWith(Trim trim)
{
    m_trim = std::move(trim);
    openAccount(m_budget);
}

void LinkClient::openAccount(std::shared_ptr<LinkBudget> budget)
{
    // What the client holds moves with it.
    std::map<QString, qint64> held;
    if (m_budget) {
        held = m_budget->chargesOf(m_account);
        m_budget->releaseAll(m_account);
    }
    m_budget = std::move(budget);
    QPointer<LinkClient> self(this);
    m_account = m_budget->open(LinkBudget::Store {
        .name = QString::fromLatin1(metaObject()->className()),
        .drop = [self](const QString &key) { return self && self->dropHeld(key); },
        .trim = m_trim ? LinkBudget::Store::Trim([self](const QString &key, qint64 share) { return self && self->m_trim(key, share); })
                       : LinkBudget::Store::Trim(),
    });
    for (const auto &[key, bytes] : held)
        m_budget->charge(m_account, key, bytes);
    for (HeldAccount *store : m_stores)
        store->moveTo(m_budget);
}

void LinkClient::keepsIn(HeldAccount &store)
{
    m_stores.push_back(&store);
    store.moveTo(m_budget);
}

void LinkClient::hold(const QString &key, qint64 bytes)
{
    m_budget->charge(m_account, key, bytes);
}

qint64 LinkClient::heldFor(const QString &key) const
{
    return m_budget->charged(m_account, key);
}

qint64 LinkClient::heldBytes() const
{
    qint64 bytes = m_budget->usedBy(m_account);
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
