#include "Features/Feed/Views/AgentTextView.h"

#include "Features/Feed/Views/AgentTableLayout.h"
#include "Features/Feed/Views/BlockColumn.h"
#include "Features/Feed/Views/CodeBlockViews.h"
#include "Features/Terminal/Model/EmojiText.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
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
            QString escaped = piece.text.toHtmlEscaped();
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
        AttributedText::Run cut = run;
        cut.text = ui::displayCut(run.text, Qt::ElideRight, int(left)) + QChar(0x2026);
        out.append(cut);
        break;
    }
    return out;
}

} // namespace

MarkdownLabel::MarkdownLabel(const AttributedText &text, QWidget *parent)
    : QLabel(parent), m_text(text)
{
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setOpenExternalLinks(true);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setContentsMargins(0, 0, 0, 0);
    setText(AgentTextView::html(shownPart(text)));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

namespace {

QSizeF documentSize(const QString &html, const QFont &font, qreal width)
{
    QTextDocument doc;
    doc.setDefaultFont(font);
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
    if (key != m_measuredFont) {
        m_measured.clear();
        m_measuredFont = key;
    }
    if (const auto found = m_measured.constFind(width); found != m_measured.constEnd())
        return *found;
    if (m_measured.size() > 8)
        m_measured.clear();
    const QSizeF size = documentSize(text(), font(), width < 0 ? -1 : qreal(width));
    m_measured.insert(width, size);
    return size;
}

QSize MarkdownLabel::sizeHint() const
{
    const QSizeF s = measured(-1);
    return {int(std::ceil(s.width())), int(std::ceil(s.height()))};
}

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
      m_column(new BlockColumn(this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    rebuild();
}

void AgentTextView::setMarkdown(const QString &markdown)
{
    if (markdown == m_markdown)
        return;
    m_markdown = markdown;
    rebuild();
}

void AgentTextView::rebuild()
{
    m_column->clearBlocks();
    m_blocks.clear();
    for (const auto &block : AgentText::parse(m_markdown)) {
        QWidget *view = nullptr;
        bool fills = true;
        int extra = 0;
        switch (block.kind) {
        case AgentText::Block::Kind::text:
            view = new MarkdownLabel(block.styled, this);
            break;
        case AgentText::Block::Kind::heading: {
            // The large heading applies its own face; the other keeps the surrounding font
            // and makes every run bold, italic and code parts included.
            auto *label = new MarkdownLabel(
                m_largeHeadings ? block.styled : block.styled.adding(InlineIntent::stronglyEmphasized), this);
            if (m_largeHeadings)
                label->setFont(Typography::bodyStrong.font());
            view = label;
            extra = BlockColumn::headingExtra;
            break;
        }
        case AgentText::Block::Kind::table:
            // Header cells are all bold: no code or italic styling shows there.
            view = new AgentTableView(block.table, [](const AttributedText &cell, bool heading, QWidget *parent) -> QWidget * {
                return new MarkdownLabel(heading ? cell.withIntent(InlineIntent::stronglyEmphasized) : cell, parent);
            }, this);
            fills = false;
            break;
        case AgentText::Block::Kind::code:
            view = new CodeBlockView(block.code, block.language, Typography::mono.font(), false, this);
            // One element for assistive technology: the code with its language.
            view->setAccessibleName(block.language ? *block.language + QStringLiteral(": ") + block.code
                                                   : block.code);
            break;
        }
        m_column->addBlock(view, fills, extra);
        view->show();
        m_blocks.append(view);
    }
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
    if (event->type() == QEvent::FontChange)
        m_column->invalidate();
}

} // namespace quorvel
