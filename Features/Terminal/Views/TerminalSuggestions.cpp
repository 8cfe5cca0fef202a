/*
 * Guesses the rest of a shell command and paints it over the terminal at the caret. A timer drives
 * tick(), which compares the cursor and its row with the last look, fixes where the command
 * begins, and either shows the rest of the suggestion it holds or asks for a new one once typing
 * pauses. An answer is stored and goes back through tick(), so it is matched against what is typed
 * by then. Keys reach handleKey() through an event filter before the view sees them, and reset()
 * drops the state of one command line so that the next starts afresh.
 */
#include "Features/Terminal/Views/TerminalSuggestions.h"

#include "Features/Terminal/Views/TerminalSettings.h"
#include "Features/Terminal/Model/CommandSuggester.h"
#include "Features/Terminal/Views/TerminalView.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace quorvel {

// ---- the ghost ----------------------------------------------------------------------------------

GhostText::GhostText(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("GhostText"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void GhostText::set(const QString &text, const QFont &font, const QColor &color, const QColor &background)
{
    // show() may run on each tick with the same text, so an unchanged ghost is not measured or
    // repainted again. After clear() the text is empty and the comparison fails, so the ghost is
    // filled anew.
    if (m_text == text && m_font == font && m_color == color && m_background == background)
        return;
    m_text = text;
    m_font = font;
    m_color = color;
    m_background = background;
    m_textWidth = int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
    update();
}

void GhostText::paintEvent(QPaintEvent *)
{
    if (!m_text)
        return;
    QPainter p(this);
    // The cell under the caret keeps the caret visible.
    const int caret = QFontMetricsF(m_font).horizontalAdvance(QLatin1Char('M'));
    // The ground covers what the terminal drew, except in the first cell, where the ghost's first
    // letter lies over the caret itself.
    p.fillRect(rect().adjusted(caret, 0, 0, 0), m_background);
    p.setFont(m_font);
    p.setPen(m_color);
    const QFontMetricsF metrics(m_font);
    p.drawText(QPointF(0, std::ceil(metrics.ascent())), *m_text);
}

// ---- the suggestions ------------------------------------------------------------------------------

TerminalSuggestions::TerminalSuggestions(TerminalView *view, std::function<std::optional<QString>()> folder, Ask ask,
                                         const TerminalTheme &theme, QObject *parent)
    : QObject(parent), m_view(view), m_folder(std::move(folder)), m_ask(std::move(ask)), m_theme(theme)
{
    // The ghost is a child of the view, so caretFrame() can place it without converting
    // coordinates, and the view deletes it.
    m_ghost = new GhostText(view);
    m_changedAt = now();
}

TerminalSuggestions::~TerminalSuggestions()
{
    stop();
}

bool TerminalSuggestions::isEnabled()
{
    return settings::terminalSuggestions.value();
}

void TerminalSuggestions::start()
{
    if (m_timer)
        return;
    // The setting is read again in each tick, so the timer runs even while suggestions are off,
    // and turning them on needs no restart.
    if (isEnabled())
        ClaudeSuggester::warmUp();
    m_timer = new QTimer(this);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &TerminalSuggestions::tick);
    m_timer->start();
    if (m_view) {
        m_view->installEventFilter(this);
        m_monitoring = true;
    }
}

void TerminalSuggestions::stop()
{
    delete m_timer;
    m_timer = nullptr;
    if (m_view && m_monitoring)
        m_view->removeEventFilter(this);
    m_monitoring = false;
    if (m_request)
        m_request->stop();
    // With no current request, an answer that still arrives fails the comparison in
    // requestSuggestion() and is dropped.
    m_request = nullptr;
    if (m_ghost) {
        m_ghost->hide();
        m_ghost->clear();
    }
}

std::optional<QString> TerminalSuggestions::shownGhost() const
{
    return m_ghost && m_ghost->isVisible() ? m_ghost->text() : std::nullopt;
}

bool TerminalSuggestions::hasKeyboard() const
{
    return m_view && m_view->window()->isActiveWindow() && QApplication::focusWidget() == m_view;
}

void TerminalSuggestions::hideGhost()
{
    if (m_ghost && m_ghost->isVisible()) {
        m_ghost->hide();
        m_ghost->clear();
    }
}

void TerminalSuggestions::tick()
{
    if (!isEnabled() || !hasKeyboard()) {
        hideGhost();
        return;
    }
    const QPoint cursor = m_view->cursorPosition();
    // No ghost over a full-screen program, or while the view is scrolled back and the rows in
    // sight are not those the cursor is counted in.
    if (m_view->isAlternateScreen() || (m_view->canScroll() && m_view->scrollPosition() < 1.0) || cursor.y() < 0
        || cursor.y() >= m_view->rowCount()) {
        hideGhost();
        return;
    }
    const QString line = m_view->rowText(cursor.y());
    const Look look {cursor.x(), cursor.y(), line};
    if (look != m_look) {
        m_look = look;
        m_changedAt = now();
    }
    const qint64 quiet = now() - m_changedAt;
    // The first place where cursor and row rest for kQuietMs becomes the start of the command. It
    // stays until reset(); while the cursor is on another row, nothing is suggested.
    if (!m_anchor) {
        if (quiet < kQuietMs)
            return;
        m_anchor = std::pair(cursor.y(), cursor.x());
    }
    if (m_dismissed || cursor.y() != m_anchor->first) {
        hideGhost();
        return;
    }
    const std::optional<QString> typed = suggestions::typedText(line, m_anchor->second, cursor.x());
    if (!typed) {
        hideGhost();
        return;
    }
    // Typing along a suggestion needs no new request: with "git status" held and "git s" typed,
    // the ghost shows "tatus".
    if (m_suggestion && m_suggestion->size() > typed->size() && m_suggestion->startsWith(*typed)) {
        show(m_suggestion->mid(typed->size()));
        return;
    }
    hideGhost();
    // A text is asked about once in a row, even if no answer came, and not when it already equals
    // the suggestion. Ticks are 100 ms apart, so a pause of 350 ms is noticed about 400 ms after
    // the last change was seen.
    if (quiet < kQuietMs || m_asked == *typed || m_suggestion == *typed)
        return;
    requestSuggestion(*typed);
}

void TerminalSuggestions::requestSuggestion(const QString &typed)
{
    m_asked = typed;
    if (m_request)
        m_request->stop();
    const QString prompt = suggestions::prompt(m_folder ? m_folder() : std::nullopt, m_recent, typed, screenText());
    SuggestionRequest *request = m_ask ? m_ask(prompt, this) : nullptr;
    m_request = request;
    if (!request)
        return;
    QPointer<TerminalSuggestions> self(this);
    connect(request, &SuggestionRequest::answered, this, [self, request, typed](const std::optional<QString> &answer) {
        request->deleteLater();
        // Only the newest request may set the suggestion; an answer to an earlier text is ignored.
        if (!self || self->m_request != request || !answer)
            return;
        self->m_request = nullptr;
        if (const auto cleaned = suggestions::clean(*answer, typed)) {
            self->m_suggestion = cleaned;
            self->tick();
        }
    });
}

QString TerminalSuggestions::screenText() const
{
    if (!m_view)
        return {};
    const int y = m_view->cursorPosition().y();
    QStringList rows;
    // Rows from the top of the screen down to the cursor's; what stands below it is left out.
    for (int r = 0; r <= std::max(0, y); ++r) {
        QString text = m_view->rowText(r, true);
        text.replace(QChar(0), QLatin1Char(' '));
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        rows << text;
    }
    QString out = rows.join(QLatin1Char('\n'));
    while (out.startsWith(QLatin1Char('\n')) || out.startsWith(QLatin1Char('\r')))
        out.remove(0, 1);
    while (out.endsWith(QLatin1Char('\n')) || out.endsWith(QLatin1Char('\r')))
        out.chop(1);
    return out;
}

void TerminalSuggestions::show(const QString &rest)
{
    const QRect caret = m_view->caretFrame();
    if (!m_ghost || caret.height() <= 0) {
        hideGhost();
        return;
    }
    QColor text = TerminalTheme::color(m_theme.textHex);
    text.setAlphaF(0.4);
    m_ghost->set(rest, m_view->terminalFont(), text, TerminalTheme::color(m_theme.backgroundHex));
    // The ghost ends at the view's right edge: with the caret at 560 in a view 600 wide, a text of
    // 100 pixels gets 40.
    const int room = std::max(0, m_view->width() - caret.x());
    m_ghost->setGeometry(caret.x(), caret.y(), std::min(m_ghost->textWidth(), room), caret.height());
    m_ghost->show();
    m_ghost->raise();
}

std::optional<QString> TerminalSuggestions::currentCommand() const
{
    if (!m_anchor || !m_view)
        return std::nullopt;
    const QPoint cursor = m_view->cursorPosition();
    if (cursor.y() != m_anchor->first)
        return std::nullopt;
    return suggestions::typedText(m_view->rowText(m_anchor->first), m_anchor->second, cursor.x());
}

void TerminalSuggestions::reset()
{
    m_anchor.reset();
    m_suggestion.reset();
    m_asked.reset();
    m_dismissed = false;
    if (m_request)
        m_request->stop();
    m_request = nullptr;
    hideGhost();
}

bool TerminalSuggestions::handleKey(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    const Qt::KeyboardModifiers mods = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // The command is read before reset(), which forgets where it began, and before the view
        // sends the key, while the row still holds it.
        if (const auto command = currentCommand(); command && !command->trimmed().isEmpty()) {
            m_recent << *command;
            while (m_recent.size() > kMaxRecent)
                m_recent.removeFirst();
        }
        reset();
        return false;
    }
    case Qt::Key_Tab:
        if (mods == Qt::NoModifier && m_ghost && m_ghost->isVisible() && m_ghost->text()) {
            // Copied first, since hideGhost() clears the text this would refer to.
            const QString rest = *m_ghost->text();
            hideGhost();
            m_view->sendText(rest);
            return true;
        }
        if (mods != Qt::ControlModifier)
            return false;
        break;
    case Qt::Key_Escape:
        // A flag is needed because the suggestion is still held and the next tick would show it
        // again. The key itself still goes on to the view.
        m_dismissed = true;
        hideGhost();
        return false;
    default:
        break;
    }
    // Control must be the only modifier, so Ctrl+Shift+C, the view's copy, leaves the command
    // line's state alone.
    if (mods == Qt::ControlModifier) {
        const QString k = QKeySequence(key).toString().toLower();
        if (k == QLatin1String("c") || k == QLatin1String("d") || k == QLatin1String("l"))
            reset();
    }
    (void)text;
    return false;
}

bool TerminalSuggestions::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Returning true keeps the key from the view, so a Tab that typed the ghost is not sent to
        // the shell as well.
        if (handleKey(key->key(), key->modifiers(), key->text()))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quorvel
