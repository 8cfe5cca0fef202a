#pragma once

// What the plan pane reads and calls of the application: the link, session, file, title and
// prompt behind a plan tab, the Preview or Markdown choice, the plan actions, the toolbox's
// tab operations and focus, and the one open plan publish popover. The application implements
// it over its state (AppPlanHost.h); tests do the same.

#include "Features/Toolbox/Model/ToolboxRefs.h"
#include "Protocol/PlanRecords.h"
#include "Protocol/Prompt.h"
#include "Protocol/Session.h"

#include <QObject>

#include <optional>

namespace quorvel {

class MacLink;
namespace views {
class CommentsContext;
}

class PlanHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual MacLink *link(const QString &sessionId) const = 0;
    virtual MacLink *localLink() const = 0;
    virtual std::optional<Session> planSession(const ToolTab &tab) const = 0;
    virtual std::optional<PlanFile> planFile(const ToolTab &tab) const = 0;
    virtual QString planTitle(const ToolTab &tab) const = 0;
    virtual std::optional<Prompt> planPrompt(const QString &sessionId) const = 0;
    virtual bool isLocalSession(const QString &sessionId) const = 0;
    virtual bool showsMarkdown(const QString &sessionId) const = 0;
    virtual void setShowsMarkdown(const QString &sessionId, bool markdown) = 0;
    virtual void buildPlan(const QString &sessionId, PlanBuild build) = 0;
    virtual void buildPlanInNewSession(const QString &sessionId) = 0;
    virtual void designPlan(const QString &sessionId) = 0;
    virtual void designPlanInNewSession(const QString &sessionId) = 0;
    virtual std::optional<QString> keyToolWindowGroup() const = 0;
    virtual std::optional<QString> selectedGroup() const = 0;
    virtual void closeTab(const ToolTab &tab, const QString &group) = 0;
    // Keyboard focus is in the toolbox.
    virtual void focusToolbox() = 0;
    virtual std::optional<QString> planPublishPopover() const = 0;
    virtual void setPlanPublishPopover(const std::optional<QString> &sessionId) = 0;
    // The comments button and column's context; none: the pane shows neither.
    virtual views::CommentsContext *commentsContext() const = 0;

Q_SIGNALS:
    // Something a plan pane shows may have changed (links, markdown choice, popover).
    void changed();
};

} // namespace quorvel
