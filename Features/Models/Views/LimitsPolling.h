#pragma once

#include "Link/MacLink.h"

// Asks a computer for its plan limits while a view is on screen: once when it is shown, then
// once a period, and again at once whenever the link comes to offer limits while connected.
// Nothing waits for an answer; a demo link is never asked. Bound to the link, hence in the
// views layer, though it draws nothing.

#include <QObject>
#include <QPointer>

#include <chrono>

class QWidget;

namespace quorvel {


class LimitsPolling : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPeriod {30000};

    // Runs while `view` is shown; the waits are on the link's clock.
    LimitsPolling(MacLink *link, QWidget *view, std::chrono::milliseconds period = kPeriod);

    bool isRunning() const { return m_running; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool key() const;
    void start();
    void stop();
    void round(quint64 generation);
    void keyMayHaveChanged();

    QPointer<MacLink> m_link;
    std::chrono::milliseconds m_period;
    bool m_running = false;
    bool m_key = false;
    quint64 m_generation = 0;
};

} // namespace quorvel
