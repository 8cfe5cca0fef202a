/*
 * Keeps a transparent sibling laid over a field and shows a ring on it while the focus is in the
 * field. Focus changes and the field's own move, resize, show and hide events all lead to follow,
 * which recomputes state, geometry and visibility together; paintEvent only draws the m_ring it
 * left.
 */
#include "UI/Controls/FieldFocusRing.h"

#include "UI/Palette.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace quorvel::ui {

void FieldFocusRing::paint(QPainter &p, const QRectF &field) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(Palette::gold), 1));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.addRoundedRect(field, cornerRadius, cornerRadius);
    p.drawPath(path);
    p.restore();
}

std::optional<FieldFocusRing> fieldFocusRing(bool isFocused, qreal cornerRadius)
{
    if (!isFocused)
        return std::nullopt;
    return FieldFocusRing{cornerRadius};
}

FieldFocusRingView::FieldFocusRingView(QWidget *field, qreal cornerRadius)
    : QWidget(field->parentWidget()), m_field(field), m_cornerRadius(cornerRadius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    field->installEventFilter(this);
    // Listens to the whole application, since focus can move to a widget inside the field, whose
    // events the filter does not see.
    connect(qApp, &QApplication::focusChanged, this, [this] { follow(); });
    follow();
}

void FieldFocusRingView::follow()
{
    // The QPointer turns null once the field is destroyed.
    if (!m_field) {
        hide();
        return;
    }
    QWidget *focus = QApplication::focusWidget();
    const bool focused = focus && (focus == m_field || m_field->isAncestorOf(focus));
    m_ring = fieldFocusRing(focused, m_cornerRadius);
    // A field at 10, 10 of 100 by 30 gives an overlay at 9, 9 of 102 by 32; paintEvent takes the
    // extra point off again to find the field's edge.
    setGeometry(m_field->geometry().adjusted(-1, -1, 1, 1));
    setVisible(m_ring.has_value() && m_field->isVisible());
    raise();
    update();
}

bool FieldFocusRingView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        follow();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FieldFocusRingView::paintEvent(QPaintEvent *)
{
    if (!m_ring)
        return;
    QPainter p(this);
    m_ring->paint(p, QRectF(rect()).adjusted(1, 1, -1, -1));
}

} // namespace quorvel::ui
