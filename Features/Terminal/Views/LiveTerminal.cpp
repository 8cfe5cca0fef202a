/*
 * Connects one session's byte stream on a link with the view that shows it. The stream is
 * registered once the view reports a usable size; typed bytes go back over the link, and output
 * arrives either as bytes to feed or as word that the parser has already been fed. After each of
 * these, and after each parse, the mouse mode is brought in line and the link hears how many bytes
 * still wait. Programs that want to set the clipboard pass checks on focus, size, encoding and
 * permission. Stopping is final: a stopped object does not register again.
 */
#include "Features/Terminal/Views/LiveTerminal.h"

#include "Features/System/Model/MailtoLink.h"
#include "Features/Terminal/Views/TerminalSettings.h"
#include "Features/Terminal/Model/LinkFinder.h"
#include "Features/Terminal/Views/TerminalView.h"
#include "Link/MacLink.h"
#include "Protocol/Characters.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QStringDecoder>

#include <algorithm>

namespace quorvel {

LiveTerminal::LiveTerminal(MacLink *link, QString sessionId, const TerminalTheme &theme, QObject *parent)
    : QObject(parent), m_link(link), m_sessionId(std::move(sessionId))
{
    m_view = new TerminalView(nullptr, kScrollback);
    // A stream may flood: it is parsed on the terminal threads, never on the window's.
    m_view->setParsesAway(true);
    m_view->resize(400, 300);
    m_view->setAltSendsEscape(true);
    applyTheme(theme);
    m_view->setLinkFinder(&LiveTerminal::findLinks);
    connect(m_view, &TerminalView::sizeChanged, this, [this](int cols, int rows) { resize(cols, rows); });
    // After a stop, or once the link is gone, keystrokes are dropped.
    connect(m_view, &TerminalView::typed, this, [this](const QByteArray &bytes) {
        if (m_link && !m_stopped)
            m_link->sendTerminalInput(m_sessionId, bytes);
    });
    connect(m_view, &TerminalView::linkActivated, this, [](const QString &url) { openLink(url); });
    connect(m_view, &TerminalView::bell, this, [] { QApplication::beep(); });
    connect(m_view, &TerminalView::copyRequested, this, &LiveTerminal::programCopies);
    connect(m_view, &TerminalView::parsed, this, [this] {
        // A mode switched in the bytes just parsed takes effect at once.
        followModes();
        reportHeld();
    });
}

void LiveTerminal::followModes()
{
    // The view reports the mouse exactly while the program tracks it. The setter is called only on
    // a change, as this runs after every parse.
    const bool tracking = m_view->mouseMode() != term::MouseMode::Off;
    if (m_view->mouseReporting() != tracking)
        m_view->setMouseReporting(tracking);
}

void LiveTerminal::reportHeld()
{
    // Called when bytes arrive and again when some are parsed, so the link sees the figure go up
    // and down. The token tells it which registration is meant.
    if (m_link && isRegistered())
        m_link->terminalHolds(m_sessionId, m_token, m_view->unparsedBytes());
}

bool LiveTerminal::hasKeyboard() const
{
    return m_view && m_view->hasFocus() && m_view->isActiveWindow();
}

LiveTerminal::Copy LiveTerminal::describeCopy(const QString &text) const
{
    Copy copy;
    // Counts code points, so an emoji outside the basic plane is one character and not two.
    copy.characters = text.toUcs4().size();
    const auto session = m_link ? m_link->session(m_sessionId) : std::nullopt;
    // The name comes from the window title the program set, else from the session's agent, else
    // from a fixed phrase, so it is not left blank for want of a title.
    copy.program = m_view ? m_view->title().trimmed() : QString();
    if (copy.program.isEmpty())
        copy.program = session ? session->agent.displayName() : QStringLiteral("A program");
    copy.session = session ? session->title.value_or(session->name).trimmed() : QString();
    if (copy.session.isEmpty())
        copy.session = session ? session->name : m_sessionId;
    // Both are the program's or the service's words: a line's worth of each is enough.
    const auto shortened = [](const QString &text) {
        const QString head = firstCharacters(text, 60);
        return head.size() < text.size() ? head + QChar(0x2026) : text;
    };
    // Shown in a sentence the person decides on: no direction control of theirs may turn it.
    copy.program = shortened(withoutBidiControls(copy.program));
    copy.session = shortened(withoutBidiControls(copy.session));
    // Set only for another computer; for this one it stays empty.
    if (m_link && !m_link->isThisComputer())
        copy.computer = withoutBidiControls(m_link->daemon().name);
    return copy;
}

bool LiveTerminal::copiesAllowed() const
{
    // This computer needs no permission; for others the answer is stored per link id.
    return m_link && (m_link->isThisComputer() || settings::terminalClipboardAllowed[m_link->id()].value());
}

void LiveTerminal::programCopies(const QByteArray &bytes)
{
    // Only the terminal the person is typing into may change their clipboard: a program in a
    // session in the background, or in a window they are not in, never does.
    if (!hasKeyboard())
        return;
    // Checked before decoding, so a huge request costs little. The description is made from an
    // empty text and reports 0 characters.
    if (bytes.size() > kMaxCopyBytes) {
        Q_EMIT copyRefused(describeCopy(QString()));
        return;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    // Bytes that are not valid UTF-8 are dropped without any signal.
    if (utf8.hasError())
        return;
    const Copy copy = describeCopy(text);
    if (!copiesAllowed()) {
        // The text waits for the person's answer. A newer request replaces it, so an answer
        // applies to the latest one.
        m_waitingCopy = text;
        Q_EMIT copyAsked(copy);
        return;
    }
    QGuiApplication::clipboard()->setText(text);
    Q_EMIT copied(copy);
}

void LiveTerminal::allowCopies()
{
    if (!m_link)
        return;
    settings::terminalClipboardAllowed[m_link->id()].set(true);
    // Taking the text out as it is read means a second call finds nothing to copy.
    if (const auto text = std::exchange(m_waitingCopy, std::nullopt)) {
        QGuiApplication::clipboard()->setText(*text);
        Q_EMIT copied(describeCopy(*text));
    }
}

void LiveTerminal::refuseCopy()
{
    // Only this text is dropped; no refusal is stored, so the next request asks again.
    m_waitingCopy.reset();
}

TerminalView *LiveTerminal::view() const
{
    return m_view;
}

LiveTerminal::~LiveTerminal()
{
    stop();
}

void LiveTerminal::start()
{
    if (isRegistered() || m_stopped || !m_link || !m_view)
        return;
    // The link keeps these callbacks and may call them after this object is gone; the guarded
    // pointer then reads as null.
    QPointer<LiveTerminal> self(this);
    TermSink sink {
        .output = [self](const QByteArray &data, bool reset) {
            if (self)
                self->receive(data, reset);
        },
        .closed = [self](const QString &reason) {
            if (self)
                self->closed(reason);
        },
        // The connection's reader feeds the parser itself; this thread hears of it only.
        .parser = m_view->parsedTerminal(),
        .fed = [self](bool reset) {
            if (self)
                self->fed(reset);
        },
    };
    // The link opens the stream now when connected, else at its next welcome.
    m_token = m_link->registerTerminal(m_sessionId, std::move(sink), m_view->columns(), m_view->rowCount());
}

void LiveTerminal::stop()
{
    m_stopped = true;
    // The link needs the token to know what to close, so it is cleared only afterwards.
    if (isRegistered() && m_link)
        m_link->closeTerminal(m_sessionId, m_token);
    m_token = QUuid();
}

void LiveTerminal::fed(bool reset)
{
    if (!m_view)
        return;
    // The bytes are already in the parser here, so nothing is fed; only the state around it is
    // brought up to date.
    resumed();
    if (reset)
        m_view->terminalWasReset();
    followModes();
    reportHeld();
}

void LiveTerminal::resumed()
{
    // New output after an end means the stream is back. The empty reason is sent once, not with
    // every chunk.
    if (m_endReason) {
        m_endReason.reset();
        emit ended(std::nullopt);
    }
}

void LiveTerminal::receive(const QByteArray &bytes, bool reset)
{
    if (!m_view)
        return;
    resumed();
    QByteArray data = bytes;
    if (reset) {
        // The old screen must be cleared before the new bytes go in, or they would be drawn over
        // it.
        m_view->resetTerminal();
        m_view->redrawAll();
        // ESC c is the terminal's full reset, which has just been done. The literal is in two
        // parts because "\x1bc" would be read as one longer hex escape.
        if (data.startsWith("\x1b" "c"))
            data.remove(0, 2);
    }
    followModes();
    m_view->feed(data);
    reportHeld();
}

void LiveTerminal::closed(const QString &reason)
{
    m_endReason = reason;
    emit ended(reason);
}

void LiveTerminal::resize(int cols, int rows)
{
    // Sizes like these occur while a window is being laid out or squeezed; the program keeps its
    // last size.
    if (cols < 10 || rows < 5)
        return;
    // The first usable size opens the stream; start reads the size from the view itself.
    if (!isRegistered()) {
        start();
        return;
    }
    if (m_link)
        m_link->resizeTerminal(m_sessionId, std::min(cols, 500), std::min(rows, 500));
}

void LiveTerminal::applyTheme(const TerminalTheme &theme)
{
    // An equal theme costs no repaint, and the comparison covers every field.
    if (m_applied == theme || !m_view)
        return;
    m_applied = theme;
    m_view->setColors(themedColors(theme, m_view->colors()));
}

// Works on a copy of the view's present colours, so what the theme leaves open, such as a missing
// selection colour, keeps its value. Without a cursor colour the caret takes the text colour.
TerminalColors LiveTerminal::themedColors(const TerminalTheme &theme, TerminalColors colors)
{
    for (size_t i = 0; i < 16; ++i)
        colors.ansi[i] = TerminalTheme::color(theme.ansiHex[i]);
    colors.background = TerminalTheme::color(theme.backgroundHex);
    colors.foreground = TerminalTheme::color(theme.textHex);
    colors.caret = TerminalTheme::color(theme.cursorHex.value_or(theme.textHex));
    colors.caretText = theme.cursorHex ? std::optional(TerminalTheme::color(theme.backgroundHex)) : std::nullopt;
    if (theme.selectionHex)
        colors.selection = TerminalTheme::color(*theme.selectionHex);
    return colors;
}

// All rows are searched although one is asked for, since an address may begin in a row above. The
// view wants start and length, so the exclusive end is converted.
std::vector<TerminalLinkRange> LiveTerminal::findLinks(const QStringList &rows, int cols, int row)
{
    std::vector<TerminalLinkRange> out;
    for (const LinkFinder::TerminalLink &link : LinkFinder::terminalLinks(rows, cols))
        for (const LinkFinder::Piece &p : link.pieces)
            if (p.row == row) out.push_back(TerminalLinkRange {int(p.start), int(p.end - p.start), link.url.toString()});
    return out;
}

bool LiveTerminal::openLink(const QString &link)
{
    const QUrl url = plainMailto(QUrl(link, QUrl::StrictMode));
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // The address comes from the program's output, so only web and mail schemes reach the desktop;
    // a file address, for one, gives false.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto"))
        return false;
    QDesktopServices::openUrl(url);
    return true;
}

} // namespace quorvel
