/*
 * Connects the plan pane to the application: the pane's questions go straight to the object that
 * holds the answer, and its requests are forwarded the same way, with no plan state kept here.
 * Signals from the selection, the links, the toolbox and the plans are passed on as the one
 * changed signal, after which a view can ask again for what it shows. The setters here emit
 * nothing themselves; the pane hears of a write when the object that owns the value reports it.
 */
#pragma once

// The plan pane's host over the application state. Header-only: only the application (and
// tests that link it) include it.
// Of the application it uses: `links()`, `plans()`, `presentation()`, `selection()`, `toolbox()`.

#include "App/Application.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "App/PlansController.h"
#include "App/ToolboxController.h"
#include "Features/Comments/Views/CommentsContext.h"
#include "Features/Plans/Views/PlanHost.h"
#include "Link/MacLink.h"

namespace quorvel {

class AppPlanHost final : public PlanHost {
public:
    // The base takes app as its parent, so the host lives and dies with it. The plans and toolbox
    // controllers are dereferenced here and must already exist when a host is made.
    AppPlanHost(Application *app, views::CommentsContext *comments)
        : PlanHost(app), m_links(app->links()), m_selection(app->selection()), m_presentation(app->presentation()),
          m_plans(*app->plans()), m_toolbox(*app->toolbox()), m_comments(comments)
    {
        connect(&m_selection, &Selection::selectionChanged, this, &PlanHost::changed);
        // One loop can serve both because the two signals have the same member-pointer type; a
        // signal with other arguments needs a connect of its own.
        for (auto signal : {&Links::localLinkChanged, &Links::remoteLinksChanged})
            connect(&m_links, signal, this, &PlanHost::changed);
        connect(&m_toolbox, &ToolboxController::keyToolWindowChanged, this, &PlanHost::changed);
        for (auto signal : {&PlansController::plansShownAsMarkdownChanged, &PlansController::planPublishPopoverChanged})
            connect(&m_plans, signal, this, &PlanHost::changed);
    }
    MacLink *link(const QString &id) const override { return m_links.linkForSession(id); }
    MacLink *localLink() const override { return m_links.localLink(); }
    views::CommentsContext *commentsContext() const override { return m_comments; }
    std::optional<Session> planSession(const ToolTab &tab) const override { return m_plans.planSession(tab); }
    std::optional<PlanFile> planFile(const ToolTab &tab) const override { return m_plans.planFile(tab); }
    QString planTitle(const ToolTab &tab) const override { return m_plans.planTitle(tab); }
    std::optional<Prompt> planPrompt(const QString &id) const override { return m_plans.planPrompt(id); }
    bool isLocalSession(const QString &id) const override { return m_plans.isLocalSession(id); }
    bool showsMarkdown(const QString &id) const override { return m_plans.plansShownAsMarkdown().count(id) > 0; }
    void setShowsMarkdown(const QString &id, bool markdown) override
    {
        // The controller takes the whole set, so this edits a copy and hands it back. Adding an id
        // already there, or erasing an absent one, hands back an equal set.
        std::set<QString> shown = m_plans.plansShownAsMarkdown();
        if (markdown)
            shown.insert(id);
        else
            shown.erase(id);
        m_plans.setPlansShownAsMarkdown(shown);
    }
    void buildPlan(const QString &id, PlanBuild build) override { m_plans.buildPlan(id, build); }
    void buildPlanInNewSession(const QString &id) override { m_plans.buildPlanInNewSession(id); }
    void designPlan(const QString &id) override { m_plans.designPlan(id); }
    void designPlanInNewSession(const QString &id) override { m_plans.designPlanInNewSession(id); }
    std::optional<QString> keyToolWindowGroup() const override
    {
        return m_toolbox.keyToolWindow() ? std::optional<QString>(m_toolbox.keyToolWindow()->group) : std::nullopt;
    }
    std::optional<QString> selectedGroup() const override { return m_selection.selectedGroup(); }
    void closeTab(const ToolTab &tab, const QString &group) override { m_toolbox.closeTab(tab, group); }
    void focusToolbox() override { m_presentation.setBrowserFocused(true); }
    std::optional<QString> planPublishPopover() const override { return m_plans.planPublishPopover(); }
    void setPlanPublishPopover(const std::optional<QString> &id) override { m_plans.setPlanPublishPopover(id); }

private:
    Links &m_links;
    Selection &m_selection;
    Presentation &m_presentation;
    PlansController &m_plans;
    ToolboxController &m_toolbox;
    // Borrowed and handed back as given; the host never deletes it.
    views::CommentsContext *m_comments;
};

} // namespace quorvel
