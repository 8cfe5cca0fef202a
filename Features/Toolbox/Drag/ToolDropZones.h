#pragma once

// The areas where a dragged tool tab can land: every tab strip, tool page and sidebar group
// block registers its widget under a key. The registry holds the widgets weakly, and a hit
// test turns a screen point into the zone under it, only in our window that the window
// system says is frontmost there: another program's window over ours hits nothing.

#include "Features/Toolbox/Model/ToolboxLayout.h"

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

namespace quorvel {

class ToolDropZones : public QObject {
    Q_OBJECT

public:
    enum class Part { strip, page, group };

    struct Key {
        QString group;
        // A sidebar group zone carries the main place and the box "main".
        BoxRef ref;
        Part part = Part::strip;
        // Empty for a tab strip, "group" for a sidebar group.
        QString slot;
        bool operator==(const Key &) const = default;

        static Key strip(const QString &group, const BoxRef &ref) { return {group, ref, Part::strip, {}}; }
        static Key page(const QString &group, const BoxRef &ref) { return {group, ref, Part::page, {}}; }
        static Key sidebarGroup(const QString &group)
        {
            return {group, BoxRef {ToolPlace::main(), QStringLiteral("main")}, Part::group, QStringLiteral("group")};
        }
    };

    // A strip's tab centres, in the strip's own x from its left edge.
    using Mids = std::vector<std::pair<ToolTab, qreal>>;

    struct Zone {
        QPointer<QWidget> view;
        Mids mids;
    };

    struct Hit {
        Key key;
        Zone zone;
        // In the zone widget, from its top-left corner.
        QPointF point;
        QSizeF size;
    };

    using QObject::QObject;

    // The key's zone gets this widget (made first, with no mids, when new).
    void registerZone(QWidget *view, const Key &key);
    // Strips call it whenever their tabs' places change; the zone is made first when new.
    void setMids(const Mids &mids, const Key &key);
    // Only while the zone's widget is this very one, so a late leaver cannot remove the zone a
    // newer widget with the same key has taken.
    void unregisterZone(const Key &key, QWidget *ifView);
    // A point in Qt's global coordinates. A strip wins over any page or group zone holding the
    // point too.
    std::optional<Hit> hit(const QPointF &global) const;

    const QHash<Key, Zone> &zones() const { return m_zones; }

private:
    QHash<Key, Zone> m_zones;
};

size_t qHash(const ToolDropZones::Key &key, size_t seed = 0) noexcept;

// The number of positions strictly smaller than x: where a tab dropped at x goes.
qsizetype insertionIndex(const std::vector<qreal> &mids, qreal x);

// Keeps one widget registered under a key for as long as it lives: registers it whenever it
// is shown in a window, moves the registration when the key changes, and leaves with it.
class DropZoneMarker : public QObject {
    Q_OBJECT

public:
    using Key = ToolDropZones::Key;

    // A child of the host, so it goes with it.
    DropZoneMarker(QWidget *host, ToolDropZones *zones, const Key &key);
    ~DropZoneMarker() override;
    const Key &key() const { return m_key; }
    void setKey(const Key &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_host;
    QPointer<ToolDropZones> m_zones;
    Key m_key;
};

} // namespace quorvel
