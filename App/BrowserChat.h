#pragma once

// One session's conversation docked to the bottom of the full-screen toolbox, over the page:
// the status pill above the session's composer. A press on the pill opens the status card
// (the card the session pane shows for the live state) with a catcher over the page that
// closes it. When the session rests and the person leaves the strip alone, the field tucks
// away after 5 seconds and leaves a small rest pill that brings it back with the focus.
// Every timed step goes through a clock, so tests drive them without waiting.
// Of the application it uses: `browsers()`, `drafts()`, `presentation()`, `promptHistory()`,
// `selection()`, `toolbox()`.

#include "Features/Browser/Model/StatusPill.h"

#include <QPointer>
#include <QWidget>

#include <chrono>

namespace quorvel {

class Application;
class LinkClock;
class MacLink;
class Presentation;
class StatusPill;
class ToolboxController;
class Watcher;
namespace views {
class ComposerHost;
class PaneComposer;
}

class BrowserChat : public QWidget {
    Q_OBJECT
public:
    using ms = std::chrono::milliseconds;
    static constexpr ms restWait {5000};
    static constexpr ms tuckDuration {220};
    static constexpr ms wakeDuration {150};
    static constexpr int canvasInset = 62;
    static constexpr int maxPanelWidth = 532;
    static constexpr int restPillLift = 16;

    // The identity of the rest task: a change of any field starts it anew.
    struct Rest {
        bool rests = false;
        bool busy = false;
        int wakes = 0;
        bool operator==(const Rest &) const = default;
    };

    BrowserChat(Application *app, views::ComposerHost *composer, MacLink *link, const QString &sessionId,
                QWidget *parent = nullptr, LinkClock *clock = nullptr);

    const QString &sessionId() const { return m_sessionId; }
    MacLink *link() const;

    // The status as the pills show it: the live feed row when the session's agent reports its
    // activity, else the session's own fields (worded for the session's own computer).
    statusPill::Status status() const;
    bool planning() const;
    // 62 points over a canvas in front, so the field clears the canvas tools.
    int bottomInset() const;
    Rest rest() const;

    bool isOpen() const { return m_isOpen; }
    bool isTucked() const { return m_isTucked; }
    bool showsRestPill() const { return m_showsRestPill; }
    bool holdsDraft() const { return m_holdsDraft; }
    bool isHovering() const { return m_isHovering; }
    bool isWaking() const { return m_waking; }
    int wakes() const { return m_wakes; }

    void openStatus();
    void closeStatus();
    void wake(bool focus);
    // The pointer over the field, as its enter and leave events report it.
    void setHovering(bool hovering);

    StatusPill *statusLine() const { return m_statusLine; }
    StatusPill *restPill() const { return m_restPill; }
    views::PaneComposer *composer() const { return m_composer; }
    QWidget *panel() const { return m_panel; }
    QWidget *card() const { return m_card; }
    QWidget *catcher() const { return m_catcher; }

    // Escape closes an open card and is taken; otherwise it goes on.
    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void rebuildCard();
    void restartRestTask();
    void runRestTask(quint64 generation);
    void tuck();
    void layoutChildren();

    // Only the guard against the root going first.
    QPointer<Application> m_app;
    Presentation &m_presentation;
    ToolboxController &m_toolbox;
    QPointer<MacLink> m_link;
    QString m_sessionId;
    LinkClock *m_clock;
    Watcher *m_watcher;

    bool m_isOpen = false;
    bool m_isTucked = false;
    bool m_showsRestPill = false;
    bool m_holdsDraft = false;
    bool m_isHovering = false;
    int m_wakes = 0;
    // The rest pill is leaving and the field not yet back.
    bool m_waking = false;
    // A focus request that came while the field was away.
    bool m_focusPending = false;
    std::optional<Rest> m_rest;
    quint64 m_restGeneration = 0;
    // What the card was built for, so that it is built again only when that changes.
    QString m_cardKey;

    QWidget *m_catcher;
    QWidget *m_panel;
    QWidget *m_topSlot;
    StatusPill *m_statusLine;
    QPointer<QWidget> m_card;
    views::PaneComposer *m_composer;
    StatusPill *m_restPill;
};

} // namespace quorvel
