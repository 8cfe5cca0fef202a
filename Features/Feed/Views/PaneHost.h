#pragma once

// What the session panes need of the application's central state: the selection and the
// expanded pane, the pane weights, whether the application is active, whether the toolbox
// fills the window, and the central actions the panes call. The application hands its own
// state in through a subclass; on its own this keeps the values itself, which is what the
// gallery's sample panes and the tests use.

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

    virtual std::optional<QString> selection() const { return m_selection; }
    virtual void setSelection(const std::optional<QString> &id);
    // Selects and asks the selected pane's composer for the keyboard focus.
    virtual void select(const std::optional<QString> &id);
    // A press in a pane: selects it unless the search palette is up or it is selected.
    void focusPane(const QString &id);

    virtual std::optional<QString> expandedPane() const { return m_expanded; }
    virtual void setExpandedPane(const std::optional<QString> &id);
    void clearExpandedPane();

    virtual const std::map<QString, double> &paneWeights() const { return m_weights; }
    // None when no id has a weight; else each id's weight, or the mean of the known ones.
    std::optional<std::vector<double>> weights(const std::vector<QString> &ids) const;
    virtual void setPaneWeights(const std::vector<double> &weights, const std::vector<QString> &ids);
    virtual void resetPaneWeights(const std::vector<QString> &ids);

    virtual bool isActive() const { return m_active; }
    virtual bool isBrowserFullScreen() const { return m_browserFullScreen; }
    virtual bool isToolboxShown() const { return m_toolboxShown; }
    virtual bool isSearching() const { return m_searching; }
    void setActive(bool active);
    void setBrowserFullScreen(bool on);
    void setToolboxShown(bool on);
    void setSearching(bool on);

    virtual MacLink *localLink() const { return m_localLink; }
    virtual MacLink *shownLink() const { return m_shownLink ? m_shownLink : m_localLink; }
    void setLocalLink(MacLink *link);
    void setShownLink(MacLink *link);
    virtual QString computerName(const QString &computerId) const;

    virtual bool showsChanges(const Session &) const { return false; }
    virtual void toggleChanges(const Session &) {}
    virtual void openPlan(const Session &) {}
    // The session's turn kind on the shown computer.
    virtual TurnKind designState(const Session &session) const;
    // "Planning", "Designing" or "Building" for a working session on such a turn.
    std::optional<QString> designWord(const Session &session) const;
    virtual void openInClaudeDesktop(const Session &, MacLink *) {}
    // A new pane exists: the application fills its prompt-card and composer places, which need
    // state the pane does not see (prompt history, keymap, the attachment inbox).
    virtual void paneMade(PaneView *) {}

    int composerFocusRequest() const { return m_focusRequests; }

Q_SIGNALS:
    // Anything the panes read changed.
    void changed();
    void selectionChanged();
    void expandedPaneChanged();
    void paneWeightsChanged();
    void composerFocusRequested();

protected:
    void bumpFocusRequest();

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
};

} // namespace quorvel
