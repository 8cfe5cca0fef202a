#pragma once

// The live terminal views of the toolboxes that are on screen, one entry per pane: its view
// (held weakly), its group, its session and its suggestions (held weakly). The registry never
// keeps a view alive; at most one entry has a given view and at most one a given session.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

namespace quorvel {

class ToolboxTerminalViews : public QObject {
    Q_OBJECT

public:
    struct Entry {
        QPointer<QWidget> view;
        QString group;
        QString sessionId;
        QPointer<QObject> suggestions;
    };
    using QObject::QObject;

    // Drops dead entries, those of this view and those of this session, then appends.
    void registerView(QWidget *view, const QString &group, const QString &sessionId, QObject *suggestions);
    void unregisterView(QWidget *view);
    // The entry whose view has the keyboard in the active window.
    std::optional<Entry> focused() const;
    // Gives the keyboard to the session's view when it is in a window.
    void focus(const QString &sessionId) const;
    // The summed heights of the live views of these sessions.
    double height(const QStringList &sessionIds) const;

    std::vector<Entry> entries;
};

} // namespace quorvel
