#include "Features/Terminal/Views/TerminalView.h"

#include "Features/Keyboard/Model/TerminalPaneMark.h"
#include "Features/Terminal/Core/TerminalInput.h"
#include "Features/Terminal/Core/TerminalParser.h"
#include "Features/Terminal/Model/EmojiText.h"
#include "Features/Terminal/Model/TerminalTheme.h"
#include "Features/Terminal/Views/TerminalGlyphs.h"
#include "Protocol/Characters.h"
#include "Protocol/ThreadSanitizer.h"
#include "UI/Controls/AnimationTick.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace quorvel {

using namespace term;

namespace {

qint64 frameOf(qreal perSecond)
{
    return perSecond >= 1 ? qint64(std::ceil(1e9 / perSecond)) : qint64(std::ceil(1e9 / 60));
}

} // namespace

TimerFrameClock::TimerFrameClock(QObject *parent) : TerminalFrameClock(parent), frameNs_(frameOf(60)) {}

void TimerFrameClock::setFrameRate(qreal perSecond) { frameNs_ = frameOf(perSecond); }

void TimerFrameClock::painted() { lastFrame_.start(); }

void TimerFrameClock::requestFrame()
{
    if (pending_) return;
    pending_ = true;
    schedule();
}

void TimerFrameClock::requestFrameNow()
{
    if (pending_ || (lastFrame_.isValid() && lastFrame_.nsecsElapsed() < frameNs_)) {
        requestFrame();
        return;
    }
    lastFrame_.start();
    emit tick();
}

void TimerFrameClock::schedule()
{
    // The first change after a quiet spell (a typed letter's echo) is drawn on the next turn of
    // the loop; while changes stream in, ticks stay a display frame apart, so that no frame of
    // the display is painted twice.
    const qint64 left = lastFrame_.isValid() ? frameNs_ - lastFrame_.nsecsElapsed() : 0;
    const int ms = left > 0 ? int((left + 999'999) / 1'000'000) : 0;
    QTimer::singleShot(ms, Qt::PreciseTimer, this, [this] {
        if (lastFrame_.isValid() && lastFrame_.nsecsElapsed() < frameNs_) {
            schedule(); // a picture was painted meanwhile
            return;
        }
        pending_ = false;
        lastFrame_.start();
        emit tick();
    });
}

namespace {

// The fallback colours of the 16 palette entries, xterm's.
constexpr std::array<QRgb, 16> xtermAnsi = {
    0x000000, 0xcd0000, 0x00cd00, 0xcdcd00, 0x0000ee, 0xcd00cd, 0x00cdcd, 0xe5e5e5,
    0x7f7f7f, 0xff0000, 0x00ff00, 0xffff00, 0x5c5cff, 0xff00ff, 0x00ffff, 0xffffff,
};

QFont makeTerminalFont()
{
    QFont f(QStringLiteral("JetBrains Mono"));
    f.setPointSize(12);
    f.setStyleHint(QFont::Monospace);
    if (!QFontInfo(f).family().contains(QStringLiteral("JetBrains"), Qt::CaseInsensitive)) {
        f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        f.setPointSize(12);
    }
    f.setKerning(false);
    return f;
}

const QFont &terminalFontOnce()
{
    static const QFont font = makeTerminalFont();
    return font;
}

bool isWordChar(char32_t cp)
{
    if (cp == 0 || cp == ' ' || cp == '\t') return false;
    static const std::u32string_view stops = U"\"'`()[]{}<>|;,";
    return stops.find(cp) == std::u32string_view::npos;
}

} // namespace

struct TerminalView::Impl {
    TerminalView *q;
    // The core and what feeds it; read on this thread only under term->lock().
    std::shared_ptr<ParsedTerminal> term;
    TerminalCore &core() const { return term->heldCore(); }
    // What the paints draw: the screen as the last tick saw it.
    ScreenPicture shown;
    int shownOffset = 0, shownFirstLine = 0; // the scroll and first buffer line it shows
    std::optional<std::pair<QPoint, QPoint>> shownSelection;
    // Kept here, so that keys and clicks never wait for the core: the size changes only on
    // this thread, and the modes are those of what is parsed.
    int cols = 80, rows = 24;
    Modes modes;
    TerminalColors colors;
    QFont font;
    TerminalGlyphs glyphs;
    // The 256 palette colours as drawn, the 16 first from the colours set, and the default
    // text and ground: worked out once per change of colours, not per cell.
    std::array<QRgb, 256> palette{};
    QRgb defaultFg = 0, defaultBg = 0;
    qreal cellW = 8, cellH = 16, ascent = 12;
    TimerFrameClock ownClock;
    QPointer<TerminalFrameClock> clock;
    QMetaObject::Connection tickConnection;
    bool framePending = false;
    bool wakePosted = false; // the parsing of a batch of output is woken after this pass
    bool fullRepaint = true;
    bool sized = false;
    bool reporting = false;
    bool altEsc = true;
    int offset = 0; // rows scrolled back
    QPoint lastCaret{-1, -1};
    bool lastCaretShown = false;
    LinkFinder linkFinder;
    QString title;
    // What one row's cells are drawn with, worked out once per row painted.
    struct Ink {
        QRgb fg = 0;       // glyphs and lines, ARGB
        QRgb ground = 0;   // ARGB; the view's background: nothing drawn
        bool drawn = false; // false for the right half of a wide cell, drawn with its left one
        bool selected = false;
        int width = 1;
    };
    std::vector<Ink> inks;
    // The view's last picture and the part of it that no longer shows the screen: a paint that
    // only moves the view (its pane scrolled sideways, uncovered) copies it instead of drawing
    // every cell again.
    QImage picture;
    QRegion stale;

    // Selection in lines of the whole buffer: 0 is the oldest scrollback row.
    enum class Unit { Char, Word, Line };
    bool selecting = false;
    bool hasSel = false;
    QPoint selAnchor, selHead; // (column, line)
    Unit unit = Unit::Char;
    // ordered() as the selection last moved, for the frames, which do not read the core.
    std::pair<QPoint, QPoint> selOrdered;
    void selectionMoved()
    {
        const auto held = hold();
        selOrdered = ordered();
    }
    QElapsedTimer lastDouble;
    bool mouseToProgram = false;
    int heldButton = -1;

    Impl(TerminalView *view, int scrollback)
        : q(view), term(ParsedTerminal::make(80, 24, scrollback, nullptr))
    {
        clock = &ownClock;
    }

    ParsedTerminal::Lock hold() const { return term->lock(); }
    // What was parsed since the last call: the core's words to the program and the person, the
    // modes, and a frame asked for.
    void onParsed();
    void connectParsed()
    {
        if (!term->parsesAway()) return;
        // Called on a parsing thread: posted to the view, and dropped with it. Ahead of the
        // events already waiting (frames being delivered, other views' paints): what is parsed
        // is what the person waits to see, and taking it is cheap.
        term->setParsed([view = q] { const sanitizer::HandOver handOver(view); QCoreApplication::postEvent(view, new QEvent(parsedEvent()), Qt::HighEventPriority); });
    }

    // Lines looked at on each side of a clicked one for an address that wraps onto it.
    static constexpr int linkReach = 64;

    int totalLines() const { return core().scrollbackSize() + core().rows(); }
    int firstVisibleLine() const { return core().scrollbackSize() - offset; }
    // The buffer line of a row in view, for a press or a drag.
    int visibleLine(int row) const
    {
        const auto held = hold();
        return firstVisibleLine() + row;
    }
    const Row &line(int l) const
    {
        const int sb = core().scrollbackSize();
        return l < sb ? core().scrollbackRow(l) : core().row(l - sb);
    }

    static QEvent::Type parsedEvent()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

    // `parsedAway`: asked by the event that tells of a parse on a thread, which changes
    // nothing more after it: the frame may be taken in this turn of the loop.
    void requestFrame(bool parsedAway = false)
    {
        if (framePending) return;
        framePending = true;
        if (clock == &ownClock) {
            if (const QScreen *screen = q->screen()) ownClock.setFrameRate(screen->refreshRate());
            if (parsedAway) {
                ownClock.requestFrameNow();
                return;
            }
        }
        if (clock) clock->requestFrame();
    }

    void onTick()
    {
        framePending = false;
        std::vector<int> copied;
        {
            // One moment of the screen: the rows that changed are copied out together, and
            // the paints draw the copy while the parsing goes on. Never waits for a piece
            // being parsed: that piece's picture comes with the next frame.
            const bool all = fullRepaint || offset > 0;
            int scrollback = 0;
            if (!term->takePicture(shown, offset, all, copied, scrollback)) return;
            shownOffset = offset;
            shownFirstLine = scrollback - std::min(offset, scrollback);
            shownSelection.reset();
            if (hasSel) shownSelection = selOrdered;
            if (all) copied.clear();
        }
        const Cursor c = shown.cursor;
        const QPoint caret(c.x, c.y);
        const bool caretShown = c.visible;
        if (fullRepaint || offset > 0) {
            stale = q->rect();
            q->update();
        } else {
            std::vector<int> rows = copied;
            if ((caretShown || lastCaretShown) && (caret != lastCaret || caretShown != lastCaretShown)) {
                if (lastCaret.y() >= 0 && lastCaret.y() < shown.rows) rows.push_back(lastCaret.y());
                rows.push_back(caret.y());
            }
            std::sort(rows.begin(), rows.end());
            rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
            QRegion changed;
            for (int y : rows) changed += rowRect(y);
            stale += changed;
            // A row or two (a typed letter's echo, the caret) reaches the screen at once; more
            // (rows next to each other make one rectangle, so the rows are counted) waits for
            // the window's next paint with everything else that changed, so that floods in
            // several views reach the screen in one paint a frame.
            if (!rows.empty() && rows.size() <= 2 && term->parsesAway() && q->isVisible())
                q->repaint(changed);
            else if (!changed.isEmpty())
                q->update(changed);
        }
        lastCaret = caret;
        lastCaretShown = caretShown;
        fullRepaint = false;
    }

    // Cells are whole pixels (setFonts), so a row is a band of pixels of its own.
    QRect rowRect(int visibleRow) const { return QRect(0, int(visibleRow * cellH), q->width(), int(cellH)); }

    void setFonts(const QFont &f)
    {
        font = f;
        QFontMetricsF m(font);
        // Whole pixels, so that a size in cells is a size in pixels.
        cellW = std::max<qreal>(1, std::round(m.horizontalAdvance(QLatin1Char('M'))));
        cellH = std::max<qreal>(1, std::ceil(m.height()));
        ascent = m.ascent();
        glyphs.setFont(f, cellW, cellH, ascent);
    }

    void resolvePalette()
    {
        for (size_t i = 0; i < palette.size(); ++i) {
            if (i < 16)
                palette[i] = colors.ansi[i].isValid() ? colors.ansi[i].rgba() : (0xFF000000u | xtermAnsi[i]);
            else
                palette[i] = 0xFF000000u | TerminalTheme::paletteHex(int(i));
        }
        defaultFg = colors.foreground.rgba();
        defaultBg = colors.background.rgba();
    }

    QRgb resolve(Color c, bool foreground) const
    {
        switch (c.kind) {
        case Color::Default: return foreground ? defaultFg : defaultBg;
        case Color::Rgb: return 0xFF000000u | c.value;
        case Color::Indexed: break;
        }
        return palette[std::min<uint32_t>(c.value, 255)];
    }

    // Selection helpers.
    std::pair<QPoint, QPoint> ordered() const
    {
        QPoint a = selAnchor, b = selHead;
        if (b.y() < a.y() || (b.y() == a.y() && b.x() < a.x())) std::swap(a, b);
        if (unit == Unit::Line) {
            a.setX(0);
            b.setX(core().cols() - 1);
        } else if (unit == Unit::Word) {
            a.setX(wordStart(a));
            b.setX(wordEnd(b));
        }
        return {a, b};
    }
    int wordStart(QPoint p) const
    {
        if (p.y() < 0 || p.y() >= totalLines()) return p.x();
        const Row &r = line(p.y());
        int x = std::clamp(p.x(), 0, core().cols() - 1);
        if (r.cells[size_t(x)].width() == 0 && x > 0) --x;
        if (!isWordChar(r.cells[size_t(x)].cp)) return x;
        while (x > 0 && (r.cells[size_t(x - 1)].width() == 0 ? x > 1 && isWordChar(r.cells[size_t(x - 2)].cp)
                                                             : isWordChar(r.cells[size_t(x - 1)].cp)))
            --x;
        return x;
    }
    int wordEnd(QPoint p) const
    {
        if (p.y() < 0 || p.y() >= totalLines()) return p.x();
        const Row &r = line(p.y());
        int x = std::clamp(p.x(), 0, core().cols() - 1);
        if (r.cells[size_t(x)].width() == 0 && x > 0) --x;
        if (!isWordChar(r.cells[size_t(x)].cp)) return x;
        while (x + 1 < core().cols() &&
               (r.cells[size_t(x + 1)].width() == 0 || isWordChar(r.cells[size_t(x + 1)].cp)))
            ++x;
        return x;
    }
    // The selected columns of line `l`, [from, to], of the selection `ordered()` gives; from > to
    // when none is.
    static std::pair<int, int> selectedColumns(const std::pair<QPoint, QPoint> &sel, int l, int cols)
    {
        const auto [a, b] = sel;
        if (l < a.y() || l > b.y()) return {1, 0};
        return {l == a.y() ? a.x() : 0, l == b.y() ? b.x() : cols - 1};
    }

    // Draws the cells of `area` into the picture, which `p` paints and `to` holds the pixels of.
    void paintCells(QPainter &p, const TerminalGlyphs::Surface &to, const QRect &area);
    void paintRow(QPainter &p, const TerminalGlyphs::Surface &to, int visibleRow, const QRect &clip, bool focused,
                  const std::optional<std::pair<QPoint, QPoint>> &sel);
    QString selection() const
    {
        if (!hasSel) return {};
        const auto held = hold();
        auto [a, b] = ordered();
        QString out;
        for (int l = std::max(0, a.y()); l <= std::min(b.y(), totalLines() - 1); ++l) {
            const Row &r = line(l);
            const int from = l == a.y() ? a.x() : 0;
            const int to = l == b.y() ? b.x() : core().cols() - 1;
            std::string text;
            for (int x = std::max(0, from); x <= std::min(to, core().cols() - 1); ++x) {
                const Cell &c = r.cells[size_t(x)];
                if (c.width() == 0) continue;
                if (c.cp == 0) text += ' ';
                else text += r.cellText(x);
            }
            QString piece = QString::fromStdString(text);
            const bool softWrap = r.wrapped && l != b.y();
            if (!softWrap) {
                while (piece.endsWith(QLatin1Char(' '))) piece.chop(1);
            }
            out += piece;
            if (l != b.y() && !softWrap) out += QLatin1Char('\n');
        }
        return out;
    }

    QPoint cellAt(QPointF pos) const
    {
        const int x = std::clamp(int(pos.x() / cellW), 0, cols - 1);
        const int y = std::clamp(int(pos.y() / cellH), 0, rows - 1);
        return {x, y};
    }

    void send(const std::string &bytes)
    {
        if (bytes.empty()) return;
        emit q->typed(QByteArray(bytes.data(), qsizetype(bytes.size())));
    }

    bool mouseGoesToProgram(Qt::KeyboardModifiers mods) const
    {
        return reporting && modes.mouse != MouseMode::Off && !(mods & Qt::ShiftModifier);
    }

    static unsigned mods(Qt::KeyboardModifiers m)
    {
        unsigned out = 0;
        if (m & Qt::ShiftModifier) out |= Shift;
        if (m & Qt::AltModifier) out |= Alt;
        if (m & Qt::ControlModifier) out |= Control;
        return out;
    }
    static MouseButton button(Qt::MouseButton b)
    {
        switch (b) {
        case Qt::LeftButton: return MouseButton::Left;
        case Qt::MiddleButton: return MouseButton::Middle;
        case Qt::RightButton: return MouseButton::Right;
        default: return MouseButton::None;
        }
    }

    QString linkAt(QPoint cell) const
    {
        const auto held = hold();
        const Row &r = line(firstVisibleLine() + cell.y());
        const Cell &c = r.cells[size_t(cell.x())];
        if (c.style.link) return QString::fromStdString(core().linkUri(c.style.link));
        if (!linkFinder) return {};
        // The lines around the clicked one, so that an address wrapped over rows is found whole;
        // the finder's columns count cells: one character per cell.
        const int at = firstVisibleLine() + cell.y();
        const int from = std::max(0, at - linkReach), to = std::min(totalLines(), at + linkReach + 1);
        QStringList rows;
        for (int l = from; l < to; ++l) {
            QString text;
            for (const Cell &k : line(l).cells)
                text += k.cp && k.width() ? (k.cp < 0x10000 ? QChar(char16_t(k.cp)) : QChar(0xFFFD)) : QChar(' ');
            rows << text;
        }
        for (const auto &range : linkFinder(rows, core().cols(), at - from))
            if (cell.x() >= range.start && cell.x() < range.start + range.length) return range.url;
        return {};
    }
};

TerminalView::TerminalView(QWidget *parent, int scrollbackLines)
    : QWidget(parent), d(std::make_unique<Impl>(this, scrollbackLines))
{
    markTerminalPane(this);
    // Click only: a view reached by Tab order would take the keyboard whenever its window is
    // activated, whether or not its session is the selected one; hosts give focus themselves.
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled);
    setMouseTracking(true);
    setCursor(Qt::IBeamCursor);
    d->setFonts(terminalFontOnce());
    for (int i = 0; i < 16; ++i) d->colors.ansi[size_t(i)] = QColor(xtermAnsi[size_t(i)]);
    d->resolvePalette();
    d->tickConnection = connect(d->clock, &TerminalFrameClock::tick, this, [this] { d->onTick(); });
    {
        const auto held = d->hold();
        d->shown.take(d->core(), 0, true);
    }
    resize(400, 300);
}

TerminalView::~TerminalView()
{
    // No call of the parsed hook runs once this returns; what it posted dies with the view.
    d->term->setParsed({});
    d->term->close();
}

void TerminalView::Impl::onParsed()
{
    std::vector<ParsedTerminal::Event> events = term->takeEvents();
    modes = term->modes();
    for (ParsedTerminal::Event &e : events) {
        switch (e.kind) {
        case ParsedTerminal::Event::Reply:
            emit q->typed(QByteArray(e.text.data(), qsizetype(e.text.size())));
            break;
        case ParsedTerminal::Event::Bell:
            emit q->bell();
            break;
        case ParsedTerminal::Event::Title:
            // The program's words, shown to the person: no direction controls.
            title = withoutBidiControls(QString::fromStdString(e.text));
            emit q->titleChanged(title);
            break;
        case ParsedTerminal::Event::Copy:
            emit q->copyRequested(QByteArray(e.text.data(), qsizetype(e.text.size())));
            break;
        }
    }
    requestFrame(term->parsesAway());
    emit q->parsed();
}

void TerminalView::setParsesAway(bool on)
{
    if (on == d->term->parsesAway()) return;
    // The core is made again at the view's size; what the old one held is gone.
    int scrollback = 0;
    {
        const auto held = d->hold();
        scrollback = d->core().scrollbackLimit();
    }
    d->term->setParsed({});
    d->term->close();
    d->term = ParsedTerminal::make(d->cols, d->rows, scrollback, on ? &ParserPool::shared() : nullptr);
    d->connectParsed();
    d->offset = 0;
    d->hasSel = false;
    d->modes = {};
    {
        const auto held = d->hold();
        d->shown.take(d->core(), 0, true);
    }
    redrawAll();
}

bool TerminalView::parsesAway() const { return d->term->parsesAway(); }
qint64 TerminalView::unparsedBytes() const { return qint64(d->term->unparsedBytes()); }

void TerminalView::waitParsed()
{
    d->term->waitParsed();
    d->onParsed();
}

TerminalView::CoreLock TerminalView::lockedCore() const { return d->hold(); }

void TerminalView::feed(const QByteArray &bytes)
{
    // Shared with the parsing thread rather than copied for it; bytes this array does not own
    // (fromRawData) are copied, since their owner may let go of them first.
    QByteArray shared = bytes;
    if (!shared.data_ptr().isMutable())
        shared = QByteArray(bytes.constData(), bytes.size());
    auto held = std::make_shared<const QByteArray>(std::move(shared));
    // A flood's frames handed over in one pass of the loop wake the parsing once, after it.
    if (d->term->feedInBatch(std::string_view(held->constData(), size_t(held->size())), held) && !d->wakePosted) {
        d->wakePosted = true;
        QMetaObject::invokeMethod(this, [this] {
            d->wakePosted = false;
            d->term->wake();
        }, Qt::QueuedConnection);
    }
    // Parsed already unless it parses away: what it said, and a frame, at once.
    if (!d->term->parsesAway()) d->onParsed();
}

std::shared_ptr<ParsedTerminal> TerminalView::parsedTerminal() const { return d->term; }

void TerminalView::resetTerminal()
{
    d->term->reset();
    terminalWasReset();
}

void TerminalView::terminalWasReset()
{
    d->offset = 0;
    d->hasSel = false;
    if (!d->term->parsesAway()) d->onParsed();
    redrawAll();
}

void TerminalView::redrawAll()
{
    d->fullRepaint = true;
    d->requestFrame();
}

int TerminalView::columns() const { return d->cols; }
int TerminalView::rowCount() const { return d->rows; }
QSize TerminalView::cellSize() const { return QSize(int(std::ceil(d->cellW)), int(std::ceil(d->cellH))); }

void TerminalView::setColors(const TerminalColors &colors)
{
    if (d->colors == colors) return;
    d->colors = colors;
    d->resolvePalette();
    redrawAll();
}

const TerminalColors &TerminalView::colors() const { return d->colors; }
QFont TerminalView::terminalFont() const { return d->font; }
bool TerminalView::mouseReporting() const { return d->reporting; }
void TerminalView::setMouseReporting(bool on) { d->reporting = on; }
MouseMode TerminalView::mouseMode() const { return d->modes.mouse; }
void TerminalView::setAltSendsEscape(bool on) { d->altEsc = on; }

void TerminalView::setFrameClock(TerminalFrameClock *clock)
{
    disconnect(d->tickConnection);
    d->clock = clock ? clock : &d->ownClock;
    d->tickConnection = connect(d->clock, &TerminalFrameClock::tick, this, [this] { d->onTick(); });
    d->framePending = false;
    redrawAll();
}

void TerminalView::setLinkFinder(LinkFinder finder) { d->linkFinder = std::move(finder); }

QPoint TerminalView::cursorPosition() const
{
    const auto held = d->hold();
    const Cursor c = d->core().cursor();
    return {c.x, c.y};
}

bool TerminalView::isAlternateScreen() const { return d->modes.altScreen; }
bool TerminalView::canScroll() const
{
    const auto held = d->hold();
    return d->core().scrollbackSize() > 0 && !isAlternateScreen();
}

double TerminalView::scrollPosition() const
{
    const auto held = d->hold();
    const int sb = d->core().scrollbackSize();
    if (sb == 0) return 1.0;
    return 1.0 - double(d->offset) / double(sb);
}

int TerminalView::scrollOffset() const { return d->offset; }
void TerminalView::scrollToBottom()
{
    if (d->offset != 0) scrollBy(-d->offset);
}

void TerminalView::scrollBy(int rows)
{
    const auto held = d->hold();
    const int max = isAlternateScreen() ? 0 : d->core().scrollbackSize();
    const int next = std::clamp(d->offset + rows, 0, max);
    if (next == d->offset) return;
    d->offset = next;
    redrawAll();
}

QString TerminalView::rowText(int y, bool trimRight) const
{
    if (y < 0 || y >= d->rows) return {};
    const auto held = d->hold();
    return QString::fromStdString(d->core().row(y).text(trimRight));
}

QRect TerminalView::caretFrame() const
{
    const auto held = d->hold();
    const Cursor c = d->core().cursor();
    const int visibleRow = c.y + d->offset;
    if (!c.visible || visibleRow >= d->core().rows()) return {};
    return QRect(int(std::floor(c.x * d->cellW)), int(std::floor(visibleRow * d->cellH)), int(std::ceil(d->cellW)),
                 int(std::ceil(d->cellH)));
}

QString TerminalView::title() const { return d->title; }

void TerminalView::sendText(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    t.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    d->send(t.toStdString());
}

bool TerminalView::hasSelection() const { return d->hasSel; }
QString TerminalView::selectedText() const { return d->selection(); }

void TerminalView::clearSelection()
{
    if (!d->hasSel) return;
    d->hasSel = false;
    redrawAll();
}

void TerminalView::copySelection()
{
    const QString text = selectedText();
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

void TerminalView::paste()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) return;
    scrollToBottom();
    d->send(pasteBytes(text.toStdString(), d->modes.bracketedPaste));
}

void TerminalView::paintEvent(QPaintEvent *event)
{
    const qreal dpr = devicePixelRatioF();
    if (d->picture.deviceIndependentSize() != QSizeF(size()) || d->picture.devicePixelRatio() != dpr) {
        d->picture = QImage((QSizeF(size()) * dpr).toSize(), QImage::Format_RGB32);
        d->picture.setDevicePixelRatio(dpr);
        d->stale = rect();
    }
    const QRegion toDraw = d->stale & event->region();
    if (!toDraw.isEmpty()) {
        // Band by band, each under a clip of one rectangle: rows between two damaged ones are
        // not drawn, and a rectangle clips far cheaper than a region.
        const TerminalGlyphs::Surface surface = TerminalGlyphs::Surface::of(d->picture);
        QPainter cells(&d->picture);
        for (const QRect &r : toDraw) {
            cells.setClipRect(r);
            d->paintCells(cells, surface, r);
        }
        d->stale -= toDraw;
    }
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect &r : event->region())
        p.drawImage(r, d->picture, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The view paints all of itself, so an unselected pane's veil leaves it out and the view
    // tints what it repaints: output then repaints the view alone, not the veil over all of it.
    ui::Overlay::paintTints(p, this);
    if (auto *timer = qobject_cast<TimerFrameClock *>(d->clock.data())) timer->painted();
}

void TerminalView::hideEvent(QHideEvent *)
{
    // A hidden view keeps no picture; it draws its cells again when it is shown.
    d->picture = QImage();
}

void TerminalView::Impl::paintCells(QPainter &p, const TerminalGlyphs::Surface &to, const QRect &area)
{
    p.fillRect(area, colors.background);
    const int first = std::max(0, int(area.top() / cellH));
    const int last = std::min(shown.rows - 1, int(area.bottom() / cellH));
    const std::optional<std::pair<QPoint, QPoint>> &sel = shownSelection;
    for (int vy = first; vy <= last; ++vy) {
        // Each row within its own band, so that a glyph reaching past its row draws the same
        // whether its neighbours are repainted with it or not.
        const QRect clip = rowRect(vy) & area;
        p.setClipRect(clip);
        paintRow(p, to, vy, clip, q->hasFocus(), sel);
    }
}

// A row in four passes, each in runs of cells that look alike where it can: grounds and the
// selection, the glyphs, underlines and strikes, the caret's outline.
void TerminalView::Impl::paintRow(QPainter &p, const TerminalGlyphs::Surface &to, int vy, const QRect &clip, bool focused,
                                  const std::optional<std::pair<QPoint, QPoint>> &sel)
{
    // The picture the last tick took, never the core, which a thread may be parsing into.
    const int cols = shown.cols;
    const int l = shownFirstLine + vy;
    const Row &row = shown.lines[size_t(vy)];
    const qreal top = vy * cellH;
    const Cursor cur = shown.cursor;
    const int caretX = cur.visible && cur.y + shownOffset == vy ? cur.x : -1;
    const bool reverseScreen = shown.reverseVideo;
    const QRgb background = defaultBg;
    const auto [selFrom, selTo] = sel ? selectedColumns(*sel, l, cols) : std::pair{1, 0};

    inks.resize(size_t(cols));
    for (int x = 0; x < cols; ++x) {
        const Cell &c = row.cells[size_t(x)];
        Ink &ink = inks[size_t(x)];
        // A right half drawn with its left one; one whose left half went is a blank.
        ink.drawn = !(c.width() == 0 && x > 0 && row.cells[size_t(x - 1)].width() == 2);
        if (!ink.drawn) continue;
        ink.width = std::max<int>(1, c.width());
        QRgb fg = resolve(c.style.fg, true);
        QRgb bg = resolve(c.style.bg, false);
        if (bool(c.style.attrs & Reverse) != reverseScreen) std::swap(fg, bg);
        if (c.style.attrs & Dim) fg = (fg & 0x00FFFFFFu) | (uint32_t(std::lround(qAlpha(fg) * 0.55)) << 24);
        ink.ground = bg;
        ink.selected = x >= selFrom && x <= selTo;
        if (x == caretX && focused) fg = colors.caretText ? colors.caretText->rgba() : bg;
        ink.fg = fg;
    }

    const auto cellsRect = [&](int from, int to) { // columns [from, to)
        return QRectF(from * cellW, top, (to - from) * cellW, cellH);
    };
    // Runs of drawn cells for which `same` holds with the run's first; `draw` gets [from, to).
    const auto runs = [&](auto wanted, auto same, auto draw) {
        for (int x = 0; x < cols;) {
            if (!inks[size_t(x)].drawn || !wanted(x)) {
                ++x;
                continue;
            }
            const int from = x;
            x += inks[size_t(x)].width;
            while (x < cols && inks[size_t(x)].drawn && wanted(x) && same(from, x)) x += inks[size_t(x)].width;
            draw(from, std::min(x, cols));
        }
    };

    runs([&](int x) { return inks[size_t(x)].ground != background; },
         [&](int a, int b) { return inks[size_t(a)].ground == inks[size_t(b)].ground; },
         [&](int from, int to) { p.fillRect(cellsRect(from, to), QColor::fromRgba(inks[size_t(from)].ground)); });
    if (selFrom <= selTo) {
        const QColor selBg = colors.selection ? *colors.selection : QColor(0x5B, 0x9C, 0xF6, 0x66);
        runs([&](int x) { return inks[size_t(x)].selected; }, [](int, int) { return true; },
             [&](int from, int to) { p.fillRect(cellsRect(from, to), selBg); });
    }
    if (caretX >= 0 && caretX < cols && focused && inks[size_t(caretX)].drawn)
        p.fillRect(cellsRect(caretX, caretX + inks[size_t(caretX)].width), colors.caret);

    const qreal dpr = to.dpr;
    const QRect deviceClip = QRectF(QPointF(clip.topLeft()) * dpr, QSizeF(clip.size()) * dpr).toAlignedRect() & to.rect;
    for (int x = 0; x < cols; ++x) {
        const Cell &c = row.cells[size_t(x)];
        if (!inks[size_t(x)].drawn || !c.cp || c.cp == ' ' || (c.style.attrs & Invisible)) continue;
        const Ink &ink = inks[size_t(x)];
        const auto face = TerminalGlyphs::faceOf(c.style.attrs & Bold, c.style.attrs & Italic);
        const bool wideEmoji = ink.width == 2 && emoji::isWide(c.cp);
        const TerminalGlyphs::Glyph &g = c.extra
            ? glyphs.glyph(QString::fromStdString(row.cellText(x)), face, ink.width, wideEmoji, dpr)
            : glyphs.glyph(c.cp, face, ink.width, wideEmoji, dpr);
        TerminalGlyphs::draw(to, p, g, (QPointF(x * cellW, top) * dpr).toPoint(), ink.fg, deviceClip);
    }

    // Solid lines as one-pixel fills, the pixels a one-pixel pen draws them with (square caps
    // reach one pixel into the next cell); dotted and dashed ones with their pen.
    const auto rule = [&](int from, int to, qreal y, QRgb colour, Qt::PenStyle style) {
        if (style == Qt::SolidLine) {
            p.fillRect(QRect(int(from * cellW), int(std::floor(y)), int((to - from) * cellW) + 1, 1), QColor::fromRgba(colour));
            return;
        }
        p.setPen(QPen(QColor::fromRgba(colour), 1, style));
        p.drawLine(QPointF(from * cellW, y), QPointF(to * cellW, y));
    };
    runs([&](int x) { return row.cells[size_t(x)].style.underline != Underline::None; },
         [&](int a, int b) {
             return inks[size_t(a)].fg == inks[size_t(b)].fg
                 && row.cells[size_t(a)].style.underline == row.cells[size_t(b)].style.underline;
         },
         [&](int from, int to) {
             const Underline kind = row.cells[size_t(from)].style.underline;
             const Qt::PenStyle style = kind == Underline::Dotted ? Qt::DotLine : kind == Underline::Dashed ? Qt::DashLine : Qt::SolidLine;
             const qreal uy = top + ascent + 2;
             rule(from, to, uy, inks[size_t(from)].fg, style);
             if (kind == Underline::Double) rule(from, to, uy + 2, inks[size_t(from)].fg, style);
         });
    runs([&](int x) { return (row.cells[size_t(x)].style.attrs & Strike) != 0; },
         [&](int a, int b) { return inks[size_t(a)].fg == inks[size_t(b)].fg; },
         [&](int from, int to) { rule(from, to, top + cellH / 2, inks[size_t(from)].fg, Qt::SolidLine); });

    if (caretX < 0 || caretX >= cols) return;
    p.setPen(QPen(colors.caret, 1));
    p.setBrush(Qt::NoBrush);
    if (!focused && inks[size_t(caretX)].drawn)
        p.drawRect(cellsRect(caretX, caretX + inks[size_t(caretX)].width).adjusted(0.5, 0.5, -0.5, -0.5));
    else if (!inks[size_t(caretX)].drawn)
        // The caret over the right half of a wide character: drawn as an outline.
        p.drawRect(cellsRect(caretX, caretX + 1).adjusted(0.5, 0.5, -0.5, -0.5));
}

void TerminalView::resizeEvent(QResizeEvent *)
{
    const int cols = std::max(1, int(width() / d->cellW));
    const int rows = std::max(1, int(height() / d->cellH));
    const bool changed = cols != d->cols || rows != d->rows;
    if (changed) {
        const auto held = d->hold();
        d->core().resize(cols, rows);
        d->cols = d->core().cols();
        d->rows = d->core().rows();
        d->offset = std::min(d->offset, d->core().scrollbackSize());
        d->hasSel = false;
        // A paint before the next tick draws the new size.
        d->shown.take(d->core(), d->offset, true);
        d->shownSelection.reset();
        d->shownOffset = d->offset;
        d->shownFirstLine = d->firstVisibleLine();
    }
    redrawAll();
    if (changed || !d->sized) {
        d->sized = true;
        emit sizeChanged(d->cols, d->rows);
    }
}

void TerminalView::keyPressEvent(QKeyEvent *e)
{
    const Qt::KeyboardModifiers m = e->modifiers();
    const bool ctrl = m & Qt::ControlModifier;
    const bool shift = m & Qt::ShiftModifier;
    const int key = e->key();
    if (ctrl && shift && key == Qt::Key_C) {
        copySelection();
        return;
    }
    if (ctrl && shift && key == Qt::Key_V) {
        paste();
        return;
    }
    if (shift && !ctrl && (key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        scrollBy(key == Qt::Key_PageUp ? d->rows - 1 : -(d->rows - 1));
        return;
    }
    unsigned mods = Impl::mods(m);
    if (!d->altEsc) mods &= ~unsigned(Alt);
    std::optional<Key> named;
    switch (key) {
    case Qt::Key_Up: named = Key::Up; break;
    case Qt::Key_Down: named = Key::Down; break;
    case Qt::Key_Left: named = Key::Left; break;
    case Qt::Key_Right: named = Key::Right; break;
    case Qt::Key_Home: named = Key::Home; break;
    case Qt::Key_End: named = Key::End; break;
    case Qt::Key_PageUp: named = Key::PageUp; break;
    case Qt::Key_PageDown: named = Key::PageDown; break;
    case Qt::Key_Insert: named = Key::Insert; break;
    case Qt::Key_Delete: named = Key::Delete; break;
    case Qt::Key_Return: case Qt::Key_Enter: named = Key::Enter; break;
    case Qt::Key_Tab: named = Key::Tab; break;
    case Qt::Key_Backtab: named = Key::Tab; mods |= Shift; break;
    case Qt::Key_Backspace: named = Key::Backspace; break;
    case Qt::Key_Escape: named = Key::Escape; break;
    default:
        if (key >= Qt::Key_F1 && key <= Qt::Key_F12) named = Key(int(Key::F1) + (key - Qt::Key_F1));
        break;
    }
    std::string bytes;
    if (named) {
        bytes = keyBytes(*named, mods, d->modes);
    } else if (ctrl && key >= Qt::Key_A && key <= Qt::Key_Z) {
        bytes = textBytes(std::string(1, char('a' + (key - Qt::Key_A))), mods, d->altEsc);
    } else if (ctrl && key < 0x80 && key >= 0x20) {
        bytes = textBytes(std::string(1, char(key)), mods, d->altEsc);
    } else {
        const QString text = e->text();
        if (text.isEmpty() || (text.size() == 1 && text[0].unicode() < 0x20 && !ctrl)) {
            QWidget::keyPressEvent(e);
            return;
        }
        bytes = textBytes(text.toStdString(), mods & ~unsigned(Control), d->altEsc);
    }
    if (bytes.empty()) {
        QWidget::keyPressEvent(e);
        return;
    }
    scrollToBottom();
    d->send(bytes);
}

void TerminalView::mousePressEvent(QMouseEvent *e)
{
    const QPoint cell = d->cellAt(e->position());
    if ((e->modifiers() & Qt::ControlModifier) && e->button() == Qt::LeftButton) {
        const QString url = d->linkAt(cell);
        if (!url.isEmpty()) {
            emit linkActivated(url);
            return;
        }
    }
    if (d->mouseGoesToProgram(e->modifiers())) {
        d->mouseToProgram = true;
        d->heldButton = int(Impl::button(e->button()));
        d->send(mouseBytes(MouseAction::Press, Impl::button(e->button()), cell.x(), cell.y(), Impl::mods(e->modifiers()),
                           d->modes));
        return;
    }
    d->mouseToProgram = false;
    if (e->button() != Qt::LeftButton) return;
    const QPoint at(cell.x(), d->visibleLine(cell.y()));
    const bool triple = d->lastDouble.isValid() && d->lastDouble.elapsed() < QApplication::doubleClickInterval();
    d->lastDouble.invalidate();
    if (triple) {
        d->unit = Impl::Unit::Line;
        d->selAnchor = d->selHead = at;
        d->hasSel = true;
    } else {
        d->unit = Impl::Unit::Char;
        d->selAnchor = d->selHead = at;
        d->hasSel = false;
    }
    d->selecting = true;
    d->selectionMoved();
    redrawAll();
}

void TerminalView::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint cell = d->cellAt(e->position());
    if (d->mouseToProgram || (!d->selecting && d->mouseGoesToProgram(e->modifiers()))) {
        MouseButton b = MouseButton::None;
        if (e->buttons() & Qt::LeftButton) b = MouseButton::Left;
        else if (e->buttons() & Qt::MiddleButton) b = MouseButton::Middle;
        else if (e->buttons() & Qt::RightButton) b = MouseButton::Right;
        if (d->mouseGoesToProgram(e->modifiers()))
            d->send(mouseBytes(MouseAction::Move, b, cell.x(), cell.y(), Impl::mods(e->modifiers()), d->modes));
        return;
    }
    if (!d->selecting || !(e->buttons() & Qt::LeftButton)) return;
    const QPoint at(cell.x(), d->visibleLine(cell.y()));
    if (at == d->selHead && d->hasSel) return;
    d->selHead = at;
    d->hasSel = d->unit != Impl::Unit::Char || d->selHead != d->selAnchor;
    d->selectionMoved();
    redrawAll();
}

void TerminalView::mouseReleaseEvent(QMouseEvent *e)
{
    if (d->mouseToProgram) {
        const QPoint cell = d->cellAt(e->position());
        d->send(mouseBytes(MouseAction::Release, Impl::button(e->button()), cell.x(), cell.y(), Impl::mods(e->modifiers()),
                           d->modes));
        if (!e->buttons()) d->mouseToProgram = false;
        return;
    }
    d->selecting = false;
    if (d->hasSel && QGuiApplication::clipboard()->supportsSelection())
        QGuiApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (d->mouseGoesToProgram(e->modifiers())) {
        mousePressEvent(e);
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    const QPoint cell = d->cellAt(e->position());
    const QPoint at(cell.x(), d->visibleLine(cell.y()));
    d->unit = Impl::Unit::Word;
    d->selAnchor = d->selHead = at;
    d->hasSel = true;
    d->selecting = true;
    d->lastDouble.start();
    d->selectionMoved();
    redrawAll();
}

void TerminalView::wheelEvent(QWheelEvent *e)
{
    const int steps = e->angleDelta().y() / 40; // three rows a notch
    if (steps == 0) return;
    if (d->mouseGoesToProgram(e->modifiers())) {
        const QPoint cell = d->cellAt(e->position());
        const MouseButton b = steps > 0 ? MouseButton::WheelUp : MouseButton::WheelDown;
        for (int i = 0; i < std::min(std::abs(steps) / 3 + 1, 10); ++i)
            d->send(mouseBytes(MouseAction::Press, b, cell.x(), cell.y(), Impl::mods(e->modifiers()), d->modes));
        return;
    }
    scrollBy(steps);
}

void TerminalView::focusInEvent(QFocusEvent *)
{
    if (d->modes.focusEvents) d->send("\x1b[I");
    redrawAll();
}

void TerminalView::focusOutEvent(QFocusEvent *)
{
    if (d->modes.focusEvents) d->send("\x1b[O");
    redrawAll();
}

bool TerminalView::focusNextPrevChild(bool) { return false; }

bool TerminalView::event(QEvent *e)
{
    if (e->type() == Impl::parsedEvent()) {
        sanitizer::takeOver(this);
        d->onParsed();
        return true;
    }
    if (e->type() == QEvent::ShortcutOverride) {
        // Ctrl with a key and without Shift belongs to the terminal, and so do its copy and paste.
        auto *k = static_cast<QKeyEvent *>(e);
        if (terminalKeepsKey(k->modifiers(), k->key())) {
            e->accept();
            return true;
        }
    }
    return QWidget::event(e);
}

void TerminalView::inputMethodEvent(QInputMethodEvent *e)
{
    if (!e->commitString().isEmpty()) {
        scrollToBottom();
        d->send(e->commitString().toStdString());
    }
    e->accept();
}

QVariant TerminalView::inputMethodQuery(Qt::InputMethodQuery q) const
{
    if (q == Qt::ImCursorRectangle) return caretFrame();
    if (q == Qt::ImFont) return d->font;
    return QWidget::inputMethodQuery(q);
}

} // namespace quorvel
