#pragma once

// The live terminal views of the toolboxes, one entry per open terminal tab.

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

namespace quorvel {

class ToolboxTerminalViews : public QObject {
    Q_OBJECT

public:
    struct Entry {
        QString group;
        QString sessionId;
        QPointer<QObject> view;
    };
    using QObject::QObject;
    std::vector<Entry> entries;
};

} // namespace quorvel
