#pragma once

// The plan pane's host over the application state. Header-only: only the application (and
// tests that link it) include it.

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
    AppPlanHost(Application *app, views::CommentsContext *comments) : PlanHost(app), m_app(app), m_comments(comments)
    {
        connect(&app->selection(), &Selection::selectionChanged, this, &PlanHost::changed);
        for (auto signal : {&Links::localLinkChanged, &Links::remoteLinksChanged})
            connect(&app->links(), signal, this, &PlanHost::changed);
        connect(app->toolbox(), &ToolboxController::keyToolWindowChanged, this, &PlanHost::changed);
        for (auto signal : {&PlansController::plansShownAsMarkdownChanged, &PlansController::planPublishPopoverChanged})
            connect(app->plans(), signal, this, &PlanHost::changed);
    }
    MacLink *link(const QString &id) const override { return m_app->links().linkForSession(id); }
    MacLink *localLink() const override { return m_app->links().localLink(); }
    views::CommentsContext *commentsContext() const override { return m_comments; }
    std::optional<Session> planSession(const ToolTab &tab) const override { return m_app->plans()->planSession(tab); }
    std::optional<PlanFile> planFile(const ToolTab &tab) const override { return m_app->plans()->planFile(tab); }
    QString planTitle(const ToolTab &tab) const override { return m_app->plans()->planTitle(tab); }
    std::optional<Prompt> planPrompt(const QString &id) const override { return m_app->plans()->planPrompt(id); }
    bool isLocalSession(const QString &id) const override { return m_app->plans()->isLocalSession(id); }
    bool showsMarkdown(const QString &id) const override { return m_app->plans()->plansShownAsMarkdown().count(id) > 0; }
    void setShowsMarkdown(const QString &id, bool markdown) override
    {
        std::set<QString> shown = m_app->plans()->plansShownAsMarkdown();
        if (markdown)
            shown.insert(id);
        else
            shown.erase(id);
        m_app->plans()->setPlansShownAsMarkdown(shown);
    }
    void buildPlan(const QString &id, PlanBuild build) override { m_app->plans()->buildPlan(id, build); }
    void buildPlanInNewSession(const QString &id) override { m_app->plans()->buildPlanInNewSession(id); }
    void designPlan(const QString &id) override { m_app->plans()->designPlan(id); }
    void designPlanInNewSession(const QString &id) override { m_app->plans()->designPlanInNewSession(id); }
    std::optional<QString> keyToolWindowGroup() const override
    {
        return m_app->toolbox()->keyToolWindow() ? std::optional<QString>(m_app->toolbox()->keyToolWindow()->group) : std::nullopt;
    }
    std::optional<QString> selectedGroup() const override { return m_app->selection().selectedGroup(); }
    void closeTab(const ToolTab &tab, const QString &group) override { m_app->toolbox()->closeTab(tab, group); }
    void focusToolbox() override { m_app->presentation().setBrowserFocused(true); }
    std::optional<QString> planPublishPopover() const override { return m_app->plans()->planPublishPopover(); }
    void setPlanPublishPopover(const std::optional<QString> &id) override { m_app->plans()->setPlanPublishPopover(id); }

private:
    Application *m_app;
    views::CommentsContext *m_comments;
};

} // namespace quorvel
