/*
 * Edits a plan's markdown in place and reconciles what the person types with text that arrives
 * from outside. The highlighter styles each line, hiding markup and aligning table columns in
 * Preview; the text view handles locking, margins, the notice and clicks on commented passages;
 * the coordinator joins them to the session. Outside text enters through update and sync, which
 * replace the document or merge into it, while typing starts a timer whose timeout emits the
 * edited text. The coordinator keeps the text an edit started from as the merge base, and the last
 * seen document revision to tell typing from its own changes.
 */
#include "Features/Plans/Views/PlanEditor.h"

#include "Features/Plans/Model/PlanMerge.h"

#include "Protocol/CommentRecords.h"
#include "UI/Appearance.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "UI/ThemedPalette.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace quorvel::views {

using namespace std::chrono_literals;

namespace {

using Tag = PlanMarkdown::Kind::Tag;
using Range = PlanMarkdown::Range;
using LineState = PlanMarkdown::LineState;
using TableState = PlanMarkdown::TableState;

// Markup that Preview hides: drawn clear at a one-pixel size, its advance taken back by letter
// spacing, so it takes no width.
constexpr int kHidden = QTextFormat::UserProperty + 1;

// Sets the full set of font properties, so that merging the result over another format replaces
// its font entirely rather than mixing the two.
QTextCharFormat fontFormat(const char *name, qreal pixels)
{
    // The monospaced bold and italic faces are styles of the regular one.
    const QLatin1StringView face(name);
    const bool monoBold = face == QLatin1StringView("JetBrainsMono-Bold");
    const bool monoItalic = face == QLatin1StringView("JetBrainsMono-Italic");
    QFont font = ui::fontForPostScriptName(monoBold || monoItalic ? QStringLiteral("JetBrainsMono-Regular") : QString(face), pixels);
    if (monoBold)
        font.setWeight(QFont::Bold);
    if (monoItalic)
        font.setItalic(true);
    QTextCharFormat f;
    f.setFont(font, QTextCharFormat::FontPropertiesAll);
    return f;
}

QTextCharFormat colour(QColor c)
{
    QTextCharFormat f;
    f.setForeground(c);
    return f;
}

// The letter spacing is not set here because it depends on the character drawn; blockFormats finds
// these characters by the kHidden property and adds it.
QTextCharFormat hidden()
{
    QTextCharFormat f = fontFormat("IBMPlexSans", 1);
    f.setForeground(Qt::transparent);
    f.setProperty(kHidden, true);
    return f;
}

bool isFence(const QString &line)
{
    const QString t = line.trimmed();
    return t.startsWith(QLatin1String("```")) || t.startsWith(QLatin1String("~~~"));
}

// Qt separates paragraphs with U+2029 in raw and selected text. The swap is one character for one,
// so an offset into the result is also a position in the document; merging, washing and comment
// marking rely on that.
QString plainOf(QString raw)
{
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return raw;
}

} // namespace

// Only unresolved threads anchored to a passage are taken. The last field tells whether the thread
// is the open one, and it is false throughout when no thread is open.
std::vector<PlanCommentPassage> PlanCommentPassage::passages(const std::vector<CommentThread> &threads, const std::optional<QString> &openThread)
{
    std::vector<PlanCommentPassage> out;
    for (const CommentThread &t : threads) {
        const auto *p = t.anchor.passage();
        if (t.resolved || !p)
            continue;
        out.push_back({t.id, p->quote, p->prefix, p->suffix, p->line, openThread && *openThread == t.id});
    }
    return out;
}

// ---- highlighter ---------------------------------------------------------------------------

PlanHighlighter::PlanHighlighter(QTextDocument *document) : QSyntaxHighlighter(document)
{
    connect(&ui::EffectiveAppearance::instance(), &ui::EffectiveAppearance::schemeChanged, this, [this] {
        // The cached widths are tied to the document's revision, which a change of appearance does
        // not move, so they have to be dropped by hand.
        m_widths.clear();
        rehighlight();
        // The full pass already gave the rows their tables' current widths, so the tables it noted
        // need no second visit.
        m_moved.clear();
    });
}

void PlanHighlighter::setMarkdownMode(bool markdown)
{
    if (markdown == m_markdown)
        return;
    m_markdown = markdown;
    m_widths.clear();
    m_applied.clear();
    rehighlight();
    m_moved.clear();
}

QTextCharFormat PlanHighlighter::base() const
{
    QTextCharFormat f = m_markdown ? fontFormat("JetBrainsMono-Regular", 12) : fontFormat("IBMPlexSans", 14.95);
    f.setForeground(m_markdown ? ui::Palette::inkSecondary.current() : ui::Palette::ink.current());
    return f;
}

// Returns only the properties a kind changes, to be merged over what is there. An italic in
// Preview sets the slant alone and so keeps the font and size below it, while code swaps the whole
// font. An empty format, as for a table header in markdown mode, leaves the text as it was.
QTextCharFormat PlanHighlighter::formatOf(const PlanMarkdown::Kind &kind) const
{
    using namespace ui;
    QTextCharFormat f;
    if (m_markdown) {
        switch (kind.tag) {
        case Tag::heading:
        case Tag::bold:
            f = fontFormat("JetBrainsMono-Bold", 12);
            f.setForeground(Palette::ink.current());
            break;
        case Tag::mark:
        case Tag::bullet:
        case Tag::tableRule:
        case Tag::tablePipe:
            f = colour(Palette::inkFaint.current());
            break;
        case Tag::italic:
            f = fontFormat("JetBrainsMono-Italic", 12);
            f.setFontItalic(true);
            break;
        case Tag::code:
            f = fontFormat("JetBrainsMono-Regular", 12);
            f.setForeground(Palette::gold.color());
            break;
        case Tag::codeBlock:
            f = fontFormat("JetBrainsMono-Regular", 12);
            f.setForeground(Palette::inkSecondary.current());
            f.setBackground(Palette::sunken.current());
            break;
        case Tag::tableHeader:
            break;
        }
        return f;
    }
    switch (kind.tag) {
    case Tag::heading:
        // From level 3 on, a heading has the body's size and stands out by weight and ink alone.
        f = fontFormat("IBMPlexSans-SmBld", kind.level == 1 ? 19.55 : kind.level == 2 ? 17.25 : 14.95);
        f.setForeground(Palette::ink.current());
        break;
    case Tag::mark:
    case Tag::tableRule:
        f = hidden();
        break;
    case Tag::bullet:
        f = colour(Palette::inkMuted.current());
        break;
    case Tag::bold:
    case Tag::tableHeader:
        f = fontFormat("IBMPlexSans-SmBld", 14.95);
        f.setForeground(Palette::ink.current());
        break;
    case Tag::italic:
        f.setFontItalic(true);
        break;
    case Tag::code:
        f = fontFormat("JetBrainsMono-Regular", 13.8);
        f.setForeground(Palette::gold.color());
        break;
    case Tag::codeBlock:
        f = fontFormat("JetBrainsMono-Regular", 13.8);
        f.setForeground(Palette::inkSecondary.current());
        f.setBackground(Palette::sunken.current());
        break;
    case Tag::tablePipe:
        f = colour(Palette::inkFaint.current());
        break;
    }
    return f;
}

// Gives one format per character: the base format, with each span merged over it in order, so a
// later span wins where two overlap. Empty spans and those reaching past the text are skipped.
// Used both for styling and for measuring, which keeps the table widths in step with what is
// drawn.
std::vector<QTextCharFormat> PlanHighlighter::blockFormats(const QString &text, LineState before, bool nextIsRule, LineState *after) const
{
    const QTextCharFormat b = base();
    std::vector<QTextCharFormat> out(size_t(text.size()), b);
    std::vector<PlanMarkdown::Span> spans;
    const LineState state = PlanMarkdown::lineSpans(text, {0, text.size()}, before, nextIsRule, spans);
    if (after)
        *after = state;
    for (const PlanMarkdown::Span &s : spans) {
        if (s.range.end() > text.size() || s.range.length <= 0)
            continue;
        const QTextCharFormat f = formatOf(s.kind);
        for (qsizetype i = s.range.location; i < s.range.end(); ++i)
            out[size_t(i)].merge(f);
    }
    if (!m_markdown)
        for (qsizetype i = 0; i < text.size(); ++i)
            if (out[size_t(i)].boolProperty(kHidden)) {
                // Done after the merging, since the advance depends on the final font. A hidden
                // character 0.6 pixels wide gets a spacing of -0.6 and so takes no width.
                out[size_t(i)].setFontLetterSpacingType(QFont::AbsoluteSpacing);
                out[size_t(i)].setFontLetterSpacing(-QFontMetricsF(out[size_t(i)].font()).horizontalAdvance(text.at(i)));
            }
    return out;
}

// Adds up each character's advance and its letter spacing, cell by cell. Hidden markup cancels
// itself out, so a cell's width counts only what shows.
std::vector<qreal> PlanHighlighter::cellWidths(const QTextBlock &row, LineState before, bool nextIsRule) const
{
    const QString text = row.text();
    const std::vector<QTextCharFormat> formats = blockFormats(text, before, nextIsRule, nullptr);
    std::vector<qreal> out;
    for (const Range &cell : PlanMarkdown::cells(text, {0, text.size()})) {
        qreal w = 0;
        for (qsizetype i = cell.location; i < cell.end(); ++i) {
            const QTextCharFormat &f = formats[size_t(i)];
            w += QFontMetricsF(f.font()).horizontalAdvance(text.at(i));
            if (f.hasProperty(QTextFormat::FontLetterSpacing))
                w += f.fontLetterSpacing();
        }
        out.push_back(std::max<qreal>(0, w));
    }
    return out;
}

// Walks up through the rule and body lines to the header, reading the states stored when those
// lines were highlighted. This relies on highlighting running from top to bottom. The result is
// invalid when another kind of line comes first, and the row is then left unaligned.
QTextBlock PlanHighlighter::tableHeader(const QTextBlock &block) const
{
    for (QTextBlock b = block.previous(); b.isValid(); b = b.previous()) {
        const LineState s = LineState::unpacked(b.userState());
        if (s.table == TableState::headerSeen)
            return b;
        if (s.table != TableState::ruleSeen && s.table != TableState::inBody)
            break;
    }
    return {};
}

// Collects the header and the body rows, stepping over the rule line between them. It goes by the
// text and not by stored states, because the rows below have not been highlighted yet when the
// header asks for its widths.
std::vector<QTextBlock> PlanHighlighter::tableRows(const QTextBlock &header) const
{
    std::vector<QTextBlock> rows {header};
    for (QTextBlock b = header.next().next(); b.isValid(); b = b.next()) {
        const QString t = b.text();
        if (!t.contains(QLatin1Char('|')) || isFence(t))
            break;
        rows.push_back(b);
    }
    return rows;
}

// The widest cell of each column, cached under the header's block number for one document
// revision. Rows measuring 40, 60 and 55, 30 give 55, 60. A row with more cells than those before
// it adds columns.
const std::vector<qreal> &PlanHighlighter::columnWidths(const QTextBlock &header)
{
    TableWidths &cached = m_widths[header.blockNumber()];
    const int revision = document()->revision();
    if (cached.revision == revision)
        return cached.columns;
    cached.revision = revision;
    cached.columns.clear();
    bool first = true;
    for (const QTextBlock &row : tableRows(header)) {
        // The rows are measured in the state they will be styled in: the first as a header with a
        // rule below it, the others as body rows.
        const std::vector<qreal> cells = first ? cellWidths(row, {}, true) : cellWidths(row, {false, TableState::inBody}, false);
        first = false;
        if (cells.size() > cached.columns.size())
            cached.columns.resize(cells.size(), 0);
        for (size_t c = 0; c < cells.size(); ++c)
            cached.columns[c] = std::max(cached.columns[c], cells[c]);
    }
    return cached.columns;
}

void PlanHighlighter::highlightBlock(const QString &text)
{
    const QTextBlock block = currentBlock();
    const LineState before = LineState::unpacked(previousBlockState());
    // A line is a table header only by virtue of the rule under it, so styling a line means
    // looking at the next one.
    const bool nextIsRule = block.next().isValid() && PlanMarkdown::isTableRule(block.next().text());
    LineState after;
    std::vector<QTextCharFormat> formats = blockFormats(text, before, nextIsRule, &after);
    // When this differs from the block's earlier state, QSyntaxHighlighter goes on to the next
    // block, which is how a change carries down the lines that depend on it.
    setCurrentBlockState(after.packed());

    const bool row = after.table == TableState::headerSeen || after.table == TableState::inBody;
    if (!m_markdown && row) {
        const QTextBlock header = after.table == TableState::headerSeen ? block : tableHeader(block);
        if (header.isValid()) {
            const std::vector<qreal> columns = columnWidths(header);
            auto &applied = m_applied[header.blockNumber()];
            // Widths other than those last applied mean that the table's other rows are out of
            // line. The header is noted for followEdit to restyle them, as a block cannot restyle
            // its neighbours from here.
            if (applied != columns) {
                applied = columns;
                m_moved.push_back(header.blockNumber());
            }
            const std::vector<Range> cells = PlanMarkdown::cells(text, {0, text.size()});
            const std::vector<qreal> widths = cellWidths(block, before, nextIsRule);
            // The last cell gets no padding, since no column follows it.
            if (cells.size() >= 2)
                for (size_t c = 0; c + 1 < cells.size(); ++c) {
                    if (cells[c].length <= 0 || cells[c].end() > text.size() || c >= columns.size())
                        continue;
                    QTextCharFormat &last = formats[size_t(cells[c].end() - 1)];
                    const qreal spacing = last.hasProperty(QTextFormat::FontLetterSpacing) ? last.fontLetterSpacing() : 0;
                    last.setFontLetterSpacingType(QFont::AbsoluteSpacing);
                    // Letter spacing after a cell's last character serves as padding up to the
                    // column's width plus a gap of 8. In a column of 60, a cell 42.5 wide gets
                    // 25.5, so what follows starts 68 from the cell's start. Spacing already there
                    // is added in, or a hidden last character would get its width back.
                    last.setFontLetterSpacing(spacing + columns[c] - widths[c] + 8);
                }
        }
    }

    qsizetype start = 0;
    // Joins neighbours of equal format into one setFormat call. The loop runs one past the end to
    // flush the last run, and tests for the end first so as not to read beyond the formats. An
    // empty line sets nothing.
    for (qsizetype i = 1; i <= text.size(); ++i)
        if (i == text.size() || formats[size_t(i)] != formats[size_t(start)]) {
            setFormat(int(start), int(i - start), formats[size_t(start)]);
            start = i;
        }
}

// Finishes what QSyntaxHighlighter leaves undone after an edit, as it restyles the edited block
// and goes down from there. The line above is redone here because it may have become a table
// header, or ceased to be one, through the line below it.
void PlanHighlighter::followEdit(int position)
{
    QTextDocument *doc = document();
    if (!doc)
        return;
    const QTextBlock changed = doc->findBlock(position);
    if (changed.previous().isValid())
        rehighlightBlock(changed.previous());
    // Rows whose table's columns moved take the new widths; a second pass moves nothing more.
    for (int pass = 0; pass < 2 && !m_moved.empty(); ++pass) {
        std::vector<int> moved;
        // Restyling rows can add to m_moved, so the list is emptied before the work starts.
        moved.swap(m_moved);
        std::sort(moved.begin(), moved.end());
        moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
        for (int number : moved) {
            const QTextBlock header = doc->findBlockByNumber(number);
            // Block numbers shift when lines come or go, so a noted number may now belong to
            // another line.
            if (!header.isValid() || LineState::unpacked(header.userState()).table != TableState::headerSeen)
                continue;
            for (const QTextBlock &row : tableRows(header))
                rehighlightBlock(row);
        }
    }
    m_moved.clear();
}

// ---- text view -------------------------------------------------------------------------------

PlanTextEdit::PlanTextEdit(QWidget *parent) : QTextEdit(parent), m_highlighter(new PlanHighlighter(document()))
{
    setObjectName(QStringLiteral("PlanTextEdit"));
    setAccessibleName(QStringLiteral("Plan"));
    // Styled text that is pasted comes in as plain characters.
    setAcceptRichText(false);
    setUndoRedoEnabled(true);
    // Tab moves the focus on, as everywhere else in the window: a person reading the plan
    // never types a tab into it.
    setTabChangesFocus(true);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(64);
    // A word too long for the line runs on rather than breaking inside it.
    setWordWrapMode(QTextOption::WordWrap);
    document()->setUndoRedoEnabled(true);
    ui::setThemedColor(this, QPalette::Text, ui::Palette::ink);
    setCursorWidth(2);
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("PlanNotice"));
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setWordWrap(true);
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setFont(ui::Typography::caption.font());
    m_notice->setContentsMargins(12, 6, 12, 6);
    ui::setThemedStyleSheet(m_notice, QStringLiteral("QLabel { color: %1; background: %2; border-radius: 12px; }"),
                            {ui::Palette::goldText, ui::Palette::goldWash});
    m_notice->hide();
}

void PlanTextEdit::setNotice(const QString &words)
{
    if (words == m_notice->text() && m_notice->isVisible() == !words.isEmpty())
        return;
    m_notice->setText(words);
    m_notice->setAccessibleName(words);
    m_notice->setVisible(!words.isEmpty());
    placeNotice();
}

// isHidden looks at the label's own setting; isVisible would also be false while the editor itself
// is not on screen.
QString PlanTextEdit::notice() const { return m_notice->isHidden() ? QString() : m_notice->text(); }

// Centres the notice near the top, up to 560 wide with at least 16 on either side: an editor 400
// wide gives 368 at x = 16, one 1000 wide gives 560 at x = 220. The height follows from the
// wrapped words, so this runs after a change of words as well as after a resize.
void PlanTextEdit::placeNotice()
{
    if (m_notice->isHidden())
        return;
    const int w = std::min(width() - 32, 560);
    const int h = m_notice->heightForWidth(w);
    m_notice->setGeometry((width() - w) / 2, 12, w, h > 0 ? h : m_notice->sizeHint().height());
    m_notice->raise();
}

void PlanTextEdit::setLocked(bool locked)
{
    m_locked = locked;
    setReadOnly(locked);
    // Replaces the flags setReadOnly has just chosen, so it has to come second. A locked plan can
    // still be selected by mouse and keyboard, and so copied.
    if (locked)
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    else
        setTextInteractionFlags(Qt::TextEditorInteraction);
    viewport()->setCursor(locked ? Qt::ArrowCursor : Qt::IBeamCursor);
}

QMimeData *PlanTextEdit::createMimeDataFromSelection() const
{
    // Plain text only: the styling is the editor's, never the plan's.
    auto *data = new QMimeData;
    data->setText(plainOf(textCursor().selectedText()));
    return data;
}

void PlanTextEdit::resizeEvent(QResizeEvent *event)
{
    // Limits the text to a column of 1240. At a width of 1600 the inset is 180, of which 116 is
    // viewport margin and 64 the document's own; at 1000 the viewport margin is 0.
    const int inset = std::max((width() - 1240) / 2, 64);
    if (inset != m_inset) {
        m_inset = inset;
        setViewportMargins(inset - 64, 0, inset - 64, 0);
    }
    // In a narrow pane (beside the comments column, say) the 64-point margin gives way, down
    // to 12, before the text's own room does.
    const qreal margin = std::clamp<qreal>((width() - 320) / 2.0, 12, 64);
    if (document()->documentMargin() != margin) {
        // The document reports the new margin through contentsChange within the call, so the flag
        // has to be up before it and down after.
        m_settingMargin = true;
        document()->setDocumentMargin(margin);
        m_settingMargin = false;
    }
    QTextEdit::resizeEvent(event);
    placeNotice();
}

// Remembers the comment under the pointer; the release decides whether it opens. The position is
// the nearest gap between characters, so a click on the right half of a passage's last character
// yields its end, which therefore counts too: a passage at 10 of length 5 takes 10 to 15. Where
// passages overlap, the first in the list wins.
void PlanTextEdit::mousePressEvent(QMouseEvent *event)
{
    const int index = cursorForPosition(event->position().toPoint()).position();
    m_pressedComment.reset();
    for (const CommentRange &c : m_commentRanges)
        if ((c.range.location <= index && index < c.range.end()) || (c.range.length > 0 && c.range.end() == index && index >= 1)) {
            m_pressedComment = c.id;
            break;
        }
    QTextEdit::mousePressEvent(event);
}

void PlanTextEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QTextEdit::mouseReleaseEvent(event);
    const std::optional<QString> hit = std::exchange(m_pressedComment, std::nullopt);
    // The base class has settled the selection by now, so dragging across a passage selects text
    // and opens nothing.
    if (hit && !textCursor().hasSelection())
        emit commentOpened(*hit);
}

void PlanTextEdit::keyPressEvent(QKeyEvent *event)
{
    // Cut in a locked editor copies and removes nothing.
    if (m_locked && event->matches(QKeySequence::Cut)) {
        copy();
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

// ---- coordinator ------------------------------------------------------------------------------

PlanEditorCoordinator::PlanEditorCoordinator(PlanTextEdit *view, QObject *parent) : QObject(parent), m_view(view)
{
    m_save.setSingleShot(true);
    m_unwash.setSingleShot(true);
    m_revision = view->document()->revision();
    // Changes made under m_replacing return before the revision is noted, so the code making them
    // has to record it afterwards.
    connect(view->document(), &QTextDocument::contentsChange, this, [this](int position, int, int) {
        if (!m_view || m_replacing)
            return;
        // Restyling moves no revision. The editor's new margin (following the pane's width)
        // moves it with the characters as they were: only the person's typing is an edit.
        const int revision = m_view->document()->revision();
        if (revision == m_revision)
            return;
        m_revision = revision;
        if (m_view->isSettingMargin())
            return;
        m_view->highlighter()->followEdit(position);
        textDidChange();
    });
    connect(&m_save, &QTimer::timeout, this, [this] {
        // The service refuses a write while it writes the plan itself: the edit waits for the
        // writing to end and then goes out merged onto what was written.
        if (m_view && m_view->isLocked() && !m_pendingText && m_pendingSession == m_sessionId) {
            m_saveAfterLock = true;
            return;
        }
        m_typing = false;
        const auto session = std::exchange(m_pendingSession, std::nullopt);
        const bool own = !m_pendingText;
        const QString text = m_pendingText ? *m_pendingText : (m_view ? plainOf(m_view->document()->toRawText()) : QString());
        m_pendingText.reset();
        if (session)
            emit edited(*session, text);
        // Text read from the live document becomes the base of the next merge. A captured text
        // does not, because the document may have been replaced since.
        if (own && session == m_sessionId)
            m_base = text;
    });
    connect(&m_unwash, &QTimer::timeout, this, [this] {
        m_washed.clear();
        applySelections();
    });
}

// The lock's message comes first. m_keptBoth stays set meanwhile, so its message appears once the
// lock ends, unless new typing has cleared it.
void PlanEditorCoordinator::showNotice()
{
    if (!m_view)
        return;
    if (m_view->isLocked())
        m_view->setNotice(QStringLiteral("The agent is writing the plan. You can edit it again when it finishes."));
    else if (m_keptBoth)
        m_view->setNotice(QStringLiteral("The plan changed on disk in the lines you were editing. Both versions are kept: the new lines first, then yours."));
    else
        m_view->setNotice(QString());
}

// Needs m_base to be set, which sync checks. The outside text becomes the new base at once, since
// whatever still differs from it is now the person's pending edit.
void PlanEditorCoordinator::mergeOutside(const QString &current, const QString &text)
{
    const PlanMerge merged = PlanMerge::merge(*m_base, current, text);
    m_base = text;
    if (merged.keptBoth)
        m_keptBoth = true;
    if (merged.text == current)
        return;
    // Only the stretch that differs is replaced, through a cursor, so the person's caret and
    // selection move with the text around them.
    qsizetype head = 0;
    const qsizetype shorter = std::min(current.size(), merged.text.size());
    while (head < shorter && current[head] == merged.text[head])
        ++head;
    qsizetype tail = 0;
    // The tail may not reach into the head, or repeated characters would count twice. From "aa" to
    // "aaa" the head is 2 and the tail 0, so a single "a" goes in at 2.
    while (tail < shorter - head && current[current.size() - 1 - tail] == merged.text[merged.text.size() - 1 - tail])
        ++tail;
    m_replacing = true;
    QTextCursor edit(m_view->document());
    edit.setPosition(int(head));
    edit.setPosition(int(current.size() - tail), QTextCursor::KeepAnchor);
    edit.insertText(merged.text.mid(head, merged.text.size() - tail - head));
    m_replacing = false;
    m_revision = m_view->document()->revision();
    m_view->highlighter()->followEdit(int(head));
    markComments();
    wash(PlanMarkdown::changedLines(merged.text, current));
}

void PlanEditorCoordinator::textDidChange()
{
    // A new round of editing: what the last merge said is behind the person now.
    if (!m_typing && m_keptBoth) {
        m_keptBoth = false;
        showNotice();
    }
    m_typing = true;
    if (!m_comments.empty())
        markComments();
    // The text goes out as it stands when the save fires; a replacement before then keeps it.
    m_pendingSession = m_sessionId;
    m_pendingText.reset();
    // Each change restarts the countdown, so the edit goes out once typing has paused for
    // saveDelay.
    m_save.start(saveDelay);
}

// Freezes what a pending save has to send, just before the document is replaced. The guard keeps
// an earlier capture from being overwritten by text the person did not type.
void PlanEditorCoordinator::captureSaveText()
{
    if (m_save.isActive() && !m_pendingText && m_view)
        m_pendingText = plainOf(m_view->document()->toRawText());
}

void PlanEditorCoordinator::update(const QString &text, bool isWriting, bool isCut, bool markdown, const QString &sessionId,
                                   const std::vector<PlanCommentPassage> &comments)
{
    // Compared before the list is taken over; a difference makes sync mark the passages anew even
    // when the text is unchanged.
    const bool changed = comments != m_comments;
    m_comments = comments;
    if (isCut && m_view && sessionId == m_sessionId && (m_typing || m_saveAfterLock)) {
        // The lock of a cut plan never ends, so an edit cannot wait for it, and merged onto the
        // cut text it would carry the cut: it goes out as typed, now, and is refused in words.
        m_pendingText = plainOf(m_view->document()->toRawText());
        m_saveAfterLock = false;
        m_typing = false;
        m_save.start(0ms);
    }
    sync(text, isWriting || isCut, markdown, sessionId, changed);
}

void PlanEditorCoordinator::sync(const QString &text, bool isLocked, bool markdown, const QString &sessionId, bool force)
{
    if (!m_view)
        return;
    // Has to be worked out before the mode and session are stored below, or the comparisons would
    // find no change.
    const bool needsRestyle = force || markdown != m_markdown || sessionId != m_sessionId || m_view->highlighter()->isMarkdown() != markdown;
    m_markdown = markdown;
    if (sessionId != m_sessionId) {
        // A save held back by the other session's writing goes to that session as typed.
        if (m_saveAfterLock) {
            m_pendingText = plainOf(m_view->document()->toRawText());
            m_saveAfterLock = false;
            m_save.start(0ms);
        }
        m_sessionId = sessionId;
        // Forgetting the last incoming text forces a comparison even if both sessions have the
        // same text, and without a base nothing typed in one session can be merged into the other.
        // A pending save still carries the old session's id.
        m_incoming.reset();
        m_base.reset();
        m_typing = false;
        m_keptBoth = false;
    }
    if (isLocked != m_view->isLocked())
        m_view->setLocked(isLocked);
    bool restyled = false;
    // Acts only on text that differs from the last delivery, so repeated updates do not overwrite
    // an edit in progress.
    if (!m_incoming || *m_incoming != text) {
        const QString current = plainOf(m_view->document()->toRawText());
        m_incoming = text;
        // The outside text has caught up with the editor, as after a save: only the base moves,
        // and the caret is not touched.
        if (current == text) {
            m_base = text;
        } else if (m_typing && m_base) {
            // The person's edit has not gone out yet: it is merged onto the new text, line by
            // line from the text it started from, and the pending save hands out the merge.
            mergeOutside(current, text);
            restyled = true;
        } else if (isLocked) {
            replaceText(text);
            // The changed lines are tinted only when there was text before; otherwise a first load
            // would light up whole.
            if (!current.isEmpty())
                wash(PlanMarkdown::changedLines(text, current));
            m_typing = false;
            restyled = true;
        } else if (!m_typing) {
            replaceText(text);
            restyled = true;
        }
    }
    if (needsRestyle && !restyled)
        restyle();
    showNotice();
    // Restarts the save that the timer held back during the lock. It then sends the live document,
    // including anything merged in meanwhile.
    if (!isLocked && m_saveAfterLock) {
        m_saveAfterLock = false;
        m_save.start(0ms);
    }
}

// Swaps in the whole text, which also resets the undo history. The pending edit is captured first,
// and the caret and scroll position are put back after.
void PlanEditorCoordinator::replaceText(const QString &text)
{
    captureSaveText();
    const int location = m_view->textCursor().selectionStart();
    const int scrollV = m_view->verticalScrollBar()->value();
    const int scrollH = m_view->horizontalScrollBar()->value();
    m_replacing = true;
    m_view->highlighter()->setMarkdownMode(m_markdown);
    m_view->setPlainText(text);
    m_replacing = false;
    m_base = text;
    m_revision = m_view->document()->revision();
    m_view->highlighter()->followEdit(0);
    markComments();
    QTextCursor cursor = m_view->textCursor();
    // characterCount includes the closing paragraph separator, hence the -1. A caret at 500 lands
    // at 200 when the new text has 200 characters.
    cursor.setPosition(std::min(location, int(m_view->document()->characterCount() - 1)));
    m_view->setTextCursor(cursor);
    // Comes after setTextCursor, which can scroll the caret into view.
    m_view->verticalScrollBar()->setValue(scrollV);
    m_view->horizontalScrollBar()->setValue(scrollH);
}

// setMarkdownMode does nothing when the mode is the same, so a change of comments alone costs only
// the marking.
void PlanEditorCoordinator::restyle()
{
    m_view->highlighter()->setMarkdownMode(m_markdown);
    markComments();
}

// New ranges replace the old ones and restart the fading timer; an empty list leaves a running
// wash alone.
void PlanEditorCoordinator::wash(const std::vector<PlanMarkdown::Range> &ranges)
{
    if (ranges.empty())
        return;
    m_washed = ranges;
    applySelections();
    m_unwash.start(washDuration);
}

// Looks each quote up again in the current text, so marks follow their passages through edits. A
// passage that is not found gets neither an underline nor a clickable range. The view receives the
// same ranges as are drawn, which keeps clicks and marks in agreement.
void PlanEditorCoordinator::markComments()
{
    m_commentSelections.clear();
    std::vector<PlanTextEdit::CommentRange> ranges;
    if (!m_comments.empty()) {
        const QString text = plainOf(m_view->document()->toRawText());
        for (const PlanCommentPassage &p : m_comments) {
            const auto found = passageRange(text, p.quote, p.prefix, p.suffix, p.line);
            if (!found || found->start + found->length > text.size())
                continue;
            QTextEdit::ExtraSelection s;
            s.cursor = QTextCursor(m_view->document());
            s.cursor.setPosition(int(found->start));
            s.cursor.setPosition(int(found->start + found->length), QTextCursor::KeepAnchor);
            s.format.setFontUnderline(true);
            s.format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
            s.format.setUnderlineColor(ui::Palette::blue.color());
            s.format.setBackground(ui::Palette::blue.opacity(p.isOpen ? 0.24 : 0.1));
            m_commentSelections << s;
            ranges.push_back({p.id, {found->start, found->length}});
        }
    }
    m_view->setCommentRanges(std::move(ranges));
    applySelections();
}

// setExtraSelections replaces the whole list, so comment marks and washed lines have to be handed
// over together. Extra selections lie over the document without changing its text or revision, so
// this never looks like an edit.
void PlanEditorCoordinator::applySelections()
{
    if (!m_view)
        return;
    QList<QTextEdit::ExtraSelection> all = m_commentSelections;
    const int length = m_view->document()->characterCount() - 1;
    for (const Range &r : m_washed) {
        // Washed ranges are offsets from when the wash began, and typing may have shortened the
        // text since.
        if (r.end() > length)
            continue;
        QTextEdit::ExtraSelection s;
        s.cursor = QTextCursor(m_view->document());
        s.cursor.setPosition(int(r.location));
        s.cursor.setPosition(int(r.end()), QTextCursor::KeepAnchor);
        s.format.setBackground(ui::Palette::gold.opacity(0.14));
        all << s;
    }
    m_view->setExtraSelections(all);
}

} // namespace quorvel::views
