#pragma once

// The vertical stack of an agent answer's blocks: 8 points apart, a heading after the first
// block 4 points further down. A block either takes the whole width (code blocks) or its own
// natural width up to the width on offer (text, tables); heights follow the width.

#include <QLayout>
#include <QList>

#include <optional>
#include <utility>

namespace quorvel {

class BlockColumn : public QLayout {
public:
    static constexpr int gap = 8;
    static constexpr int headingExtra = 4;

    explicit BlockColumn(QWidget *parent = nullptr);
    ~BlockColumn() override;

    void addBlock(QWidget *block, bool fillsWidth, int extraTop);
    void clearBlocks();

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override { return int(m_entries.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    void setGeometry(const QRect &rect) override;
    void invalidate() override;

    // The frame each block gets within `width`.
    QList<QRect> frames(int width) const;

private:
    struct Entry {
        QLayoutItem *item;
        bool fills;
        int extraTop;
    };
    static int naturalWidth(const Entry &e);
    static int heightAt(const Entry &e, int width);

    QList<Entry> m_entries;
    // A feed asks every answer for its height on each of its own layouts, at more than one
    // width when its scroll bar comes and goes; the answers stay until a block changes,
    // which invalidates the column.
    mutable std::optional<QSize> m_sizeHint;
    mutable QList<std::pair<int, int>> m_heights;
};

} // namespace quorvel
