/*
 * Lays out and paints a clickable card with the app's icon, a title, a subtitle of up to two lines
 * and an arrow. The size methods and paintEvent share the same constants and the helpers textWidth
 * and subtitleHeight, so a change to the layout has to reach both or the text no longer fits the
 * height that was asked for. showEvent runs an animation that moves m_shown from 0 to 1, and
 * paintEvent turns that value into opacity and offset.
 */
#include "Features/Gallery/Views/GalleryGetStartedCard.h"

#include "UI/Controls/ComponentTag.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QVariantAnimation>

#include <algorithm>

namespace quorvel {

namespace {

constexpr int kPadH = 12, kPadV = 10; // around the button
constexpr int kInset = 12;            // inside the rounded label
constexpr int kIcon = 32, kGap = 10, kMinSpacer = 4;

QFont arrowFont()
{
    QFont f = QGuiApplication::font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    return f;
}

// Rounded up to whole pixels, so the column beside the arrow never takes part of its space.
int arrowSide() { return int(std::ceil(ui::icons::sideForFont(arrowFont()))); }

// The width the title and subtitle column gets inside a label of this width.
int textWidth(int labelWidth) { return std::max(1, labelWidth - 2 * kInset - kIcon - kGap - kMinSpacer - arrowSide()); }

} // namespace

GalleryGetStartedCard::GalleryGetStartedCard(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("GalleryGetStartedCard"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setText(titleText());
    setAccessibleName(titleText());
    setAccessibleDescription(subtitleText());
    setToolTip(QStringLiteral("Debug mode: the first run from its welcome. Nothing is pinned or remembered; Esc leaves it."));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ui::tagComponent(this, QStringLiteral("GalleryGetStartedCard"), ui::ComponentTagPlace::inside);
}

// The text is wrapped in a rectangle tall enough not to limit it, then capped at two lines. With a
// line spacing of 15, a subtitle that wraps to 45 counts as 30.
int GalleryGetStartedCard::subtitleHeight(int labelWidth) const
{
    const QFontMetrics m(ui::Typography::caption.font());
    const int wrapped = m.boundingRect(QRect(0, 0, textWidth(labelWidth), 10000), Qt::TextWordWrap, subtitleText()).height();
    return std::min(wrapped, 2 * m.lineSpacing());
}

// The taller of icon and texts decides. Texts of 35 give 20 + 24 + 35 = 79, while texts under 32
// leave the icon's height and a total of 76.
int GalleryGetStartedCard::heightForWidth(int width) const
{
    const int label = width - 2 * kPadH;
    const int texts = QFontMetrics(ui::Typography::bodyStrong.font()).height() + 1 + subtitleHeight(label);
    return 2 * kPadV + 2 * kInset + std::max(kIcon, texts);
}

QSize GalleryGetStartedCard::sizeHint() const
{
    // Uses the current width once it is above 240, so the suggested height follows the wrapping at
    // that width.
    const int w = std::max(width(), 240);
    return {w, heightForWidth(w)};
}

QSize GalleryGetStartedCard::minimumSizeHint() const
{
    // The sum mirrors textWidth and leaves exactly 40 pixels for the text column.
    const int w = 2 * kPadH + 2 * kInset + kIcon + kGap + kMinSpacer + arrowSide() + 40;
    return {w, heightForWidth(w)};
}

QRect GalleryGetStartedCard::labelRect() const
{
    return rect().adjusted(kPadH, kPadV, -kPadH, -kPadV);
}

void GalleryGetStartedCard::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window
    // returns, and must not play the entrance again.
    if (event->spontaneous())
        return;
    // It comes in from the bottom edge while fading in.
    auto *in = new QVariantAnimation(this);
    in->setDuration(200);
    in->setStartValue(0.0);
    in->setEndValue(1.0);
    in->setEasingCurve(QEasingCurve::OutCubic);
    connect(in, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_shown = v.toReal();
        update();
    });
    // Set before the start, so no paint can show the card in place first.
    m_shown = 0;
    in->start(QAbstractAnimation::DeleteWhenStopped);
}

void GalleryGetStartedCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_shown);
    // A card 80 high starts 40 lower and is 20 lower at half way. Only the drawing moves: the
    // widget's geometry, and so its click area, stays put.
    p.translate(0, (1 - m_shown) * height() / 2);
    const QRect label = labelRect();
    QPainterPath shape;
    // The half pixel puts the one-pixel outline on the pixel grid and keeps it inside the label.
    shape.addRoundedRect(QRectF(label).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(shape, ui::Palette::raised.current());
    p.setPen(QPen(ui::Palette::lineStrong.current(), 1));
    p.drawPath(shape);

    const QRect inner = label.adjusted(kInset, kInset, -kInset, -kInset);
    const QIcon appIcon = QGuiApplication::windowIcon();
    const QRect iconRect(inner.left(), inner.center().y() - kIcon / 2, kIcon, kIcon);
    if (!appIcon.isNull())
        appIcon.paint(&p, iconRect);

    const QFont titleFont = ui::Typography::bodyStrong.font();
    const QFont subFont = ui::Typography::caption.font();
    const int tw = textWidth(label.width());
    const int titleH = QFontMetrics(titleFont).height();
    const int subH = subtitleHeight(label.width());
    const int top = inner.center().y() - (titleH + 1 + subH) / 2;
    // QRect::right() is the last column inside the rectangle, hence the + 1 here and at the arrow.
    const int left = iconRect.right() + 1 + kGap;
    p.setFont(titleFont);
    p.setPen(ui::Palette::ink.current());
    p.drawText(QRect(left, top, tw, titleH), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(titleFont).elidedText(titleText(), Qt::ElideRight, tw));
    p.setFont(subFont);
    p.setPen(ui::Palette::inkMuted.current());
    p.save();
    // The subtitle is laid out without a height limit and cut here to the height subtitleHeight
    // allowed. The restore afterwards lifts the clip, which would otherwise hide the arrow.
    p.setClipRect(QRect(left, top + titleH + 1, tw, subH));
    p.drawText(QRect(left, top + titleH + 1, tw, 10000), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, subtitleText());
    p.restore();

    const int side = arrowSide();
    const QRectF arrow(inner.right() + 1 - side, inner.center().y() - side / 2.0, side, side);
    ui::icons::paint(p, ui::Iconoir::navArrowRight, arrow, ui::Palette::inkMuted.current(),
                     ui::icons::strokeWidthForWeight(QFont::DemiBold));
}

} // namespace quorvel
