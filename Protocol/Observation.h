#pragma once

// The observation kit used by every stateful class (stores, links, feature clients,
// controllers). It lives in the lowest layer because all the others build on it.
//
//  - setIfChanged: a setter stores the new value and emits its change signal only when the
//    value differs from the stored one (an equal write notifies nobody).
//  - setWithEffect: the same, but the write effect runs on every write, equal or not, before
//    the comparison, for the properties whose effect must happen each time.
//  - touch: for collections or counters changed in place, which always notify.
//  - Watcher: calls a function once per turn of the event loop after any of the signals it
//    watches fired, so a view that reads many properties redraws once. It stays armed: every
//    later change calls it again, until the watcher or a watched object is gone.

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>
#include <vector>

namespace quorvel {

template <class T, class U, class Owner>
bool setIfChanged(T &slot, U &&value, Owner *owner, void (Owner::*changed)())
{
    if (slot == value)
        return false;
    slot = std::forward<U>(value);
    (owner->*changed)();
    return true;
}

template <class T, class U, class Owner, class Effect>
bool setWithEffect(T &slot, U &&value, Owner *owner, void (Owner::*changed)(), Effect &&effect)
{
    std::forward<Effect>(effect)(value);
    return setIfChanged(slot, std::forward<U>(value), owner, changed);
}

// Stores the value, runs the effect (also for an equal value) and only then tells the
// observers, when the value changed: the effect's own writes reach observers first.
template <class T, class U, class Owner, class Effect>
bool storeWithEffect(T &slot, U &&value, Owner *owner, void (Owner::*changed)(), Effect &&effect)
{
    const bool differs = !(slot == value);
    slot = std::forward<U>(value);
    std::forward<Effect>(effect)();
    if (differs)
        (owner->*changed)();
    return differs;
}

template <class Owner>
void touch(Owner *owner, void (Owner::*changed)())
{
    (owner->*changed)();
}

class Watcher : public QObject {
public:
    explicit Watcher(std::function<void()> onChange, QObject *parent = nullptr)
        : QObject(parent), m_onChange(std::move(onChange))
    {
    }

    template <class Sender, class Signal>
    void watch(Sender *sender, Signal signal)
    {
        m_connections.push_back(QObject::connect(sender, signal, this, [this] { schedule(); }));
    }

    void stop()
    {
        for (const auto &c : m_connections)
            QObject::disconnect(c);
        m_connections.clear();
        m_scheduled = false;
    }

    // Runs the function now if a change is pending (tests and synchronous callers).
    void flush()
    {
        if (!m_scheduled)
            return;
        m_scheduled = false;
        m_onChange();
    }

private:
    void schedule()
    {
        if (m_scheduled)
            return;
        m_scheduled = true;
        QMetaObject::invokeMethod(this, [this] { flush(); }, Qt::QueuedConnection);
    }

    std::function<void()> m_onChange;
    std::vector<QMetaObject::Connection> m_connections;
    bool m_scheduled = false;
};

} // namespace quorvel
