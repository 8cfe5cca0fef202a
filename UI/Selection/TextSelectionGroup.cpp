/*
 * Keeps one text selection that can run across many separately laid-out widgets, paints it on them
 * and joins the selected text for copying. A selection is two points, each a piece index plus a
 * text offset, and the index counts into an order of pieces frozen when the selection starts, so
 * the order has to be set before any point is computed. Setting the order, the selection or the
 * focus only changes state and signals it; refresh() turns that state into highlights. Copying and
 * painting both derive their character ranges from the same calculation, then add the text or
 * pieces outside the frozen order that lie between the selection's ends.
 */
#include "UI/Selection/TextSelectionGroup.h"

#include "UI/Selection/SelectableText.h"

#include <QCoreApplication>
#include <QThread>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace quorvel::ui {

namespace {

// Q_ASSERT is compiled out of builds that define QT_NO_DEBUG, so this documents and checks the
// rule in debug builds only. With no application object the check passes.
void assertMainThread()
{
    Q_ASSERT(!QCoreApplication::instance()
             || QThread::currentThread() == QCoreApplication::instance()->thread());
}

// Rounded to the nearest whole point, halves away from zero.
long roundedEdge(qreal value)
{
    // Tops are compared as whole points so that frames differing by a fraction count as one row:
    // 9.6 and 10.4 both give 10. Widget frames are whole already; estimated frames from unmade
    // sources may not be.
    return std::lround(value);
}

constexpr const char *kGroupProperty = "quorvel.textSelectionGroup";

} // namespace

// ---- SpanSelection ---------------------------------------------------------------------

std::map<int, TextRange> SpanSelection::ranges(const QList<int> &lengths) const
{
    // With lengths {5, 0, 8}, anchor {2, 3} and focus {0, 2}, the focus comes first, so start is
    // {0, 2} and end is {2, 3}. Piece 0 gets location 2 length 3, the empty piece 1 gets no entry,
    // and piece 2 gets location 0 length 3.
    std::map<int, TextRange> result;
    const int n = int(lengths.size());
    const bool focusFirst = focus.piece < anchor.piece
        || (focus.piece == anchor.piece && focus.offset < anchor.offset);
    const Point start = focusFirst ? focus : anchor;
    const Point end = focusFirst ? anchor : focus;
    if (n == 0 || start.piece >= n)
        return result;
    // Indexes outside the list are tolerated. If the end lies past the last piece, no index equals
    // end.piece, so the last piece is taken to its full length; a negative start likewise takes
    // piece 0 from its beginning.
    for (int i = std::max(start.piece, 0); i <= std::min(end.piece, n - 1); ++i) {
        const int length = lengths[i];
        // Offsets are clamped because a piece's text may be shorter now than when the point was
        // made.
        const int low = i == start.piece ? std::clamp(start.offset, 0, length) : 0;
        const int high = i == end.piece ? std::clamp(end.offset, 0, length) : length;
        if (low < high)
            result[i] = TextRange{low, high - low};
    }
    return result;
}

QString SpanSelection::join(const QList<std::pair<QString, int>> &parts)
{
    // Only neighbouring keys are compared, so the parts must arrive already sorted by row. ("a",
    // 10), ("b", 10), ("c", 30) becomes a, tab, b, line feed, c.
    QString out;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += parts[i].second == parts[i - 1].second ? QLatin1Char('\t') : QLatin1Char('\n');
        out += parts[i].first;
    }
    return out;
}

// ---- TextSelectionGroup ----------------------------------------------------------------

TextSelectionGroup::TextSelectionGroup(QObject *parent) : QObject(parent) {}

TextSelectionGroup::~TextSelectionGroup()
{
    // Pieces hold the group weakly; a highlight must not outlive the group that drew it.
    for (const auto &piece : std::as_const(m_painted))
        if (piece)
            piece->setHighlight(std::nullopt);
}

QRectF TextSelectionGroup::windowFrame(const QWidget *widget)
{
    const QWidget *top = widget->window();
    // mapTo() works in whole pixels, so the frame has whole coordinates. The frame is computed
    // afresh on each call, which means scrolling or layout is reflected without any cache to
    // invalidate.
    const QPointF origin = top == widget ? QPointF(0, 0) : QPointF(widget->mapTo(top, QPoint(0, 0)));
    return QRectF(origin, QSizeF(widget->size()));
}

bool TextSelectionGroup::isInWindow(const QWidget *widget)
{
    // A top-level widget is rejected even when visible: a piece has to sit inside some window.
    // Null is accepted and gives false.
    return widget && !widget->isWindow() && widget->isVisible();
}

void TextSelectionGroup::add(SelectablePieceView *piece)
{
    assertMainThread();
    if (!piece || contains(piece))
        return;
    m_memberSet.insert(piece);
    m_members.append(piece);
    // Counted up and never down: reorder() compares this with the count stored by setOrder() to
    // learn whether pieces have joined since. A duplicate add returns above and leaves it alone.
    ++m_added;
    // A piece made inside a selection shows it once it stands where it goes.
    if (m_selection && !m_sources.isEmpty() && !m_refreshPending) {
        // The flag folds a burst of additions into one queued refresh. Queuing lets the caller
        // finish placing the piece first, since refresh() decides by its position in the window.
        // Without sources, refresh() would not paint pieces outside the order, so nothing is
        // queued.
        m_refreshPending = true;
        QMetaObject::invokeMethod(this, [this] {
            m_refreshPending = false;
            if (m_selection)
                refresh();
        }, Qt::QueuedConnection);
    }
    // A piece in this group leaves it on its way out; one added without joining is
    // followed, so that no address of a piece that is gone stays among the members.
    if (piece->group() != this)
        connect(piece, &QObject::destroyed, this, [this, piece] {
            // The pointer serves only as a set key here and is not dereferenced. QPointers to the
            // object are already null when destroyed() is emitted, which is why the list is purged
            // of nulls rather than searched for the address.
            m_memberSet.remove(piece);
            m_members.removeAll(nullptr);
        });
}

void TextSelectionGroup::remove(SelectablePieceView *piece)
{
    assertMainThread();
    if (m_memberSet.remove(piece)) {
        // A feed replaces its newest pieces most often: look from the end.
        for (qsizetype i = m_members.size() - 1; i >= 0; --i) {
            if (m_members.at(i).data() == piece) {
                m_members.removeAt(i);
                break;
            }
        }
    }
    // A piece of the order outside the selected stretch leaves the order alone, the
    // selection's ends following it; one inside it ends the selection.
    if (m_selection) {
        // Taken before m_order is changed, because the selection's indexes refer to the order as
        // it stands with the piece still in it.
        const QList<SelectablePieceView *> pieces = order();
        const int at = int(pieces.indexOf(piece));
        const int first = std::min(m_selection->anchor.piece, m_selection->focus.piece);
        const int last = std::max(m_selection->anchor.piece, m_selection->focus.piece);
        if (at >= 0 && (at < first || at > last)) {
            m_order.removeIf([piece](const QPointer<SelectablePieceView> &p) { return p.isNull() || p.data() == piece; });
            // With order A, B, C, D and a selection over indexes 2 to 3, removing A shifts both
            // ends to 1 and 2, still on C and D. Removing a piece after the selection moves no
            // index.
            if (at < first) {
                --m_selection->anchor.piece;
                --m_selection->focus.piece;
            }
            m_painted.removeAll(piece);
            return;
        }
    }
    // Reached with no selection, with a piece inside the stretch, or with one that is not in the
    // order; in the last case the selection survives.
    pieceWillChange(piece);
    m_painted.removeAll(piece);
}

void TextSelectionGroup::pieceWillChange(SelectablePieceView *piece)
{
    assertMainThread();
    // Any piece of the order ends the selection here, even one outside the selected stretch; the
    // finer distinction is made only in remove().
    if (m_selection && m_order.contains(piece))
        clear();
}

QList<SelectablePieceView *> TextSelectionGroup::members() const
{
    QList<SelectablePieceView *> out;
    for (const auto &piece : m_members)
        if (piece)
            out.append(piece);
    return out;
}

bool TextSelectionGroup::contains(const SelectablePieceView *piece) const
{
    return m_memberSet.contains(piece);
}

QList<SelectablePieceView *> TextSelectionGroup::order() const
{
    // Skips pieces that have been destroyed, so callers can use the pointers without a null check.
    QList<SelectablePieceView *> out;
    for (const auto &piece : m_order)
        if (piece)
            out.append(piece);
    return out;
}

void TextSelectionGroup::setOrder(const QList<SelectablePieceView *> &order)
{
    assertMainThread();
    m_order.clear();
    for (auto *piece : order)
        m_order.append(piece);
    // Marks the order as up to date with the additions so far, making reorder() a no-op until
    // another piece joins. The selection is left as it is, so callers replace it or translate its
    // indexes to fit the new order.
    m_orderedAt = m_added;
    emit selectionChanged();
}

void TextSelectionGroup::reorder()
{
    assertMainThread();
    if (!m_selection || m_orderedAt == m_added)
        return;
    const QList<SelectablePieceView *> before = order();
    const QList<SelectablePieceView *> after = readingOrder();
    // Translates a point from the old order to the new one through the piece itself, keeping the
    // offset. If C appears between A and B, a focus on B goes from index 1 to index 2.
    auto moved = [&](SpanSelection::Point p) -> std::optional<SpanSelection::Point> {
        if (p.piece < 0 || p.piece >= before.size())
            return std::nullopt;
        const qsizetype at = after.indexOf(before[p.piece]);
        if (at < 0)
            return std::nullopt;
        return SpanSelection::Point{int(at), p.offset};
    };
    const auto anchor = moved(m_selection->anchor);
    const auto focus = moved(m_selection->focus);
    // An end piece that is no longer shown is missing from the reading order. Everything then
    // stays as it was, and since m_orderedAt is not updated, the next call tries again.
    if (!anchor || !focus)
        return;
    const bool all = m_all;
    setOrder(after);
    m_selection = SpanSelection{*anchor, *focus};
    m_all = all;
    refresh();
}

bool TextSelectionGroup::holds(const SelectablePieceView *piece) const
{
    if (!m_selection)
        return false;
    // A piece outside the order gives -1, which falls below the first selected index. The
    // const_cast only satisfies indexOf(); the piece is not modified.
    const int at = int(order().indexOf(const_cast<SelectablePieceView *>(piece)));
    return at >= std::min(m_selection->anchor.piece, m_selection->focus.piece)
        && at <= std::max(m_selection->anchor.piece, m_selection->focus.piece);
}

void TextSelectionGroup::addUnmadeSource(QObject *source, UnmadeTexts texts)
{
    assertMainThread();
    // Registering a source again replaces its earlier callback, so its blocks are not copied
    // twice.
    removeUnmadeSource(source);
    m_sources.append({source, std::move(texts)});
    connect(source, &QObject::destroyed, this, [this] {
        m_sources.removeIf([](const auto &s) { return s.first.isNull(); });
    });
}

void TextSelectionGroup::removeUnmadeSource(QObject *source)
{
    m_sources.removeIf([source](const auto &s) { return s.first.isNull() || s.first.data() == source; });
}

void TextSelectionGroup::setSelection(const std::optional<SpanSelection> &selection)
{
    assertMainThread();
    m_selection = selection;
    // Cleared on each new selection, so selectAll() has to raise the flag after calling this. No
    // highlight changes until refresh() runs.
    m_all = false;
    emit selectionChanged();
}

void TextSelectionGroup::setFocus(SpanSelection::Point focus)
{
    if (!m_selection)
        return;
    // The point is stored unchecked; ranges() clamps it when it is read. The anchor stays put, so
    // the focus may pass to either side of it.
    m_selection->focus = focus;
    m_all = false;
    emit selectionChanged();
}

QList<SelectablePieceView *> TextSelectionGroup::readingOrder() const
{
    assertMainThread();
    struct Entry {
        SelectablePieceView *piece;
        long top;
        qreal left;
    };
    QList<Entry> entries;
    for (const auto &piece : m_members) {
        // Hidden pieces are left out, so they can be neither selected nor copied through the
        // order.
        if (!piece || !isInWindow(piece))
            continue;
        const QRectF frame = windowFrame(piece);
        entries.append({piece, roundedEdge(frame.top()), frame.left()});
    }
    // Comparing rounded tops first keeps the cells of one row together, sorted by their left
    // edges. The sort is stable, so pieces at the same position keep the order in which they
    // joined.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.top == b.top)
            return a.left < b.left;
        return a.top < b.top;
    });
    QList<SelectablePieceView *> out;
    for (const auto &e : entries)
        out.append(e.piece);
    return out;
}

std::optional<SpanSelection::Point> TextSelectionGroup::point(QPointF at) const
{
    assertMainThread();
    const QList<SelectablePieceView *> pieces = order();
    if (pieces.isEmpty())
        return std::nullopt;
    QList<QRectF> frames;
    frames.reserve(pieces.size());
    for (auto *piece : pieces)
        frames.append(windowFrame(piece));

    // Among pieces whose vertical extent contains the point, the horizontally nearest wins, and
    // the earlier one on a tie. With cells spanning x 0 to 100 and 120 to 200, x = 108 is 8 from
    // the first and 12 from the second, so the first is chosen.
    int best = -1;
    qreal bestDistance = 0;
    for (int i = 0; i < pieces.size(); ++i) {
        const QRectF &f = frames[i];
        if (at.y() < f.top() || at.y() > f.bottom())
            continue;
        const qreal distance = at.x() < f.left() ? f.left() - at.x()
            : at.x() > f.right()                 ? at.x() - f.right()
                                                 : 0;
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    // The point may lie to the left or right of the chosen piece, so characterIndex() is also
    // asked about positions outside the frame.
    if (best >= 0)
        return SpanSelection::Point{best, pieces[best]->characterIndex(at)};

    // In a gap, or above or below every piece: the end of the nearest piece above.
    for (int i = int(pieces.size()) - 1; i >= 0; --i) {
        if (frames[i].top() <= at.y())
            return SpanSelection::Point{i, pieces[i]->length()};
    }
    // Above every piece: the very start of the text.
    return SpanSelection::Point{0, 0};
}

void TextSelectionGroup::select(QPointF at, SelectionGranularity granularity)
{
    assertMainThread();
    // The order is fixed first because point() returns an index into it.
    setOrder(readingOrder());
    const auto p = point(at);
    if (!p) {
        clear();
        return;
    }
    const TextRange r = order().at(p->piece)->range(p->offset, granularity);
    // Anchor and focus go to the start and end of the unit found, so a later setFocus() extends
    // from its start.
    setSelection(SpanSelection{{p->piece, r.location}, {p->piece, r.location + r.length}});
    refresh();
}

void TextSelectionGroup::selectAll()
{
    assertMainThread();
    const QList<SelectablePieceView *> pieces = readingOrder();
    // With nothing shown, an existing selection is kept rather than cleared.
    if (pieces.isEmpty())
        return;
    setOrder(pieces);
    const int last = int(pieces.size()) - 1;
    setSelection(SpanSelection{{0, 0}, {last, pieces[last]->length()}});
    // Has to follow setSelection(), which resets the flag, and precede refresh(), which reads it
    // through spanTops().
    m_all = true;
    refresh();
}

QList<std::pair<SelectablePieceView *, TextRange>> TextSelectionGroup::selectedPieces() const
{
    QList<std::pair<SelectablePieceView *, TextRange>> out;
    if (!m_selection)
        return out;
    const QList<SelectablePieceView *> pieces = order();
    QList<int> lengths;
    for (auto *piece : pieces)
        lengths.append(piece->length());
    // std::map iterates by ascending key, so the result is in reading order whichever way the
    // selection was dragged.
    for (const auto &[index, range] : m_selection->ranges(lengths))
        out.append({pieces[index], range});
    return out;
}

bool TextSelectionGroup::spanTops(qreal *from, qreal *to) const
{
    if (!m_selection)
        return false;
    // Bounds far beyond any real coordinate let unmade blocks above the first piece and below the
    // last one pass the range test.
    if (m_all) {
        *from = -1.0e12;
        *to = 1.0e12;
        return true;
    }
    const QList<SelectablePieceView *> pieces = order();
    const int first = std::min(m_selection->anchor.piece, m_selection->focus.piece);
    const int last = std::max(m_selection->anchor.piece, m_selection->focus.piece);
    if (first < 0 || last >= pieces.size())
        return false;
    *from = windowFrame(pieces[first]).top();
    *to = windowFrame(pieces[last]).top();
    return true;
}

QString TextSelectionGroup::selectedText() const
{
    struct Part {
        QString text;
        long top;
        qreal left;
    };
    QList<Part> parts;
    for (const auto &[piece, range] : selectedPieces()) {
        const QRectF frame = windowFrame(piece);
        parts.append({piece->string().mid(range.location, range.length), roundedEdge(frame.top()), frame.left()});
    }
    // Blocks laid out nowhere that lie between the selection's ends, in reading order.
    qreal from = 0;
    qreal to = 0;
    if (!m_sources.isEmpty() && spanTops(&from, &to)) {
        // The bounds are exclusive: with end pieces at tops 100 and 400, a block at 250 is copied
        // but one at exactly 100 or 400 is not.
        for (const auto &[source, texts] : m_sources) {
            if (!source)
                continue;
            for (const UnmadeText &t : texts(*this))
                if (t.frame.top() > from && t.frame.top() < to)
                    parts.append({t.text, roundedEdge(t.frame.top()), t.frame.left()});
        }
        // Sources append their blocks after the pieces, so the parts are merged by position before
        // joining; join() relies on rows being adjacent. At equal positions the stable sort keeps
        // a piece ahead of an unmade block.
        std::stable_sort(parts.begin(), parts.end(), [](const Part &a, const Part &b) {
            return a.top == b.top ? a.left < b.left : a.top < b.top;
        });
    }
    QList<std::pair<QString, int>> joined;
    for (const Part &p : parts)
        joined.append({p.text, int(p.top)});
    return SpanSelection::join(joined);
}

void TextSelectionGroup::refresh()
{
    assertMainThread();
    const QList<SelectablePieceView *> pieces = order();
    std::map<int, TextRange> ranges;
    if (m_selection) {
        QList<int> lengths;
        for (auto *piece : pieces)
            lengths.append(piece->length());
        ranges = m_selection->ranges(lengths);
    }
    // Pieces painted last time but absent from the current order are not visited by the loop
    // below, so their highlight is removed here, before the list that remembers them is emptied.
    for (const auto &old : std::as_const(m_painted))
        if (old && !pieces.contains(old.data()))
            old->setHighlight(std::nullopt);
    m_painted.clear();
    for (int i = 0; i < pieces.size(); ++i) {
        const auto found = ranges.find(i);
        // Each ordered piece is set, including those without a range, so one that has just dropped
        // out of the selection loses its highlight. With no selection the map is empty and all are
        // cleared.
        pieces[i]->setHighlight(found == ranges.end() ? std::nullopt
                                                      : std::optional<TextRange>(found->second));
        if (found != ranges.end())
            m_painted.append(pieces[i]);
    }
    // Pieces made since the order was fixed (a long view making what scrolls into sight) that
    // lie between the selection's ends show it whole, as they copy.
    qreal from = 0;
    qreal to = 0;
    if (!m_sources.isEmpty() && spanTops(&from, &to)) {
        const QSet<SelectablePieceView *> ordered(pieces.cbegin(), pieces.cend());
        for (const auto &member : std::as_const(m_members)) {
            if (!member || ordered.contains(member.data()) || !isInWindow(member))
                continue;
            const qreal top = windowFrame(member).top();
            if (top > from && top < to) {
                member->setHighlight(TextRange{0, member->length()});
                // Recorded so that the next refresh, which does not find this piece in the order,
                // clears it before deciding again.
                m_painted.append(member);
            }
        }
    }
    emit selectionChanged();
}

void TextSelectionGroup::clear()
{
    assertMainThread();
    if (!m_selection)
        return;
    m_selection.reset();
    m_all = false;
    // Runs with the selection already gone, so it removes the highlights. It also emits
    // selectionChanged(); the second signal below follows the emptying of the order.
    refresh();
    m_order.clear();
    emit selectionChanged();
}

std::optional<QUrl> TextSelectionGroup::link(QPointF at) const
{
    assertMainThread();
    // Searches all members rather than the frozen order, so links work when nothing has been
    // selected. The first shown piece containing the point decides the answer.
    for (const auto &piece : m_members) {
        if (!piece || !isInWindow(piece))
            continue;
        const QRectF f = windowFrame(piece);
        // Half-open, so a point on an edge shared by two pieces belongs to one of them.
        const bool inside = at.x() >= f.left() && at.x() < f.right() && at.y() >= f.top()
            && at.y() < f.bottom();
        if (inside)
            return piece->link(piece->characterIndex(at));
    }
    return std::nullopt;
}

// ---- the inherited group ---------------------------------------------------------------

void setTextSelectionGroup(QWidget *scope, TextSelectionGroup *group)
{
    // Stored as a QPointer, so a scope does not keep a dangling address once its group is
    // destroyed; lookups then yield null.
    scope->setProperty(kGroupProperty, QVariant::fromValue(QPointer<TextSelectionGroup>(group)));
}

TextSelectionGroup *textSelectionGroup(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(kGroupProperty);
        // The property counts as set even when its pointer is null. A scope given a null group
        // therefore ends the search and hides any group set on its ancestors.
        if (value.isValid())
            return value.value<QPointer<TextSelectionGroup>>().data();
    }
    return nullptr;
}

} // namespace quorvel::ui
