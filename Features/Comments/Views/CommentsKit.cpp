/*
 * Draws the small labels, badges and buttons of the comment views and reports a failure to reopen
 * a thread. The painted widgets ask their ThemedColor for its current value on each paint, so a
 * repaint is enough to pick up a changed colour, while ThemedLabel hands its colour to the palette
 * helper.
 */
#include "Features/Comments/Views/CommentsKit.h"

#include "UI/Appearance.h"
#include "UI/ThemedPalette.h"

#include <QPainter>

namespace quorvel::views::commentskit {

// The owner is the connection's context object, so Qt drops the callback when it is destroyed. The
// function does not run at once: a caller that needs a first pass makes it itself.
void onAppearance(QObject *owner, std::function<void()> f)
{
    QObject::connect(&ui::EffectiveAppearance::instance(), &ui::EffectiveAppearance::schemeChanged, owner,
                     [f = std::move(f)] { f(); });
}

void reopen(CommentsContext *contextIn, MacComments *commentsIn, const QString &token, const QString &thread)
{
    QPointer<CommentsContext> context = contextIn;
    QPointer<MacComments> comments = commentsIn;
    // Clears the sentence of an earlier failure, so what shows afterwards belongs to this attempt.
    if (context)
        context->setCommentProblem(std::nullopt);
    if (!comments) {
        if (context)
            context->setCommentProblem(FeatureFailure::notConnected(lostComputerName()).sentence());
        return;
    }
    // The reply is tied to the context, or to the client when there is no context, and not to the
    // view that asked, which may be gone by then. The client is not null here, so there is a guard
    // either way; without a context a failure goes unreported.
    QObject *guard = context ? static_cast<QObject *>(context.data()) : static_cast<QObject *>(comments.data());
    comments->resolve(token, thread, false).then(guard, [context](const FeatureResult<MacComments::Threads> &r) {
        if (!r.ok() && context)
            context->setCommentProblem(r.sentence());
    });
}

ThemedLabel::ThemedLabel(const QString &text, const ui::FontSpec &font, ui::ThemedColor colour, QWidget *parent)
    : QLabel(text, parent), m_colour(std::move(colour))
{
    // Comment text can hold markup characters; QLabel's default would guess at rich text and
    // render them.
    setTextFormat(Qt::PlainText);
    setFont(font.font());
    apply();
}

void ThemedLabel::setColour(ui::ThemedColor colour)
{
    if (colour == m_colour)
        return;
    m_colour = std::move(colour);
    apply();
}

void ThemedLabel::apply()
{
    ui::setThemedColors(this, {{QPalette::WindowText, m_colour}, {QPalette::Text, m_colour}});
}

InitialsBadge::InitialsBadge(const QString &text, int side, ui::ThemedColor ink, ui::ThemedColor fill, QWidget *parent)
    : QWidget(parent), m_text(text), m_side(side), m_ink(std::move(ink)), m_fill(std::move(fill))
{
    setFixedSize(side, side);
}

void InitialsBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_fill.current());
    p.drawEllipse(QRectF(rect()));
    p.setPen(m_ink.current());
    p.setFont(ui::Typography::overline.font());
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

IconButton::IconButton(ui::Iconoir icon, int box, ui::ThemedColor ink, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_box(box), m_ink(std::move(ink))
{
    setFixedSize(box, box);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::TabFocus);
}

void IconButton::setColours(ui::ThemedColor ink, std::optional<ui::ThemedColor> circle)
{
    m_ink = std::move(ink);
    m_circle = std::move(circle);
    update();
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_circle) {
        p.setPen(Qt::NoPen);
        p.setBrush(m_circle->current());
        p.drawEllipse(QRectF(rect()));
    }
    const qreal side = smallIcon;
    // Centres the icon in the box: a box of 14 leaves (14 - 11) / 2 = 1.5 on each side.
    const QRectF target((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    QColor ink = m_ink.current();
    // Dims a pressed button by scaling the colour's own alpha, so a colour at 0.5 is drawn at 0.3.
    if (isDown())
        ink.setAlphaF(ink.alphaF() * 0.6);
    ui::icons::paint(p, m_icon, target, ink, 2.0);
}

TextButton::TextButton(const QString &text, const ui::FontSpec &font, ui::ThemedColor colour, QWidget *parent)
    : QAbstractButton(parent), m_font(font), m_colour(std::move(colour))
{
    setText(text);
    setFont(font.font());
    setFocusPolicy(Qt::TabFocus);
}

QSize TextButton::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 2, fm.height()};
}

void TextButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor c = m_colour.current();
    if (isDown())
        c.setAlphaF(c.alphaF() * 0.6);
    p.setPen(c);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace quorvel::views::commentskit
