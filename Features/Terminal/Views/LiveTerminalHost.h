#pragma once

// The widget that hosts one live terminal while it is on screen: it builds the LiveTerminal
// when it is shown and stops and drops it when it is hidden, so that showing it again opens
// the stream afresh. It paints the theme's background, lays out the terminal view with the
// host's padding, shows the host's notice when the stream ended, follows the colour scheme,
// and tells the host of clicks into the terminal without taking them from it. At its foot it
// says for a few seconds what a program copied to the clipboard (or was refused), and asks
// before the first copy of a paired computer's program, with "Allow" and "Don't Allow".

#include "Features/Terminal/Model/TerminalTheme.h"
#include "Features/Terminal/Views/LiveTerminal.h"
#include "Link/MacLink.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QTimer;

namespace quorvel {

class TerminalView;

class LiveTerminalHost : public QWidget {
    Q_OBJECT
public:
    LiveTerminalHost(MacLink *link, QString sessionId, QMargins padding, QWidget *parent = nullptr);
    ~LiveTerminalHost() override;

    LiveTerminal *terminal() const { return m_terminal; }
    TerminalView *terminalView() const;
    // The notice over the terminal; hidden while the stream is live.
    QLabel *notice() const { return m_notice; }
    // The brief word on a program's copy to the clipboard; hidden when there is none.
    QLabel *clipboardNotice() const { return m_clipboardNotice; }
    // The question before a paired computer's program may copy; hidden when none is asked.
    QWidget *clipboardQuestion() const { return m_clipboardQuestion; }
    static constexpr int kClipboardNoticeMs = 4000;
    const std::optional<QString> &ended() const { return m_ended; }
    // The theme for the colour scheme the application shows now.
    TerminalTheme currentTheme() const;
    static bool isLightScheme();

    // Redraws the notice and the colours from the host's current facts.
    void refresh();

    // Tries to give the terminal the keyboard, up to `tries` times 50 ms apart, while `still`
    // holds; `guard`: a text field being edited keeps it. `focused` runs once it has it.
    void focusSoon(int tries, bool guard, std::function<bool()> still, std::function<void()> focused = {});

protected:
    // The host's choices.
    virtual TerminalTheme theme(bool light) const = 0;
    virtual QString noticeText(const QString &reason) const = 0;
    // What happens around the terminal, for a host that reacts to it (the toolbox's tab keeps
    // its pane focus and colours in step); a host with nothing to do there leaves them.
    virtual void clicked() {}
    virtual void built() {}
    virtual void tearingDown() {}
    virtual void themeChanged(const TerminalTheme &) {}

    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void changeEvent(QEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    QPointer<MacLink> m_link;
    QString m_sessionId;

private:
    void build();
    void tearDown();
    void layoutChildren();
    void focusTry(int left, bool guard, std::function<bool()> still, std::function<void()> focused);
    void sayCopied(const QString &text);
    void askToCopy(const LiveTerminal::Copy &copy);
    void answerCopy(bool allowed);

    QMargins m_padding;
    QPointer<LiveTerminal> m_terminal;
    std::optional<QString> m_ended;
    QLabel *m_notice = nullptr;
    QLabel *m_clipboardNotice = nullptr;
    QTimer *m_clipboardTimer = nullptr;
    QWidget *m_clipboardQuestion = nullptr;
    QLabel *m_questionText = nullptr;
    std::optional<bool> m_light;
};

} // namespace quorvel
