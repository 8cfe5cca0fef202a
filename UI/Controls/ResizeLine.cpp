/*
 * Draws a one-point rule in its layout place and, while lit, a thicker line in a separate Glow
 * widget owned by the same parent. One progress value from 0 to 1 gives the line both its
 * thickness and its opacity; setLit() animates it or, when the rule is hidden, sets it at once.
 * Changes of progress, geometry, visibility and parent lead to placeGlow(), which keeps the second
 * widget in step, while hiding the rule hides the glow directly.
 */
#include "UI/Controls/ResizeLine.h"

#include "UI/Controls/ComponentTag.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace quorvel::ui {

class ResizeLine::Glow : public QWidget {
public:
    explicit Glow(ResizeLine *line, QWidget *parent) : QWidget(parent), m_line(line)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_line || m_line->litOpacity() <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(m_line->litOpacity());
        // This widget is two points across; the line is centred in it.
        const qreal t = m_line->litThickness();
        QRectF r(rect());
        // At full progress t is 2, so in a strip three points wide the line runs from 0.5 to 2.5.
        if (m_line->axis() == Qt::Vertical)
            r = QRectF((r.width() - t) / 2, 0, t, r.height());
        else
            r = QRectF(0, (r.height() - t) / 2, r.width(), t);
        p.fillRect(r, QColor(Palette::lineBold));
    }

private:
    // The parent owns the glow, so either widget may be destroyed first; a guarded pointer turns
    // null instead of dangling.
    QPointer<ResizeLine> m_line;
};

ResizeLine::ResizeLine(Qt::Orientation axis, bool isLit, QWidget *parent)
    : QWidget(parent), m_axis(axis), m_isLit(isLit), m_progress(isLit ? 1 : 0)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (axis == Qt::Vertical)
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Motion::quick.configure(m_animation);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toReal();
        placeGlow();
    });
    tagComponent(this, QStringLiteral("ResizeLine"));
    placeGlow();
}

ResizeLine::~ResizeLine()
{
    // The glow is a sibling and would outlive the rule. If the parent has already deleted it, the
    // pointer is null and this does nothing.
    delete m_glow.data();
}

void ResizeLine::setLit(bool lit)
{
    if (lit == m_isLit)
        return;
    m_isLit = lit;
    m_animation.stop();
    // Nobody would see the change, so progress jumps to its end and the rule is right when next
    // shown.
    if (!isVisible()) {
        m_progress = lit ? 1 : 0;
        placeGlow();
        return;
    }
    // Starting from the present progress lets a reversal run on without a jump: unlit at 0.4, the
    // line fades from 0.4 to 0.
    m_animation.setStartValue(m_progress);
    m_animation.setEndValue(lit ? 1.0 : 0.0);
    m_animation.start();
}

QSize ResizeLine::sizeHint() const
{
    // Zero along the axis leaves the length to the layout, through the expanding policy set in the
    // constructor.
    return m_axis == Qt::Vertical ? QSize(1, 0) : QSize(0, 1);
}

QSize ResizeLine::minimumSizeHint() const
{
    return sizeHint();
}

QRectF ResizeLine::litRect() const
{
    // For a vertical rule at x 100 the centre is 100.5, so at full progress the line spans 99.5 to
    // 101.5, where the glow paints it.
    const qreal t = litThickness();
    const QRectF g(geometry());
    if (m_axis == Qt::Vertical)
        return QRectF(g.center().x() - t / 2, g.top(), t, g.height());
    return QRectF(g.left(), g.center().y() - t / 2, g.width(), t);
}

void ResizeLine::placeGlow()
{
    QWidget *host = parentWidget();
    if (!host) {
        update();
        return;
    }
    // After a move to another parent the old glow still lies in the former one, so it is replaced.
    if (!m_glow || m_glow->parentWidget() != host) {
        delete m_glow.data();
        m_glow = new Glow(this, host);
    }
    // Two points across, centred on the one-point rule.
    const QRect g = geometry();
    const QRect glow = m_axis == Qt::Vertical ? QRect(g.left() - 1, g.top(), 3, g.height())
                                              : QRect(g.left(), g.top() - 1, g.width(), 3);
    m_glow->setGeometry(glow);
    m_glow->setVisible(isVisible() && m_progress > 0);
    // Raised each time, so that siblings added since do not cover the lit line.
    m_glow->raise();
    m_glow->update();
    update();
}

void ResizeLine::moveEvent(QMoveEvent *)
{
    placeGlow();
}

void ResizeLine::resizeEvent(QResizeEvent *)
{
    placeGlow();
}

void ResizeLine::showEvent(QShowEvent *)
{
    placeGlow();
}

void ResizeLine::hideEvent(QHideEvent *)
{
    if (m_glow)
        m_glow->hide();
}

bool ResizeLine::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // Handled after the base class; the glow must join the new parent's children.
    if (event->type() == QEvent::ParentChange)
        placeGlow();
    return handled;
}

void ResizeLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(Palette::well));
}

} // namespace quorvel::ui
