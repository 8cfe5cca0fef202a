/*
 * Draws a 24-pixel capsule with an icon, a title and, if asked for, a remove button. Enter and
 * leave events both end in setHovering, which shows or hides the button, changes the row's right
 * margin and asks for a new layout and a repaint; paintEvent then reads the same flag to pick the
 * border. A click on the button is only passed on as a signal, so taking the chip away is up to
 * whoever listens.
 */
#include "Features/Plans/Views/PlanChip.h"

#include "UI/Appearance.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "UI/ThemedPalette.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace quorvel::views {

using namespace ui;

namespace {

// The xmark in a 14 by 24 frame whose whole area takes the click.
class PlanChipRemove : public QAbstractButton {
public:
    explicit PlanChipRemove(QWidget *parent) : QAbstractButton(parent)
    {
        setFixedSize(14, 24);
        setCursor(Qt::ArrowCursor);
        // A click leaves the keyboard focus where it was, so removing the plan does not interrupt
        // typing.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Centres a 10-pixel glyph: in the 14 by 24 frame it starts at x = 2, y = 7.
        const QRectF glyph((width() - 10) / 2.0, (height() - 10) / 2.0, 10, 10);
        icons::paint(p, Iconoir::xmark, glyph, Palette::inkMuted.current(), icons::strokeWidthForWeight(QFont::DemiBold));
    }
};

} // namespace

PlanChip::PlanChip(const QString &title, bool removable, QWidget *parent) : QWidget(parent)
{
    tagComponent(this, QStringLiteral("PlanChip"));
    setAttribute(Qt::WA_Hover);
    setToolTip(QStringLiteral("About the plan in the toolbox"));
    setAccessibleName(QStringLiteral("Plan"));
    auto *row = new QHBoxLayout(this);
    row->setSpacing(4);
    row->setContentsMargins(8, 0, 10, 0);
    auto *glyph = new IconImage(Iconoir::clipboardCheck, 10, this);
    glyph->setColor(Palette::gold.color());
    glyph->setFixedSize(14, 24);
    row->addWidget(glyph);
    m_title = new QLabel(title, this);
    // Without this QLabel would guess the format and could read a title with tags in it as rich
    // text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Typography::captionStrong.font());
    setThemedColor(m_title, QPalette::WindowText, Palette::ink);
    row->addWidget(m_title);
    if (removable) {
        m_remove = new PlanChipRemove(this);
        m_remove->setToolTip(QStringLiteral("Talk without the plan"));
        m_remove->setAccessibleName(QStringLiteral("Remove the plan"));
        connect(m_remove, &QAbstractButton::clicked, this, &PlanChip::removeClicked);
        // A hidden widget takes no room in the row, so the chip starts at its narrow width.
        m_remove->hide();
        row->addWidget(m_remove);
    }
    setFixedHeight(24);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString PlanChip::title() const { return m_title->text(); }

QSize PlanChip::sizeHint() const
{
    return {QWidget::sizeHint().width(), 24};
}

void PlanChip::setHovering(bool hovering)
{
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    const bool button = m_remove && hovering;
    if (m_remove)
        m_remove->setVisible(button);
    // Showing the button adds its 14 pixels and 4 of spacing while the margin gives back 6, so the
    // chip grows by 12.
    layout()->setContentsMargins(8, 0, button ? 4 : 10, 0);
    updateGeometry();
    update();
}

void PlanChip::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovering(true);
}

void PlanChip::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovering(false);
}

void PlanChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The capsule, and a 1-point line inside it.
    const QRectF outer = QRectF(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(outer, outer.height() / 2, outer.height() / 2);
    p.fillPath(capsule, Palette::goldWash.current());
    // The pen is centred on its path; half a pixel inward keeps the whole line within the widget.
    const QRectF inner = outer.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(m_hovering ? Palette::gold.color() : Palette::gold.opacity(0.45), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);
}

} // namespace quorvel::views
