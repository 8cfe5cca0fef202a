#include "Features/Feed/Views/RoundedCard.h"

#include <QChildEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QResizeEvent>

#include <cmath>

namespace quorvel {

// Drawn over the content, so content that reaches the edge is crossed by the line.
class RoundedCard::Outline : public QWidget {
public:
    explicit Outline(RoundedCard *card) : QWidget(card), m_card(card)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The line runs along the edge: masked to the band where it can paint, the outline
        // is not over what moves inside the card, and its frames leave it alone.
        setMask(QRegion(rect()) - m_card->inside());
    }

    void paintEvent(QPaintEvent *event) override
    {
        if (m_card->isInside(event->rect()))
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(m_card->m_stroke.current(), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A child cannot paint outside its parent: the line sits just inside the frame.
        p.drawPath(RoundedCard::shape(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_card->m_radius));
    }

private:
    RoundedCard *m_card;
};

RoundedCard::RoundedCard(qreal radius, ui::ThemedColor fill, ui::ThemedColor stroke, QWidget *parent)
    : QWidget(parent), m_radius(radius), m_fill(std::move(fill)), m_stroke(std::move(stroke))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_outline = new Outline(this);
    m_outline->raise();
}

RoundedCard *RoundedCard::feedCard(ui::ThemedColor accent, QWidget *parent)
{
    auto *card = new RoundedCard(16, ui::Palette::raised, accent.opacity(0.45), parent);
    card->column()->setContentsMargins(16, 16, 16, 16);
    card->column()->setSpacing(12);
    // Leading only: a column aligned to the top as well takes the height of its size hint,
    // laid out at the content's natural width, and a text wrapped narrower than that would
    // be cut at its foot.
    card->column()->setAlignment(Qt::AlignLeft);
    return card;
}

void RoundedCard::setStroke(ui::ThemedColor stroke)
{
    m_stroke = std::move(stroke);
    m_outline->update();
}

void RoundedCard::setFill(ui::ThemedColor fill)
{
    m_fill = std::move(fill);
    update();
}

QPainterPath RoundedCard::shape(const QRectF &frame, qreal radius)
{
    QPainterPath path;
    const qreal r = std::min({radius, frame.width() / 2, frame.height() / 2});
    path.addRoundedRect(frame, r, r);
    return path;
}

QRegion RoundedCard::inside() const
{
    const int edge = 2;
    const int c = int(std::ceil(m_radius));
    const QRect r = rect();
    QRegion in(r.adjusted(edge, edge, -edge, -edge));
    for (const QRect &corner : {QRect(r.left(), r.top(), c, c), QRect(r.right() - c + 1, r.top(), c, c),
                                QRect(r.left(), r.bottom() - c + 1, c, c), QRect(r.right() - c + 1, r.bottom() - c + 1, c, c)})
        in -= corner;
    return in;
}

bool RoundedCard::isInside(const QRect &area) const
{
    // Away from the edge by more than the line and its smoothing, and out of the four
    // corner squares where the edge curves.
    const int edge = 2;
    const int c = int(std::ceil(m_radius));
    const QRect r = rect();
    if (!r.adjusted(edge, edge, -edge, -edge).contains(area))
        return false;
    for (const QRect &corner : {QRect(r.left(), r.top(), c, c), QRect(r.right() - c + 1, r.top(), c, c),
                                QRect(r.left(), r.bottom() - c + 1, c, c), QRect(r.right() - c + 1, r.bottom() - c + 1, c, c)})
        if (corner.intersects(area))
            return false;
    return true;
}

void RoundedCard::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    if (isInside(event->rect())) {
        // All fill there: no path to flatten for the few points a spinner repaints.
        p.fillRect(event->rect(), m_fill.current());
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_fill.current());
    p.drawPath(shape(QRectF(rect()), m_radius));
}

void RoundedCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_outline->setGeometry(rect());
    m_outline->raise();
}

void RoundedCard::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    if (event->added() && m_outline && event->child() != m_outline)
        m_outline->raise();
}

} // namespace quorvel
