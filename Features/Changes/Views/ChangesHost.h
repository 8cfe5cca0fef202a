#pragma once

// What the changes pane reads and calls of the application: the session behind a tab, the
// link that lists a session, the composer hand-over and the selection. The application
// implements it over its state (AppChangesHost.h); tests do the same.

#include "Features/Toolbox/Model/ToolboxRefs.h"
#include "Protocol/Session.h"

#include <QObject>

#include <optional>
#include <vector>

namespace quorvel {

class MacLink;

class ChangesHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual std::optional<Session> changesSession(const ToolTab &tab) const = 0;
    virtual MacLink *linkHoldingSession(const QString &sessionId) const = 0;
    virtual std::vector<MacLink *> links() const = 0;
    // The text waiting to be handed to the session's composer, if any.
    virtual std::optional<QString> composerDraft(const QString &sessionId) const = 0;
    virtual void setComposerDraft(const QString &sessionId, const QString &text) = 0;
    virtual void select(const QString &sessionId) = 0;

Q_SIGNALS:
    // The set of links changed.
    void linksChanged();
};

} // namespace quorvel
