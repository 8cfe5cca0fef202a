#pragma once

// The areas where a dragged tool tab can be dropped, by key, in global coordinates.

#include "Features/Toolbox/Model/ToolboxLayout.h"

#include <QObject>
#include <QRectF>
#include <QString>

#include <map>

namespace quorvel {

class ToolDropZones : public QObject {
    Q_OBJECT

public:
    // What a zone stands for: a part of one box of a group's toolbox.
    struct Key {
        QString group;
        BoxRef ref;
        QString part;
        QString slot;
        QString text() const
        {
            return group + QLatin1Char('|') + ref.place.window.value_or(QStringLiteral("main")) + QLatin1Char('|') + ref.box
                + QLatin1Char('|') + part + QLatin1Char('|') + slot;
        }
        bool operator==(const Key &) const = default;
    };

    using QObject::QObject;
    std::map<QString, QRectF> zones;

    void set(const Key &key, const QRectF &frame) { zones[key.text()] = frame; }
    void remove(const Key &key) { zones.erase(key.text()); }
};

} // namespace quorvel
