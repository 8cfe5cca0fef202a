#pragma once

// One selection across many separately laid-out pieces of text (the paragraphs, headings,
// table cells and code blocks of one feed), as if they were one document.
//
// Files of the selectable text: StyledText.h (the text a piece shows), this file (the
// model), SelectableText.h (a piece), SelectionSurface.h (the mouse and menu layer over a
// feed).
//
// Coordinates called "window points" here are in the top-level widget's coordinates
// (QWidget::window()), origin at the top left, y growing downward. A piece's "top edge" is
// therefore the least y of its frame, and pieces read top to bottom, then left to right.

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QRectF>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>
#include <utility>

class QWidget;

namespace quorvel::ui {

class SelectablePieceView;
class TextSelectionGroup;

struct TextRange {
    int location = 0;
    int length = 0;

    int end() const { return location + length; }
    friend bool operator==(const TextRange &, const TextRange &) = default;
};

enum class SelectionGranularity { character = 0, word = 1, paragraph = 2 };

struct SpanSelection {
    struct Point {
        int piece = 0;   // index into the group's reading order
        int offset = 0;  // UTF-16 offset inside that piece's text
        friend bool operator==(const Point &, const Point &) = default;
    };

    Point anchor;  // where the gesture began
    Point focus;   // the end that follows the mouse

    friend bool operator==(const SpanSelection &, const SpanSelection &) = default;

    // The character range of every piece the selection touches, keyed by piece index.
    // Pieces with nothing selected (empty pieces, equal ends) get no entry.
    std::map<int, TextRange> ranges(const QList<int> &lengths) const;

    // Texts with their row keys, joined: a tab between texts of one row, a line feed
    // between rows.
    static QString join(const QList<std::pair<QString, int>> &parts);
};

class TextSelectionGroup : public QObject {
    Q_OBJECT
public:
    explicit TextSelectionGroup(QObject *parent = nullptr);
    ~TextSelectionGroup() override;

    // Membership. A piece joins when it is given this group and leaves when it is given
    // another one or is destroyed; destroyed pieces drop out by themselves.
    void add(SelectablePieceView *piece);
    void remove(SelectablePieceView *piece);
    void pieceWillChange(SelectablePieceView *piece);
    QList<SelectablePieceView *> members() const;
    bool contains(const SelectablePieceView *piece) const;

    QList<SelectablePieceView *> readingOrder() const;
    std::optional<SpanSelection::Point> point(QPointF windowPoint) const;
    void select(QPointF windowPoint, SelectionGranularity granularity);
    void selectAll();
    QList<std::pair<SelectablePieceView *, TextRange>> selectedPieces() const;
    QString selectedText() const;
    void refresh();
    void clear();
    std::optional<QUrl> link(QPointF windowPoint) const;

    // The reading order fixed at the start of the current gesture; point indexes refer to it.
    QList<SelectablePieceView *> order() const;
    void setOrder(const QList<SelectablePieceView *> &order);
    const std::optional<SpanSelection> &selection() const { return m_selection; }
    void setSelection(const std::optional<SpanSelection> &selection);
    // Moves the focus end of an existing selection; nothing without one.
    void setFocus(SpanSelection::Point focus);

    std::function<void()> onClick;

    // Text a long view shows without a piece made for it (it lays out only what is on
    // screen): each block with its frame in window points, estimated where it is not laid
    // out. A selection that spans such a block copies its whole text.
    struct UnmadeText {
        QRectF frame;
        QString text;
    };
    // Asked at copy time; a source answers for its blocks that have no piece in the order.
    using UnmadeTexts = std::function<QList<UnmadeText>(const TextSelectionGroup &group)>;
    // A source leaves when it is removed or destroyed.
    void addUnmadeSource(QObject *source, UnmadeTexts texts);
    void removeUnmadeSource(QObject *source);

    // Whether a piece lies within the current selection's stretch of the order: removing it
    // would end the selection, so a view that makes pieces only where they show keeps it.
    // (A piece of the order outside that stretch may go; the selection's ends follow.)
    bool holds(const SelectablePieceView *piece) const;
    // Takes in the pieces made since the gesture began (a drag that scrolls makes new ones),
    // keeping both ends of the selection on the pieces they were on.
    void reorder();

    // A piece's frame in window points and whether it is in a shown window.
    static QRectF windowFrame(const QWidget *widget);
    static bool isInWindow(const QWidget *widget);

signals:
    // Emitted whenever the selection or the order changes, for menu validation.
    void selectionChanged();

private:
    // The window tops of the selection's first and last pieces (everything for Select All).
    bool spanTops(qreal *from, qreal *to) const;

    QList<QPointer<SelectablePieceView>> m_members;
    // The same pieces, for asking whether one is a member without going through the list.
    QSet<const SelectablePieceView *> m_memberSet;
    QList<QPointer<SelectablePieceView>> m_order;
    // Counts additions, so that reorder() sorts again only when pieces were added.
    quint64 m_added = 0;
    quint64 m_orderedAt = 0;
    std::optional<SpanSelection> m_selection;
    // The selection is all there is (Select All), unmade text before and after included.
    bool m_all = false;
    bool m_refreshPending = false;
    QList<std::pair<QPointer<QObject>, UnmadeTexts>> m_sources;
    // Pieces that carried a highlight at the last paint, so a new order still clears them.
    QList<QPointer<SelectablePieceView>> m_painted;
};

// The group that the widgets under `scope` use, found like an inherited setting: the
// nearest ancestor (or the widget itself) that was given one.
void setTextSelectionGroup(QWidget *scope, TextSelectionGroup *group);
TextSelectionGroup *textSelectionGroup(const QWidget *widget);

} // namespace quorvel::ui
