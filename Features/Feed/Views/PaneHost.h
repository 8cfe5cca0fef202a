#pragma once

// What the session panes need of the application's central state: the selection and the
// expanded pane, the pane weights, whether the application is active, whether the toolbox
// fills the window, and the central actions the panes call. The application answers all of it
// from its state (AppPaneHost); SamplePaneHost keeps values of its own for the gallery's sample
// panes and the tests.

#include "Features/Feed/Views/FeedCardMakers.h"
#include "Features/Session/Model/TurnKind.h"
#include "Protocol/Session.h"

#include <QObject>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace quorvel {

class MacLink;
class PaneView;

class PaneHost : public QObject {
    Q_OBJECT
public:
    explicit PaneHost(QObject *parent = nullptr);

    virtual std::optional<QString> selection() const = 0;
    virtual void setSelection(const std::optional<QString> &id) = 0;
    // Selects and asks the selected pane's composer for the keyboard focus.
    virtual void select(const std::optional<QString> &id) = 0;
    // A press in a pane: selects it unless the search palette is up or it is selected.
    void focusPane(const QString &id);

    virtual std::optional<QString> expandedPane() const = 0;
    virtual void setExpandedPane(const std::optional<QString> &id) = 0;
    void clearExpandedPane();

    virtual const std::map<QString, double> &paneWeights() const = 0;
    // None when no id has a weight; else each id's weight, or the mean of the known ones.
    std::optional<std::vector<double>> weights(const std::vector<QString> &ids) const { return weightsOf(paneWeights(), ids); }
    // The same rule over any store of weights (the application's selection keeps its own).
    static std::optional<std::vector<double>> weightsOf(const std::map<QString, double> &stored, const std::vector<QString> &ids);
    virtual void setPaneWeights(const std::vector<double> &weights, const std::vector<QString> &ids) = 0;
    virtual void resetPaneWeights(const std::vector<QString> &ids) = 0;

    virtual bool isActive() const = 0;
    virtual bool isBrowserFullScreen() const = 0;
    virtual bool isToolboxShown() const = 0;
    virtual bool isSearching() const = 0;

    virtual MacLink *localLink() const = 0;
    virtual MacLink *shownLink() const = 0;
    // A computer as the person named it, else as its service names itself.
    virtual QString computerName(const QString &computerId) const = 0;

    virtual bool showsChanges(const Session &session) const = 0;
    virtual void toggleChanges(const Session &session) = 0;
    // The session's turn kind on the shown computer.
    virtual TurnKind designState(const Session &session) const = 0;
    // "Planning", "Designing" or "Building" for a working session on such a turn.
    std::optional<QString> designWord(const Session &session) const;
    virtual void openInClaudeDesktop(const Session &session, MacLink *link) = 0;
    // A new pane exists: the application fills its prompt-card and composer places, which need
    // state the pane does not see (prompt history, keymap, the attachment inbox).
    virtual void paneMade(PaneView *pane) = 0;
    // The cards features bring to the feed's rows; the feed draws its own for the other kinds.
    virtual const FeedCardMakers &feedCards() const = 0;

Q_SIGNALS:
    // Anything the panes read changed.
    void changed();
    void selectionChanged();
    void expandedPaneChanged();
    void paneWeightsChanged();
    void composerFocusRequested();
};

// A host over values of its own, for the gallery's sample panes and for tests: the turn is
// read from the shown link alone, no changes tab is ever shown, no session is handed over, a
// new pane gets nothing filled in and the feed shows its own cards unless one is added here.
class SamplePaneHost final : public PaneHost {
    Q_OBJECT
public:
    using PaneHost::PaneHost;

    std::optional<QString> selection() const override { return m_selection; }
    void setSelection(const std::optional<QString> &id) override;
    void select(const std::optional<QString> &id) override;
    std::optional<QString> expandedPane() const override { return m_expanded; }
    void setExpandedPane(const std::optional<QString> &id) override;
    const std::map<QString, double> &paneWeights() const override { return m_weights; }
    void setPaneWeights(const std::vector<double> &weights, const std::vector<QString> &ids) override;
    void resetPaneWeights(const std::vector<QString> &ids) override;

    bool isActive() const override { return m_active; }
    bool isBrowserFullScreen() const override { return m_browserFullScreen; }
    bool isToolboxShown() const override { return m_toolboxShown; }
    bool isSearching() const override { return m_searching; }
    void setActive(bool active);
    void setBrowserFullScreen(bool on);
    void setToolboxShown(bool on);
    void setSearching(bool on);

    MacLink *localLink() const override { return m_localLink; }
    MacLink *shownLink() const override { return m_shownLink ? m_shownLink : m_localLink; }
    void setLocalLink(MacLink *link);
    void setShownLink(MacLink *link);
    // The name the computer's service gives, else "Computer": samples have no nicknames.
    QString computerName(const QString &computerId) const override;

    bool showsChanges(const Session &) const override { return false; }
    void toggleChanges(const Session &) override {}
    TurnKind designState(const Session &session) const override;
    void openInClaudeDesktop(const Session &, MacLink *) override {}
    void paneMade(PaneView *) override {}
    const FeedCardMakers &feedCards() const override { return m_feedCards; }
    FeedCardMakers &feedCards() { return m_feedCards; }

    // How often select() asked for the composer's focus.
    int composerFocusRequest() const { return m_focusRequests; }

private:
    std::optional<QString> m_selection;
    std::optional<QString> m_expanded;
    std::map<QString, double> m_weights;
    bool m_active = true;
    bool m_browserFullScreen = false;
    bool m_toolboxShown = false;
    bool m_searching = false;
    MacLink *m_localLink = nullptr;
    MacLink *m_shownLink = nullptr;
    int m_focusRequests = 0;
    FeedCardMakers m_feedCards;
};

} // namespace quorvel
