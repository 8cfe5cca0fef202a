#include "Features/Toolbox/Drag/ToolDropZones.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>

namespace quorvel {

size_t qHash(const ToolDropZones::Key &key, size_t seed) noexcept
{
    return qHashMulti(seed, key.group, key.ref.place.window.has_value(), key.ref.place.window.value_or(QString()),
                      key.ref.box, int(key.part), key.slot);
}

qsizetype insertionIndex(const std::vector<qreal> &mids, qreal x)
{
    return std::count_if(mids.begin(), mids.end(), [x](qreal mid) { return mid < x; });
}

void ToolDropZones::registerZone(QWidget *view, const Key &key)
{
    m_zones[key].view = view;
}

void ToolDropZones::setMids(const Mids &mids, const Key &key)
{
    m_zones[key].mids = mids;
}

void ToolDropZones::unregisterZone(const Key &key, QWidget *ifView)
{
    const auto it = m_zones.find(key);
    if (it != m_zones.end() && it->view && it->view == ifView)
        m_zones.erase(it);
}

namespace {

// Within every ancestor's rectangle up to the window; children and siblings over the widget
// do not count, as a page is covered by its own pane.
bool insideAncestors(const QWidget *view, const QPointF &global)
{
    for (const QWidget *w = view->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (!QRectF(w->rect()).contains(w->mapFromGlobal(global)))
            return false;
    return true;
}

} // namespace

std::optional<ToolDropZones::Hit> ToolDropZones::hit(const QPointF &global) const
{
    // On X11 this asks the server, so a window of another program over ours is what is there.
    QWindow *front = QGuiApplication::topLevelAt(global.toPoint());
    if (!front)
        return std::nullopt;
    std::optional<Hit> result;
    for (auto it = m_zones.begin(); it != m_zones.end(); ++it) {
        QWidget *view = it->view;
        if (!view || !view->isVisible())
            continue;
        QWidget *window = view->window();
        if (!window || window->windowHandle() != front)
            continue;
        const QPointF local = view->mapFromGlobal(global);
        if (!QRectF(view->rect()).contains(local))
            continue;
        // A zone scrolled out of its scroll area is under something else.
        if (!insideAncestors(view, global))
            continue;
        if (!result || it.key().part == Part::strip)
            result = Hit {it.key(), it.value(), local, QSizeF(view->size())};
    }
    return result;
}

DropZoneMarker::DropZoneMarker(QWidget *host, ToolDropZones *zones, const Key &key)
    : QObject(host), m_host(host), m_zones(zones), m_key(key)
{
    host->installEventFilter(this);
    if (host->isVisible() && m_zones)
        m_zones->registerZone(host, m_key);
}

DropZoneMarker::~DropZoneMarker()
{
    // Called while the host is being destroyed too: its pointer is still the zone's.
    if (m_zones)
        m_zones->unregisterZone(m_key, static_cast<QWidget *>(parent()));
}

void DropZoneMarker::setKey(const Key &key)
{
    if (key == m_key)
        return;
    if (m_zones)
        m_zones->unregisterZone(m_key, m_host);
    m_key = key;
    if (m_host && m_host->isVisible() && m_zones)
        m_zones->registerZone(m_host, m_key);
}

bool DropZoneMarker::eventFilter(QObject *watched, QEvent *event)
{
    // Shown in a window: the zone's widget becomes this one. Hidden, it simply is not hit.
    if (watched == m_host && event->type() == QEvent::Show && m_zones)
        m_zones->registerZone(m_host, m_key);
    return false;
}

} // namespace quorvel
