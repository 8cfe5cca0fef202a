#pragma once

// The binding of one terminal view to one session's terminal stream on its computer's link:
// it registers a sink with the link, whose reader feeds what the service sends into the view's
// parser on its own thread (a frame that reaches the link otherwise is fed here), and sends
// back what the person types and every change of the view's size. The host owns it while its
// view is on screen and stops it when the view leaves; a stopped terminal never registers
// again. A program's copy to the clipboard (OSC 52) is honoured only while its terminal has
// the keyboard in the active window, up to 64 KiB, and from a paired computer only once the
// person allowed that computer; each is reported so that the host can say so.

#include "Features/Terminal/Model/TerminalTheme.h"
#include "Link/MacLink.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

class TerminalView;
struct TerminalColors;
struct TerminalLinkRange;

class LiveTerminal : public QObject {
    Q_OBJECT
public:
    static constexpr int kScrollback = 5000;
    // The most a program may put on the clipboard, in UTF-8 bytes.
    static constexpr qsizetype kMaxCopyBytes = 64 * 1024;

    // A program's copy to the clipboard, as the person is told of it.
    struct Copy {
        QString program;       // the terminal's title, else the session's agent
        QString session;       // the session's title
        QString computer;      // the paired computer's name; empty on this computer
        qsizetype characters = 0;
    };

    // Builds the view (not registered yet) and applies the theme.
    LiveTerminal(MacLink *link, QString sessionId, const TerminalTheme &theme, QObject *parent = nullptr);
    ~LiveTerminal() override;

    // The view; the host lays it out and so owns it.
    TerminalView *view() const;
    const QString &sessionId() const { return m_sessionId; }
    bool isRegistered() const { return !m_token.isNull(); }
    bool isStopped() const { return m_stopped; }
    const std::optional<QString> &endReason() const { return m_endReason; }

    // Registers with the link and asks for the stream; nothing when registered or stopped.
    void start();
    // Ends for good: the registration closes (only while it is still this terminal's).
    void stop();
    // Output that reached the link as a frame (a responder's), fed here.
    void receive(const QByteArray &bytes, bool reset);
    // Output the link's reader fed to the view's parser, without the bytes; `reset`: cleared first.
    void fed(bool reset);
    void closed(const QString &reason);
    void resize(int cols, int rows);
    void applyTheme(const TerminalTheme &theme);
    // The theme's colours over `base`: the sixteen, background, text, caret, the glyph under
    // the caret (none without a caret colour) and the selection (kept without one).
    static TerminalColors themedColors(const TerminalTheme &theme, TerminalColors base);
    const std::optional<TerminalTheme> &applied() const { return m_applied; }

    // Opens http, https and mailto addresses; false for anything else.
    static bool openLink(const QString &link);
    // The view's finder of addresses: the link finder's, over rows that an address wraps across.
    static std::vector<TerminalLinkRange> findLinks(const QStringList &rows, int cols, int row);

    // A paired computer's programs are allowed the clipboard under
    // settings::terminalClipboardAllowed (TerminalSettings.h).
    // The person allowed this terminal's computer: the waiting copy goes to the clipboard,
    // and later ones go there without asking.
    void allowCopies();
    // The person refused: the waiting copy is dropped.
    void refuseCopy();
    bool hasKeyboard() const;

signals:
    // The reason when the stream closes, and nothing when output resumes.
    void ended(const std::optional<QString> &reason);
    void copied(const quorvel::LiveTerminal::Copy &copy);
    // Larger than kMaxCopyBytes: nothing was copied.
    void copyRefused(const quorvel::LiveTerminal::Copy &copy);
    // A paired computer's program, not yet allowed: the text waits for allowCopies.
    void copyAsked(const quorvel::LiveTerminal::Copy &copy);

private:
    void followModes();
    // Output came: a closed stream's notice goes.
    void resumed();
    // Tells the link what the view holds of the stream's output not yet parsed.
    void reportHeld();
    void programCopies(const QByteArray &bytes);
    Copy describeCopy(const QString &text) const;
    bool copiesAllowed() const;

    QPointer<MacLink> m_link;
    QString m_sessionId;
    QPointer<TerminalView> m_view;
    QUuid m_token;
    bool m_stopped = false;
    std::optional<TerminalTheme> m_applied;
    std::optional<QString> m_endReason;
    std::optional<QString> m_waitingCopy;
};

} // namespace quorvel
