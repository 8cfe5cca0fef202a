/*
 * Turns agent markdown into a column of rich text labels, tables and code blocks, whose views are
 * made when the column asks for them. rebuild() parses the markdown into m_blocks and gives the
 * column one entry per block, with a factory and size estimates. The factories hold an index and
 * go through makeBlock(), so m_blocks and the column's entries have to be replaced together.
 * Styled text passes through shownPart() and html() into a MarkdownLabel, which measures its HTML
 * in a QTextDocument and keeps the sizes by width and font. Table cells are such labels too.
 */
#include "Features/Feed/Views/AgentTextView.h"

#include "Features/Feed/Views/AgentTableLayout.h"
#include "Features/Feed/Views/CodeBlockViews.h"
#include "Features/Terminal/Model/EmojiText.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Controls/LazyColumn.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QVBoxLayout>
#include <QTextDocument>

#include <cmath>

namespace quorvel {

using namespace ui;

// ---- labels --------------------------------------------------------------------------

QString AgentTextView::html(const AttributedText &text)
{
    QString out;
    for (const auto &run : text.runs) {
        QString part;
        for (const emoji::Run &piece : emoji::runs(run.text)) {
            // Escaped before any tag is added, so that markup in the agent's text shows as
            // characters while the tags written here stay tags.
            QString escaped = piece.text.toHtmlEscaped();
            // The emoji span is the innermost, so its font also wins within a code run, whose own
            // span is put around it later.
            part += piece.emoji ? QStringLiteral("<span style=\"font-family:'%1';\">").arg(QLatin1String(emoji::family))
                                      + escaped + QStringLiteral("</span>")
                                : escaped;
        }
        part.replace(u'\n', QStringLiteral("<br>"));
        // Keep every space as written.
        part.replace(QStringLiteral("  "), QStringLiteral("&nbsp; "));
        if (run.intent.testFlag(InlineIntent::code))
            part = QStringLiteral("<span style=\"font-family:'JetBrains Mono',monospace;\">") + part
                   + QStringLiteral("</span>");
        if (run.intent.testFlag(InlineIntent::emphasized))
            part = QStringLiteral("<i>") + part + QStringLiteral("</i>");
        if (run.intent.testFlag(InlineIntent::stronglyEmphasized))
            part = QStringLiteral("<b>") + part + QStringLiteral("</b>");
        if (run.intent.testFlag(InlineIntent::strikethrough))
            part = QStringLiteral("<s>") + part + QStringLiteral("</s>");
        // The link colour is written out: rich text would otherwise bake in the
        // application palette's link colour when the text is read.
        if (run.link)
            part = QStringLiteral("<a href=\"") + run.link->toString(QUrl::FullyEncoded).toHtmlEscaped()
                   + QStringLiteral("\" style=\"color:") + Palette::blue.color().name()
                   + QStringLiteral(";\">") + part + QStringLiteral("</a>");
        out += part;
    }
    return out;
}

namespace {

// A paragraph is laid out as one rich text document: only the first runs up to the wrapped
// display limit go into it, so an agent's endless line cannot hold the window.
AttributedText shownPart(const AttributedText &text)
{
    AttributedText out;
    qsizetype left = ui::wrappedDisplayLimit;
    for (const AttributedText::Run &run : text.runs) {
        if (run.text.size() <= left) {
            out.append(run);
            left -= run.text.size();
            continue;
        }
        // Cutting a copy of the run keeps its styling and link on the part that is shown.
        AttributedText::Run cut = run;
        cut.text = ui::displayCut(run.text, Qt::ElideRight, int(left)) + QChar(0x2026);
        out.append(cut);
        break;
    }
    return out;
}

} // namespace

// Keeps the text it was given in m_text, while the HTML on show is built from the part within the
// display limit. The sizes reported to layouts come from measured(), not from QLabel.
MarkdownLabel::MarkdownLabel(const AttributedText &text, QWidget *parent)
    : QLabel(parent), m_text(text)
{
    // Set explicitly, since QLabel would otherwise guess from the content whether the text is
    // rich.
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setOpenExternalLinks(true);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setContentsMargins(0, 0, 0, 0);
    setText(AgentTextView::html(shownPart(text)));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag layouts would not ask heightForWidth(), and wrapped text would get the
    // height of its unwrapped lines.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

namespace {

// Lays the HTML out in a throwaway document. A negative width means no wrapping, so lines end only
// at explicit breaks; the width returned is what the text really uses, which can be less than what
// was offered.
QSizeF documentSize(const QString &html, const QFont &font, qreal width)
{
    QTextDocument doc;
    doc.setDefaultFont(font);
    // A document has a margin by default, which would make each size larger than the text.
    doc.setDocumentMargin(0);
    doc.setHtml(html);
    doc.setTextWidth(width);
    if (width < 0)
        return {doc.idealWidth(), doc.size().height()};
    return {doc.idealWidth(), doc.size().height()};
}

} // namespace

QSizeF MarkdownLabel::measured(int width) const
{
    // Layouts ask again and again at the same few widths; the document is built once per width.
    const QString key = font().key();
    // Sizes from another font are worthless, so a font change, whether set here or inherited,
    // empties the cache at the next question. The text is not part of the key: the sizes hold
    // because it is set once, in the constructor.
    if (key != m_measuredFont) {
        m_measured.clear();
        m_measuredFont = key;
    }
    if (const auto found = m_measured.constFind(width); found != m_measured.constEnd())
        return *found;
    // Keeps the cache small while a window is being resized through many widths. The unwrapped
    // size lives in it too, under the width -1.
    if (m_measured.size() > 8)
        m_measured.clear();
    const QSizeF size = documentSize(text(), font(), width < 0 ? -1 : qreal(width));
    m_measured.insert(width, size);
    return size;
}

// The size of the text without wrapping, rounded up so that no part of a pixel is lost.
QSize MarkdownLabel::sizeHint() const
{
    const QSizeF s = measured(-1);
    return {int(std::ceil(s.width())), int(std::ceil(s.height()))};
}

// The label may be squeezed to any width. The height is that of the unwrapped text, since
// narrowing can only add lines.
QSize MarkdownLabel::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

int MarkdownLabel::heightForWidth(int width) const
{
    return int(std::ceil(measured(width).height()));
}

// ---- the view ------------------------------------------------------------------------

AgentTextView::AgentTextView(QString markdown, bool largeHeadings, QWidget *parent)
    : QWidget(parent), m_markdown(std::move(markdown)), m_largeHeadings(largeHeadings),
      m_column(new LazyColumn(this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Keeps the column's minimum size from being forced on this view, which reports a minimum of
    // zero.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(m_column);
    rebuild();
}

// Unchanged text returns early, so the views already made survive; any other text is parsed again
// and all the column's blocks are replaced.
void AgentTextView::setMarkdown(const QString &markdown)
{
    if (markdown == m_markdown)
        return;
    m_markdown = markdown;
    rebuild();
}

QList<QWidget *> AgentTextView::blockViews() const
{
    QList<QWidget *> out;
    // The column gives null for a block that has no view at the moment, so the result can be
    // shorter than the list of blocks.
    for (int i = 0; i < m_column->count(); ++i)
        if (QWidget *view = m_column->view(i))
            out.append(view);
    return out;
}

// Called through the column's entries, possibly long after rebuild(); the index must therefore
// refer to the current m_blocks.
QWidget *AgentTextView::makeBlock(int index, QWidget *parent)
{
    const AgentText::Block &block = m_blocks.at(index);
    switch (block.kind) {
    case AgentText::Block::Kind::text:
        return new MarkdownLabel(block.styled, parent);
    case AgentText::Block::Kind::heading: {
        // The large heading applies its own face; the other keeps the surrounding font
        // and makes every run bold, italic and code parts included.
        auto *label = new MarkdownLabel(
            m_largeHeadings ? block.styled : block.styled.adding(InlineIntent::stronglyEmphasized), parent);
        // Setting the font after the HTML is harmless: the HTML names no base font, and measured()
        // notices the new font key.
        if (m_largeHeadings)
            label->setFont(Typography::bodyStrong.font());
        return label;
    }
    // The table view keeps this factory and calls it again for each further page of rows. It
    // captures nothing, so it does not depend on the block or on this view.
    case AgentText::Block::Kind::table:
        // Header cells are all bold: no code or italic styling shows there.
        return new AgentTableView(block.table, [](const AttributedText &cell, bool heading, QWidget *parent) -> QWidget * {
            return new MarkdownLabel(heading ? cell.withIntent(InlineIntent::stronglyEmphasized) : cell, parent);
        }, parent);
    case AgentText::Block::Kind::code: {
        auto *view = new CodeBlockView(block.code, block.language, Typography::mono.font(), false, parent);
        // One element for assistive technology: the code with its language.
        view->setAccessibleName(block.language ? *block.language + QStringLiteral(": ") + block.code : block.code);
        return view;
    }
    }
    return nullptr;
}

void AgentTextView::rebuild()
{
    m_blocks = AgentText::parse(m_markdown);
    QList<LazyBlock> blocks;
    blocks.reserve(m_blocks.size());
    for (int i = 0; i < m_blocks.size(); ++i) {
        const AgentText::Block &block = m_blocks.at(i);
        LazyBlock lazy;
        // Holds the index, not the block, because a reference into m_blocks would dangle after the
        // next parse.
        lazy.make = [this, i](QWidget *parent) { return makeBlock(i, parent); };
        // Estimated in the view's own font; the measure of a made block corrects it.
        switch (block.kind) {
        case AgentText::Block::Kind::text:
        case AgentText::Block::Kind::heading: {
            // Shared by the height and width functions, so that the text is examined once however
            // often they are called or copied. The font is read at each call, which keeps the
            // estimate right after a font change.
            const auto estimate = std::make_shared<TextEstimate>(block.styled.string());
            lazy.estimateHeight = [this, estimate](int width) { return estimate->height(font(), width); };
            lazy.estimateWidth = [this, estimate] { return estimate->width(font()); };
            lazy.plainText = [this, i] { return m_blocks.at(i).styled.string(); };
            lazy.fillsWidth = true;
            lazy.extraTop = block.kind == AgentText::Block::Kind::heading ? LazyColumn::headingExtra : 0;
            break;
        }
        case AgentText::Block::Kind::table: {
            // Only the first page of rows is made at first, plus the header. For 250 rows and a
            // line spacing of 16 the estimate is 101 * (16 + 9) + 32 = 2557, the 32 being added
            // only when the table is paged.
            const qsizetype rows = std::min<qsizetype>(block.table.rows.size(), AgentTableView::rowPage) + 1;
            const bool paged = block.table.rows.size() > AgentTableView::rowPage;
            qsizetype chars = 0;
            // The width is guessed from the header alone, which avoids going through the body of a
            // long table. Headers "Name" and "Size" count as 8 + 8 = 16 average characters.
            for (const AttributedText &cell : block.table.header)
                chars += cell.string().size() + 4;
            lazy.estimateHeight = [this, rows, paged](int) {
                return int(rows) * (fontMetrics().lineSpacing() + 9) + (paged ? 32 : 0);
            };
            lazy.estimateWidth = [this, chars] { return int(chars) * fontMetrics().averageCharWidth(); };
            break;
        }
        case AgentText::Block::Kind::code: {
            const auto estimate = std::make_shared<TextEstimate>(block.code);
            const bool labelled = block.language.has_value();
            // Width plays no part: each line of code counts once, as if unwrapped. Ten lines at a
            // spacing of 16 give 160 + 24 = 184, and a block with a language adds the font height
            // plus 6.
            lazy.estimateHeight = [estimate, labelled](int) {
                const QFontMetrics metrics(Typography::mono.font());
                return estimate->lines * metrics.lineSpacing() + 24 + (labelled ? metrics.height() + 6 : 0);
            };
            lazy.estimateWidth = [estimate] { return estimate->width(Typography::mono.font()) + 60; };
            lazy.plainText = [this, i] { return m_blocks.at(i).code; };
            lazy.fillsWidth = true;
            break;
        }
        }
        blocks.append(std::move(lazy));
    }
    // Comes after m_blocks is complete, since the column may call the new entries from here on.
    m_column->setBlocks(std::move(blocks));
    updateGeometry();
}

QSize AgentTextView::sizeHint() const
{
    return m_column->sizeHint();
}

QSize AgentTextView::minimumSizeHint() const
{
    return {0, 0};
}

int AgentTextView::heightForWidth(int width) const
{
    return m_column->heightForWidth(width);
}

void AgentTextView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // No rebuild is needed: the estimates read the font when called and the labels measure again
    // under the new font, so it is enough that layouts ask for the sizes anew.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

} // namespace quorvel
