/*
 * Paints an arc whose angle comes from a frame counter shared by all spinners, not from state of
 * its own. Each paint picks the current frame, has its picture drawn or reused through the frame
 * set, and then asks the tick for further frames at a rate suited to the spinner's size.
 */
#include "UI/Controls/MiniSpinner.h"

#include "UI/Palette.h"

#include <QPainter>

#include <cmath>

namespace quorvel::ui {

MiniSpinner::MiniSpinner(int side, qreal inset, QWidget *parent) : QWidget(parent), m_inset(inset)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(side, side);
}

int MiniSpinner::framesPerSecond(int side, qreal inset, qreal dpr)
{
    // At one turn a second the tip covers the circle's length in device pixels each second: side
    // 16, inset 2 and dpr 2 give 2π × 6 × 2, about 75.
    return AnimationTick::framesPerSecondFor(2 * M_PI * (side / 2.0 - inset) * dpr);
}

void MiniSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The angle follows the clock's frames, so spinners shown together turn together: a
    // thirtieth of a turn a frame, the pictures shared by every spinner of the same look.
    const int frame = int(AnimationTick::frameIndex() % AnimationTick::framesPerSecond);
    const QColor ink = Palette::inkMuted.current();
    const qreal dpr = devicePixelRatioF();
    const QSize box = size();
    const qreal inset = m_inset;
    const QRgb under = m_backdrop.rgb();
    FramePictures &set = m_frames.get(
        {ink.rgba(), under, box, dpr},
        [&] {
            // The inset is named here but not compared above, since it cannot change after
            // construction.
            return QStringLiteral("mini-spinner/%1/%2/%3x%4/%5/%6").arg(ink.rgba()).arg(under).arg(box.width()).arg(box.height()).arg(inset).arg(dpr);
        },
        AnimationTick::framesPerSecond, box, dpr);
    m_backdrop.drawFrame(p, set.frame(frame, [&](QPainter &q, int f) {
        m_backdrop.fill(q, box);
        q.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap));
        const qreal turn = double(f) / AnimationTick::framesPerSecond;
        // Qt counts sixteenths of a degree anticlockwise, so the minus signs turn the arc
        // clockwise: a quarter turn starts at -1440.
        q.drawArc(QRectF(QPointF(0, 0), QSizeF(box)).adjusted(inset, inset, -inset, -inset), int(-turn * 360 * 16), int(-270 * 16));
    }));
    m_backdrop.finish(p, this);
    AnimationTick::requestFrameEvery(this, framesPerSecond(width(), m_inset, dpr));
}

} // namespace quorvel::ui
