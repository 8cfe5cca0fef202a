#pragma once

// The pane of one session: its header, its body (the activity feed with the foot under it,
// or the session's terminal), and the composer's place at the bottom. While on screen it
// keeps the session subscribed, tells the service the person has seen a waiting session,
// selects the session on a press anywhere in it, and routes the foot's answers and keys to
// the session's link.

#include "Features/Session/Model/ClaudeStartup.h"
#include "Features/Session/Model/PaneState.h"
#include "Features/Session/Model/SessionViewMode.h"
#include "Features/Feed/Views/FeedCards.h"
#include "Protocol/DaemonInfo.h"
#include "Protocol/Session.h"
#include "Protocol/TerminalScreen.h"

#include <QPointer>

#include "Features/Terminal/Views/PaneLiveTerminal.h"
#include "Features/Terminal/Views/PaneTerminal.h"
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace quorvel {
namespace views {
class ChangesLineButton;
}


class MacLink;
class PaneActivity;
class PaneHeader;
class PaneHost;
class PaneReceipt;
class PromptHistory;
class Watcher;

// What the pane works out afresh at every update.
struct PaneBodyChoice {
    bool showsActivity = false;
    bool showsTerminal = false;
    // True when the mode is activity and the session's agent offers a feed on its computer.
    static bool agentCapability(const MacLink &link, const Session &session, SessionViewMode mode);
    static PaneBodyChoice of(const MacLink &link, const Session &session, SessionViewMode mode);
    static PaneBodyChoice of(const AgentCapabilities &agents, bool streamsTerminal, const Session &session, SessionViewMode mode);
};

class PaneView : public QWidget {
    Q_OBJECT
public:
    // Seen marking runs on every change of this key.
    struct SeenKey {
        Session session;
        bool hasPrompt = false;
        bool active = false;
        bool operator==(const SeenKey &) const = default;
    };

    PaneView(MacLink *link, Session session, PaneHost *host, QWidget *parent = nullptr);
    ~PaneView() override;

    const Session &session() const { return m_session; }
    void setSession(Session session);
    MacLink *link() const { return m_link; }

    // Brings every part up to date at once (tests, and callers that cannot wait a turn).
    void refresh();
    void updateChangesLine(bool showsTerminal);

    // The answer a prompt card gives: sent as the prompt's answer with the typed text as its
    // feedback, and "acceptEdits" for an approved plan on a computer that offers plans.
    void answer(bool allow, std::optional<std::vector<std::vector<QString>>> answers, std::optional<QString> text);
    // Keys for the session's terminal, 0.15 s apart.
    void press(const std::vector<KeyName> &keys);
    void pressKey(KeyName key);
    void send(const QString &text);

    static ClaudeStartup startup(const MacLink &link, const Session &session);

    bool isSelected() const;
    bool isFocusable() const;
    PaneState::Foot foot() const { return m_foot; }
    PaneHeader *header() const { return m_header; }
    PaneHost *host() const { return m_host; }
    // The prompts this application sent, whole: a stopped turn's Resend takes its prompt from
    // them when the link kept only the prompt's beginning.
    void setPromptHistory(PromptHistory *history);
    PaneActivity *activity() const { return m_activity; }
    QScrollArea *feedScroller() const { return m_feedScroll; }
    QWidget *footColumn() const { return m_foot_column; }
    // Where the card that answers the agent's open prompt goes, at the end of the feed.
    QWidget *promptCardSlot() const { return m_promptSlot; }
    // Where the composer goes, under the body.
    QWidget *composerSlot() const { return m_composerSlot; }
    // The session's changes line, while the computer offers changes and there is one to say.
    views::ChangesLineButton *changesLine() const;
    QWidget *terminalView() const { return m_terminal; }
    PaneLiveTerminal *liveTerminal() const { return m_live; }
    PaneReceipt *receiptView() const { return m_receipt; }
    QWidget *fallbackCard() const { return m_fallback; }
    int seenSent() const { return m_seenSent; }
    // 1 for the selected pane, 0.9 for the others.
    qreal shownOpacity() const;
    // A session is dragged over the pane: its ground turns to the gold wash.
    void setSessionHovering(bool hovering);
    bool isSessionHovering() const { return m_sessionHovering; }

Q_SIGNALS:
    // The prompt card for this prompt should be made anew in the slot (another prompt).
    void promptCardChanged(const std::optional<Prompt> &prompt, bool isSending, int waiting);

protected:
    // Tab and Shift+Tab walk this pane's own controls, round and round: the pane with the
    // keyboard stays the one selected, and the panes beside it keep their place.
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update_();
    void refreshFoot(QVBoxLayout *into);
    void markSeen();
    void dismissReceipt(const QString &id);

    MacLink *m_link;
    Session m_session;
    PaneHost *m_host;
    QPointer<PromptHistory> m_history;
    bool m_sessionHovering = false;
    PaneHeader *m_header;
    QStackedLayout *m_bodies;
    QScrollArea *m_feedScroll;
    QWidget *m_feedColumn;
    PaneActivity *m_activity;
    QWidget *m_foot_column;
    QVBoxLayout *m_footRows;
    QWidget *m_promptSlot;
    QWidget *m_terminalColumn;
    QWidget *m_terminal;
    QPointer<PaneTerminal> m_screen; // the read-only screen while the computer does not stream
    QPointer<PaneLiveTerminal> m_live; // the live terminal while the computer streams
    QWidget *m_terminalFoot;
    QVBoxLayout *m_terminalFootRows;
    QWidget *m_composerSlot;
    QWidget *m_changesRow = nullptr;
    views::ChangesLineButton *m_changesLine = nullptr;
    QWidget *m_veil = nullptr;
    QPointer<QWidget> m_fallback;
    QPointer<PaneReceipt> m_receipt;
    std::shared_ptr<QString> m_receiptId;
    PaneState::Foot m_foot;
    std::optional<QString> m_promptId;
    std::optional<SeenKey> m_seenKey;
    int m_seenSent = 0;
    bool m_subscribed = false;
    bool m_pressed = false;
    // Where the left press that may still end as a tap went down, in global coordinates.
    std::optional<QPointF> m_tapFrom;
    // The last left release in the pane, to tell the next press of a double or triple click.
    QPointF m_releasedAt;
    std::optional<quint64> m_releasedWhen;
    Watcher *m_watcher;
};

} // namespace quorvel
