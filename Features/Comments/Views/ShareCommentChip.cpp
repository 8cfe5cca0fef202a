/*
 * Builds the capsule for share-link comments and the popover behind it. A chip with a queued item
 * takes its title, initials and quote from the thread and can open a ShareCommentDetails; one
 * without an item shows the given names and count and has no popover. Removal from the x or from
 * the popover ends in the same removeClicked signal, and taking the item out is left to the
 * receiver.
 */
#include "Features/Comments/Views/ShareCommentChip.h"

#include "Features/Comments/Model/ShareCommentsBlock.h"
#include "Features/Comments/Views/CommentMessage.h"
#include "Features/Comments/Views/CommentsKit.h"
#include "UI/Controls/ComponentTag.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quorvel::views {

using namespace commentskit;
namespace P = ui::Palette;
namespace T = ui::Typography;

namespace {

// The popover's frame: a raised card that holds the details.
class DetailsPopover : public QWidget {
public:
    // Qt::Popup makes this a window of its own that closes on a press outside it, though its
    // parent still owns it.
    explicit DetailsPopover(QWidget *parent) : QWidget(parent, Qt::Popup)
    {
        setAttribute(Qt::WA_TranslucentBackground, false);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), P::raised.current());
        p.setPen(QPen(P::lineStrong.current(), 1));
        // A pen one pixel wide is centred on its path; moving in by half a pixel keeps the whole
        // line inside the widget.
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

} // namespace

ShareCommentDetails::ShareCommentDetails(QueuedShareComment item, bool removable, QWidget *parent) : QWidget(parent)
{
    ui::tagComponent(this, QStringLiteral("ShareCommentDetails"));
    setFixedWidth(340);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    // A picture here and not a control: it takes neither clicks nor focus.
    auto *icon = new IconButton(ui::Iconoir::chatBubble, smallIcon, P::blue, this);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon->setFocusPolicy(Qt::NoFocus);
    head->addWidget(icon, 0, Qt::AlignVCenter);
    m_title = new ThemedLabel(title(item), T::bodyStrong, P::ink, this);
    m_title->setWordWrap(true);
    // Holds the title to two wrapped lines: at a line spacing of 17 the limit is 2 * 17 + 2 = 36,
    // and text beyond it is cut off.
    m_title->setMaximumHeight(2 * QFontMetrics(m_title->font()).lineSpacing() + 2);
    head->addWidget(m_title, 1);
    head->addSpacing(8);
    m_count = new ThemedLabel(countText(item.thread.comments.size()), T::caption, P::inkMuted, this);
    head->addWidget(m_count);
    column->addLayout(head);
    for (const ThreadComment &c : item.thread.comments)
        column->addWidget(new CommentMessage(c, false, CommentTimes {}, this));
    if (removable) {
        auto *button = new TextButton(QStringLiteral("Remove from Message"), T::captionStrong, P::blue, this);
        connect(button, &QAbstractButton::clicked, this, &ShareCommentDetails::removeClicked);
        column->addWidget(button, 0, Qt::AlignLeft);
        m_remove = button;
    }
}

// Picks the title by anchor: a board gives its place, with the element's label after it when there
// is one; a passage gives its first 80 characters in quotation marks; other anchors fall back to
// the item's own title.
QString ShareCommentDetails::title(const QueuedShareComment &item)
{
    const CommentAnchor &anchor = item.thread.anchor;
    if (const CommentAnchor::Board *board = anchor.board()) {
        QString t = commentPlace(anchor);
        if (board->element && board->element->label)
            t += QStringLiteral(" · ") + *board->element->label;
        return t;
    }
    if (const CommentAnchor::Passage *passage = anchor.passage())
        return QStringLiteral("“") + passage->quote.left(80) + QStringLiteral("”");
    return item.title;
}

QString ShareCommentDetails::countText(std::size_t comments)
{
    return comments == 1 ? QStringLiteral("1 comment") : QString::number(qulonglong(comments)) + QStringLiteral(" comments");
}

QString ShareCommentDetails::shownTitle() const { return m_title->text(); }
QString ShareCommentDetails::shownCount() const { return m_count->text(); }

std::vector<CommentMessage *> ShareCommentDetails::messages() const
{
    std::vector<CommentMessage *> out;
    // Looks at direct children, which works because the constructor parents each message to this
    // widget; they come out in thread order.
    for (QObject *o : children())
        if (auto *m = qobject_cast<CommentMessage *>(o))
            out.push_back(m);
    return out;
}

ShareCommentChip::ShareCommentChip(std::optional<QueuedShareComment> item, bool removable, QString names, qint64 count,
                                   QWidget *parent)
    : HeaderChip(parent), m_item(std::move(item)), m_removable(removable), m_names(std::move(names)), m_count(count)
{
    ui::tagComponent(this, QStringLiteral("ShareCommentChip"));
    setFixedHeight(24);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 8, 0);
    row->setSpacing(6);
    QString title;
    if (m_item) {
        const ShareCommentWords words = shareCommentWords(m_item->thread);
        const auto &comments = m_item->thread.comments;
        // front() needs a comment to be there, so a thread with none gets a question mark.
        m_initials = comments.empty() ? QStringLiteral("?") : initials(comments.front().author.name, comments.front().author.owner);
        title = words.who + QStringLiteral(" · ") + words.place;
        setToolTip(QStringLiteral("Comments from the share link go with this message · click to read them"));
        setAccessibleName(QStringLiteral("Comments from ") + m_item->thread.reviewerNames());
        m_quote = new ThemedLabel({}, T::caption, P::inkSecondary, this);
        // The label holds the cut text, at most 160 pixels wide; the property set below keeps the
        // whole quote.
        m_quote->setText(QFontMetrics(m_quote->font()).elidedText(words.quote, Qt::ElideRight, 160));
        m_quote->setToolTip({});
        m_quote->setMaximumWidth(160);
        // Passes the mouse through to the chip, so a click on the quote counts as a click on the
        // capsule; the badge and title do the same, while the x keeps its own clicks.
        m_quote->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_quote->setProperty("quorvel.fullText", words.quote);
    } else {
        m_initials = initials(m_names, false);
        title = m_names.isEmpty() ? QStringLiteral("Comments") : m_names;
        // A count of 3 adds " · 3 threads"; a count of 1 adds nothing.
        if (m_count >= 2)
            title += QStringLiteral(" · ") + QString::number(m_count) + QStringLiteral(" threads");
        setToolTip(QStringLiteral("Comments from the share link"));
        setAccessibleName(QStringLiteral("Comments from ") + m_names);
    }
    auto *badge = new InitialsBadge(m_initials, 16, P::blue, ui::ThemedColor(P::blue).opacity(0.18), this);
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(badge);
    m_title = new ThemedLabel(title, T::captionStrong, P::blue, this);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Keeps the layout from squeezing the title below its full text.
    m_title->setMinimumWidth(m_title->sizeHint().width());
    row->addWidget(m_title);
    if (m_quote)
        row->addWidget(m_quote);
    if (m_removable) {
        auto *x = new IconButton(ui::Iconoir::xmark, 14, P::inkMuted, this);
        x->setToolTip(QStringLiteral("Take it out of this message"));
        x->setAccessibleName(QStringLiteral("Remove comment"));
        connect(x, &QAbstractButton::clicked, this, &ShareCommentChip::removeClicked);
        row->addWidget(x);
        m_removeButton = x;
    }
    // paintEvent() reads the hover and open state, so a change of look needs a repaint.
    connect(this, &HeaderChip::lookChanged, this, qOverload<>(&QWidget::update));
}

QString ShareCommentChip::titleText() const { return m_title->text(); }
QString ShareCommentChip::quoteText() const { return m_quote ? m_quote->text() : QString(); }
QString ShareCommentChip::initialsText() const { return m_initials; }

ShareCommentDetails *ShareCommentChip::details() const
{
    return popover() ? popover()->findChild<ShareCommentDetails *>() : nullptr;
}

QSize ShareCommentChip::sizeHint() const { return {layout()->sizeHint().width(), 24}; }

// Null for a chip without an item, which has no thread to show. The details get their own copy of
// the item, and the popover belongs to the chip.
QWidget *ShareCommentChip::makePopover()
{
    if (!m_item)
        return nullptr;
    auto *popover = new DetailsPopover(this);
    auto *details = new ShareCommentDetails(*m_item, m_removable, popover);
    // Closes the popover first, then takes the comment out of the message.
    connect(details, &ShareCommentDetails::removeClicked, this, [this] {
        close();
        Q_EMIT removeClicked();
    });
    popover->layout()->addWidget(details);
    return popover;
}

void ShareCommentChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    // Half a pixel in keeps the border inside. At the fixed height of 24 the path is 23 high, so a
    // radius of 11.5 makes the ends full half circles.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(capsule, ui::ThemedColor(P::blue).opacity(0.1).current());
    const bool strong = isHovering() || isOpen();
    p.setPen(QPen(strong ? QColor(P::blue) : ui::ThemedColor(P::blue).opacity(0.35).current(), 1));
    p.drawPath(capsule);
}

} // namespace quorvel::views
