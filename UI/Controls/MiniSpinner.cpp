#include "UI/Controls/MiniSpinner.h"

#include "UI/Palette.h"

#include <QDateTime>
#include <QPainter>

namespace quorvel::ui {

MiniSpinner::MiniSpinner(int side, qreal inset, QWidget *parent) : QWidget(parent), m_inset(inset)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(side, side);
}

void MiniSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    m_backdrop.paint(p, this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Palette::inkMuted.current(), 1.5, Qt::SolidLine, Qt::RoundCap));
    // The angle follows the clock, so spinners shown together turn together.
    const double t = double(QDateTime::currentMSecsSinceEpoch() % 1000) / 1000.0;
    p.drawArc(QRectF(rect()).adjusted(m_inset, m_inset, -m_inset, -m_inset), int(-t * 360 * 16), int(-270 * 16));
    AnimationTick::requestFrame(this);
}

} // namespace quorvel::ui
