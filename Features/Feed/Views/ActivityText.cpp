/*
 * Shows one markdown text as a column of blocks whose widgets are made on demand, and lets a
 * subtree of widgets share a clock. Text goes through reread(), which parses it at once when short
 * or on a worker thread when long, to rebuild(), which gives the column one entry per block with
 * size estimates and a maker closure. Those closures come back to makeBlock() and the button
 * makers, which read the parse and styles held at that moment. So the parse, the styles and the
 * block-to-entry map have to change together, and rebuild() is where they are brought into step.
 */
#include "Features/Feed/Views/ActivityText.h"

#include "Features/Feed/Views/AgentTableLayout.h"
#include "Features/Feed/Views/CodeBlockViews.h"
#include "Features/Terminal/Model/EmojiText.h"
#include "UI/Appearance.h"
#include "UI/Controls/LazyColumn.h"
#include "UI/Controls/TextExcerpt.h"
#include "UI/Selection/SelectableText.h"
#include "UI/Selection/SelectionSurface.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>
#include <QFutureWatcher>
#include <QFontMetrics>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

using namespace ui;

// Inline code stays at 12 whatever `size` is, while the other two faces follow it.
PieceStyle::PieceStyle(const QColor &c, qreal size)
    : color(c),
      regular(applicationFontOr("IBMPlexSans", size)),
      bold(applicationFontOr("IBMPlexSans-SmBld", size)),
      mono(applicationFontOr("JetBrainsMono-Regular", 12))
{
}

// The order of the font choices decides how marks combine. Code replaces the face picked for bold,
// so bold code is drawn in plain mono, while the slant is set last and so applies to mono as well.
StyledText PieceStyle::piece(const AttributedText &text, bool heading) const
{
    StyledText out;
    for (const auto &run : text.runs) {
        QFont font = heading || run.intent.testFlag(InlineIntent::stronglyEmphasized) ? bold : regular;
        if (run.intent.testFlag(InlineIntent::code))
            font = mono;
        // Emphasis is drawn slanted: no italic face is loaded, so the oblique style is
        // synthesised from the upright one.
        if (run.intent.testFlag(InlineIntent::emphasized))
            font.setStyle(QFont::StyleOblique);
        QTextCharFormat format;
        format.setFont(font);
        format.setForeground(color);
        if (run.intent.testFlag(InlineIntent::strikethrough))
            format.setFontStrikeOut(true);
        // A run is split where emoji begin and end, and an emoji part changes only its font
        // families, so size, slant and colour carry on. A link containing emoji becomes several
        // pieces that all carry the same target.
        for (const emoji::Run &part : emoji::runs(run.text)) {
            QTextCharFormat shownAs = format;
            if (part.emoji)
                shownAs.setFontFamilies(emoji::font(font).families());
            if (run.link)
                out.appendLink(part.text, run.link->toString(QUrl::FullyEncoded), shownAs);
            else
                out.append(part.text, shownAs);
        }
    }
    return out;
}

// The same emoji split as PieceStyle::piece(), for text with one font and no marks or links.
StyledText plainPiece(const QString &text, const QColor &color, const QFont &font)
{
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(color);
    StyledText out;
    for (const emoji::Run &part : emoji::runs(text)) {
        QTextCharFormat shownAs = format;
        if (part.emoji)
            shownAs.setFontFamilies(emoji::font(font).families());
        out.append(part.text, shownAs);
    }
    return out;
}

// ---- the view ------------------------------------------------------------------------

namespace {

// The first `limit` characters of a block's text: a paragraph of a megabyte is styled and laid
// out only as far as the feed shows it; the whole is in the sheet.
AttributedText headOf(const AttributedText &text, qsizetype limit, bool *cut)
{
    // `*cut` is only ever set to true, so the caller must start it at false. With a limit of 10
    // and runs of 6 and 8 characters, the first is kept whole, 4 are left, and the second is
    // shortened to 4. Text of exactly the limit is not cut.
    AttributedText out;
    qsizetype left = limit;
    for (const AttributedText::Run &run : text.runs) {
        if (run.text.size() <= left) {
            out.runs.append(run);
            left -= run.text.size();
            continue;
        }
        *cut = true;
        qsizetype n = left;
        // A cut between the two halves of a surrogate pair would leave a broken character, so it
        // moves back by one. If that leaves nothing, the run is dropped.
        if (n > 0 && run.text.at(n - 1).isHighSurrogate())
            --n;
        if (n > 0) {
            AttributedText::Run part = run;
            part.text = run.text.left(n);
            out.runs.append(part);
        }
        break;
    }
    return out;
}

// How much of one paragraph the feed styles: a few presses of its "Show more".
constexpr qsizetype styledParagraph = 4 * SelectablePieceView::wrappedLimit;

} // namespace

ActivityText::ActivityText(QString markdown, ThemedColor color, qreal size, bool largeHeadings,
                           QWidget *parent)
    : QWidget(parent), m_markdown(std::move(markdown)), m_color(color), m_size(size),
      m_largeHeadings(largeHeadings), m_column(new LazyColumn(this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout sets no minimum of its own, in line with minimumSizeHint(), which lets the widget
    // shrink to nothing.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(m_column);
    connect(&EffectiveAppearance::instance(), &EffectiveAppearance::schemeChanged, this,
            &ActivityText::restyle);
    reread();
}

QFont ActivityText::feedFont()
{
    return Typography::bodyFixed.font();
}

// Setting the same text again does nothing, which also keeps the paragraphs already extended with
// "Show more": reread() forgets them.
void ActivityText::setMarkdown(const QString &markdown)
{
    if (markdown == m_markdown)
        return;
    m_markdown = markdown;
    reread();
}

// Only blocks whose widget exists at the moment, in text order. The "Show more" and "Show all"
// buttons have entries in the column but none in m_entryOf, so they are left out.
QList<QWidget *> ActivityText::blockViews() const
{
    QList<QWidget *> out;
    for (int entry : m_entryOf)
        if (QWidget *view = m_column->view(entry))
            out.append(view);
    return out;
}

// Zero while a long text is still being parsed, since rebuild() clears the map when there is no
// parse.
int ActivityText::blockCount() const
{
    return int(m_entryOf.size());
}

// Each call takes a new number, by which a slow parse can tell that its text has been replaced.
void ActivityText::reread()
{
    const int reading = ++m_reading;
    m_parsed.reset();
    // The counts are kept by block index, which means nothing in another text.
    m_moreShown.clear();
    if (m_markdown.size() < parsedAwayFrom) {
        m_parsed = AgentText::parse(m_markdown);
        rebuild();
        return;
    }
    // The views of the text before stay out: they show what is no longer the text.
    rebuild();
    auto *watcher = new QFutureWatcher<QList<AgentText::Block>>(this);
    // If two long texts are set in turn, their parses carry 1 and 2. Should 1 finish last, it no
    // longer equals m_reading and its result is dropped. The watcher is a child of this widget, so
    // nothing is delivered once the widget is gone.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, reading] {
        watcher->deleteLater();
        if (reading != m_reading)
            return;
        m_parsed = watcher->result();
        rebuild();
    });
    // The worker gets its own copy of the string and never touches `this`, so the text may change
    // or the widget be destroyed while it runs.
    watcher->setFuture(QtConcurrent::run([markdown = m_markdown] { return AgentText::parse(markdown); }));
}

namespace {

// A header of A and B over one row of 1 and 2 gives "A\tB\n1\t2". An empty header adds no blank
// first line.
QString tableText(const AgentText::Table &table)
{
    // As the selection joins the cells it copies: a tab within a row, a line feed between rows.
    QStringList rows;
    auto row = [](const QList<AttributedText> &cells) {
        QStringList out;
        for (const AttributedText &cell : cells)
            out.append(cell.string());
        return out.join(u'\t');
    };
    if (!table.header.isEmpty())
        rows.append(row(table.header));
    for (const auto &r : table.rows)
        rows.append(row(r));
    return rows.join(u'\n');
}

} // namespace

void ActivityText::restyle()
{
    // Only the colour follows the appearance: the blocks keep their measures, so the blocks
    // not made keep the heights they were found to have and nothing on screen moves.
    if (!m_parsed || !m_style) {
        rebuild();
        return;
    }
    const QColor color = m_color.current();
    // Both styles are replaced before the made blocks are made again, because makeBlock() reads
    // them.
    m_style.emplace(color, m_size);
    m_headingStyle.emplace(color, m_largeHeadings ? 15 : m_size);
    m_column->remakeMade();
}

// m_entryOf maps a block's index to its entry in the column, and the two drift apart once buttons
// are added. A long paragraph followed by a code block gives the entries paragraph, "Show more",
// code, so the map holds 0 and 2.
void ActivityText::rebuild()
{
    m_entryOf.clear();
    if (!m_parsed) {
        m_column->setBlocks({});
        updateGeometry();
        return;
    }
    const QColor color = m_color.current();
    m_style.emplace(color, m_size);
    m_headingStyle.emplace(color, m_largeHeadings ? 15 : m_size);
    const QFont codeFont = applicationFontOr("JetBrainsMono-Regular", 11);
    QList<LazyBlock> blocks;
    blocks.reserve(m_parsed->size());
    bool headCut = false;
    for (int i = 0; i < m_parsed->size(); ++i) {
        const AgentText::Block &block = m_parsed->at(i);
        LazyBlock lazy;
        // The closures hold the index and look the block up when called. makeBlock() does not
        // check for a missing parse: it relies on the column being emptied above whenever there is
        // none.
        lazy.make = [this, i](QWidget *parent) { return makeBlock(i, parent); };
        switch (block.kind) {
        case AgentText::Block::Kind::text:
        case AgentText::Block::Kind::heading: {
            const bool heading = block.kind == AgentText::Block::Kind::heading;
            const QString plain = block.styled.string();
            // Measured over the same head that makeBlock() styles, or the estimate would be far
            // taller than the view. plainText below still gives the whole paragraph.
            const auto estimate = std::make_shared<TextEstimate>(plain.left(styledParagraph));
            const QFont font = heading ? m_headingStyle->bold : m_style->regular;
            lazy.estimateHeight = [estimate, font](int width) { return estimate->height(font, width); };
            lazy.estimateWidth = [estimate, font] { return estimate->width(font); };
            lazy.plainText = [this, i] { return m_parsed ? m_parsed->at(i).styled.string() : QString(); };
            lazy.extraTop = heading ? LazyColumn::headingExtra : 0;
            headCut = headCut || plain.size() > styledParagraph;
            m_entryOf.append(int(blocks.size()));
            blocks.append(std::move(lazy));
            // A paragraph a piece may cut (too long, or a long run of marks) gets its "Show
            // more", which hides itself when the piece shows all.
            if (estimate->longestLine > SelectablePieceView::wrappedLimit / 32) {
                LazyBlock more;
                more.make = [this, i](QWidget *parent) { return makeShowMore(i, parent); };
                const QFont feed = feedFont();
                const bool likely = estimate->longestLine > SelectablePieceView::wrappedLimit;
                more.estimateHeight = [feed, likely](int) { return likely ? QFontMetrics(feed).height() + 12 : 0; };
                more.estimateWidth = [feed] { return QFontMetrics(feed).horizontalAdvance(QStringLiteral("Show more")) + 16; };
                blocks.append(std::move(more));
            }
            // Text has already recorded its entry, ahead of its button, so it must skip the shared
            // append after the switch.
            continue;
        }
        case AgentText::Block::Kind::table: {
            const QFont font = m_style->regular;
            // Rows beyond the first page are not counted; the 1 added is the header, and a paged
            // table gets 32 more below.
            const qsizetype rows = std::min<qsizetype>(block.table.rows.size(), AgentTableView::rowPage) + 1;
            const bool paged = block.table.rows.size() > AgentTableView::rowPage;
            qsizetype chars = 0;
            for (const AttributedText &cell : block.table.header)
                chars += cell.string().size() + 4;
            // The widest of the header and the first 20 rows stands for the table, which keeps
            // huge tables cheap. Each cell adds 4 characters for spacing: cells "ab" and "cde"
            // count as 6 + 7 = 13.
            for (qsizetype r = 0; r < std::min<qsizetype>(block.table.rows.size(), 20); ++r) {
                qsizetype rowChars = 0;
                for (const AttributedText &cell : block.table.rows[r])
                    rowChars += cell.string().size() + 4;
                chars = std::max(chars, rowChars);
            }
            lazy.estimateHeight = [font, rows, paged](int) {
                return int(rows) * (QFontMetrics(font).lineSpacing() + 9) + (paged ? 32 : 0);
            };
            lazy.estimateWidth = [font, chars] { return int(chars) * QFontMetrics(font).averageCharWidth(); };
            lazy.plainText = [this, i] { return m_parsed ? tableText(m_parsed->at(i).table) : QString(); };
            break;
        }
        case AgentText::Block::Kind::code: {
            const auto estimate = std::make_shared<TextEstimate>(block.code);
            const bool labelled = block.language.has_value();
            // The width is ignored: height comes from the number of lines alone, plus a label line
            // when a language is given.
            lazy.estimateHeight = [estimate, codeFont, labelled](int) {
                const QFontMetrics metrics(codeFont);
                return estimate->lines * metrics.lineSpacing() + 24 + (labelled ? metrics.height() + 6 : 0);
            };
            lazy.estimateWidth = [estimate, codeFont] { return estimate->width(codeFont) + CodeBlockView::trailingPadding + 24; };
            lazy.plainText = [this, i] { return m_parsed ? m_parsed->at(i).code : QString(); };
            lazy.fillsWidth = true;
            break;
        }
        }
        m_entryOf.append(int(blocks.size()));
        blocks.append(std::move(lazy));
    }
    // One button serves the whole entry, however many of its paragraphs were cut.
    if (headCut) {
        LazyBlock all;
        all.make = [this](QWidget *parent) { return makeShowAll(parent); };
        const QFont feed = feedFont();
        all.estimateHeight = [feed](int) { return QFontMetrics(feed).height() + 12; };
        all.estimateWidth = [feed] { return QFontMetrics(feed).averageCharWidth() * 24; };
        blocks.append(std::move(all));
    }
    m_column->setBlocks(std::move(blocks));
    updateGeometry();
}

// Called by the column for each block it needs, possibly many times for the same one, so whatever
// must outlast a widget is kept in this class.
QWidget *ActivityText::makeBlock(int i, QWidget *parent)
{
    const AgentText::Block &block = m_parsed->at(i);
    const PieceStyle &style = *m_style;
    switch (block.kind) {
    case AgentText::Block::Kind::text:
    case AgentText::Block::Kind::heading: {
        const bool heading = block.kind == AgentText::Block::Kind::heading;
        const PieceStyle &shown = heading ? *m_headingStyle : style;
        bool cut = false;
        auto *piece = SelectableText{shown.piece(headOf(block.styled, styledParagraph, &cut), heading), true}.make(parent);
        piece->setFont(heading ? shown.bold : shown.regular);
        // Repeats the presses recorded for this block, so a paragraph made again is as long as the
        // reader left it. It stops early once nothing is cut.
        for (int n = m_moreShown.value(i); n > 0 && piece->isCut(); --n)
            piece->showMore();
        return piece;
    }
    case AgentText::Block::Kind::table:
        // The cell maker copies the style, since restyle() and rebuild() replace m_style in place
        // while the table may still hold the closure.
        return new AgentTableView(block.table, [style](const AttributedText &cell, bool heading, QWidget *parent) -> QWidget * {
            auto *piece = SelectableText{style.piece(cell, heading), true}.make(parent);
            piece->setFont(style.regular);
            return piece;
        }, parent);
    case AgentText::Block::Kind::code:
        return new CodeBlockView(block.code, block.language, applicationFontOr("JetBrainsMono-Regular", 11), true, parent);
    }
    return nullptr;
}

QWidget *ActivityText::makeShowAll(QWidget *parent)
{
    auto *all = new ShowAllButton(m_markdown, excerptOf(m_markdown, bodyExcerpt), QStringLiteral("Entry"), feedFont(), parent);
    markSelectionSurfaceHole(all);
    return all;
}

QWidget *ActivityText::makeShowMore(int block, QWidget *parent)
{
    auto *more = new QPushButton(QStringLiteral("Show more"), parent);
    more->setObjectName(QStringLiteral("show-more"));
    more->setAccessibleName(QStringLiteral("Show more"));
    more->setFlat(true);
    more->setCursor(Qt::PointingHandCursor);
    markSelectionSurfaceHole(more);
    // The paragraph's view is looked up at each use, not kept, because the column may not have
    // made it or may have made it anew.
    auto pieceOf = [this, block]() -> SelectablePieceView * {
        return qobject_cast<SelectablePieceView *>(m_column->view(m_entryOf.value(block, -1)));
    };
    if (SelectablePieceView *piece = pieceOf(); piece && !piece->isCut())
        more->setVisible(false);
    connect(more, &QPushButton::clicked, this, [this, block, more, pieceOf] {
        SelectablePieceView *piece = pieceOf();
        if (!piece)
            return;
        piece->showMore();
        // Counted only when a press took effect, for makeBlock() to repeat.
        ++m_moreShown[block];
        more->setVisible(piece->isCut());
        m_column->blockChanged(m_entryOf.value(block, -1));
        updateGeometry();
    });
    return more;
}

QSize ActivityText::sizeHint() const
{
    return m_column->sizeHint();
}

QSize ActivityText::minimumSizeHint() const
{
    return {0, 0};
}

int ActivityText::heightForWidth(int width) const
{
    return m_column->heightForWidth(width);
}

bool ActivityText::event(QEvent *event)
{
    // Pieces take the selection group of where they stand.
    if (event->type() == QEvent::ParentChange) {
        const bool handled = QWidget::event(event);
        // The parse and the "Show more" counts are kept, so only the entries and their widgets are
        // renewed. The base class handles the event first.
        rebuild();
        return handled;
    }
    return QWidget::event(event);
}

// ---- the feed's clock ----------------------------------------------------------------

namespace {

constexpr const char *kClockProperty = "quorvel.activityClock";

} // namespace

// The number is registered on the first call and stays the same for the life of the process, so
// receivers can compare against it.
int activityClockEventType()
{
    static const int type = QEvent::registerEventType();
    return type;
}

// The property is set before the events go out, so a widget that calls activityClock() while
// handling one already sees the new value. Delivery is immediate, to the scope first and then to
// its descendants at every depth.
void setActivityClock(QWidget *scope, std::optional<QDateTime> now)
{
    // No clock removes the property, so the scope's own ancestors decide again.
    scope->setProperty(kClockProperty, now ? QVariant(*now) : QVariant());
    QEvent changed{static_cast<QEvent::Type>(activityClockEventType())};
    QCoreApplication::sendEvent(scope, &changed);
    for (QWidget *w : scope->findChildren<QWidget *>())
        QCoreApplication::sendEvent(w, &changed);
}

// The nearest clock wins: one set on a panel hides one set on its window for everything inside the
// panel. A widget with none on itself or above it, or a null one, gets nullopt.
std::optional<QDateTime> activityClock(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(kClockProperty);
        if (v.isValid() && v.canConvert<QDateTime>())
            return v.toDateTime();
    }
    return std::nullopt;
}

} // namespace quorvel
