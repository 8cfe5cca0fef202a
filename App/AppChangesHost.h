#pragma once

// The changes pane's host over the application state. Header-only: only the application (and
// tests that link it) include it.

#include "App/AppState.h"
#include "App/ChangesController.h"
#include "Features/Changes/Views/ChangesHost.h"
#include "Link/MacLink.h"

namespace quorvel {

class AppChangesHost final : public ChangesHost {
public:
    explicit AppChangesHost(AppState *app) : ChangesHost(app), m_app(app)
    {
        connect(&app->links(), &Links::localLinkChanged, this, &ChangesHost::linksChanged);
        connect(&app->links(), &Links::remoteLinksChanged, this, &ChangesHost::linksChanged);
    }
    std::optional<Session> changesSession(const ToolTab &tab) const override { return m_app->changes()->changesSession(tab); }
    MacLink *linkHoldingSession(const QString &id) const override { return m_app->links().linkForSession(id); }
    std::vector<MacLink *> links() const override { return m_app->links().allLinks(); }
    std::optional<QString> composerDraft(const QString &id) const override
    {
        const auto it = m_app->composerDrafts().find(id);
        return it == m_app->composerDrafts().end() ? std::nullopt : std::optional(it->second);
    }
    void setComposerDraft(const QString &id, const QString &text) override
    {
        m_app->changeComposerDrafts([&](auto &drafts) { drafts[id] = text; });
    }
    void select(const QString &id) override { m_app->select(id); }

private:
    AppState *m_app;
};

} // namespace quorvel
