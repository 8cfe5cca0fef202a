/*
 * Draws a link's open comment count with an unread badge, and hides itself when there is nothing
 * to offer. State goes one way: the context or its comments signal a change, the watcher calls
 * refresh, and refresh works out the token, counts and shown state that paintEvent reads. A click
 * does not alter the button itself; it asks the context to toggle the column, and the new look is
 * set by a later refresh. Without a token a click does nothing.
 */
#include "Features/Comments/Views/CommentsButton.h"

#include "Features/Comments/Model/CommentWords.h"
#include "Features/Comments/Views/CommentsKit.h"
#include "Protocol/Observation.h"
#include "UI/Appearance.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Icons.h"
#include "UI/PlainText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace quorvel::views {

using namespace commentskit;
namespace P = ui::Palette;
namespace T = ui::Typography;

CommentCount::CommentCount(qint64 count, QWidget *parent) : QWidget(parent), m_count(count)
{
    ui::tagComponent(this, QStringLiteral("CommentCount"), ui::ComponentTagPlace::above);
    setFont(T::overline.font());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Round at its own size: stretched to the button's height it would be an upright oval.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCount(count);
}

void CommentCount::setCount(qint64 count)
{
    m_count = count;
    setAccessibleName(QString::number(count) + QStringLiteral(" unread comments"));
    updateGeometry();
    update();
}

QSize CommentCount::sizeHint() const
{
    const QFontMetrics fm(font());
    // At least 16 by 16, with 8 px added to the digits. A digit 7 px wide gives 15, raised to 16;
    // a number 21 px wide gives 29 and so a longer capsule.
    return {std::max(16, fm.horizontalAdvance(QString::number(m_count)) + 8), std::max(16, fm.height())};
}

void CommentCount::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    const QRectF r(rect());
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(capsule, QColor(P::blue));
    p.setPen(QColor(P::nearBlack));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, QString::number(m_count));
}

CommentsButton::CommentsButton(CommentsContext *context, QString group, ToolTab tab, QWidget *parent)
    : QAbstractButton(parent), m_context(context), m_group(std::move(group)), m_tab(std::move(tab)),
      m_watcher(new Watcher([this] { refresh(); }, this))
{
    ui::tagComponent(this, QStringLiteral("CommentsButton"), ui::ComponentTagPlace::below);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedHeight(28);
    setFocusPolicy(Qt::TabFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(4);
    m_icon = new ui::IconImage(ui::Iconoir::chatBubble, smallIcon, this);
    // The icon, number and badge let the mouse through, so a press on them reaches the button
    // under them.
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_icon->setFocusPolicy(Qt::NoFocus);
    // The picture is a part of this button; a screen reader meeting it still hears what it is.
    m_icon->setAccessibleName(QStringLiteral("Comments"));
    m_number = new ThemedLabel(QStringLiteral("0"), T::captionStrong, P::blue, this);
    m_number->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge = new CommentCount(0, this);
    m_badge->hide();
    row->addWidget(m_icon);
    row->addWidget(m_number);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_context && m_token)
            m_context->toggleColumn(*m_token);
    });
    // Comes last, since refresh writes to the icon, number and badge made above; it also sets up
    // the first watches.
    refresh();
}

void CommentsButton::setTab(const QString &group, const ToolTab &tab)
{
    if (group == m_group && tab == m_tab)
        return;
    m_group = group;
    m_tab = tab;
    refresh();
}

void CommentsButton::showEvent(QShowEvent *e)
{
    QAbstractButton::showEvent(e);
    // A refresh made while the button was off screen does not follow the link, so that is caught
    // up here. Noting the token keeps a second showing from asking again.
    if (m_token && m_watched && m_followed != m_token) {
        m_followed = m_token;
        m_watched->follow(*m_token);
    }
}

void CommentsButton::refresh()
{
    const std::optional<CommentsLink> link = m_context ? m_context->publishedLink(m_tab, m_group) : std::nullopt;
    MacComments *comments = link ? link->comments.data() : nullptr;
    // On a first pass without comments both pointers are null, so the comparison alone would leave
    // the context unwatched and the button deaf to a later publication. The armed flag makes that
    // first pass go through.
    if (comments != m_watched || !m_watcherArmed) {
        m_watcherArmed = true;
        m_watched = comments;
        m_watcher->stop();
        if (m_context)
            m_watcher->watch(m_context.data(), &CommentsContext::changed);
        if (comments) {
            m_watcher->watch(comments, &MacComments::threadsChanged);
            m_watcher->watch(comments, &MacComments::isOfferedChanged);
        }
        m_followed.reset();
    }
    if (!link || !comments || !comments->isOffered()) {
        m_token.reset();
        // No gap of its own in the bar: a hidden widget takes no room there.
        if (parentWidget())
            hide();
        return;
    }
    const QString token = link->published.token;
    // Also true after a time without a token, so a link that comes back is followed again.
    if (m_token != token)
        m_followed.reset();
    m_token = token;
    const auto &all = comments->threads();
    const auto entry = all.find(token);
    // Null stands for no list held under this token, which is not the same as an empty list.
    m_open = CommentWords::openComments(entry == all.end() ? nullptr : &entry->second, link->published);
    m_unread = m_context->commentCount(m_tab, m_group);
    m_shown = m_context->columnShown(token);

    const ui::ThemedColor ink = m_shown ? ui::ThemedColor(P::nearBlack) : ui::ThemedColor(P::blue);
    // The mark in the words' tone, so that it reads on the button's wash as the count does.
    m_icon->setColor(ink.forWords());
    m_number->setColour(ink);
    m_number->setText(QString::number(m_open));
    m_badge->setCount(m_unread);
    m_badge->setVisible(m_unread >= 1);
    setToolTip(ui::plainTip(CommentWords::buttonHelp(m_shown, m_unread)));
    setAccessibleName(CommentWords::buttonAccessibleName(m_open, m_unread));
    updateGeometry();
    // Without a parent, show() would open a window. When the bar is on screen, show() runs
    // showEvent at once and that follows the token, so m_token has to be set before this and the
    // check below does not ask twice.
    if (parentWidget())
        show();
    // Follow while on screen, once per token.
    if (isVisible() && m_followed != token) {
        m_followed = token;
        comments->follow(token);
    }
    update();
}

QSize CommentsButton::sizeHint() const
{
    return {layout() ? layout()->sizeHint().width() : 40, 28};
}

void CommentsButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half pixel inset puts the middle of the 1 px outline on pixel centres, so it stays sharp
    // and inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(shape, m_shown ? QColor(P::blue) : ui::ThemedColor(P::blue).opacity(0.12).current());
    if (!m_shown) {
        p.setPen(QPen(ui::ThemedColor(P::blue).opacity(0.35).current(), 1));
        p.drawPath(shape);
    }
    if (isDown())
        p.fillPath(shape, QColor(0, 0, 0, 24));
}

} // namespace quorvel::views
