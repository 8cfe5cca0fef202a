/*
 * Runs a repeating request loop tied to a view's visibility. Each start, stop or key change raises
 * a generation number, and a timer that carries an older number ends its loop, so at most one loop
 * goes on.
 */
#include "Features/Models/Views/LimitsPolling.h"

#include "Link/MacLink.h"

#include <QEvent>
#include <QWidget>

namespace quorvel {

LimitsPolling::LimitsPolling(MacLink *link, QWidget *view, std::chrono::milliseconds period)
    : QObject(view), m_link(link), m_period(period)
{
    view->installEventFilter(this);
    connect(link, &MacLink::hasLimitsChanged, this, &LimitsPolling::keyMayHaveChanged);
    connect(link, &MacLink::connectionStateChanged, this, &LimitsPolling::keyMayHaveChanged);
    // A view already on screen may send no further Show event, so the loop starts here.
    if (view->isVisible())
        start();
}

bool LimitsPolling::key() const
{
    return m_link && m_link->hasLimits() && m_link->isConnected();
}

bool LimitsPolling::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show)
        start();
    else if (event->type() == QEvent::Hide)
        stop();
    return QObject::eventFilter(watched, event);
}

void LimitsPolling::start()
{
    if (m_running)
        return;
    m_running = true;
    m_key = key();
    round(++m_generation);
}

void LimitsPolling::stop()
{
    // A wait in progress finds its generation out of date and ends the loop.
    m_running = false;
    ++m_generation;
}

void LimitsPolling::keyMayHaveChanged()
{
    // Signals that leave the combined state as it was must not restart the period.
    if (!m_running || key() == m_key)
        return;
    m_key = key();
    round(++m_generation);
}

void LimitsPolling::round(quint64 generation)
{
    if (!m_link || generation != m_generation)
        return;
    if (m_link->hasLimits() && m_link->isConnected() && m_link->connection())
        m_link->askLimits();
    // The wait is set even when nothing was asked, so the loop outlasts a disconnection.
    m_link->clock()->singleShot(m_period, this, [this, generation] { round(generation); });
}

} // namespace quorvel
