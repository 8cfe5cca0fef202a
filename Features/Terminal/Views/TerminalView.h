#pragma once

// The terminal-emulator widget: draws a TerminalCore with a glyph cache, paints only damaged
// rows at most once per frame of its frame clock, and turns keys, mouse and clipboard into the
// bytes a terminal sends (signal typed). It takes every key for itself (markTerminalPane).
//
// Its output is parsed in feed(), or, once setParsesAway(true), on the terminal parsing threads
// (term::ParserPool::shared()), in the order it was fed: the view then shows what is parsed so
// far. Each frame's tick copies the rows that changed (term::ScreenPicture) without waiting for
// the core: while a piece is parsed it takes the picture the last piece published, or skips the
// frame until the piece publishes one, and the paints draw that copy. Every other reading of
// the core holds its lock, which a piece keeps for a bounded amount of work, and keys read
// modes kept on this thread, so that nothing here waits for a flood.

#include "Features/Terminal/Core/TerminalCore.h"
#include "Features/Terminal/Core/TerminalParser.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvel {

// When the view may paint next. The view calls requestFrame() after a change; the clock emits
// tick() once for any number of requests. Tests drive their own clock.
class TerminalFrameClock : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void requestFrame() = 0;
signals:
    void tick();
};

// The default clock: at most one tick per frame of the display, only when asked, and at once
// when the last picture is a frame or more ago. A frame is counted from the later of the last
// tick and the last picture painted (painted()), so that a paint that came late after its
// tick still leaves a whole frame before the next.
class TimerFrameClock : public TerminalFrameClock {
    Q_OBJECT
public:
    explicit TimerFrameClock(QObject *parent = nullptr);
    void requestFrame() override;
    // Ticks now when the last frame is a frame or more ago, else as requestFrame() does: for a
    // view that learns of a change in an event of its own, so that an echo after a quiet spell
    // takes no further turn of the loop.
    void requestFrameNow();
    // The display's frames per second (QScreen::refreshRate); below 1, 60.
    void setFrameRate(qreal perSecond);
    // A picture of what the ticks asked for reached the screen now.
    void painted();
private:
    void schedule();
    bool pending_ = false;
    qint64 frameNs_;
    QElapsedTimer lastFrame_;
};

// The view's colours; unset optionals mean the view's own choice.
struct TerminalColors {
    std::array<QColor, 16> ansi{};
    QColor foreground{0xE8, 0xE6, 0xE1};
    QColor background{0x0F, 0x11, 0x13};
    QColor caret{0xE8, 0xE6, 0xE1};
    std::optional<QColor> caretText;   // the glyph under a block caret; none: the cell's own
    std::optional<QColor> selection;   // selection background; none: the view's default
    bool operator==(const TerminalColors &) const = default;
};

// An address found in one row's text, in cells.
struct TerminalLinkRange {
    int start = 0;
    int length = 0;
    QString url;
};

class TerminalView : public QWidget {
    Q_OBJECT

public:
    // Finds the addresses on rows[row], in cells, among screen lines given one character per
    // cell, where an address may go on from a full row of `cols` cells to the next.
    using LinkFinder = std::function<std::vector<TerminalLinkRange>(const QStringList &rows, int cols, int row)>;

    explicit TerminalView(QWidget *parent = nullptr, int scrollbackLines = term::TerminalCore::defaultScrollback);
    ~TerminalView() override;

    // The core, held: parsing waits while the lock lives. Shows what is parsed so far.
    using CoreLock = term::ParsedTerminal::Lock;
    CoreLock lockedCore() const;

    // Output is parsed on the parsing threads rather than in feed(). Set before the first
    // output: the core starts again empty.
    void setParsesAway(bool on);
    bool parsesAway() const;
    // Bytes fed and not parsed yet.
    qint64 unparsedBytes() const;
    // Blocks until everything fed so far is parsed and what it said is signalled.
    void waitParsed();

    // Output of the program.
    void feed(const QByteArray &bytes);
    // Reset fully (as ESC c) and repaint everything.
    void resetTerminal();
    // The parser, for whoever feeds it from another thread instead of feed() (a link's reader):
    // shared, so that a feed under way when the view goes is dropped, not lost in freed memory.
    // Made again by setParsesAway().
    std::shared_ptr<term::ParsedTerminal> parsedTerminal() const;
    // The parser was reset where it is fed: the scroll and the selection go, and everything is
    // repainted, as resetTerminal() does.
    void terminalWasReset();
    // Mark the whole screen for redrawing.
    void redrawAll();

    int columns() const;
    int rowCount() const;
    QSize cellSize() const;

    void setColors(const TerminalColors &colors);
    const TerminalColors &colors() const;
    QFont terminalFont() const;

    // Whether mouse events go to the program (when its mode asks for them) or select text.
    bool mouseReporting() const;
    void setMouseReporting(bool on);
    term::MouseMode mouseMode() const;
    // Alt sends ESC before the key (on by default).
    void setAltSendsEscape(bool on);

    void setFrameClock(TerminalFrameClock *clock); // not owned; nullptr: the default clock
    void setLinkFinder(LinkFinder finder);

    // Reading the screen.
    QPoint cursorPosition() const;            // column x, row y from the top of the screen
    bool isAlternateScreen() const;
    bool canScroll() const;                   // there is scrollback to scroll into
    double scrollPosition() const;            // 1 when the live bottom is shown
    int scrollOffset() const;                 // rows scrolled back from the bottom
    void scrollToBottom();
    void scrollBy(int rows);                  // positive: back into the scrollback
    QString rowText(int y, bool trimRight = false) const; // visible row; "" outside the screen
    QRect caretFrame() const;                 // zero when the caret is hidden
    QString title() const;

    // Sends text as if typed (no bracket, no translation but line breaks to CR).
    void sendText(const QString &text);

    // Selection, in visible coordinates of the whole buffer.
    bool hasSelection() const;
    QString selectedText() const;
    void clearSelection();
    void copySelection();   // to the clipboard
    void paste();           // from the clipboard, bracketed when the program asked for it

signals:
    void sizeChanged(int cols, int rows);
    void typed(const QByteArray &bytes);
    void linkActivated(const QString &url);
    void bell();
    void copyRequested(const QByteArray &bytes); // OSC 52 from the program
    void titleChanged(const QString &title);
    // Output fed earlier is parsed now (at once, when it is not parsed away): what the screen
    // and its modes show has moved on.
    void parsed();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void hideEvent(QHideEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void wheelEvent(QWheelEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;
    bool focusNextPrevChild(bool) override;
    bool event(QEvent *) override;
    void inputMethodEvent(QInputMethodEvent *) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery) const override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace quorvel
