/*
 * Shows a row of segments of which the one matching the current value is drawn on glass. A click
 * or an arrow key leads to choose(), which stores the value, passes it to the segments through
 * sync() and then emits chosen(); setSelection() does the same without animation or signal. The
 * control holds the selection, and each segment keeps only a copy of it plus its glass level,
 * which fades between 0 and 1 and drives both the glass opacity and the text colour.
 */
#include "UI/Controls/SegmentSwitch.h"

#include "UI/Appearance.h"
#include "UI/Controls/SegmentWell.h"
#include "UI/Glass.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quorvel::ui {

namespace {

QColor mix(const QColor &a, const QColor &b, qreal t)
{
    // At t = 0 the result is a, at 1 it is b; alpha is blended as well, so translucent colours
    // fade evenly.
    auto lerp = [t](qreal x, qreal y) { return x + (y - x) * t; };
    return QColor::fromRgbF(float(lerp(a.redF(), b.redF())), float(lerp(a.greenF(), b.greenF())),
                            float(lerp(a.blueF(), b.blueF())), float(lerp(a.alphaF(), b.alphaF())));
}

QFont symbolFont()
{
    QFont f;
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    return f;
}

} // namespace

// ---- one segment -------------------------------------------------------------------------

SegmentButton::SegmentButton(SegmentOption option, QWidget *parent)
    : QAbstractButton(parent), m_option(std::move(option))
{
    setObjectName(QStringLiteral("SegmentButton"));
    setText(m_option.title);
    // A segment with an image never paints its title, so this name is what tells a screen reader
    // its meaning.
    setAccessibleName(m_option.title);
    // Checkable only so that assistive technologies hear which one is chosen; the check
    // state always follows the owner's value.
    setCheckable(true);
    setFont(Typography::captionStrong.font());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Tab reaches a segment, but a click does not take the keyboard focus from where it was.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    Motion::quick.configure(m_animation);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_glass = v.toReal();
        update();
    });
}

void SegmentButton::setSelected(bool selected, bool animated)
{
    m_selected = selected;
    setChecked(selected);
    const qreal target = selected ? 1 : 0;
    // Stopped first, so that a fade still running cannot overwrite the level set below.
    m_animation.stop();
    if (!animated || !isVisible()) {
        m_glass = target;
        update();
        return;
    }
    // Fading from the present level keeps a quick change of choice smooth: a segment left at 0.6
    // fades back from 0.6.
    m_animation.setStartValue(m_glass);
    m_animation.setEndValue(target);
    m_animation.start();
}

QSize SegmentButton::sizeHint() const
{
    if (m_option.systemImage)
        return {int(imageWidth), int(segmentHeight)};
    const qreal text = QFontMetricsF(font()).horizontalAdvance(m_option.title);
    // Rounded up, since a width cut to whole points could clip the title: a text 40.2 wide takes
    // 41 plus both insets when these are whole.
    return {int(std::ceil(text + 2 * textInset)), int(segmentHeight)};
}

bool SegmentButton::hitButton(const QPoint &pos) const
{
    // Tests the centre of the pixel, not its corner, against the capsule, so a press in the
    // rectangle's corners outside the rounded shape does not count.
    return segmentCapsule(QRectF(rect())).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void SegmentButton::keyPressEvent(QKeyEvent *event)
{
    // A step of 0 means the key is not an arrow for this control, and it goes on to the base
    // class. The layout direction is passed so that the step can follow the row's order on screen.
    if (const int step = segmentArrowStep(event, layoutDirection()); step != 0) {
        if (auto *control = qobject_cast<SegmentSwitch *>(parentWidget()))
            control->chooseBeside(this, step);
        // At either end the key is still the control's: it does not move the focus elsewhere.
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SegmentButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SegmentButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SegmentButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // At rest an unselected segment skips the glass. The save and restore keep its opacity from
    // fading the image or title drawn afterwards.
    if (m_glass > 0) {
        p.save();
        p.setOpacity(m_glass);
        paintGlass(p, QRectF(rect()), GlassShape::capsule(), GlassTone::plain,
                   glass::environmentOf(this), EffectiveAppearance::current(), true,
                   GlassPointer{m_hovered, isDown()});
        p.restore();
    }
    const QColor color = mix(Palette::inkMuted, Palette::ink, m_glass);
    if (m_option.systemImage) {
        const qreal side = icons::sideForFont(symbolFont());
        const QImage image = icons::image(icons::fromSymbol(*m_option.systemImage), side, color,
                                          devicePixelRatioF());
        p.drawImage(QRectF((width() - side) / 2, (height() - side) / 2, side, side), image);
        return;
    }
    p.setPen(color);
    p.setFont(font());
    p.drawText(QRectF(rect()), Qt::AlignCenter, m_option.title);
}

// ---- the control -------------------------------------------------------------------------

SegmentSwitch::SegmentSwitch(const QString &title, QList<SegmentOption> options, QWidget *parent)
    : QWidget(parent), m_title(title), m_options(std::move(options))
{
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(int(inset), int(inset), int(inset), int(inset));
    row->setSpacing(int(spacing));
    // Ties the control's size to the layout's size hint, so the well fits its segments.
    row->setSizeConstraint(QLayout::SetFixedSize);
    for (const SegmentOption &option : std::as_const(m_options)) {
        auto *segment = new SegmentButton(option, this);
        row->addWidget(segment, 0, Qt::AlignVCenter);
        m_segments.append(segment);
        // A copy for the lambda, because the loop's reference does not last until a click.
        const QVariant value = option.value;
        connect(segment, &QAbstractButton::clicked, this, [this, value] { choose(value); });
    }
    sync(false);
}

void SegmentSwitch::setSelection(const QVariant &value)
{
    m_selection = value;
    // The owner already knows this value, so chosen() is not emitted and an owner may call this
    // from its handler without a loop.
    sync(false);
}

void SegmentSwitch::choose(const QVariant &value)
{
    const bool changed = !(m_selection == value);
    m_selection = value;
    // Needed even when the value is unchanged: a click on the chosen segment has just toggled its
    // check state off, and setSelected() turns it on again. Without a change there is nothing to
    // fade.
    sync(changed);
    // Emitted last, when the segments already show the value, and also when the chosen segment is
    // clicked again.
    emit chosen(value);
}

bool SegmentSwitch::chooseBeside(SegmentButton *from, int step)
{
    const qsizetype at = m_segments.indexOf(from);
    if (at < 0)
        return false;
    // Walks past disabled and hidden segments without wrapping round. With three segments and the
    // middle one disabled, step 1 from index 0 lands on 2; from 2 it ends with false. The step
    // must not be 0, or a skipped segment would be tried forever.
    for (qsizetype i = at + step; i >= 0 && i < m_segments.size(); i += step) {
        SegmentButton *next = m_segments[i];
        if (!next->isEnabled() || next->isHidden())
            continue;
        // Focus moves along with the choice, so the next arrow key starts from the new segment.
        next->setFocus(Qt::TabFocusReason);
        choose(next->option().value);
        return true;
    }
    return false;
}

void SegmentSwitch::sync(bool animated)
{
    for (SegmentButton *segment : std::as_const(m_segments))
        segment->setSelected(segment->option().value == m_selection, animated);
}

void SegmentSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintSegmentWell(p, QRectF(rect()));
}

} // namespace quorvel::ui
