#pragma once

// HeldStore: what a peer's frames leave in memory, kept by key and charged to its link's
// budget in the same call that changes it.
//
// A store holds one value a key (a session's feed, a file's plan, a canvas's list). Every
// change goes through it: the value is cut on the way in (its rules' cap, LinkBudget's caps on
// its texts), then counted whole with heldBytes (its map node, its own object, what it owns on
// the heap) and charged for its key, so no owner counts bytes of its own. When the budget is
// over its limit it asks the store for its least recently charged keys: a key the window does
// not show is given back whole; a shown key, only when the store has a trim, is cut to its
// newest entries within its share. Removing a key releases its charge.
//
// HeldList is the same for values a peer sends as one ordered list (the sessions in their
// order, the open prompts as they opened): the list is read as the container it is kept in,
// and each value is charged under the key its rules give it, the values that share a key (a
// session's prompts) together.

#include "Link/HeldBytes.h"
#include "Link/LinkBudget.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVarLengthArray>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace quorvel {

namespace held {

// A text cut to `max` characters (LinkBudget::capText), once: a text it already cut stays as
// it is, so a value cut again on each change keeps its first cut and length. A text kept with
// much more room than it fills (one grown by appending) is kept in what it needs.
inline bool cap(QString &text, qsizetype max = LinkBudget::kMaxTextChars)
{
    if (text.capacity() > text.size() + text.size() / 8 + 16)
        text.squeeze();
    if (text.size() <= max)
        return false;
    // A cut text is its kept characters and a marker of fewer than 64.
    if (text.size() < max + 64 && LinkBudget::cutLength(text, max))
        return false;
    return LinkBudget::capText(text, max);
}

inline bool cap(std::optional<QString> &text, qsizetype max = LinkBudget::kMaxTextChars)
{
    return text && cap(*text, max);
}

// The newest elements of `values` that fit in `share` bytes, at most `atMost` and never fewer
// than `atLeast`; the older ones go. True when any went.
template <class T>
bool keepNewest(std::vector<T> &values, qint64 share, size_t atLeast, size_t atMost)
{
    size_t kept = 0;
    qint64 bytes = 0;
    for (auto it = values.rbegin(); it != values.rend() && kept < atMost; ++it) {
        bytes += heldBytes(*it);
        if (kept >= atLeast && bytes > share)
            break;
        ++kept;
    }
    if (kept >= values.size())
        return false;
    values.erase(values.begin(), values.end() - qsizetype(kept));
    values.shrink_to_fit();
    return true;
}

} // namespace held

// The text a key is charged under: a store keyed otherwise declares its own beside its key.
inline const QString &heldKeyText(const QString &key)
{
    return key;
}

// The part of a store its owner's budget sees, whatever its keys and values.
class HeldAccount {
public:
    virtual ~HeldAccount();
    HeldAccount(const HeldAccount &) = delete;
    HeldAccount &operator=(const HeldAccount &) = delete;

    // Charges what is held to `budget` from now on, leaving the one it had.
    void moveTo(std::shared_ptr<LinkBudget> budget);
    const LinkBudget &budget() const { return *m_budget; }
    // What the store's keys are charged now, together and for one.
    qint64 heldBytes() const { return m_budget->usedBy(m_account); }
    qint64 chargedFor(const QString &key) const { return m_budget->charged(m_account, key); }
    const QString &name() const { return m_name; }

protected:
    HeldAccount(std::shared_ptr<LinkBudget> budget, QString name, bool trims);

    void charge(const QString &key, qint64 bytes) { m_budget->charge(m_account, key, bytes); }
    void release(const QString &key) { m_budget->release(m_account, key); }
    void releaseAll() { m_budget->releaseAll(m_account); }

    // The budget asks for the key back; true when it was given back.
    virtual bool giveBack(const QString &key) = 0;
    // The budget asks a shown key to keep what fits in `share`; true when it was cut.
    virtual bool trimTo(const QString &key, qint64 share) = 0;

private:
    void open();

    std::shared_ptr<LinkBudget> m_budget;
    LinkBudget::Account m_account = 0;
    QString m_name;
    bool m_trims;
    // Shared with the budget's closures, which may outlive the store.
    std::shared_ptr<HeldAccount *> m_self;
};

template <class Key, class Value>
class HeldStore : public HeldAccount {
public:
    using Map = std::map<Key, Value>;

    struct Rules {
        // The store's name on the budget.
        QString name;
        // Cuts a value's texts to their caps on the way in (held::cap); it is given each value
        // a change from the peer leaves, whole, so it must leave a value it already cut as it is.
        std::function<void(Value &)> cap;
        // The window shows what the key holds: it is never given back whole.
        std::function<bool(const Key &)> shows;
        // The budget took the key back or cut it: the owner tells its views.
        std::function<void(const Key &)> gaveBack;
        // For a store that keeps many entries a key: cuts a shown key's value to its newest
        // entries within `share` bytes (held::keepNewest), true when it cut any. A store whose
        // every shown value shows whole has none.
        std::function<bool(Value &, qint64 share)> trim = {};
    };

    HeldStore(std::shared_ptr<LinkBudget> budget, Rules rules)
        : HeldAccount(std::move(budget), rules.name, bool(rules.trim)), m_rules(std::move(rules))
    {
    }
    ~HeldStore() override { releaseAll(); }

    const Map &all() const { return m_values; }
    auto begin() const { return m_values.begin(); }
    auto end() const { return m_values.end(); }
    size_t size() const { return m_values.size(); }
    bool empty() const { return m_values.empty(); }
    bool contains(const Key &key) const { return m_values.count(key) > 0; }
    const Value *find(const Key &key) const
    {
        const auto it = m_values.find(key);
        return it == m_values.end() ? nullptr : &it->second;
    }

    // The key now holds `value`, cut and charged.
    const Value &put(const Key &key, Value value)
    {
        Value &kept = m_values.insert_or_assign(key, std::move(value)).first->second;
        settleKey(key, kept);
        return kept;
    }

    // Changes the key's value in place (an empty one when it held none), then cuts and charges
    // it again.
    template <class Change>
    const Value &change(const Key &key, Change &&change)
    {
        Value &kept = m_values[key];
        std::forward<Change>(change)(kept);
        settleKey(key, kept);
        return kept;
    }

    // Changes the key's value only when it holds one; false when it held none.
    template <class Change>
    bool changeIfHeld(const Key &key, Change &&change)
    {
        const auto it = m_values.find(key);
        if (it == m_values.end())
            return false;
        std::forward<Change>(change)(it->second);
        settleKey(key, it->second);
        return true;
    }

    // The person's own change of what the key holds (a text they typed): charged, never cut,
    // since what is sent or written back is their whole text.
    template <class Change>
    bool changeAsWritten(const Key &key, Change &&change)
    {
        const auto it = m_values.find(key);
        if (it == m_values.end())
            return false;
        std::forward<Change>(change)(it->second);
        charge(heldKeyText(key), heldNodeBytes(key, it->second));
        return true;
    }

    bool erase(const Key &key)
    {
        const auto it = m_values.find(key);
        if (it == m_values.end())
            return false;
        release(heldKeyText(key));
        m_values.erase(it);
        return true;
    }

    // Removes every key for which `gone(key, value)` holds; how many went.
    template <class Gone>
    size_t eraseIf(Gone &&gone)
    {
        size_t count = 0;
        for (auto it = m_values.begin(); it != m_values.end();) {
            if (gone(it->first, it->second)) {
                release(heldKeyText(it->first));
                it = m_values.erase(it);
                ++count;
            } else {
                ++it;
            }
        }
        return count;
    }

    void clear()
    {
        releaseAll();
        m_values.clear();
    }

protected:
    bool giveBack(const QString &text) override
    {
        const auto it = findText(text);
        if (it == m_values.end()) {
            release(text);
            return false;
        }
        if (m_rules.shows(it->first))
            return false;
        const Key key = it->first;
        erase(key);
        m_rules.gaveBack(key);
        return true;
    }

    bool trimTo(const QString &text, qint64 share) override
    {
        const auto it = findText(text);
        if (it == m_values.end() || !m_rules.trim)
            return false;
        // The share is the key's whole charge: what its node and object take comes off it.
        const qint64 fixed = heldNodeBytes(it->first, Value {});
        if (!m_rules.trim(it->second, share - fixed))
            return false;
        const Key key = it->first;
        settleKey(key, it->second);
        m_rules.gaveBack(key);
        return true;
    }

private:
    void settleKey(const Key &key, Value &value)
    {
        m_rules.cap(value);
        charge(heldKeyText(key), heldNodeBytes(key, value));
    }

    typename Map::iterator findText(const QString &text)
    {
        if constexpr (std::is_same_v<Key, QString>) {
            return m_values.find(text);
        } else {
            for (auto it = m_values.begin(); it != m_values.end(); ++it)
                if (heldKeyText(it->first) == text)
                    return it;
            return m_values.end();
        }
    }

    Rules m_rules;
    Map m_values;
};

// An ordered list of values, each charged under its key (rules.key); the values of one key are
// charged together, their heldBytes summed. `List` is the container the list is read as: a
// std::vector<Value>, or a record that keeps one in its `all` (OpenPrompts).
//
// When the budget asks for a key the window does not show, the key's oldest `hiddenKeeps`
// values stay and the others go. A list that trims cuts a shown key to those and its newest
// that fit its share, one at least.
template <class Value, class List = std::vector<Value>>
class HeldList : public HeldAccount {
public:
    struct Rules {
        QString name;
        // The key a value is charged under.
        std::function<QString(const Value &)> key;
        // As HeldStore's: cuts a value's texts on the way in, leaving a value it cut as it is.
        std::function<void(Value &)> cap;
        std::function<bool(const QString &key)> shows;
        std::function<void(const QString &key)> gaveBack;
        // What a key the window does not show keeps of its values, the oldest.
        size_t hiddenKeeps = 0;
        // A shown key is cut, when the budget asks, to those and its newest within its share;
        // without, a shown key shows whole.
        bool trims = false;
        // Whether `now` takes what `was` took: a new list whose values differ from the ones they
        // replace only so is charged as before, without counting them again.
        std::function<bool(const Value &was, const Value &now)> sameBytes = {};
    };

    HeldList(std::shared_ptr<LinkBudget> budget, Rules rules)
        : HeldAccount(std::move(budget), rules.name, rules.trims), m_rules(std::move(rules))
    {
    }
    ~HeldList() override { releaseAll(); }

    const List &list() const { return m_list; }
    const std::vector<Value> &all() const { return values(m_list); }
    auto begin() const { return all().begin(); }
    auto end() const { return all().end(); }
    size_t size() const { return all().size(); }
    bool empty() const { return all().empty(); }

    // The list is now `list`, its values cut; a key is counted again only when its values
    // differ from the ones they replace. The list it replaced, or none when it was this one.
    std::optional<List> assign(List list)
    {
        for (Value &value : values(list))
            m_rules.cap(value);
        if (list == m_list)
            return std::nullopt;
        List before = std::exchange(m_list, std::move(list));
        settleAgainst(values(before));
        return before;
    }

    // The person's own change of the whole list (a move, a name they gave): charged, never
    // cut. The list it was.
    template <class Change>
    List changeAsWritten(Change &&change)
    {
        List before = m_list;
        std::forward<Change>(change)(m_list);
        settleAgainst(values(before));
        return before;
    }

    // A change that adds, changes or removes values of `key` alone; they are cut and the key
    // charged again.
    template <class Change>
    void changeKey(const QString &key, Change &&change)
    {
        std::forward<Change>(change)(m_list);
        for (Value &value : values(m_list))
            if (m_rules.key(value) == key)
                m_rules.cap(value);
        chargeKey(key);
    }

    // Removes each value for which `gone(value)` holds, asked once each in order; how many went.
    template <class Gone>
    size_t eraseIf(Gone &&gone)
    {
        std::vector<Value> &held = values(m_list);
        std::set<QString> touched;
        auto kept = held.begin();
        for (auto it = held.begin(); it != held.end(); ++it) {
            if (gone(std::as_const(*it))) {
                touched.insert(m_rules.key(*it));
                continue;
            }
            if (kept != it)
                *kept = std::move(*it);
            ++kept;
        }
        const size_t count = size_t(held.end() - kept);
        held.erase(kept, held.end());
        for (const QString &key : touched)
            chargeKey(key);
        return count;
    }

    void clear()
    {
        releaseAll();
        values(m_list).clear();
    }

protected:
    bool giveBack(const QString &key) override
    {
        if (m_rules.shows(key))
            return false;
        std::vector<size_t> of = positionsOf(key);
        if (of.empty()) {
            release(key);
            return false;
        }
        if (of.size() <= m_rules.hiddenKeeps)
            return false;
        of.erase(of.begin(), of.begin() + qsizetype(m_rules.hiddenKeeps));
        dropAt(key, of);
        return true;
    }

    bool trimTo(const QString &key, qint64 share) override
    {
        if (!m_rules.trims)
            return false;
        const std::vector<size_t> of = positionsOf(key);
        const std::vector<Value> &held = values(m_list);
        const size_t oldest = std::min(m_rules.hiddenKeeps, of.size());
        qint64 bytes = 0;
        for (size_t i = 0; i < oldest; ++i)
            bytes += quorvel::heldBytes(held[of[i]]);
        // From the newest back, while they fit; the newest stays whatever it costs.
        size_t first = of.size();
        while (first > oldest) {
            bytes += quorvel::heldBytes(held[of[first - 1]]);
            if (first < of.size() && bytes > share)
                break;
            --first;
        }
        if (first == oldest)
            return false;
        dropAt(key, std::vector<size_t>(of.begin() + qsizetype(oldest), of.begin() + qsizetype(first)));
        return true;
    }

private:
    static std::vector<Value> &values(List &list)
    {
        if constexpr (std::is_same_v<List, std::vector<Value>>)
            return list;
        else
            return list.all;
    }
    static const std::vector<Value> &values(const List &list)
    {
        if constexpr (std::is_same_v<List, std::vector<Value>>)
            return list;
        else
            return list.all;
    }

    std::vector<size_t> positionsOf(const QString &key) const
    {
        std::vector<size_t> of;
        const std::vector<Value> &held = values(m_list);
        for (size_t i = 0; i < held.size(); ++i)
            if (m_rules.key(held[i]) == key)
                of.push_back(i);
        return of;
    }

    // Removes the key's values at `positions` (ascending), charges the key again and tells.
    void dropAt(const QString &key, const std::vector<size_t> &positions)
    {
        std::vector<Value> &held = values(m_list);
        size_t kept = positions.empty() ? held.size() : positions.front();
        auto next = positions.begin();
        for (size_t i = kept; i < held.size(); ++i) {
            if (next != positions.end() && *next == i) {
                ++next;
                continue;
            }
            held[kept++] = std::move(held[i]);
        }
        held.erase(held.begin() + qsizetype(kept), held.end());
        chargeKey(key);
        m_rules.gaveBack(key);
    }

    void chargeKey(const QString &key)
    {
        qint64 bytes = 0;
        for (const Value &value : values(m_list))
            if (m_rules.key(value) == key)
                bytes += quorvel::heldBytes(value);
        // Nothing held releases the key.
        charge(key, bytes);
    }

    // Charges the keys whose values differ from `before`'s and releases those no longer held.
    void settleAgainst(const std::vector<Value> &before)
    {
        using Values = QVarLengthArray<const Value *, 1>;
        const auto byKey = [this](const std::vector<Value> &list) {
            QHash<QString, Values> out;
            out.reserve(qsizetype(list.size()));
            for (const Value &value : list)
                out[m_rules.key(value)].append(&value);
            return out;
        };
        const QHash<QString, Values> was = byKey(before);
        const QHash<QString, Values> now = byKey(values(m_list));
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            const auto old = was.constFind(it.key());
            const qint64 held = chargedFor(it.key());
            if (old != was.cend() && held != 0 && old->size() == it->size()) {
                bool same = true;
                bool sameBytes = true;
                for (qsizetype i = 0; i < it->size() && sameBytes; ++i)
                    if (!(*(*old)[i] == *(*it)[i])) {
                        same = false;
                        sameBytes = m_rules.sameBytes && m_rules.sameBytes(*(*old)[i], *(*it)[i]);
                    }
                if (same)
                    continue;
                // Charged again as the most recent, whatever it costs.
                if (sameBytes) {
                    charge(it.key(), held);
                    continue;
                }
            }
            qint64 bytes = 0;
            for (const Value *value : *it)
                bytes += quorvel::heldBytes(*value);
            charge(it.key(), bytes);
        }
        for (auto it = was.cbegin(); it != was.cend(); ++it)
            if (!now.contains(it.key()))
                release(it.key());
    }

    Rules m_rules;
    List m_list;
};

} // namespace quorvel
