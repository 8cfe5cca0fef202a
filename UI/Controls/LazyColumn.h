#pragma once

// A column of many blocks (an agent answer's paragraphs, headings, tables and code blocks)
// that makes widgets only for the blocks near where it shows.
//
// Each block comes as a maker and an estimate of its size. The column makes the blocks that
// meet the part of itself its window shows (its rect clipped by every ancestor, so by the
// viewports of the scroll areas around it) and about a viewport's height more each way, and
// lets go of those far off, unless one holds the keyboard focus or a piece of the current
// selection. Its height is the measured height of every block made so far and the estimate
// of the others; when a block above the viewport's top turns out taller or shorter than
// guessed, the enclosing scroll bar moves by the difference, so what is on screen stays put.
//
// Blocks stack 8 points apart, a heading 4 points further down; a block takes the whole
// width or its natural width up to the width on offer, its height following the width.
// Copying a selection that spans blocks not made takes their text from the blocks' plain
// text (see TextSelectionGroup::addUnmadeSource).

#include <QFont>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAbstractScrollArea;
class QScrollBar;
class QWidgetItem;

namespace quorvel::ui {

class TextSelectionGroup;

// Every block has a maker and both estimates.
struct LazyBlock {
    // Makes the block's widget under `parent`, which it must be given as its parent.
    std::function<QWidget *(QWidget *parent)> make;
    // The height the block is likely to take at a width, and the width it would take
    // unconstrained, without making it.
    std::function<int(int width)> estimateHeight;
    std::function<int()> estimateWidth;
    // What a selection over the block copies while it is not made; a block without text
    // (a control) has none.
    std::function<QString()> plainText;
    bool fillsWidth = false;
    int extraTop = 0;
};

// A cheap guess at the height and natural width of `text` in `font`: lines by their breaks,
// each wrapped at the width by the font's average character width.
struct TextEstimate {
    explicit TextEstimate(const QString &text);
    int height(const QFont &font, int width) const;
    int width(const QFont &font) const;

    qsizetype characters = 0;
    int lines = 1;
    qsizetype longestLine = 0;
};

class LazyColumn : public QWidget {
    Q_OBJECT
public:
    static constexpr int gap = 8;
    static constexpr int headingExtra = 4;
    // Up to this many blocks are all made, wherever the column shows.
    static constexpr int kMadeWhole = 24;

    explicit LazyColumn(QWidget *parent = nullptr);
    ~LazyColumn() override;

    // Replaces every block; the widgets of the old ones go.
    void setBlocks(QList<LazyBlock> blocks);
    // The space between blocks, `gap` unless set (a list of rows stands closer).
    void setSpacing(int spacing);
    int spacing() const { return m_spacing; }
    int count() const { return int(m_entries.size()); }
    // The block's widget while it is made, else nothing.
    QWidget *view(int index) const;
    QList<int> madeBlocks() const;
    // The block's frame in the column, measured where it is made and estimated elsewhere.
    QRect frame(int index) const;
    // Measures a made block again (its content changed size).
    void blockChanged(int index);
    // Looks again at what shows, now rather than on the next turn of the event loop.
    void relayout();
    // Makes every made block again (a new look), keeping what each measured, so that nothing
    // moves while the blocks not made keep their measure.
    void remakeMade();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    // A block's widget was made (it is placed and shown right after).
    void blockMade(int index, QWidget *view);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class ChildWatch;
    // A made block asked to be measured again; which one is not said.
    void childrenChanged();

    struct Entry {
        LazyBlock block;
        QPointer<QWidget> view;
        std::unique_ptr<QWidgetItem> item;
        // The last measure of the block, kept when its widget goes.
        int measuredWidth = -1;
        int measuredHeight = 0;
        int naturalWidth = -1;
        bool empty = false;  // a made block that hides itself takes no room and no gap
        // The estimate at one width, for the many asks at the same width.
        int estimatedAt = -1;
        int estimated = 0;
        int estimatedNatural = -1;
        // What the last layout gave it, to tell by how much a block above the viewport moved.
        int placedTop = 0;
        int placedHeight = 0;
    };

    int heightOf(Entry &e, int width) const;
    int naturalOf(Entry &e) const;
    bool isEmpty(const Entry &e) const;
    int totalHeight(int width) const;
    void make(int index);
    void release(Entry &e);
    bool keeps(const Entry &e) const;
    // The band of the column (in its own coordinates) the window shows, and the height of
    // the innermost viewport; an empty band when nothing of it can show.
    bool shownBand(int *top, int *bottom, int *viewport) const;
    void schedule();
    void watchAncestors();
    void joinGroup();
    void shiftBy(int dy);
    void applyShift();
    QScrollBar *verticalBar() const;

    mutable std::vector<Entry> m_entries;
    mutable int m_natural = -1;
    mutable QList<std::pair<int, int>> m_totals;
    int m_spacing = gap;
    int m_placedWidth = -1;
    int m_placedTotal = 0;
    bool m_inLayout = false;
    bool m_pending = false;
    bool m_measureDirty = false;
    int m_pendingShift = 0;
    QList<QPointer<QObject>> m_watched;
    QPointer<TextSelectionGroup> m_group;
};

} // namespace quorvel::ui
