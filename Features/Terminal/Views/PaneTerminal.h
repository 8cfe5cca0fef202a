#pragma once

// The body of a session pane when its computer streams no live terminal: the latest screen the
// service sent as read-only, selectable text that follows new output at the bottom, pages
// older rows in from the link's scrollback window while the person reads near the top, offers
// "Jump to latest" when newer output arrived meanwhile, asks the service to format the screen
// at the width the pane can show, and selects the session when the text is clicked.

#include "Features/Terminal/Model/TerminalText.h"
#include "Protocol/Session.h"
#include "Protocol/TerminalScreen.h"
#include "Link/MacLink.h"

#include <QCoroTask>
#include <QPointer>
#include <QTextBrowser>
#include <QTimer>

class QLabel;
class QPropertyAnimation;

namespace quorvel {

class PaneHost;

namespace ui {
class CapsuleButton;
}

// The scrolling text: it follows the bottom until the person scrolls up, keeps newer texts
// aside while they read above, and puts pages of older rows in front without moving the rows
// in view.
class TerminalTextView : public QTextBrowser {
    Q_OBJECT
public:
    TerminalTextView(MacLink *link, QString sessionId, QWidget *parent = nullptr);
    ~TerminalTextView() override;

    // The newest text, the theme and the count of "Jump to latest" presses.
    void take(const TerminalText &text, const TerminalTheme &theme, int jump);

    bool isFollowing() const { return m_following; }
    bool isBehind() const { return m_reportedBehind; }
    bool isLoading() const { return m_loading != 0; }
    std::optional<qint64> top() const { return m_top; }

    static constexpr int kPageRows = 500;
    // How close to the bottom, in pixels, still counts as following.
    static constexpr int kFollowSlack = 24;

Q_SIGNALS:
    void behindChanged(bool behind);
    void clicked();

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void applyTheme();
    void refresh();
    void showText(const TerminalText &text);
    void scrollToBottom(bool resetX);
    void clipMoved();
    void loadOlderIfNeeded();
    QCoro::Task<> loadOlder(qint64 before, qint64 epoch, quint64 generation);
    void prepend(const TerminalText &page, qint64 expectedTop);
    void layOut();

    QPointer<MacLink> m_link;
    QString m_sessionId;
    int m_jump = 0;
    std::optional<TerminalTheme> m_theme;
    std::optional<TerminalText> m_latest;
    std::shared_ptr<const QTextDocument> m_shown;
    bool m_following = true;
    std::optional<qint64> m_top;
    std::optional<qint64> m_epoch;
    std::optional<qint64> m_askedFor;
    quint64 m_loading = 0; // the running request's generation, 0 for none
    quint64 m_generation = 0;
    bool m_adjusting = false;
    QSize m_clipSize;
    bool m_reportedBehind = false;
};

class PaneTerminal : public QWidget {
    Q_OBJECT
public:
    PaneTerminal(MacLink *link, Session session, PaneHost *host, QWidget *parent = nullptr);
    ~PaneTerminal() override;

    void setSession(const Session &session);
    // Renders the link's latest screen of the session when it or the theme changed.
    void refresh();

    // The column count to ask for at a width: none below 20 columns, at most 500.
    static std::optional<int> columns(qreal width, qreal cellWidth, qreal scroller);
    static constexpr qreal kMaxWidth = 792;
    static constexpr qreal kTextInset = 16;
    static constexpr int kWidthDelayMs = 150;
    // The service's version from which it formats a screen at the width asked for.
    static constexpr const char *kWidthVersion = "1.0.12";

    QLabel *notice() const { return m_notice; }
    TerminalTextView *textView() const { return m_text; }
    ui::CapsuleButton *jumpButton() const { return m_jumpButton; }
    const std::optional<TerminalText> &text() const { return m_rendered; }
    bool isBehind() const { return m_behind; }

protected:
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    TerminalTheme theme() const;
    void fit();
    bool sendsWidth() const;
    void placeJump();

    QPointer<MacLink> m_link;
    Session m_session;
    QPointer<PaneHost> m_host;
    QLabel *m_notice = nullptr;
    TerminalTextView *m_text = nullptr;
    ui::CapsuleButton *m_jumpButton = nullptr;
    QPropertyAnimation *m_jumpFade = nullptr;
    std::optional<TerminalText> m_rendered;
    std::optional<std::pair<Screen, bool>> m_renderKey; // the screen and whether light
    bool m_behind = false;
    int m_jump = 0;
    QTimer m_widthTimer;
    std::optional<int> m_pendingCols;
    std::optional<std::optional<int>> m_lastCols; // none until the first value
};

} // namespace quorvel
