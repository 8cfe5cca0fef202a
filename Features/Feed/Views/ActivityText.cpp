#include "Features/Feed/Views/ActivityText.h"

#include "Features/Feed/Views/AgentTableLayout.h"
#include "Features/Feed/Views/BlockColumn.h"
#include "Features/Feed/Views/CodeBlockViews.h"
#include "Features/Terminal/Model/EmojiText.h"
#include "UI/Appearance.h"
#include "UI/Controls/TextExcerpt.h"
#include "UI/Selection/SelectableText.h"
#include "UI/Selection/SelectionSurface.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QEvent>
#include <QFutureWatcher>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

using namespace ui;

PieceStyle::PieceStyle(const QColor &c, qreal size)
    : color(c),
      regular(applicationFontOr("IBMPlexSans", size)),
      bold(applicationFontOr("IBMPlexSans-SmBld", size)),
      mono(applicationFontOr("JetBrainsMono-Regular", 12))
{
}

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
      m_largeHeadings(largeHeadings), m_column(new BlockColumn(this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&EffectiveAppearance::instance(), &EffectiveAppearance::schemeChanged, this,
            &ActivityText::rebuild);
    reread();
}

QFont ActivityText::feedFont()
{
    return Typography::bodyFixed.font();
}

void ActivityText::setMarkdown(const QString &markdown)
{
    if (markdown == m_markdown)
        return;
    m_markdown = markdown;
    reread();
}

QList<QWidget *> ActivityText::blockViews() const
{
    return m_blocks;
}

void ActivityText::reread()
{
    const int reading = ++m_reading;
    m_parsed.reset();
    if (m_markdown.size() < parsedAwayFrom) {
        m_parsed = AgentText::parse(m_markdown);
        rebuild();
        return;
    }
    // The views of the text before stay out: they show what is no longer the text.
    rebuild();
    auto *watcher = new QFutureWatcher<QList<AgentText::Block>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, reading] {
        watcher->deleteLater();
        if (reading != m_reading)
            return;
        m_parsed = watcher->result();
        rebuild();
    });
    watcher->setFuture(QtConcurrent::run([markdown = m_markdown] { return AgentText::parse(markdown); }));
}

void ActivityText::rebuild()
{
    m_column->clearBlocks();
    m_blocks.clear();
    if (!m_parsed) {
        updateGeometry();
        return;
    }
    const QColor color = m_color.current();
    const PieceStyle style(color, m_size);
    const PieceStyle headingStyle(color, m_largeHeadings ? 15 : m_size);
    int blocks = 0;
    bool cut = false;
    for (const auto &block : *m_parsed) {
        if (++blocks > shownBlocks) {
            cut = true;
            break;
        }
        QWidget *view = nullptr;
        bool fills = false;
        int extra = 0;
        switch (block.kind) {
        case AgentText::Block::Kind::text: {
            auto *piece = SelectableText{style.piece(headOf(block.styled, styledParagraph, &cut), false), true}.make(this);
            piece->setFont(style.regular);
            view = piece;
            break;
        }
        case AgentText::Block::Kind::heading: {
            auto *piece = SelectableText{headingStyle.piece(headOf(block.styled, styledParagraph, &cut), true), true}.make(this);
            piece->setFont(headingStyle.bold);
            view = piece;
            extra = BlockColumn::headingExtra;
            break;
        }
        case AgentText::Block::Kind::table:
            view = new AgentTableView(block.table, [style](const AttributedText &cell, bool heading, QWidget *parent) -> QWidget * {
                auto *piece = SelectableText{style.piece(cell, heading), true}.make(parent);
                piece->setFont(style.regular);
                return piece;
            }, this);
            break;
        case AgentText::Block::Kind::code:
            view = new CodeBlockView(block.code, block.language,
                                     applicationFontOr("JetBrainsMono-Regular", 11), true, this);
            fills = true;
            break;
        }
        m_column->addBlock(view, fills, extra);
        view->show();
        m_blocks.append(view);
        if (auto *piece = qobject_cast<SelectablePieceView *>(view); piece && piece->isCut())
            addShowMore(piece);
    }
    if (cut)
        addShowAll();
    updateGeometry();
}

void ActivityText::addShowAll()
{
    auto *all = new ShowAllButton(m_markdown, excerptOf(m_markdown, bodyExcerpt), QStringLiteral("Entry"), feedFont(), this);
    markSelectionSurfaceHole(all);
    m_column->addBlock(all, false, 0);
    all->show();
}

void ActivityText::addShowMore(SelectablePieceView *piece)
{
    auto *more = new QPushButton(QStringLiteral("Show more"), this);
    more->setObjectName(QStringLiteral("show-more"));
    more->setFlat(true);
    more->setCursor(Qt::PointingHandCursor);
    markSelectionSurfaceHole(more);
    const QPointer<SelectablePieceView> shown = piece;
    connect(more, &QPushButton::clicked, this, [this, shown, more] {
        if (!shown)
            return;
        shown->showMore();
        more->setVisible(shown->isCut());
        m_column->invalidate();
        updateGeometry();
    });
    m_column->addBlock(more, false, 0);
    more->show();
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
        rebuild();
        return handled;
    }
    return QWidget::event(event);
}

// ---- the feed's clock ----------------------------------------------------------------

namespace {

constexpr const char *kClockProperty = "quorvel.activityClock";

} // namespace

int activityClockEventType()
{
    static const int type = QEvent::registerEventType();
    return type;
}

void setActivityClock(QWidget *scope, std::optional<QDateTime> now)
{
    // No clock removes the property, so the scope's own ancestors decide again.
    scope->setProperty(kClockProperty, now ? QVariant(*now) : QVariant());
    QEvent changed{static_cast<QEvent::Type>(activityClockEventType())};
    QCoreApplication::sendEvent(scope, &changed);
    for (QWidget *w : scope->findChildren<QWidget *>())
        QCoreApplication::sendEvent(w, &changed);
}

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
