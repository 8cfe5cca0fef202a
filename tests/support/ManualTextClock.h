#pragma once

// The time of the clocks shown as text on a clock the test moves by hand: `origin` at the
// manual clock's zero, and the one wait on the manual clock's timers, so that advancing it
// past a moment wakes the clocks due then, and nothing between.

#include "Link/LinkClock.h"
#include "UI/Controls/TextClocks.h"

#include <QDateTime>
#include <QObject>

#include <memory>

namespace quorvel::test {

class ManualTextClock final : public ui::ClockSource {
public:
    ManualTextClock(ManualClock &clock, QDateTime origin) : m_clock(clock), m_origin(std::move(origin)) {}

    QDateTime now() const override { return m_origin.addMSecs(m_clock.now().count()); }
    void wakeAt(std::optional<QDateTime> at, std::function<void()> wake) override
    {
        // A manual clock's timers cannot be taken back: one asked for before this is let go.
        const quint64 generation = ++m_generation;
        if (!at)
            return;
        const qint64 delay = std::max<qint64>(0, now().msecsTo(*at));
        m_clock.singleShot(LinkClock::Duration(delay), &m_context, [this, generation, wake = std::move(wake)] {
            if (generation == m_generation)
                wake();
        });
    }

    // Text clocks on this time, for a scope to read (ui::TextClocks::install).
    static std::unique_ptr<ui::TextClocks> clocks(ManualClock &clock, const QDateTime &origin)
    {
        return std::make_unique<ui::TextClocks>(std::make_unique<ManualTextClock>(clock, origin));
    }

private:
    ManualClock &m_clock;
    QDateTime m_origin;
    QObject m_context;
    quint64 m_generation = 0;
};

} // namespace quorvel::test
