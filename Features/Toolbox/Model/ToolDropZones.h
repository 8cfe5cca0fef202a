#pragma once

// The areas where a dragged tool tab can be dropped, by key.

#include <QObject>
#include <QRectF>
#include <QString>

#include <map>

namespace quorvel {

class ToolDropZones : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    std::map<QString, QRectF> zones;
};

} // namespace quorvel
