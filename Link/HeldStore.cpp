/*
 * Ties a store to its budget: the account it opens carries closures that lead back to the virtual
 * giveBack and trimTo, and a move carries the charges across.
 */
#include "Link/HeldStore.h"

namespace quorvel {

HeldAccount::HeldAccount(std::shared_ptr<LinkBudget> budget, QString name, bool trims)
    : m_budget(std::move(budget)), m_name(std::move(name)), m_trims(trims), m_self(std::make_shared<HeldAccount *>(this))
{
    open();
}

HeldAccount::~HeldAccount()
{
    // The budget's closures may be called after this; they find no store.
    *m_self = nullptr;
}

void HeldAccount::open()
{
    const std::weak_ptr<HeldAccount *> self = m_self;
    LinkBudget::Store store {
        .name = m_name,
        .drop = [self](const QString &key) {
            const auto held = self.lock();
            // An expired pointer or a nulled one both answer false: nothing was given back.
            return held && *held && (*held)->giveBack(key);
        },
    };
    if (m_trims)
        store.trim = [self](const QString &key, qint64 share) {
            const auto held = self.lock();
            return held && *held && (*held)->trimTo(key, share);
        };
    m_account = m_budget->open(std::move(store));
}

void HeldAccount::moveTo(std::shared_ptr<LinkBudget> budget)
{
    if (!budget || budget == m_budget)
        return;
    // Copied before open() replaces m_account, which names an account on the old budget.
    const std::map<QString, qint64> held = m_budget->chargesOf(m_account);
    m_budget->releaseAll(m_account);
    m_budget = std::move(budget);
    open();
    // Charged in key order, so the old budget's order of recency is not carried over.
    for (const auto &[key, bytes] : held)
        m_budget->charge(m_account, key, bytes);
}

} // namespace quorvel
