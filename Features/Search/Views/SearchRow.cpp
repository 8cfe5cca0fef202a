/*
 * Paints one search result and says how it stands in words. The constructor fixes the row's height
 * and places a child glyph for a session or conversation, while paintEvent draws the icon of a
 * folder or command itself. Painting works inwards: the wash and icon come first, then whatever
 * sits on the right, each piece shrinking the shared content box, so the title and secondary text
 * get only the space left over. The item, query and selected flag are set at construction and not
 * changed here, so another state needs a new row.
 */
#include "Features/Search/Views/SearchRow.h"

#include "Features/Search/Model/TextMarks.h"
#include "Features/Feed/Views/StatusGlyph.h"
#include "Protocol/SessionTexts.h"
#include "UI/Controls/AgentGlyph.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

using namespace Qt::Literals::StringLiterals;

namespace quorvel {

namespace P = ui::Palette;
using SearchResults::Item;

namespace {

constexpr int kIconColumn = 20;
constexpr int kSpacing = 10;
constexpr int kSide = 10;

// Borrows the folder item's title, so a conversation's folder reads the same as a folder result
// for that path.
QString lastComponent(const QString &path) { return SearchResults::Item {SearchResults::FolderItem {path}}.title(); }

// The title in one line with the first occurrence of each word marked in translucent gold.
void drawMarkedTitle(QPainter &p, const QString &title, const QString &query, const QRectF &box, const QFont &font, const QColor &color)
{
    // Only the first 500 characters are measured, which bounds the work for a very long title.
    const QString shown = QFontMetricsF(font).elidedText(title.left(500), Qt::ElideRight, box.width());
    QTextLayout layout(shown, font);
    QList<QTextLayout::FormatRange> marks;
    QColor wash = P::gold.color();
    wash.setAlphaF(0.28);
    // The ranges are found in the full title. They still fit the shown text because eliding on the
    // right keeps the start of the title at the same offsets.
    for (const TextRange &r : firstOccurrences(title, SearchResults::words(query))) {
        // A word reaching past the shown text gets no mark: with 20 characters shown, a match at
        // 25 to 30 is dropped.
        if (r.start + r.length > shown.size())
            continue;
        QTextLayout::FormatRange f;
        f.start = int(r.start);
        f.length = int(r.length);
        f.format.setBackground(wash);
        marks.append(f);
    }
    layout.setFormats(marks);
    layout.beginLayout();
    // A single line is created, so text that would wrap past the box width is never drawn.
    QTextLine line = layout.createLine();
    line.setLineWidth(box.width());
    layout.endLayout();
    p.setPen(color);
    layout.draw(&p, QPointF(box.left(), box.center().y() - line.height() / 2));
}

} // namespace

// The parameters are moved into the members, so the body must read m_item and not the emptied
// argument. The height is fixed before the glyph is placed, because centring the glyph uses
// height().
SearchRow::SearchRow(Item item, QString query, bool selected, QString verb, std::optional<QString> designWord, QWidget *parent)
    : QWidget(parent), m_item(std::move(item)), m_query(std::move(query)), m_selected(selected), m_verb(std::move(verb)), m_designWord(std::move(designWord))
{
    setObjectName(m_item.id());
    setAttribute(Qt::WA_Hover, false);
    setFixedHeight(m_item.session() ? 48 : 40);
    setAccessibleName(m_item.title());
    QWidget *glyph = nullptr;
    if (const auto *s = m_item.session()) {
        // An open prompt shows as waiting for an answer, whatever the session's own status.
        glyph = s->asking ? new pane::StatusGlyph(SessionStatus::waiting, 13, WaitingFor::answer, false, this)
                          : new pane::StatusGlyph(s->session->status, 13, s->session->waitingFor, s->session->hasBackgroundWork(), this);
    } else if (const auto *c = m_item.conversation()) {
        // A conversation without a recorded agent gets Claude's glyph.
        glyph = new ui::AgentGlyph(c->agent.value_or(AgentKind::claude()), 13, this);
    }
    if (glyph) {
        glyph->adjustSize();
        glyph->move(kSide + (kIconColumn - glyph->width()) / 2, (height() - glyph->height()) / 2);
        // Lets the mouse through to the row, so a click on the glyph counts as a click on the
        // result.
        glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

// Uses the same two heights as the constructor; the two places must change together.
QSize SearchRow::sizeHint() const { return {624, m_item.session() ? 48 : 40}; }

// The order of the checks is the priority: the first that fits wins. An open prompt beats any
// status, and a waiting session reads as done only after the answer and stopped cases are ruled
// out. A session always gets words, which paintEvent relies on when it reads them unchecked.
std::optional<SearchRow::StatusWords> SearchRow::statusWords(const Item &item, const QDateTime &now,
    const std::optional<QString> &designWord)
{
    if (const auto *c = item.conversation())
        return StatusWords {ConversationList::ageText(c->updatedAt, now), P::inkFaint};
    const auto *si = item.session();
    if (!si)
        return std::nullopt;
    const Session &s = *si->session;
    if (si->asking || s.needsAnswer())
        return StatusWords {u"Needs an answer"_s, P::goldText};
    if (s.stoppedPartway())
        return StatusWords {u"Stopped partway"_s, P::goldText};
    if (s.status == SessionStatus::waiting)
        return StatusWords {u"Done"_s, P::greenText};
    // Planning is tested before the design word, so a planning session with a design word still
    // reads "Planning".
    if (s.status == SessionStatus::working && !s.hasBackgroundWork() && s.plan && s.plan->planning)
        return StatusWords {u"Planning"_s, P::goldText};
    // The design word only ever names a working session without background work.
    if (designWord && s.status == SessionStatus::working && !s.hasBackgroundWork())
        return StatusWords {*designWord, P::inkMuted};
    return StatusWords {s.statusLabel(false), P::inkMuted};
}

QString SearchRow::secondaryText(const Item &item)
{
    if (const auto *s = item.session())
        return shortPath(s->session->cwd);
    if (const auto *c = item.conversation())
        return lastComponent(c->cwd);
    if (const auto *f = item.folder())
        return shortPath(f->path);
    return {};
}

// Acts on release, and only inside the row, so dragging off before letting go cancels the click.
// Holding Control (Command on a Mac) passes true for resume.
void SearchRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked(event->modifiers().testFlag(Qt::ControlModifier));
}

void SearchRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_selected) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(shape, P::blueWash.current());
    }
    QRectF content = QRectF(rect()).adjusted(kSide, 0, -kSide, 0);
    const QRectF iconBox(content.left(), 0, kIconColumn, height());
    // Sessions and conversations skip this because their glyph is a child widget. A command whose
    // symbol names no known icon falls back to the tools icon.
    if (const auto *f = m_item.folder(); f || m_item.command()) {
        const ui::Iconoir icon = f ? ui::Iconoir::folder : ui::icons::fromRawValue(m_item.command()->symbol).value_or(ui::Iconoir::tools);
        ui::icons::paint(p, icon, QRectF(iconBox.center() - QPointF(7, 7), QSizeF(14, 14)), P::inkSecondary.current(), ui::icons::strokeWidthForWeight(QFont::DemiBold));
    }
    // In a row 624 wide the content spans 10 to 614 and the icon 10 to 30, so text starts at 40.
    content.setLeft(iconBox.right() + kSpacing);

    // Trailing: the verb's cap while selected, else a command's keys.
    const QFont capFont = ui::Typography::caption;
    if (m_selected) {
        const QString cap = u"\u21A9 "_s + m_verb;
        // The extra 12 is split by the centred text into 6 pixels of padding on each side.
        const qreal w = QFontMetricsF(capFont).horizontalAdvance(cap) + 12;
        const qreal h = QFontMetricsF(capFont).height() + 4;
        const QRectF capBox(content.right() - w, (height() - h) / 2, w, h);
        p.setPen(QPen(P::lineBold.current(), 1));
        // The half-pixel inset puts the one-pixel outline on pixel centres, keeping it crisp and
        // inside the box.
        p.drawRoundedRect(capBox.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        p.setFont(capFont);
        p.setPen(P::ink.current());
        p.drawText(capBox, Qt::AlignCenter, cap);
        content.setRight(capBox.left() - kSpacing);
    } else if (const auto *c = m_item.command(); c && c->keys) {
        const QFont mono = ui::Typography::mono;
        const qreal w = QFontMetricsF(mono).horizontalAdvance(*c->keys);
        p.setFont(mono);
        p.setPen(P::inkMuted.current());
        p.drawText(QRectF(content.right() - w, 0, w, height()), Qt::AlignVCenter | Qt::AlignRight, *c->keys);
        content.setRight(content.right() - w - kSpacing);
    }

    const QFont titleFont = ui::fontForPostScriptName(u"IBMPlexSans"_s, 14);
    const QFont sub = ui::Typography::subheadline;
    // The time is read on each paint, so a conversation's age is as of the last repaint.
    const std::optional<StatusWords> status = statusWords(m_item, QDateTime::currentDateTimeUtc(), m_designWord);
    // On the selected row's wash the faint and muted inks give way to the secondary one, which reads there.
    const QColor faint = m_selected ? P::inkSecondary.current() : P::inkFaint.current();
    // Only the faint and muted tones are swapped on a selected row; gold and green keep their own
    // colour.
    const bool quiet = status && (status->color == ui::ThemedColor(P::inkFaint) || status->color == ui::ThemedColor(P::inkMuted));
    const QColor statusInk = !status ? QColor() : m_selected && quiet ? faint : status->color.current();
    if (const auto *s = m_item.session()) {
        // Right column: status words over the model or agent, never cut.
        const QString lower = s->session->model.value_or(s->session->agent.displayName());
        const qreal right = std::max(QFontMetricsF(sub).horizontalAdvance(status->text), QFontMetricsF(capFont).horizontalAdvance(lower));
        // The column is as wide as the longer of its two texts. A row 48 high leaves a box from 4
        // to 44: the upper line sits on the bottom of 4 to 24, the lower one hangs from 26.
        const QRectF rightBox(content.right() - right, 4, right, height() - 8);
        p.setFont(sub);
        p.setPen(statusInk);
        p.drawText(rightBox.adjusted(0, 0, 0, -rightBox.height() / 2), Qt::AlignRight | Qt::AlignBottom, status->text);
        p.setFont(capFont);
        p.setPen(faint);
        p.drawText(rightBox.adjusted(0, rightBox.height() / 2 + 2, 0, 0), Qt::AlignRight | Qt::AlignTop, lower);
        // The clamp keeps the width from going negative when the right column takes nearly
        // everything. With text starting at 40 and the right column at 514, the title gets 514 -
        // 14 - 40 = 460.
        const QRectF left(content.left(), 4, std::max<qreal>(0, rightBox.left() - kSpacing - 4 - content.left()), height() - 8);
        drawMarkedTitle(p, m_item.title(), m_query, left.adjusted(0, 0, 0, -left.height() / 2), titleFont, P::ink.current());
        p.setFont(capFont);
        p.setPen(faint);
        p.drawText(left.adjusted(0, left.height() / 2 + 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
            QFontMetricsF(capFont).elidedText(secondaryText(m_item), Qt::ElideLeft, left.width()));
        return;
    }
    // Of the remaining kinds only a conversation has status words, its age.
    if (status) {
        const qreal w = QFontMetricsF(sub).horizontalAdvance(status->text);
        p.setFont(sub);
        p.setPen(statusInk);
        p.drawText(QRectF(content.right() - w, 0, w, height()), Qt::AlignVCenter | Qt::AlignRight, status->text);
        content.setRight(content.right() - w - kSpacing - 4);
    }
    // The title takes the space it needs first; the secondary text gets what is left.
    const qreal titleWidth = std::min(content.width(), QFontMetricsF(titleFont).horizontalAdvance(m_item.title().left(500)) + 1);
    drawMarkedTitle(p, m_item.title(), m_query, QRectF(content.left(), 0, titleWidth, height()), titleFont, P::ink.current());
    const QRectF secondBox(content.left() + titleWidth + kSpacing, 0, std::max<qreal>(0, content.width() - titleWidth - kSpacing), height());
    p.setFont(sub);
    p.setPen(m_selected ? P::inkSecondary.current() : P::inkMuted.current());
    p.drawText(secondBox, Qt::AlignVCenter | Qt::AlignLeft, QFontMetricsF(sub).elidedText(secondaryText(m_item), Qt::ElideLeft, secondBox.width()));
}

} // namespace quorvel
