#include "UI/Controls/MiniSpinner.h"

#include "UI/Palette.h"

#include <QDateTime>
#include <QPainter>

namespace quorvel::ui {

MiniSpinner::MiniSpinner(int side, qreal inset, QWidget *parent) : QWidget(parent), m_inset(inset)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(side, side);
    m_timer.setInterval(1000 / 30);
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void MiniSpinner::showEvent(QShowEvent *) { m_timer.start(); }
void MiniSpinner::hideEvent(QHideEvent *) { m_timer.stop(); }

void MiniSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Palette::inkMuted.current(), 1.5, Qt::SolidLine, Qt::RoundCap));
    // The angle follows the clock, so spinners shown together turn together.
    const double t = double(QDateTime::currentMSecsSinceEpoch() % 1000) / 1000.0;
    p.drawArc(QRectF(rect()).adjusted(m_inset, m_inset, -m_inset, -m_inset), int(-t * 360 * 16), int(-270 * 16));
}

} // namespace quorvel::ui
