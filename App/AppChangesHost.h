/*
 * Gives the changes pane its sessions, links and composer drafts by forwarding to the
 * application's parts, and holds no state of its own. A change of the local link or of the remote
 * links reaches the pane as the same `linksChanged`, after which it has to ask for the links
 * again.
 */
#pragma once

// The changes pane's host over the application state. Header-only: only the application (and
// tests that link it) include it.
// Of the application it uses: `changes()`, `drafts()`, `links()`, `selection()`.

#include "App/Application.h"
#include "App/Drafts.h"
#include "App/Selection.h"
#include "App/ChangesController.h"
#include "Features/Changes/Views/ChangesHost.h"
#include "Link/MacLink.h"

namespace quorvel {

class AppChangesHost final : public ChangesHost {
public:
    // The changes controller is dereferenced here, so it must exist before this host is made.
    explicit AppChangesHost(Application *app)
        : ChangesHost(app), m_links(app->links()), m_selection(app->selection()), m_drafts(app->drafts()),
          m_changes(*app->changes())
    {
        connect(&m_links, &Links::localLinkChanged, this, &ChangesHost::linksChanged);
        connect(&m_links, &Links::remoteLinksChanged, this, &ChangesHost::linksChanged);
    }
    std::optional<Session> changesSession(const ToolTab &tab) const override { return m_changes.changesSession(tab); }
    MacLink *linkHoldingSession(const QString &id) const override { return m_links.linkForSession(id); }
    std::vector<MacLink *> links() const override { return m_links.allLinks(); }
    // No entry gives an empty optional, which differs from a draft stored as empty text.
    std::optional<QString> composerDraft(const QString &id) const override
    {
        const auto it = m_drafts.composerDrafts().find(id);
        return it == m_drafts.composerDrafts().end() ? std::nullopt : std::optional(it->second);
    }
    void setComposerDraft(const QString &id, const QString &text) override
    {
        // Overwrites an earlier draft. Empty text is stored as an entry and not erased.
        m_drafts.changeComposerDrafts([&](auto &drafts) { drafts[id] = text; });
    }
    void select(const QString &id) override { m_selection.select(id); }

private:
    Links &m_links;
    Selection &m_selection;
    Drafts &m_drafts;
    ChangesController &m_changes;
};

} // namespace quorvel
