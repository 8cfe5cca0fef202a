#include "UI/Selection/SelectableText.h"

#include "UI/Controls/OffscreenReport.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPaintEvent>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace quorvel::ui {

namespace {

void assertMainThread()
{
    Q_ASSERT(!QCoreApplication::instance()
             || QThread::currentThread() == QCoreApplication::instance()->thread());
}

bool isParagraphEnd(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator;
}

// The paragraph around offset i, its line end included (\r\n counts as one end).
TextRange paragraphAround(const QString &s, int i)
{
    int start = i;
    while (start > 0 && !isParagraphEnd(s.at(start - 1)))
        --start;
    // A \n right after \r belongs to the paragraph that the \r ended.
    if (start > 0 && start == i && s.at(i) == QLatin1Char('\n') && s.at(start - 1) == QLatin1Char('\r')) {
        --start;
        while (start > 0 && !isParagraphEnd(s.at(start - 1)))
            --start;
    }
    int end = std::max(i, start);
    while (end < s.size() && !isParagraphEnd(s.at(end)))
        ++end;
    if (end < s.size()) {
        if (s.at(end) == QLatin1Char('\r') && end + 1 < s.size() && s.at(end + 1) == QLatin1Char('\n'))
            end += 2;
        else
            end += 1;
    }
    return {start, end - start};
}

// Where to cut a paragraph to at most `limit` characters: never inside a surrogate pair, and
// inside a grapheme cluster only when that cluster alone runs past the limit.
qsizetype cutPoint(QStringView paragraph, qsizetype limit)
{
    qsizetype at = limit;
    if (at > 0 && paragraph.at(at - 1).isHighSurrogate() && paragraph.at(at).isLowSurrogate())
        --at;
    // Clusters are short but for pathological ones: a window around the cut is enough.
    const qsizetype from = std::max<qsizetype>(0, at - 64);
    const qsizetype to = std::min<qsizetype>(paragraph.size(), at + 64);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, paragraph.mid(from, to - from).toString());
    finder.setPosition(at - from);
    if (finder.isAtBoundary())
        return at;
    const qsizetype previous = finder.toPreviousBoundary();
    // At the window's start the cluster may be longer than the window, or start the paragraph.
    if (previous > 0)
        return from + previous;
    return at;
}

TextRange wordAround(const QString &s, int i)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, s);
    finder.setPosition(i);
    int start = finder.isAtBoundary() ? i : int(finder.toPreviousBoundary());
    if (start < 0)
        start = 0;
    finder.setPosition(i);
    int end = int(finder.toNextBoundary());
    if (end < 0 || end > s.size())
        end = int(s.size());
    return {start, std::max(0, end - start)};
}

class PieceAccessible : public QAccessibleWidget {
public:
    explicit PieceAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        auto *piece = static_cast<SelectablePieceView *>(widget());
        if (t == QAccessible::Value)
            return piece->string();
        if (t == QAccessible::Name && piece->accessibleName().isEmpty())
            return piece->string();
        return QAccessibleWidget::text(t);
    }

    // Scrolled out of its feed, or under what is drawn over it, the text is not on screen.
    QAccessible::State state() const override { return withOffscreen(widget(), QAccessibleWidget::state()); }
};

QAccessibleInterface *pieceAccessibleFactory(const QString &, QObject *object)
{
    if (auto *piece = qobject_cast<SelectablePieceView *>(object))
        return new PieceAccessible(piece);
    return nullptr;
}

} // namespace

// ---- layout ----------------------------------------------------------------------------

// The text laid out as one QTextLayout per paragraph, stacked top to bottom.
//
// Text that does not wrap and has very many paragraphs (a long log or listing in a code block)
// keeps only where each paragraph starts: every line is one font line high, and a paragraph is
// laid out only when it is drawn or hit, in a bounded cache. Its natural width is that of its
// longest paragraphs by length, which is exact for the monospaced faces such text comes in.
class PieceLayout {
public:
    // Above this many paragraphs a text that does not wrap is laid out only where it is seen.
    static constexpr int lazyParagraphs = 2000;

    // `hidden` holds, by paragraph index, how many characters were cut from that paragraph.
    void setText(const StyledText &text, const QFont &font, bool lazyAllowed,
                 const std::map<int, qsizetype> &hidden = {}, bool markerBelow = false)
    {
        m_hidden = hidden;
        m_markerBelow = markerBelow;
        m_markers.clear();
        m_paragraphs.clear();
        m_lazy.clear();
        m_cache.clear();
        m_source = text;
        m_font = font;
        const QString &s = text.text;
        std::vector<std::pair<int, int>> spans;
        int start = 0;
        while (true) {
            int end = start;
            while (end < s.size() && !isParagraphEnd(s.at(end)))
                ++end;
            spans.emplace_back(start, end - start);
            if (end >= s.size())
                break;
            start = end + ((s.at(end) == QLatin1Char('\r') && end + 1 < s.size()
                            && s.at(end + 1) == QLatin1Char('\n'))
                               ? 2
                               : 1);
            if (start > s.size())
                break;
        }
        m_isLazy = lazyAllowed && spans.size() > size_t(lazyParagraphs);
        if (m_isLazy) {
            m_lazy = std::move(spans);
        } else {
            for (const auto &[at, length] : spans) {
                Paragraph p;
                p.index = int(m_paragraphs.size());
                p.start = at;
                p.unbroken = hasLongUnbrokenRun(QStringView(s).mid(at, length));
                p.layout = makeLayout(at, length);
                m_paragraphs.push_back(std::move(p));
            }
        }
        m_laidOut = false;
    }

    void layout(qreal width, bool wrap)
    {
        if (m_laidOut && width == m_width && wrap == m_wrap)
            return;
        m_width = width;
        m_wrap = wrap;
        if (m_isLazy) {
            layoutLazily();
            m_laidOut = true;
            return;
        }
        QTextOption option;
        option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        // Looking for a word's end again on every line of a word far wider than the text costs
        // time in the square of its length: such a paragraph breaks anywhere.
        QTextOption anywhere;
        anywhere.setWrapMode(wrap ? QTextOption::WrapAnywhere : QTextOption::NoWrap);
        qreal y = 0;
        m_usedWidth = 0;
        for (auto &p : m_paragraphs) {
            p.y = y;
            y += layOut(*p.layout, p.unbroken ? anywhere : option, width);
            if (const QTextLayout *mark = marker(p.index)) {
                // A wrapping paragraph's marker takes a line of its own; a line's ends it.
                if (m_markerBelow) {
                    y += mark->boundingRect().height();
                } else {
                    const QTextLine last = p.layout->lineAt(std::max(0, p.layout->lineCount() - 1));
                    const qreal end = last.isValid() ? last.naturalTextWidth() : 0;
                    m_usedWidth = std::max(m_usedWidth, end + mark->boundingRect().width());
                }
            }
        }
        m_usedHeight = y;
        m_laidOut = true;
    }

    QSizeF usedSize() const { return {std::ceil(m_usedWidth), std::ceil(m_usedHeight)}; }

    int hit(QPointF local) const
    {
        if (m_isLazy) {
            if (m_lazy.empty() || m_lineHeight <= 0)
                return 0;
            const int i = std::clamp(int(std::floor(local.y() / m_lineHeight)), 0, int(m_lazy.size()) - 1);
            const QTextLine line = lazyLayout(i).lineAt(0);
            return m_lazy[size_t(i)].first + (line.isValid() ? line.xToCursor(local.x(), QTextLine::CursorBetweenCharacters) : 0);
        }
        const Paragraph *lastPara = nullptr;
        QTextLine lastLine;
        for (const auto &p : m_paragraphs) {
            for (int i = 0; i < p.layout->lineCount(); ++i) {
                QTextLine line = p.layout->lineAt(i);
                lastPara = &p;
                lastLine = line;
                if (local.y() < p.y + line.y() + line.height())
                    return p.start + line.xToCursor(local.x(), QTextLine::CursorBetweenCharacters);
            }
        }
        if (!lastPara)
            return 0;
        return lastPara->start + lastLine.xToCursor(local.x(), QTextLine::CursorBetweenCharacters);
    }

    // Draws the paragraphs; a lazy text draws only those that cross `exposed`.
    void draw(QPainter *painter, const QList<QTextLayout::FormatRange> &extra, const QRectF &exposed,
              const QColor &markerColor) const
    {
        const auto drawOne = [&](const QTextLayout &layout, int index, int start, qreal y) {
            const int end = start + int(layout.text().size());
            QList<QTextLayout::FormatRange> mine;
            for (const auto &f : extra) {
                const int lo = std::max(f.start, start);
                const int hi = std::min(f.start + f.length, end);
                if (lo < hi)
                    mine.append({lo - start, hi - lo, f.format});
            }
            layout.draw(painter, QPointF(0, y), mine);
            if (const QTextLayout *mark = marker(index)) {
                const QTextLine last = layout.lineAt(std::max(0, layout.lineCount() - 1));
                QPointF at(0, y);
                if (last.isValid())
                    at = m_markerBelow ? QPointF(0, y + last.y() + last.height())
                                : QPointF(last.naturalTextWidth(), y + last.y());
                const QPen pen = painter->pen();
                painter->setPen(markerColor);
                mark->draw(painter, at);
                painter->setPen(pen);
            }
        };
        if (m_isLazy) {
            if (m_lazy.empty() || m_lineHeight <= 0)
                return;
            const int last = int(m_lazy.size()) - 1;
            const int first = std::clamp(int(std::floor(exposed.top() / m_lineHeight)), 0, last);
            const int end = std::clamp(int(std::ceil(exposed.bottom() / m_lineHeight)), 0, last);
            for (int i = first; i <= end; ++i)
                drawOne(lazyLayout(i), i, m_lazy[size_t(i)].first, i * m_lineHeight);
            return;
        }
        for (const auto &p : m_paragraphs)
            drawOne(*p.layout, p.index, p.start, p.y);
    }

private:
    // Longer than any word of prose or any line a window shows.
    static constexpr int longRun = 512;

    static bool hasLongUnbrokenRun(QStringView text)
    {
        int run = 0;
        for (const QChar c : text) {
            run = c.isSpace() ? 0 : run + 1;
            if (run > longRun)
                return true;
        }
        return false;
    }

    struct Paragraph {
        int index = 0;
        int start = 0;
        bool unbroken = false;
        qreal y = 0;
        std::unique_ptr<QTextLayout> layout;
    };

    std::unique_ptr<QTextLayout> makeLayout(int start, int length) const
    {
        const int end = start + length;
        auto layout = std::make_unique<QTextLayout>(m_source.text.mid(start, length), m_font);
        QList<QTextLayout::FormatRange> formats;
        for (const auto &f : m_source.formats) {
            const int lo = std::max(f.start, start);
            const int hi = std::min(f.start + f.length, end);
            if (lo < hi)
                formats.append({lo - start, hi - lo, f.format});
        }
        layout->setFormats(formats);
        layout->setCacheEnabled(true);
        return layout;
    }

    // Lays one paragraph out within `width` and returns its height.
    qreal layOut(QTextLayout &layout, const QTextOption &option, qreal width)
    {
        layout.setTextOption(option);
        layout.beginLayout();
        qreal h = 0;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            line.setPosition(QPointF(0, h));
            h += line.height();
            m_usedWidth = std::max(m_usedWidth, line.naturalTextWidth());
        }
        layout.endLayout();
        return h;
    }

    void layoutLazily()
    {
        m_cache.clear();
        m_usedWidth = 0;
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        // The line height of the text's own face; the longest paragraphs give the width.
        std::vector<int> longest(m_lazy.size());
        for (size_t i = 0; i < m_lazy.size(); ++i)
            longest[i] = int(i);
        const size_t measured = std::min<size_t>(32, longest.size());
        std::partial_sort(longest.begin(), longest.begin() + qsizetype(measured), longest.end(),
                          [&](int a, int b) { return m_lazy[size_t(a)].second > m_lazy[size_t(b)].second; });
        m_lineHeight = 0;
        for (size_t k = 0; k < measured; ++k) {
            const auto &[at, length] = m_lazy[size_t(longest[k])];
            auto layout = makeLayout(at, length);
            m_lineHeight = std::max(m_lineHeight, layOut(*layout, option, m_width));
        }
        if (m_lineHeight <= 0)
            m_lineHeight = QFontMetricsF(m_source.formats.isEmpty() ? m_font : m_source.formats.first().format.font()).height();
        m_usedHeight = m_lineHeight * qreal(m_lazy.size());
        // A cut line is as long as the limit, so among the longest: its marker adds to the width.
        for (const auto &[index, count] : m_hidden)
            if (const QTextLayout *mark = marker(index))
                m_usedWidth = std::max(m_usedWidth, QFontMetricsF(m_font).horizontalAdvance(
                                                        m_source.text.mid(m_lazy[size_t(index)].first, m_lazy[size_t(index)].second))
                                                        + mark->boundingRect().width());
    }

    const QTextLayout &lazyLayout(int i) const
    {
        if (auto found = m_cache.find(i); found != m_cache.end())
            return *found->second;
        // Enough for several screens of lines; a scroll far away starts the cache again.
        if (m_cache.size() >= 1024)
            m_cache.clear();
        const auto &[at, length] = m_lazy[size_t(i)];
        auto layout = makeLayout(at, length);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout->setTextOption(option);
        layout->beginLayout();
        QTextLine line = layout->createLine();
        if (line.isValid()) {
            line.setLineWidth(m_width);
            line.setPosition(QPointF(0, 0));
        }
        layout->endLayout();
        return *m_cache.emplace(i, std::move(layout)).first->second;
    }

    // The marker after a cut paragraph: where a line ends, how much is left out; under a
    // wrapping paragraph, an ellipsis (its control to show more stands below the text).
    const QTextLayout *marker(int index) const
    {
        const auto found = m_hidden.find(index);
        if (found == m_hidden.end())
            return nullptr;
        auto &mark = m_markers[index];
        if (!mark) {
            const QString text = m_markerBelow ? QString(QChar(0x2026))
                                        : QStringLiteral(" \u2026 %1 more characters")
                                              .arg(QLocale(QLocale::English).toString(qlonglong(found->second)));
            mark = std::make_unique<QTextLayout>(text, m_font);
            mark->beginLayout();
            QTextLine line = mark->createLine();
            if (line.isValid())
                line.setPosition(QPointF(0, 0));
            mark->endLayout();
        }
        return mark.get();
    }

    std::map<int, qsizetype> m_hidden;
    bool m_markerBelow = false;
    mutable std::map<int, std::unique_ptr<QTextLayout>> m_markers;
    StyledText m_source;
    QFont m_font;
    std::vector<Paragraph> m_paragraphs;
    bool m_isLazy = false;
    std::vector<std::pair<int, int>> m_lazy;
    qreal m_lineHeight = 0;
    mutable std::unordered_map<int, std::unique_ptr<QTextLayout>> m_cache;
    bool m_laidOut = false;
    qreal m_width = 0;
    bool m_wrap = false;
    qreal m_usedWidth = 0;
    qreal m_usedHeight = 0;
};

// ---- piece -----------------------------------------------------------------------------

SelectablePieceView::SelectablePieceView(bool wraps, QWidget *parent)
    : QWidget(parent), m_wraps(wraps), m_limit(wraps ? wrappedLimit : lineLimit)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(pieceAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // The surface over the feed takes the mouse; a piece only draws.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A wrapping piece is as tall as its width needs: box layouts cap a fixed policy at the
    // one-line size hint, which would cut every line after the first.
    QSizePolicy policy(QSizePolicy::Preferred, wraps ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(wraps);
    setSizePolicy(policy);
    if (parent)
        setGroup(textSelectionGroup(parent));
}

SelectablePieceView::~SelectablePieceView()
{
    if (m_group)
        m_group->remove(this);
}

void SelectablePieceView::setGroup(TextSelectionGroup *group)
{
    assertMainThread();
    if (group == m_group)
        return;
    if (m_group)
        m_group->remove(this);
    m_group = group;
    if (group)
        group->add(this);
}

void SelectablePieceView::setText(const StyledText &text)
{
    assertMainThread();
    if (text == m_text)
        return;
    if (m_group)
        m_group->pieceWillChange(this);
    m_text = text;
    m_limit = m_wraps ? wrappedLimit : lineLimit;
    cut();
    textChanged();
}

void SelectablePieceView::showMore()
{
    assertMainThread();
    if (!m_cut)
        return;
    if (m_group)
        m_group->pieceWillChange(this);
    m_limit += wrappedLimit;
    cut();
    textChanged();
    Q_EMIT shownChanged();
}

void SelectablePieceView::cut()
{
    m_hidden.clear();
    m_links.clear();
    m_cut = false;
    const QString &s = m_text.text;
    // The whole text as stretches that are kept or left out, split where paragraphs go past
    // the limit; paragraphs are found as the layout finds them (\r\n ends one).
    struct Stretch {
        qsizetype start;
        qsizetype length;
    };
    std::vector<Stretch> kept;
    qsizetype start = 0;
    qsizetype keptFrom = 0;
    int index = 0;
    while (true) {
        qsizetype end = start;
        // Shaping one cluster costs far more per character than text does: no real one comes
        // near a 32nd of the limit, so a run of marks longer than that is cut there.
        qsizetype marks = 0;
        qsizetype limit = m_limit;
        while (end < s.size() && !isParagraphEnd(s.at(end))) {
            marks = s.at(end).isMark() ? marks + 1 : 0;
            if (marks > m_limit / 32 && end - start < limit)
                limit = end - start;
            ++end;
        }
        if (end - start > limit) {
            const qsizetype keep = limit < m_limit ? limit : cutPoint(QStringView(s).mid(start, end - start), m_limit);
            m_hidden.emplace(index, end - start - keep);
            kept.push_back({keptFrom, start + keep - keptFrom});
            keptFrom = end;
            m_cut = true;
        }
        if (end >= s.size())
            break;
        start = end + ((s.at(end) == QLatin1Char('\r') && end + 1 < s.size() && s.at(end + 1) == QLatin1Char('\n')) ? 2 : 1);
        ++index;
    }
    if (!m_cut) {
        m_shown = m_text;
    } else {
        kept.push_back({keptFrom, s.size() - keptFrom});
        m_shown = StyledText();
        std::vector<qsizetype> shownAt;
        for (const Stretch &k : kept) {
            shownAt.push_back(m_shown.text.size());
            m_shown.text += QStringView(s).mid(k.start, k.length);
        }
        // Each run keeps its part in every kept stretch it crosses.
        for (const auto &f : m_text.formats) {
            auto k = std::upper_bound(kept.begin(), kept.end(), qsizetype(f.start),
                                      [](qsizetype at, const Stretch &st) { return at < st.start; });
            if (k != kept.begin())
                --k;
            for (; k != kept.end() && k->start < f.start + f.length; ++k) {
                const qsizetype lo = std::max<qsizetype>(f.start, k->start);
                const qsizetype hi = std::min<qsizetype>(f.start + f.length, k->start + k->length);
                if (lo < hi)
                    m_shown.formats.append({int(shownAt[size_t(k - kept.begin())] + lo - k->start), int(hi - lo), f.format});
            }
        }
    }
    for (const auto &f : m_shown.formats)
        if (f.format.isAnchor())
            m_links.append({f.start, f.length});
}

void SelectablePieceView::textChanged()
{
    m_naturalSize.reset();
    m_sizes.clear();
    m_display.reset();
    m_measuring.reset();
    if (m_highlight && m_highlight->end() > length())
        m_highlight.reset();
    updateGeometry();
    update();
}

PieceLayout &SelectablePieceView::display() const
{
    if (!m_display) {
        m_display = std::make_unique<PieceLayout>();
        m_display->setText(m_shown, font(), !m_wraps, m_hidden, m_wraps);
    }
    m_display->layout(m_containerWidth, m_wraps);
    return *m_display;
}

QSizeF SelectablePieceView::size(qreal width)
{
    assertMainThread();
    if (!m_measuring) {
        m_measuring = std::make_unique<PieceLayout>();
        m_measuring->setText(m_shown, font(), !m_wraps, m_hidden, m_wraps);
    }
    if (!m_naturalSize) {
        m_measuring->layout(unlimited, false);
        m_naturalSize = m_measuring->usedSize();
    }
    if (m_naturalSize->width() <= width)
        return *m_naturalSize;
    if (const auto found = m_sizes.constFind(width); found != m_sizes.constEnd())
        return *found;
    if (m_sizes.size() >= 8)
        m_sizes.clear();
    m_measuring->layout(width, true);
    const QSizeF measured = m_measuring->usedSize();
    m_sizes.insert(width, measured);
    return measured;
}

int SelectablePieceView::characterIndex(QPointF windowPoint) const
{
    assertMainThread();
    if (m_shown.text.isEmpty())
        return 0;
    const QPointF origin = TextSelectionGroup::windowFrame(this).topLeft();
    const int index = display().hit(windowPoint - origin);
    return std::clamp(index, 0, length());
}

TextRange SelectablePieceView::range(int offset, SelectionGranularity granularity) const
{
    if (m_shown.text.isEmpty())
        return {offset, 0};
    const int i = std::clamp(offset, 0, length() - 1);
    switch (granularity) {
    case SelectionGranularity::paragraph:
        return paragraphAround(m_shown.text, i);
    case SelectionGranularity::word:
        return wordAround(m_shown.text, i);
    case SelectionGranularity::character:
        break;
    }
    return {offset, 0};
}

std::optional<QUrl> SelectablePieceView::link(int offset) const
{
    if (offset < 0 || offset >= length())
        return std::nullopt;
    // The run drawn last decides, as it does for the other attributes.
    for (auto it = m_shown.formats.crbegin(); it != m_shown.formats.crend(); ++it) {
        if (offset < it->start || offset >= it->start + it->length || !it->format.isAnchor())
            continue;
        const QString href = it->format.anchorHref();
        const QUrl url(href, QUrl::StrictMode);
        if (href.isEmpty() || !url.isValid())
            return std::nullopt;
        return url;
    }
    return std::nullopt;
}

void SelectablePieceView::setHighlight(std::optional<TextRange> range)
{
    m_highlight = range;
    update();
}

QSize SelectablePieceView::sizeHint() const
{
    auto *self = const_cast<SelectablePieceView *>(this);
    const QSizeF natural = self->size(unlimited);
    return natural.toSize();
}

QSize SelectablePieceView::minimumSizeHint() const
{
    if (!m_wraps)
        return sizeHint();
    return {0, sizeHint().height()};
}

int SelectablePieceView::heightForWidth(int width) const
{
    auto *self = const_cast<SelectablePieceView *>(this);
    return int(self->size(qreal(width)).height());
}

void SelectablePieceView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_wraps && m_containerWidth != qreal(width()))
        m_containerWidth = qreal(width());
    update();
}

void SelectablePieceView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        textChanged();
}

void SelectablePieceView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    QList<QTextLayout::FormatRange> extra;
    if (m_highlight && m_highlight->length > 0) {
        QTextCharFormat selected;
        selected.setBackground(palette().color(QPalette::Highlight));
        extra.append({m_highlight->location, m_highlight->length, selected});
    }
    for (const auto &link : m_links) {
        QTextCharFormat linkFormat;
        linkFormat.setForeground(palette().color(QPalette::Link));
        linkFormat.setFontUnderline(true);
        extra.append({link.location, link.length, linkFormat});
    }
    display().draw(&painter, extra, QRectF(event->rect()), palette().color(QPalette::PlaceholderText));
}

// ---- declarative form ------------------------------------------------------------------

SelectablePieceView *SelectableText::make(QWidget *parent) const
{
    auto *piece = new SelectablePieceView(wraps, parent);
    update(piece);
    return piece;
}

void SelectableText::update(SelectablePieceView *piece) const
{
    piece->setGroup(textSelectionGroup(piece));
    piece->setText(text);
}

void SelectableText::dismantle(SelectablePieceView *piece)
{
    piece->setGroup(nullptr);
}

QSizeF SelectableText::sizeThatFits(std::optional<qreal> proposedWidth,
                                    SelectablePieceView *piece) const
{
    const qreal width = wraps && proposedWidth ? *proposedWidth : SelectablePieceView::unlimited;
    const QSizeF s = piece->size(width);
    return {std::min(s.width(), width), s.height()};
}

} // namespace quorvel::ui
