/*
 * Places the sidebar, its edge and the detail, and resizes or hides the sidebar. Changes end in
 * relayout(): a drag sets a temporary width, the slide animation moves the shift, a resize sets
 * the room, and CustomSidebarLayout turns these into three frames. During a drag the temporary
 * width stands in for the stored setting, which is written at the release. The edge reports only
 * translations and knows no width.
 */
#include "Features/Sidebar/Views/CustomSidebarSplit.h"

#include "Features/Sidebar/Model/SidebarSettings.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace quorvel {

using namespace ui;

qreal CustomSidebarLayout::largest(qreal room, qreal reserve)
{
    // The 1 is the edge. A room of 1000 with a reserve of 200 leaves 439; a room of 600 would
    // leave 239, so the minimum of 300 wins and the detail gets less than its 360.
    return std::max(minimum, std::min(maximum, room - detailRoom - 1 - reserve));
}

qreal CustomSidebarLayout::clamp(qreal width, qreal room, qreal reserve)
{
    qreal w = width <= minimum ? minimum : width;
    const qreal most = largest(room, reserve);
    if (most < w)
        w = most;
    return w;
}

std::vector<QRectF> CustomSidebarLayout::place(const QRectF &bounds, int children, qreal e, qreal hiddenShift) const
{
    if (children != 3) {
        if (children <= 0)
            return {};
        return {bounds};
    }
    // A negative shift means that no slide is given, so isHidden alone picks one of the two ends.
    const qreal shift = hiddenShift < 0 ? (isHidden ? 1 : 0) : hiddenShift;
    const qreal w = clamp(preferred, bounds.width(), reserve);
    // Sidebar and edge move left by their joint width, so at shift 1 the detail starts at the left
    // bound. With bounds from 0 to 1000, w 600 and e 1, a shift of 0.5 gives x0 -300.5 and a
    // detail from 300.5 that is 699.5 wide.
    const qreal x0 = bounds.left() - shift * (e + w);
    const qreal detailX = x0 + w + e;
    return {QRectF(x0, bounds.top(), w, bounds.height()), QRectF(x0 + w, bounds.top(), e, bounds.height()),
            QRectF(detailX, bounds.top(), std::max<qreal>(bounds.right() - detailX, 0), bounds.height())};
}

CustomSidebarSplit::CustomSidebarSplit(QWidget *sidebar, QWidget *detail, QWidget *parent)
    : QWidget(parent), m_sidebar(sidebar), m_detail(detail)
{
    setObjectName(QStringLiteral("CustomSidebarSplit"));
    m_sidebar->setParent(this);
    m_detail->setParent(this);
    m_edge = new SidebarEdge(this);
    m_edge->raise();
}

qreal CustomSidebarSplit::storedWidth() const
{
    return settings::customSidebarWidth.value();
}

void CustomSidebarSplit::setSidebarHidden(bool hidden, bool animated)
{
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    // Hidden, neither the sidebar nor its edge answers the pointer or assistive technologies.
    m_sidebar->setAttribute(Qt::WA_TransparentForMouseEvents, hidden);
    m_edge->setAttribute(Qt::WA_TransparentForMouseEvents, hidden);
    if (!animated) {
        m_shift = hidden ? 1 : 0;
        m_sidebar->setVisible(!hidden);
        m_edge->setVisible(!hidden);
        return relayout();
    }
    if (!m_slide) {
        m_slide = new QVariantAnimation(this);
        Motion::standard.configure(*m_slide);
        connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_shift = v.toReal();
            relayout();
        });
        connect(m_slide, &QVariantAnimation::finished, this, [this] {
            m_sidebar->setVisible(!m_hidden);
            m_edge->setVisible(!m_hidden);
        });
    }
    // Starting from the current shift lets a slide turn around midway without a jump. Both widgets
    // have to be visible while they move, also on the way out; the finished handler hides them.
    m_slide->stop();
    m_sidebar->show();
    m_edge->show();
    m_slide->setStartValue(m_shift);
    m_slide->setEndValue(hidden ? 1.0 : 0.0);
    m_slide->start();
}

void CustomSidebarSplit::dragChanged(qreal translation)
{
    // The translation counts from the press, so the width at the first move is kept as the base:
    // from 600, translations of 10 and then 25 give 610 and 625, not 635.
    const qreal start = m_dragStart ? *m_dragStart : CustomSidebarLayout::clamp(storedWidth(), m_room, m_reserve);
    m_dragStart = start;
    m_dragWidth = CustomSidebarLayout::clamp(start + translation, m_room, m_reserve);
    relayout();
}

void CustomSidebarSplit::setDetailReserve(qreal reserve)
{
    if (reserve == m_reserve)
        return;
    m_reserve = reserve;
    relayout();
}

void CustomSidebarSplit::dragEnded()
{
    if (m_dragWidth)
        settings::customSidebarWidth.set(*m_dragWidth);
    m_dragWidth.reset();
    m_dragStart.reset();
    relayout();
}

void CustomSidebarSplit::resizeEvent(QResizeEvent *)
{
    m_room = width();
    relayout();
}

void CustomSidebarSplit::relayout()
{
    CustomSidebarLayout layout;
    layout.preferred = m_dragWidth ? *m_dragWidth : storedWidth();
    layout.isHidden = m_hidden;
    layout.reserve = m_reserve;
    const auto frames = layout.place(QRectF(rect()), 3, 1, m_shift);
    m_sidebar->setGeometry(frames[0].toRect());
    const QRect line = frames[1].toRect();
    // Widened to 9 points for the pointer, the edge overlaps both neighbours and must stay above
    // them to get the presses.
    m_edge->setGeometry(line.adjusted(-SidebarEdge::reach, 0, SidebarEdge::reach, 0));
    m_detail->setGeometry(frames[2].toRect());
    m_edge->raise();
}

SidebarEdge::SidebarEdge(CustomSidebarSplit *split) : QWidget(split), m_split(split)
{
    setObjectName(QStringLiteral("SidebarEdge"));
    setCursor(Qt::SplitHCursor);
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleName(QString());
    tagComponent(this, QStringLiteral("SidebarEdge"), ComponentTagPlace::onEdge, Qt::LeftEdge);
}

void SidebarEdge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(QRect(reach, 0, 1, height()), Palette::well.current());
}

void SidebarEdge::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressX = event->globalPosition().x();
}

void SidebarEdge::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressX)
        return;
    // Global coordinates, because the edge itself moves during the drag and a local position would
    // shift with it.
    const qreal translation = event->globalPosition().x() - *m_pressX;
    // A drag starts once the pointer has moved a point.
    if (std::abs(translation) < 1 && !m_split->dragWidth())
        return;
    m_split->dragChanged(translation);
}

void SidebarEdge::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressX)
        return;
    m_pressX.reset();
    m_split->dragEnded();
}

} // namespace quorvel
