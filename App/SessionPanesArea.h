#pragma once

// The sessions area's group panes: the selected group's sessions on the shown computer, with
// the central state handed to the panes as their host.
// Of the application it uses: `browsers()`, `canvases()`, `changes()`, `computers()`, `drafts()`,
// `feedCards()`, `links()`, `plans()`, `presentation()`, `promptHistory()`, `runtime()`,
// `selection()`, `toolbox()`.

#include "Features/Feed/Views/PaneHost.h"
#include "App/Selection.h"
#include "Link/ShownSessions.h"

#include <QPointer>
#include <QWidget>

namespace quorvel {

class Application;
class ToolboxStore;
class CanvasController;
class ChangesController;
class ComputersController;
class GroupPanesView;
class Links;
class MacLink;
class PlansController;
class Presentation;
class PromptHistory;
class Drafts;
class Runtime;
class ToolboxController;
class Watcher;
namespace views {
class ComposerHost;
}

// The central state as the panes' host.
class AppPaneHost : public PaneHost {
    Q_OBJECT
public:
    AppPaneHost(Application *app, views::ComposerHost *composer, QObject *parent = nullptr);

    std::optional<QString> selection() const override;
    void setSelection(const std::optional<QString> &id) override;
    void select(const std::optional<QString> &id) override;
    std::optional<QString> expandedPane() const override;
    void setExpandedPane(const std::optional<QString> &id) override;
    const std::map<QString, double> &paneWeights() const override;
    void setPaneWeights(const std::vector<double> &weights, const std::vector<QString> &ids) override;
    void resetPaneWeights(const std::vector<QString> &ids) override;
    bool isActive() const override;
    bool isBrowserFullScreen() const override;
    bool isToolboxShown() const override;
    bool isSearching() const override;
    MacLink *localLink() const override;
    MacLink *shownLink() const override;
    QString computerName(const QString &computerId) const override;
    void openInClaudeDesktop(const Session &session, MacLink *link) override;
    bool showsChanges(const Session &session) const override;
    void toggleChanges(const Session &session) override;
    // With the canvases sessions are drawing on, as the sidebar and the search rows read it.
    TurnKind designState(const Session &session) const override;
    void paneMade(PaneView *pane) override;
    const FeedCardMakers &feedCards() const override;

private:
    friend class SessionPanesArea;
    // Only the guard, in what the panes keep, against the root going first.
    Application *m_app;
    Links &m_links;
    Selection &m_selection;
    Presentation &m_presentation;
    Runtime &m_runtime;
    Drafts &m_drafts;
    ToolboxStore &m_toolboxStore;
    PromptHistory *m_promptHistory;
    ChangesController &m_changes;
    PlansController &m_plans;
    ComputersController &m_computers;
    CanvasController &m_canvases;
    ToolboxController &m_toolbox;
    views::ComposerHost *m_composer;
    // True while the sessions area makes and takes away panes.
    bool m_reshaping = false;
};

class SessionPanesArea : public QWidget {
    Q_OBJECT
public:
    SessionPanesArea(Application *app, views::ComposerHost *composer, QWidget *parent = nullptr);
    ~SessionPanesArea() override;
    GroupPanesView *groupPanes() const { return m_panes; }
    PaneHost *host() const { return m_host; }
    void refresh();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void dropPanes();

    Links &m_links;
    Selection &m_selection;
    AppPaneHost *m_host;
    GroupPanesView *m_panes = nullptr;
    // The link the panes show.
    MacLink *m_panesLink = nullptr;
    QPointer<MacLink> m_watchedLink;
    Watcher *m_watcher;
    // The panes in the row's view, as the panes' link counts them shown.
    ShownSessions m_shown {MacLink::ShownPlace::panes};
};

} // namespace quorvel
