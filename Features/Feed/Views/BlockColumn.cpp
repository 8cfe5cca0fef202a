/*
 * Stacks blocks from top to bottom in a layout whose height depends on its width. Positions are
 * worked out in frames() alone: heightForWidth takes its lowest edge and setGeometry applies its
 * rectangles, so the two agree. Measured sizes are cached, and adding or removing an entry calls
 * invalidate to drop them. The column owns its layout items, while the widgets in them belong to
 * their parent widget.
 */
#include "Features/Feed/Views/BlockColumn.h"

#include "UI/Selection/SelectableText.h"

#include <QWidget>

#include <cmath>

namespace quorvel {

BlockColumn::BlockColumn(QWidget *parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSizeConstraint(QLayout::SetNoConstraint);
}

BlockColumn::~BlockColumn()
{
    for (const Entry &e : m_entries)
        delete e.item;
}

void BlockColumn::addBlock(QWidget *block, bool fillsWidth, int extraTop)
{
    addChildWidget(block);
    m_entries.append({new QWidgetItem(block), fillsWidth, extraTop});
    invalidate();
}

void BlockColumn::clearBlocks()
{
    for (const Entry &e : m_entries) {
        if (QWidget *w = e.item->widget()) {
            w->hide();
            // The block disappears at once but is deleted from the event loop, so it may still be
            // handling an event of its own when this runs.
            w->deleteLater();
        }
        delete e.item;
    }
    m_entries.clear();
    invalidate();
}

void BlockColumn::addItem(QLayoutItem *item)
{
    m_entries.append({item, true, 0});
    invalidate();
}

QLayoutItem *BlockColumn::itemAt(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).item : nullptr;
}

QLayoutItem *BlockColumn::takeAt(int index)
{
    if (index < 0 || index >= m_entries.size())
        return nullptr;
    // The item now belongs to the caller; the destructor no longer deletes it.
    QLayoutItem *item = m_entries.takeAt(index).item;
    invalidate();
    return item;
}

int BlockColumn::naturalWidth(const Entry &e)
{
    // Rounded up, since a width cut down to whole pixels could push the last word onto a new line.
    if (auto *piece = qobject_cast<ui::SelectablePieceView *>(e.item->widget()))
        return int(std::ceil(piece->size(ui::SelectablePieceView::unlimited).width()));
    return e.item->sizeHint().width();
}

int BlockColumn::heightAt(const Entry &e, int width)
{
    if (auto *piece = qobject_cast<ui::SelectablePieceView *>(e.item->widget()))
        return int(std::ceil(piece->size(piece->wraps() ? qreal(width) : ui::SelectablePieceView::unlimited).height()));
    if (e.item->hasHeightForWidth())
        return e.item->heightForWidth(width);
    return e.item->sizeHint().height();
}

QList<QRect> BlockColumn::frames(int width) const
{
    // An empty item, such as that of a hidden widget, gets a null rectangle so that indexes keep
    // matching m_entries, and it costs no gap. Heights of 20, 30 and 40 with 4 extra on the second
    // block give tops of 0, 20 + 8 + 4 = 32 and 32 + 30 + 8 = 70.
    QList<QRect> out;
    int y = 0;
    bool first = true;
    for (const Entry &e : m_entries) {
        if (e.item->isEmpty()) {
            out.append(QRect());
            continue;
        }
        if (!first)
            y += gap + e.extraTop;
        first = false;
        const int w = e.fills ? width : std::min(naturalWidth(e), width);
        const int h = heightAt(e, w);
        out.append(QRect(0, y, w, h));
        y += h;
    }
    return out;
}

QSize BlockColumn::sizeHint() const
{
    if (m_sizeHint)
        return *m_sizeHint;
    int w = 0;
    for (const Entry &e : m_entries)
        if (!e.item->isEmpty())
            w = std::max(w, naturalWidth(e));
    m_sizeHint = QSize(w, heightForWidth(w));
    return *m_sizeHint;
}

QSize BlockColumn::minimumSize() const
{
    return {0, 0};
}

int BlockColumn::heightForWidth(int width) const
{
    for (const auto &[w, h] : m_heights)
        if (w == width)
            return h;
    // QRect::bottom() is top + height - 1, hence the 1 added back.
    int h = 0;
    for (const QRect &r : frames(width))
        if (!r.isNull())
            h = std::max(h, r.bottom() + 1);
    // Four widths are remembered; the oldest makes way.
    if (m_heights.size() >= 4)
        m_heights.removeFirst();
    m_heights.append({width, h});
    return h;
}

void BlockColumn::invalidate()
{
    m_sizeHint.reset();
    m_heights.clear();
    QLayout::invalidate();
}

void BlockColumn::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QList<QRect> placed = frames(rect.width());
    for (int i = 0; i < m_entries.size(); ++i)
        if (!placed[i].isNull()) {
            // Exactly the frame the column gives, whatever the block's size policy says.
            if (QWidget *w = m_entries[i].item->widget())
                w->setGeometry(placed[i].translated(rect.topLeft()));
            else
                m_entries[i].item->setGeometry(placed[i].translated(rect.topLeft()));
        }
}

} // namespace quorvel
