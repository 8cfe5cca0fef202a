#pragma once

// The application side of plans: the lookups behind a plan tab, opening it, answering the
// agent's plan prompt (build, design, hand over to a new session, feedback), which plans show
// their markdown and which one's publish popover is open, and the watcher that opens the plan
// tab of every session that starts planning, as the sessions change. It reads the links, the
// browser store, the toolbox and the canvases.

#include "App/Links.h"
#include "App/ToolActions.h"
#include "Protocol/Prompt.h"
#include "Protocol/PlanRecords.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <map>
#include <optional>
#include <set>

namespace quorvel {

class ToolboxStore;
class CanvasController;
class LinksWatch;
class Selection;
class ToolboxController;

class PlansController final : public QObject {
    Q_OBJECT

public:
    PlansController(Links &links, Selection &selection, ToolboxStore &browsers, CanvasController &canvases,
                    ToolboxController &toolbox);

    // What the toolbox does with the plan kind: show the selected session's plan in its group.
    ToolKindActions toolActions();

    const std::set<QString> &plansShownAsMarkdown() const { return m_plansShownAsMarkdown; }
    void setPlansShownAsMarkdown(const std::set<QString> &value) { setIfChanged(m_plansShownAsMarkdown, value, this, &PlansController::plansShownAsMarkdownChanged); }
    // Changed in place: always notifies.
    template <class F> void changePlansShownAsMarkdown(F &&f) { std::forward<F>(f)(m_plansShownAsMarkdown); Q_EMIT plansShownAsMarkdownChanged(); }
    const std::optional<QString> &planPublishPopover() const { return m_planPublishPopover; }
    void setPlanPublishPopover(const std::optional<QString> &value) { setIfChanged(m_planPublishPopover, value, this, &PlansController::planPublishPopoverChanged); }

    // The plans the watcher opened once ("session/file").
    std::set<QString> plansShown;

    std::optional<Session> planSession(const ToolTab &tab) const;
    std::optional<PlanFile> planFile(const ToolTab &tab) const;
    QString planTitle(const ToolTab &tab) const;
    // The session's open prompt when it is a plan prompt.
    std::optional<Prompt> planPrompt(const QString &sessionId) const;
    // The focused group is the session's group and its front tab is the session's plan.
    bool showsPlan(const Session &session) const;
    // The session runs on this computer (also when no computer lists it and there is no local link).
    bool isLocalSession(const QString &sessionId) const;
    // The plan file's full path with the home folder written as "~".
    static QString planLocation(const PlanFile &file);
    void openPlan(const Session &session);
    void buildPlan(const QString &sessionId, PlanBuild build);
    void buildPlanInNewSession(const QString &sessionId);
    // Shows the group's canvas (made when there is none) and approves the open plan prompt
    // with a note to design the plan there first.
    void designPlan(const QString &sessionId);
    // Refuses the open plan prompt and has a new session design the plan on the group's canvas.
    void designPlanInNewSession(const QString &sessionId);
    // Refuses the open plan prompt with the text as feedback; true when the answer went out.
    bool sendPlanFeedback(const QString &text, const QString &sessionId);
    // Runs showNewPlans now and whenever a computer's sessions change, until started again; and,
    // from then on, follows the plan of every open plan tab, shown or not, so that its title is
    // the plan's own wherever the tab is named, from the start.
    void startPlanWatcher();
    // Follows the plans of the open plan tabs and lets go of those whose tab has closed.
    void followOpenPlans();
    // One pass of the plan watcher.
    void showNewPlans();

Q_SIGNALS:
    void plansShownAsMarkdownChanged();
    void planPublishPopoverChanged();

private:
    void handPlanToNewSession(const QString &sessionId, bool design);

    Links &m_links;
    Selection &m_selection;
    ToolboxStore &m_toolboxStore;
    CanvasController &m_canvases;
    ToolboxController &m_toolbox;
    LinksWatch *m_planWatch = nullptr;
    // The plans followed for their tabs, by session, with the link that holds each.
    std::map<QString, QPointer<MacLink>> m_followedPlans;
    LinksWatch *m_openPlansWatch = nullptr;
    std::set<QString> m_plansShownAsMarkdown;
    std::optional<QString> m_planPublishPopover;
};

} // namespace quorvel
