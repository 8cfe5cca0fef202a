#pragma once

// One piece of styled text that takes part in a feed-wide selection.
//
// SelectablePieceView lays its text out with QTextLayout (one layout per paragraph) and
// draws it; it never takes the mouse itself. It joins a TextSelectionGroup, which paints
// the selection into it as a highlight that never changes the text, and the selection
// surface over the feed turns mouse and menu events into calls on the group.
//
// SelectableText is the declarative form a feed builds pieces from: make() creates a piece
// that picks up the group inherited from its parents, update() brings it to a new text.

#include "UI/Selection/StyledText.h"
#include "UI/Selection/TextSelectionGroup.h"

#include <QMap>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

namespace quorvel::ui {

class PieceLayout;

class SelectablePieceView : public QWidget {
    Q_OBJECT
public:
    explicit SelectablePieceView(bool wraps, QWidget *parent = nullptr);
    ~SelectablePieceView() override;

    TextSelectionGroup *group() const { return m_group; }
    // Leaves the old group and joins the new one when they differ.
    void setGroup(TextSelectionGroup *group);

    const StyledText &text() const { return m_text; }
    // An equal text changes nothing; a different one first tells the group, so a selection
    // over the old text goes away.
    void setText(const StyledText &text);

    bool wraps() const { return m_wraps; }
    // What is shown, and so what a selection covers and copies: the text with each paragraph
    // cut at the display limit.
    QString string() const { return m_shown.text; }
    int length() const { return int(m_shown.text.size()); }

    // A paragraph longer than this is laid out only up to it (a wrapping piece shows more on
    // demand): one very long paragraph would otherwise hold the window for its whole layout.
    static constexpr int wrappedLimit = 8192;
    static constexpr int lineLimit = 4096;
    // Whether some paragraph is cut, and how far paragraphs are shown.
    bool isCut() const { return m_cut; }
    int shownLimit() const { return m_limit; }
    // Shows the next wrappedLimit characters of every cut paragraph.
    void showMore();

    // The size of the text laid out within `width` (a very large width for no limit),
    // rounded up to whole points. Measured apart from the displayed layout and cached.
    QSizeF size(qreal fittingWidth);
    // The caret offset nearest to a window point.
    int characterIndex(QPointF windowPoint) const;
    TextRange range(int offset, SelectionGranularity granularity) const;
    std::optional<QUrl> link(int offset) const;

    // The selection highlight, drawn over the text's background; set by the group.
    void setHighlight(std::optional<TextRange> range);
    std::optional<TextRange> highlight() const { return m_highlight; }

    // What the cache holds, for callers that want to avoid re-measuring.
    std::optional<QSizeF> cachedNaturalSize() const { return m_naturalSize; }
    QList<qreal> cachedWidths() const { return m_sizes.keys(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wraps; }
    int heightForWidth(int width) const override;

    static constexpr qreal unlimited = 1.0e7;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

Q_SIGNALS:
    void shownChanged();

private:
    void textChanged();
    void cut();
    PieceLayout &display() const;

    QPointer<TextSelectionGroup> m_group;
    StyledText m_text;
    StyledText m_shown;
    // Characters left out, by paragraph index, for the paragraphs that are cut.
    std::map<int, qsizetype> m_hidden;
    bool m_cut = false;
    const bool m_wraps;
    int m_limit;
    qreal m_containerWidth = unlimited;
    mutable std::unique_ptr<PieceLayout> m_display;
    mutable std::unique_ptr<PieceLayout> m_measuring;
    std::optional<QSizeF> m_naturalSize;
    QMap<qreal, QSizeF> m_sizes;
    std::optional<TextRange> m_highlight;
    QList<TextRange> m_links;
};

struct SelectableText {
    StyledText text;
    bool wraps = true;

    // A new piece under `parent`, in the group that `parent` inherits, showing `text`.
    SelectablePieceView *make(QWidget *parent) const;
    void update(SelectablePieceView *piece) const;
    static void dismantle(SelectablePieceView *piece);
    // The size for an offered width; no width means "as wide as the text wants".
    QSizeF sizeThatFits(std::optional<qreal> proposedWidth, SelectablePieceView *piece) const;
};

} // namespace quorvel::ui
