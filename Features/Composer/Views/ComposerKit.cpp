/*
 * Paints and lays out the widgets that composer views are put together from. The labels hand their
 * colour to ui::setThemedColors, while the frame and the icon button ask for the current colour at
 * each paint, so their setters need only store a value and call update(). The flow layout measures
 * and places through one routine: heightForWidth and setGeometry both go through place, which gets
 * its rows from pack, so the height reported for a width matches the rows laid out at that width.
 */
#include "Features/Composer/Views/ComposerKit.h"

#include "UI/Captions.h"
#include "UI/ThemedPalette.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

namespace quorvel::views {

namespace {

void applyTone(QWidget *label, const ui::ThemedColor &color)
{
    ui::setThemedColors(label, {{QPalette::WindowText, color}, {QPalette::Text, color}});
}

} // namespace

// ---- ToneLabel -------------------------------------------------------------------------------

ToneLabel::ToneLabel(const QString &text, ui::ThemedColor color, const QFont &font, QWidget *parent)
    : ui::ElidedLabel(text, parent), m_color(color)
{
    setFont(font);
    applyTone(this, m_color);
}

void ToneLabel::setTone(ui::ThemedColor color)
{
    if (m_color == color)
        return;
    m_color = color;
    applyTone(this, m_color);
}

void ToneLabel::setElide(std::optional<Qt::TextElideMode> mode)
{
    setElideMode(mode.value_or(Qt::ElideNone));
    if (mode) {
        setWordWrap(false);
        // Ignored lets a layout make the label narrower than its text, which is what gives eliding
        // something to cut.
        setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
    }
}

ToneText::ToneText(const QString &text, ui::ThemedColor color, const QFont &font, QWidget *parent)
    : QLabel(text, parent), m_color(color)
{
    setFont(font);
    // QLabel would otherwise detect rich text by itself; this way text that looks like markup is
    // shown as typed.
    setTextFormat(Qt::PlainText);
    applyTone(this, m_color);
}

ToneLabel *overline(const QString &text, ui::ThemedColor color, QWidget *parent)
{
    QFont f = ui::Typography::overline.font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return new ToneLabel(ui::Overline::shown(text), color, f, parent);
}

// ---- RoundedFrame ----------------------------------------------------------------------------

RoundedFrame::RoundedFrame(qreal radius, ui::ThemedColor fill, ui::ThemedColor outline, QWidget *parent)
    : QWidget(parent), m_radius(radius), m_fill(fill), m_outline(outline)
{
}

void RoundedFrame::setFill(ui::ThemedColor fill)
{
    m_fill = fill;
    update();
}

void RoundedFrame::setOutline(ui::ThemedColor outline, qreal width)
{
    m_outline = outline;
    m_width = width;
    update();
}

void RoundedFrame::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void RoundedFrame::setDashes(std::optional<std::pair<qreal, qreal>> dashes)
{
    m_dashes = dashes;
    update();
}

void RoundedFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen straddles the path, so the rectangle shrinks by half the outline. At width 2 each
    // side moves in by 1 and the stroke ends at the widget's edge instead of being clipped.
    const qreal inset = m_width / 2;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // The radius is held to half the shorter side: a 100 by 28 frame with outline 1 leaves 99 by
    // 27, so a radius of 20 becomes 13.5 and the ends are half circles.
    const qreal radius = qMin(m_radius, qMin(r.width(), r.height()) / 2);
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, m_fill.current());
    if (m_width > 0) {
        QPen pen(m_outline.current(), m_width);
        // QPen counts dashes in pen widths, so the lengths are divided by the width: a dash of 4
        // at width 2 becomes 2. The enclosing check on the width also rules out a division by
        // zero.
        if (m_dashes)
            pen.setDashPattern({m_dashes->first / m_width, m_dashes->second / m_width});
        p.setPen(pen);
        p.drawPath(path);
    }
}

// ---- IconButton ------------------------------------------------------------------------------

IconButton::IconButton(ui::Iconoir icon, qreal iconSize, qreal side, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_iconSize(iconSize), m_side(side), m_color(ui::Palette::inkMuted)
{
    setCursor(Qt::PointingHandCursor);
    setFixedSize(int(side), int(side));
    // A click leaves the keyboard focus where it was, so typing can go on.
    setFocusPolicy(Qt::NoFocus);
}

void IconButton::setDisc(std::optional<ui::ThemedColor> fill, std::optional<ui::ThemedColor> border)
{
    m_disc = fill;
    m_discBorder = border;
    update();
}

QSize IconButton::sizeHint() const
{
    return {int(m_side), int(m_side)};
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        p.setOpacity(0.7);
    const QRectF box = QRectF(rect());
    if (m_disc) {
        p.setPen(Qt::NoPen);
        p.setBrush(m_disc->current());
        p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
        if (m_discBorder) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(m_discBorder->current(), 1));
            // Half of this stroke falls outside its ellipse, so an inset of 1 puts its outer edge
            // at 0.5, level with the disc's edge.
            p.drawEllipse(box.adjusted(1, 1, -1, -1));
        }
    }
    // The icon's square is 4/3 of the nominal size: 15 gives 20.
    const qreal side = m_iconSize * 4 / 3;
    const QRectF target(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    ui::icons::paint(p, m_icon, target, m_color.current(), ui::icons::strokeWidthForWeight(QFont::DemiBold));
}

// ---- FlowLayout ------------------------------------------------------------------------------

FlowLayout::FlowLayout(QWidget *parent, int gap) : QLayout(parent), m_gap(gap)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    clear();
}

// Items are deleted at once, but widgets only when control returns to the event loop, so a child's
// own signal handler can lead here.
void FlowLayout::clear()
{
    while (QLayoutItem *item = takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

// The null past the end is what stops the loop in clear. The caller owns the item it takes.
QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

// An item joins the last row unless the gap and its width would pass the maximum. Widths 60, 60,
// 60 with gap 8 and maximum 150 make 60, then 128; the third would make 196 and starts a new row.
// Requiring an occupied row keeps an oversized first item from leaving an empty row before it. No
// sizes still give one empty row.
std::vector<FlowLayout::Row> FlowLayout::pack(const std::vector<QSize> &sizes, std::optional<int> maxWidth, int gap)
{
    std::vector<Row> rows(1);
    for (int i = 0; i < int(sizes.size()); ++i) {
        const QSize s = sizes[size_t(i)];
        if (!rows.back().indices.empty() && maxWidth && rows.back().width + gap + s.width() > *maxWidth)
            rows.emplace_back();
        Row &row = rows.back();
        row.width += s.width() + (row.indices.empty() ? 0 : gap);
        row.height = qMax(row.height, s.height());
        row.indices.push_back(i);
    }
    return rows;
}

std::vector<QSize> FlowLayout::sizes() const
{
    std::vector<QSize> out;
    for (QLayoutItem *item : m_items)
        out.push_back(item->isEmpty() ? QSize(0, 0) : item->sizeHint());
    return out;
}

int FlowLayout::place(const QRect &rect, bool apply) const
{
    std::vector<QSize> all;
    std::vector<int> visible;
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i)->isEmpty())
            continue;
        // Packed indexes count only the items that are not empty, and this list leads back to the
        // real ones: with item 1 of three hidden, packed index 1 means item 2.
        visible.push_back(i);
        all.push_back(m_items.at(i)->sizeHint());
    }
    if (all.empty())
        return 0;
    const auto rows = pack(all, rect.width() > 0 ? std::optional<int>(rect.width()) : std::nullopt, m_gap);
    int y = rect.top();
    int height = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        int x = rect.left();
        for (int i : rows[r].indices) {
            if (apply)
                m_items.at(visible[size_t(i)])->setGeometry(QRect(QPoint(x, y), all[size_t(i)]));
            x += all[size_t(i)].width() + m_gap;
        }
        // Gaps count only between rows: two rows 20 high with gap 8 make 48.
        height += rows[r].height + (r == 0 ? 0 : m_gap);
        y += rows[r].height + m_gap;
    }
    return height;
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    return place(QRect(0, 0, width - m.left() - m.right(), 0), false) + m.top() + m.bottom();
}

QSize FlowLayout::sizeHint() const
{
    std::vector<QSize> all;
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            all.push_back(item->sizeHint());
    const QMargins m = contentsMargins();
    if (all.empty())
        return {m.left() + m.right(), m.top() + m.bottom()};
    // The preferred size is a single row; narrower widths get their height from heightForWidth.
    const auto rows = pack(all, std::nullopt, m_gap);
    return {rows.front().width + m.left() + m.right(), rows.front().height + m.top() + m.bottom()};
}

QSize FlowLayout::minimumSize() const
{
    int w = 0;
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            w = qMax(w, item->sizeHint().width());
    const QMargins m = contentsMargins();
    // The cap of 200 keeps one long chip from forcing the surroundings wider.
    return {qMin(w, 200) + m.left() + m.right(), 0};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    place(rect.marginsRemoved(contentsMargins()), true);
}

ui::Iconoir symbolIcon(const QString &symbol)
{
    return ui::icons::standInForSymbol(symbol);
}

// The layout must not be null. Nested layouts are emptied first and then deleted as items, while
// the layout passed in stays and can be filled again.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        else if (QLayout *l = item->layout())
            clearLayout(l);
        delete item;
    }
}

} // namespace quorvel::views
