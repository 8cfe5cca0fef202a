/*
 * Draws one file's diff as rows of text and turns pointer and key input into hover, selection,
 * copying and the asked() signal. setDiff() stores the record and measure() derives the row
 * height, the drawn texts and their widths from it; painting, hit testing and scroll ranges all
 * read those cached values, so they must be rebuilt whenever the diff or the fonts change.
 * Positions are converted between content and viewport through the scroll bar values alone. Hover
 * is a row index, and a selection is an anchor and a cursor, each a row and column.
 */
#include "Features/Changes/Views/DiffLinesView.h"

#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Controls/MiniSpinner.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace quorvel::views {

using namespace ui;

namespace {

constexpr int kPad = 4;        // above the first and below the last row
constexpr int kNumber = 36;    // number column
constexpr int kNumberGap = 6;
constexpr int kSign = 12;
constexpr int kTrailing = 16;
constexpr qsizetype kTextLimit = 20000; // characters drawn of one line; the record keeps all

QColor lineColor(DiffLine::Kind kind)
{
    switch (kind) {
    case DiffLine::Kind::hunk: return Palette::blue;
    case DiffLine::Kind::context: return Palette::inkSecondary;
    case DiffLine::Kind::added: return Palette::green;
    case DiffLine::Kind::removed: return Palette::red;
    }
    return Palette::inkSecondary;
}

// Nothing is returned where no fill is wanted, which is a context row without hover. The tinted
// kinds ignore hover, so on them only the button shows it.
std::optional<QColor> rowBackground(DiffLine::Kind kind, bool hovered)
{
    switch (kind) {
    case DiffLine::Kind::hunk: return Palette::blue.opacity(0.08);
    case DiffLine::Kind::added: return Palette::green.opacity(0.08);
    case DiffLine::Kind::removed: return Palette::red.opacity(0.08);
    case DiffLine::Kind::context: return hovered ? std::optional<QColor>(QColor(Palette::sunken)) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

DiffLinesView::DiffLinesView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("DiffLinesView"));
    tagComponent(this, QStringLiteral("DiffLinesView"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without tracking, move events arrive only while a button is held, and hover would not follow
    // the pointer.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    // Copy and select-all arrive as key presses, so a click has to give the view focus.
    setFocusPolicy(Qt::ClickFocus);
    // Must exist before measure(), which shows and places it.
    m_spinner = new MiniSpinner(16, 2, viewport());
    measure();
}

void DiffLinesView::setDiff(const std::optional<FileDiff> &diff)
{
    // An equal diff delivered again leaves selection and hover as they are.
    if (diff == m_diff)
        return;
    const bool sameLength = diff && m_diff && diff->lines.size() == m_diff->lines.size();
    m_diff = diff;
    // Rows are identified by position: a diff of the same length keeps the hover.
    if (!sameLength)
        m_hovered.reset();
    // Spots point into the old text, so the selection goes even when the number of lines is
    // unchanged.
    m_anchor.reset();
    m_cursor.reset();
    measure();
}

// Guards all indexing by row: when true, there is at least one line and m_texts and m_widths hold
// one entry for each. A missing flag counts as false.
bool DiffLinesView::showsLines() const
{
    return m_diff && !m_diff->binary.value_or(false) && !m_diff->tooLong.value_or(false) && !m_diff->lines.empty();
}

// For a diff that is present, this is non-empty exactly when showsLines() is false; a new reason
// for hiding lines has to be added to both. The flags are tested before the line count, so a
// binary file with no lines gets the binary note.
QString DiffLinesView::note() const
{
    if (!m_diff)
        return {};
    if (m_diff->binary.value_or(false))
        return QStringLiteral("A binary file: no lines to show.");
    if (m_diff->tooLong.value_or(false))
        return QStringLiteral("Too many lines changed to show here.");
    if (m_diff->lines.empty())
        return QStringLiteral("No lines changed.");
    return {};
}

bool DiffLinesView::showsSpinner() const { return !m_diff; }

QString DiffLinesView::numberText(const DiffLine &line)
{
    if (line.kind == DiffLine::Kind::hunk)
        return QStringLiteral("\u22EF");
    // The new number wins when both exist; a line with only an old number shows that one.
    if (const std::optional<qint64> n = line.newLine ? line.newLine : line.old)
        return QString::number(*n);
    return {};
}

QString DiffLinesView::signText(const DiffLine &line)
{
    if (line.kind == DiffLine::Kind::added)
        return QStringLiteral("+");
    if (line.kind == DiffLine::Kind::removed)
        return QStringLiteral("\u2212");
    return {};
}

// Valid only while showsLines() holds and for a row inside the diff; the index is not checked
// here.
const QString &DiffLinesView::shownText(int row) const { return m_texts[size_t(row)]; }

// Rebuilds everything derived from the diff and the font. The scroll bars come after the loop
// because their ranges need the row height and the widest text.
void DiffLinesView::measure()
{
    const QFont font = Typography::mono.font();
    const QFontMetricsF metrics(font);
    m_rowHeight = int(std::ceil(metrics.height())) + 2;
    m_texts.clear();
    m_widths.clear();
    m_widest = 0;
    if (showsLines()) {
        m_texts.reserve(m_diff->lines.size());
        m_widths.reserve(m_diff->lines.size());
        for (const DiffLine &line : m_diff->lines) {
            // A blank line is drawn as one space, so it has a width and a column 1 that its record
            // does not have. selectedText() and paintEvent() allow for such differences between
            // drawn and recorded text.
            QString text = line.text.isEmpty() ? QStringLiteral(" ") : displayCut(line.text, Qt::ElideRight, kTextLimit);
            // Measured on the cut text, since that is what gets drawn, and before the move below
            // empties it.
            const qreal w = metrics.horizontalAdvance(text);
            m_widest = std::max(m_widest, w);
            m_texts.push_back(std::move(text));
            m_widths.push_back(w);
        }
    }
    m_spinner->setVisible(showsSpinner());
    m_spinner->move((viewport()->width() - m_spinner->width()) / 2, (viewport()->height() - m_spinner->height()) / 2);
    updateScrollBars();
    viewport()->update();
}

int DiffLinesView::buttonWidth() const
{
    return int(std::ceil(QFontMetricsF(Typography::captionStrong.font()).horizontalAdvance(askLabel))) + 12;
}

void DiffLinesView::updateScrollBars()
{
    const int rows = showsLines() ? int(m_diff->lines.size()) : 0;
    // With rows 18 high, 100 lines make 1800 + 8 = 1808; in a viewport 400 high the bar then runs
    // from 0 to 1408.
    const int contentHeight = rows ? rows * m_rowHeight + 2 * kPad : 0;
    // The widest row with its button, so the button of the widest row can be reached too.
    const int contentWidth = rows ? int(std::ceil(textLeft() + m_widest + kTrailing + buttonWidth())) : 0;
    verticalScrollBar()->setRange(0, std::max(0, contentHeight - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(m_rowHeight);
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(20);
}

// Unscrolled text starts at 36 + 6 + 12 = 54; scrolled right by 40 it starts at 14, and past 54
// the result is negative.
int DiffLinesView::textLeft() const { return kNumber + kNumberGap + kSign - horizontalScrollBar()->value(); }

std::optional<int> DiffLinesView::rowAt(const QPoint &p) const
{
    if (!showsLines())
        return std::nullopt;
    const int y = p.y() + verticalScrollBar()->value() - kPad;
    // Tested before dividing, because integer division rounds toward zero: -3 / 18 is 0 and would
    // report the top padding as row 0.
    if (y < 0)
        return std::nullopt;
    const int row = y / m_rowHeight;
    if (row >= int(m_diff->lines.size()))
        return std::nullopt;
    return row;
}

std::optional<QRect> DiffLinesView::askButtonRect() const
{
    // Hover survives a new diff of equal length, even one flagged binary, so the stored row is
    // checked against the present state before it is used.
    if (!m_hovered || !showsLines() || *m_hovered >= int(m_diff->lines.size()))
        return std::nullopt;
    if (m_diff->lines[size_t(*m_hovered)].kind == DiffLine::Kind::hunk)
        return std::nullopt;
    const int top = kPad + *m_hovered * m_rowHeight - verticalScrollBar()->value();
    // The button follows its own row's text rather than a fixed column, so it scrolls with the
    // text and differs in place from row to row.
    const int left = int(std::ceil(textLeft() + m_widths[size_t(*m_hovered)] + kTrailing));
    return QRect(left, top + 1, buttonWidth(), m_rowHeight - 2);
}

// Finds the nearest text position, unlike rowAt(), which reports none outside the rows. A drag may
// leave the viewport, so points above give the very start and points below give the last row. Call
// it only while showsLines() is true: with no rows the clamp's upper bound would be -1.
DiffLinesView::Spot DiffLinesView::spotAt(const QPoint &p) const
{
    const int rows = int(m_diff->lines.size());
    const int y = p.y() + verticalScrollBar()->value() - kPad;
    Spot spot {std::clamp(y / std::max(1, m_rowHeight), 0, rows - 1), 0};
    if (y < 0)
        return {0, 0};
    const QString &text = shownText(spot.row);
    const qreal x = p.x() - textLeft();
    if (x <= 0)
        return spot;
    const QFontMetricsF metrics(Typography::mono.font());
    // The first position whose prefix reaches past the point's half character.
    int lo = 0, hi = int(text.size());
    // Binary search for the largest column whose last character has its middle at or left of x.
    // With characters 8 wide, x = 13 and four characters: column 2 has its middle at 12 and fits,
    // column 3 at 20 does not, so the result is 2.
    while (lo < hi) {
        // Rounding up is what ends the loop: with hi = lo + 1, rounding down would give mid = lo
        // and lo = mid would change nothing.
        const int mid = (lo + hi + 1) / 2;
        const qreal w = metrics.horizontalAdvance(text.left(mid));
        const qreal last = metrics.horizontalAdvance(text.at(mid - 1));
        if (w - last / 2 <= x)
            lo = mid;
        else
            hi = mid - 1;
    }
    spot.column = lo;
    return spot;
}

// Takes the text from the record, not the drawn copy, so a long line in the middle of a selection
// is copied whole. Lines "abc" and "de" selected from row 0, column 1 to row 1, column 1 give "bc"
// and "d" joined by a newline.
QString DiffLinesView::selectedText() const
{
    if (!m_anchor || !m_cursor || *m_anchor == *m_cursor || !showsLines())
        return {};
    // Spots compare by row and then column, so a drag upwards gives the same range as one
    // downwards.
    const Spot from = std::min(*m_anchor, *m_cursor);
    const Spot to = std::max(*m_anchor, *m_cursor);
    QStringList parts;
    for (int row = from.row; row <= to.row; ++row) {
        const QString &text = m_diff->lines[size_t(row)].text;
        const int start = row == from.row ? from.column : 0;
        const int end = row == to.row ? to.column : int(text.size());
        // Starting at column 1 of a blank line gives 0 - 1. The clamp matters because mid() reads
        // a negative length as "to the end".
        parts << text.mid(start, std::max(0, end - start));
    }
    return parts.join(QLatin1Char('\n'));
}

void DiffLinesView::selectAll()
{
    if (!showsLines())
        return;
    m_anchor = Spot {0, 0};
    const int last = int(m_diff->lines.size()) - 1;
    // Uses the recorded length, which may exceed the drawn one; paintEvent() limits it to the
    // drawn text.
    m_cursor = Spot {last, int(m_diff->lines[size_t(last)].text.size())};
    viewport()->update();
}

void DiffLinesView::setHovered(std::optional<int> row)
{
    if (row == m_hovered)
        return;
    m_hovered = row;
    viewport()->update();
}

void DiffLinesView::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    const QRect area = viewport()->rect();
    if (!m_diff)
        return; // the spinner
    if (!showsLines()) {
        p.setFont(Typography::caption.font());
        p.setPen(QColor(Palette::inkMuted));
        p.drawText(area, Qt::AlignCenter, note());
        return;
    }
    const QFont mono = Typography::mono.font();
    const QFontMetricsF metrics(mono);
    const int scrollY = verticalScrollBar()->value();
    const int scrollX = horizontalScrollBar()->value();
    const int rows = int(m_diff->lines.size());
    // Only rows touching the exposed rectangle are visited. The lower bound keeps the top padding
    // from giving a negative row.
    const int first = std::max(0, (event->rect().top() + scrollY - kPad) / m_rowHeight);
    const int last = std::min(rows - 1, (event->rect().bottom() + scrollY - kPad) / m_rowHeight);
    // Equal anchor and cursor mean no selection, as in selectedText().
    const std::optional<Spot> from = m_anchor && m_cursor && *m_anchor != *m_cursor ? std::optional(std::min(*m_anchor, *m_cursor)) : std::nullopt;
    const std::optional<Spot> to = from ? std::optional(std::max(*m_anchor, *m_cursor)) : std::nullopt;
    const QColor faint = Palette::inkFaint;
    const QColor selection = Palette::blue.opacity(0.3);
    const qreal ascent = metrics.ascent();
    const qreal textY = (m_rowHeight - metrics.height()) / 2 + ascent;
    for (int row = first; row <= last; ++row) {
        const DiffLine &line = m_diff->lines[size_t(row)];
        const int top = kPad + row * m_rowHeight - scrollY;
        // Spans the viewport whatever the horizontal scroll, so the tint reaches both edges while
        // number, sign and text move.
        const QRect rowRect(0, top, area.width(), m_rowHeight);
        const bool hovered = m_hovered == row;
        if (const auto bg = rowBackground(line.kind, hovered))
            p.fillRect(rowRect, *bg);
        // Set again for each row, because drawing the button leaves the caption font on the
        // painter.
        p.setFont(mono);
        const QColor colour = lineColor(line.kind);
        const QString number = numberText(line);
        if (!number.isEmpty()) {
            p.setPen(faint);
            p.drawText(QRectF(-scrollX, top, kNumber, m_rowHeight), Qt::AlignRight | Qt::AlignVCenter, number);
        }
        p.setPen(colour);
        const QString sign = signText(line);
        if (!sign.isEmpty())
            p.drawText(QRectF(kNumber + kNumberGap - scrollX, top, kSign, m_rowHeight), Qt::AlignCenter, sign);
        const qreal left = textLeft();
        const QString &text = shownText(row);
        if (from && row >= from->row && row <= to->row) {
            const int start = row == from->row ? std::min<int>(from->column, int(text.size())) : 0;
            const int end = row == to->row ? std::min<int>(to->column, int(text.size())) : int(text.size());
            const qreal x0 = left + metrics.horizontalAdvance(text.left(start));
            // Rows before the last are filled one average character past their text, showing that
            // the line break is part of the selection.
            const qreal x1 = row == to->row ? left + metrics.horizontalAdvance(text.left(end)) : left + m_widths[size_t(row)] + metrics.averageCharWidth();
            // Filled before the text is drawn, so the letters stay on top of the highlight.
            p.fillRect(QRectF(x0, top, std::max<qreal>(0, x1 - x0), m_rowHeight), selection);
        }
        // Only the part of a long line that can be in view is handed to the painter.
        if (left + m_widths[size_t(row)] > 0 && left < area.width())
            p.drawText(QPointF(left, top + textY), text);
        if (hovered) {
            if (const std::optional<QRect> button = askButtonRect()) {
                QPainterPath shape;
                shape.addRoundedRect(QRectF(*button), 8, 8);
                p.setRenderHint(QPainter::Antialiasing);
                p.fillPath(shape, QColor(Palette::blue));
                p.setRenderHint(QPainter::Antialiasing, false);
                p.setFont(Typography::captionStrong.font());
                p.setPen(QColor(Palette::nearBlack));
                p.drawText(*button, Qt::AlignCenter, askLabel);
            }
        }
    }
}

void DiffLinesView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_spinner->move((viewport()->width() - m_spinner->width()) / 2, (viewport()->height() - m_spinner->height()) / 2);
    updateScrollBars();
}

// Moving from the viewport onto a scroll bar leaves the viewport but not the whole widget, so
// leaveEvent() alone would keep the row hovered.
bool DiffLinesView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Leave)
        setHovered(std::nullopt);
    return QAbstractScrollArea::viewportEvent(event);
}

void DiffLinesView::leaveEvent(QEvent *event)
{
    setHovered(std::nullopt);
    QAbstractScrollArea::leaveEvent(event);
}

void DiffLinesView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // Hover is updated first because askButtonRect() below works from the hovered row.
    setHovered(rowAt(p));
    if (m_selecting && showsLines()) {
        m_cursor = spotAt(p);
        viewport()->update();
    }
    const std::optional<QRect> button = askButtonRect();
    viewport()->setCursor(button && button->contains(p) ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void DiffLinesView::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // Refreshes hover so the button tested below belongs to the row being pressed.
    setHovered(rowAt(p));
    if (event->button() != Qt::LeftButton || !showsLines())
        return;
    if (const std::optional<QRect> button = askButtonRect(); button && button->contains(p)) {
        // A button rectangle exists only for a valid hovered row, so the index holds. The line is
        // passed by reference into m_diff and lasts until the diff is replaced. Returning here
        // leaves the current selection alone.
        emit asked(m_diff->lines[size_t(*m_hovered)]);
        return;
    }
    // Both ends start equal, so a plain click clears the earlier selection and a drag then moves
    // only the cursor.
    m_anchor = m_cursor = spotAt(p);
    m_selecting = true;
    viewport()->update();
}

void DiffLinesView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_selecting && showsLines())
        m_cursor = spotAt(event->position().toPoint());
    m_selecting = false;
    viewport()->update();
}

// Selects the whole row. m_selecting stays false, so the release that follows a double click does
// not move the cursor and shrink the selection.
void DiffLinesView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const std::optional<int> row = rowAt(event->position().toPoint());
    if (!row)
        return;
    m_anchor = Spot {*row, 0};
    m_cursor = Spot {*row, int(m_diff->lines[size_t(*row)].text.size())};
    viewport()->update();
}

void DiffLinesView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        // With nothing selected the clipboard keeps its content, though the key still counts as
        // handled.
        if (const QString text = selectedText(); !text.isEmpty())
            QApplication::clipboard()->setText(text);
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// Rows are placed from the scroll bar values at paint time, so a repaint is all that scrolling
// needs.
void DiffLinesView::scrollContentsBy(int, int)
{
    viewport()->update();
}

void DiffLinesView::changeEvent(QEvent *event)
{
    // Row height and text widths are cached, so a font or style change means measuring again;
    // measure() also repaints, which is what a palette change needs.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        measure();
    QAbstractScrollArea::changeEvent(event);
}

} // namespace quorvel::views
