#pragma once

// Agent markdown outside the feed: a column of paragraphs, headings, tables and code blocks
// drawn as ordinary text. Ordinary text takes the font and colour of where it is shown;
// links open with the desktop's handler.

#include "Features/Session/Model/AgentText.h"

#include <QHash>
#include <QLabel>
#include <QWidget>

namespace quorvel {

namespace ui {
class LazyColumn;
}

class AgentTextView : public QWidget {
    Q_OBJECT
public:
    explicit AgentTextView(QString markdown, bool largeHeadings = false, QWidget *parent = nullptr);

    QString markdown() const { return m_markdown; }
    void setMarkdown(const QString &markdown);
    bool largeHeadings() const { return m_largeHeadings; }
    // The views of the blocks made so far, in order: the column makes only those near where
    // it shows.
    QList<QWidget *> blockViews() const;
    int blockCount() const { return int(m_blocks.size()); }
    ui::LazyColumn *column() const { return m_column; }

    // Styled text as the rich text the labels show.
    static QString html(const AttributedText &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    QWidget *makeBlock(int index, QWidget *parent);

    QString m_markdown;
    bool m_largeHeadings;
    QList<AgentText::Block> m_blocks;
    ui::LazyColumn *m_column;
};

// A rich-text label whose natural width is its text's unwrapped width, wrapping below it.
class MarkdownLabel : public QLabel {
    Q_OBJECT
public:
    explicit MarkdownLabel(const AttributedText &text, QWidget *parent = nullptr);
    const AttributedText &styled() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

private:
    QSizeF measured(int width) const;
    AttributedText m_text;
    mutable QHash<int, QSizeF> m_measured;
    mutable QString m_measuredFont;
};

} // namespace quorvel
