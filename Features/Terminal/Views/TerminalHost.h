#pragma once

// What a toolbox terminal tab's views read and call outside themselves: the links and
// sessions behind its panes, the state's terminal focus, registry and operations. The
// application implements it over its state (AppTerminalHost.h); tests do the same.

#include "Features/Toolbox/Model/ToolboxLayout.h"
#include "Protocol/Session.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace quorvel {

class MacLink;
class ToolboxTerminalViews;

class TerminalHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual MacLink *linkForSession(const QString &sessionId) const = 0;
    virtual std::optional<Session> terminalSession(const ToolTab &tab) const = 0;
    virtual QString terminalTitle(const ToolTab &tab) const = 0;
    virtual QStringList terminalSessions(const ToolTab &tab, const QString &group) const = 0;
    // The pane that had the keyboard last, by tab id; no view observes it.
    virtual std::map<QString, QString> &terminalFocus() = 0;
    virtual void setBrowserFocused(bool focused) = 0;
    virtual ToolboxTerminalViews *registry() const = 0;
    virtual void splitTerminal(const ToolTab &tab, const QString &group, const std::optional<QString> &beside) = 0;
    virtual void closeTab(const ToolTab &tab, const QString &group) = 0;
    virtual bool isInToolWindow(const ToolTab &tab, const QString &group) const = 0;
    virtual void moveToMainWindow(const ToolTab &tab, const QString &group) = 0;
    virtual void moveToNewWindow(const ToolTab &tab, const QString &group) = 0;

Q_SIGNALS:
    // Sessions, links or the toolbox store may have changed.
    void changed();
};

} // namespace quorvel
