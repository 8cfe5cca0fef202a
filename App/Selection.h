#pragma once

// Selection: which session is selected or previewed, the pane that is expanded and the panes'
// weights, the recent and waiting sessions, the group in design mode, and the sessions on
// their way to another application. The reaction of the selection to a changed session list
// is here too.
//
// What a write means for the rest of the window (the browser loses the keyboard, the command
// center and the gallery give way) is not done here: `selectionWritten` and `previewWritten`
// come on every write, before the change signal, and the application follows them.
//
// Observation: each property has its own change signal. A write of a value equal to the stored
// one stores it and notifies nobody, except that the write effects of `selection` and
// `previewing` run on every write; collections changed in place always notify. Everything runs
// on the main thread.

#include "App/RecentSessions.h"
#include "Protocol/ConversationRecords.h"
#include "Protocol/Observation.h"
#include "Protocol/Session.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace quorvel {

class CommandFailures;
class GroupOrderStore;
class Links;
class MacLink;
class Presentation;

class Selection final : public QObject {
    Q_OBJECT

public:
    Selection(Links &links, Presentation &presentation, GroupOrderStore &groupOrders, CommandFailures &failures,
              QObject *parent = nullptr);

    const std::optional<QString> &selection() const { return m_selection; }
    void setSelection(const std::optional<QString> &value);
    // Selects, then hands the composer the keyboard unless a one-line field is being edited.
    void select(const std::optional<QString> &sessionId);
    const std::optional<QString> &previewing() const { return m_previewing; }
    void setPreviewing(const std::optional<QString> &value);
    const std::optional<QString> &expandedPane() const { return m_expandedPane; }
    void setExpandedPane(const std::optional<QString> &value) { setIfChanged(m_expandedPane, value, this, &Selection::expandedPaneChanged); }
    void clearExpandedPane() { setExpandedPane(std::nullopt); }
    const std::optional<QString> &designGroup() const { return m_designGroup; }
    void setDesignGroup(const std::optional<QString> &value) { setIfChanged(m_designGroup, value, this, &Selection::designGroupChanged); }

    // ---- the panes' weights, by session -------------------------------------------------------
    const std::map<QString, double> &paneWeights() const { return m_paneWeights; }
    void setPaneWeights(const std::map<QString, double> &value) { setIfChanged(m_paneWeights, value, this, &Selection::paneWeightsChanged); }
    // Changed in place: always notifies.
    template <class F> void changePaneWeights(F &&f) { std::forward<F>(f)(m_paneWeights); Q_EMIT paneWeightsChanged(); }
    // The weights of these panes, a missing one at the mean of the others; none when none is kept.
    std::optional<std::vector<double>> weights(const std::vector<QString> &sessionIds) const;
    void setPaneWeights(const std::vector<double> &weights, const std::vector<QString> &sessionIds);
    void resetPaneWeights(const std::vector<QString> &sessionIds);

    // ---- lookups over the shown computer (computed on every read) ----------------------------
    std::optional<Session> selectedSession() const;
    std::optional<Session> selectedListedSession() const;
    std::vector<Session> selectedGroupSessions() const;
    bool selectedGroupOffersActivity() const;
    // Group key of the selected session (its group, else its own id).
    std::optional<QString> selectedGroup() const;

    // ---- actions ----------------------------------------------------------------------------------
    // A session beside the selected one, in its folder; the new-session sheet when none is.
    void newSessionHere();
    // Nothing on success, else the text to show.
    QCoro::Task<std::optional<QString>> resumeConversation(Conversation conversation);
    void openInClaudeDesktop(const Session &session, MacLink *link);
    void finishDesktopHandoffs(const std::vector<Session> &current);
    // The shown computer's list changed: a selection gone moves to its neighbour or the first.
    void reconcileSelection(const std::vector<Session> &current, const std::vector<Session> &previous);
    // Touches each session that newly needs the person, and keeps watching the links for that.
    void trackWaitingSessions();

    const std::set<QString> &movingToClaudeDesktop() const { return m_movingToClaudeDesktop; }
    void setMovingToClaudeDesktop(const std::set<QString> &value) { setIfChanged(m_movingToClaudeDesktop, value, this, &Selection::movingToClaudeDesktopChanged); }
    // Changed in place: always notifies.
    template <class F> void changeMovingToClaudeDesktop(F &&f) { std::forward<F>(f)(m_movingToClaudeDesktop); Q_EMIT movingToClaudeDesktopChanged(); }

    // ---- plain properties -------------------------------------------------------------------------
    // Each computer's last selection, by computer id.
    std::map<QString, QString> selections;
    // While set, a selection write keeps the command center and gallery and the recent order.
    bool isKeepingSelection = false;
    RecentSessions recentSessions;
    std::set<QString> wantingSessions;
    bool isCyclingRecent = false;

Q_SIGNALS:
    // Every write of the selection, before `selectionChanged`: the new value and whether the
    // writer keeps the rest of the window as it is.
    void selectionWritten(const std::optional<QString> &value, bool keeping);
    // Every write of the preview, before `previewingChanged`.
    void previewWritten(const std::optional<QString> &value);
    void selectionChanged();
    void previewingChanged();
    void expandedPaneChanged();
    void paneWeightsChanged();
    void designGroupChanged();
    void movingToClaudeDesktopChanged();

private:
    void noteWaitingSessions();

    Links &m_links;
    Presentation &m_presentation;
    GroupOrderStore &m_groupOrders;
    CommandFailures &m_failures;
    std::optional<QString> m_selection;
    std::optional<QString> m_previewing;
    std::optional<QString> m_expandedPane;
    std::optional<QString> m_designGroup;
    std::map<QString, double> m_paneWeights;
    std::set<QString> m_movingToClaudeDesktop;
    Watcher *m_waitingWatcher = nullptr;
};

} // namespace quorvel
