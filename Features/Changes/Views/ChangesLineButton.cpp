/*
 * Draws the one-line git summary as a clickable row: glyph, lead, line counts, rest and an arrow.
 * set() takes in a new line and open state, updates the texts for tooltip and accessibility, and
 * asks for a repaint; paintEvent() then lays the pieces out from left to right. While a push runs,
 * a spinner child stands in the glyph's place. A left click released inside the row runs the
 * action, and the open state changes only through set().
 */
#include "Features/Changes/Views/ChangesLineButton.h"

#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/MiniSpinner.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace quorvel::views {

using namespace ui;

namespace {
constexpr int kGlyph = 13;
constexpr int kGap = 6;
} // namespace

// The spinner is created before the body runs because set() uses it. Going through set() here
// gives a new button the same texts and spinner state as an updated one.
ChangesLineButton::ChangesLineButton(const ChangesWords::Line &line, bool isOpen, std::function<void()> action, QWidget *parent)
    : QWidget(parent), m_line(line), m_open(isOpen), m_action(std::move(action)), m_spinner(new MiniSpinner(kGlyph, 2, this))
{
    setObjectName(QStringLiteral("ChangesLineButton"));
    tagComponent(this, QStringLiteral("ChangesLineButton"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    set(line, isOpen);
}

void ChangesLineButton::set(const ChangesWords::Line &line, bool isOpen)
{
    m_line = line;
    m_open = isOpen;
    setToolTip(isOpen ? QStringLiteral("Hide changes") : QStringLiteral("Show changes"));
    setAccessibleName(accessibleLabel(line));
    setAccessibleDescription(isOpen ? QStringLiteral("Hides the changes") : QStringLiteral("Shows the changes"));
    m_spinner->setVisible(line.glyph == ChangesWords::Glyph::pushing);
    // Needed here as well as on resize, since a changed line need not change the widget's size.
    placeSpinner();
    update();
}

QString ChangesLineButton::accessibleLabel(const ChangesWords::Line &line)
{
    return line.rest ? line.lead + QLatin1Char(' ') + *line.rest : line.lead;
}

// Lists the texts in the order paintEvent() draws them and under the same conditions, so the two
// must change together. The painted rest may be shortened or left out for lack of room; here it is
// whole.
QStringList ChangesLineButton::shownTexts() const
{
    QStringList out {m_line.lead};
    if (m_line.added && *m_line.added > 0)
        out << QStringLiteral("+") + QString::number(*m_line.added);
    if (m_line.removed && *m_line.removed > 0)
        out << QStringLiteral("\u2212") + QString::number(*m_line.removed);
    if (m_line.rest)
        out << *m_line.rest;
    return out;
}

QColor ChangesLineButton::fill() const
{
    // Open wins over hover, here and in outline().
    if (m_open)
        return Palette::blue.opacity(0.08);
    return m_hovering ? QColor(Palette::raised) : QColor(Palette::surface);
}

QColor ChangesLineButton::outline() const
{
    if (m_open)
        return Palette::blue.opacity(0.45);
    return m_hovering ? QColor(Palette::lineBold) : QColor(Palette::lineStrong);
}

QSize ChangesLineButton::sizeHint() const
{
    // The taller of the two fonts decides, rounded up, plus the 6 above and 6 below that
    // paintEvent() leaves. Heights of 15.2 and 16.4 give 17 + 12 = 29. The vertical policy is
    // Fixed, so this is the row's real height in a layout.
    const qreal h = std::max(QFontMetricsF(Typography::captionStrong.font()).height(), QFontMetricsF(Typography::mono.font()).height());
    return {300, int(std::ceil(h)) + 12};
}

QSize ChangesLineButton::minimumSizeHint() const { return {80, sizeHint().height()}; }

// The 10 must match the row's left inset in paintEvent(), or the spinner would sit beside the
// glyph's box. In a row 29 high it starts at (29 - 13) / 2 = 8.
void ChangesLineButton::placeSpinner() { m_spinner->move(10, (height() - kGlyph) / 2); }

void ChangesLineButton::resizeEvent(QResizeEvent *) { placeSpinner(); }

void ChangesLineButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset centres the 1-wide outline on whole pixels, which keeps it sharp and
    // inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(shape, fill());
    p.setPen(QPen(outline(), 1));
    p.drawPath(shape);
    const QRectF row = QRectF(rect()).adjusted(10, 6, -10, -6);
    qreal x = row.left();
    const QRectF glyphBox(x, row.top(), kGlyph, row.height());
    switch (m_line.glyph) {
    case ChangesWords::Glyph::changed:
        p.setFont(Typography::mono.font());
        p.setPen(QColor(Palette::inkSecondary));
        p.drawText(glyphBox, Qt::AlignCenter, QStringLiteral("\u00B1"));
        break;
    case ChangesWords::Glyph::committed:
        icons::paint(p, Iconoir::gitFork, QRectF(x, row.center().y() - 6.5, 13, 13), Palette::inkSecondary, icons::strokeWidthForWeight(QFont::DemiBold));
        break;
    case ChangesWords::Glyph::unpushed:
        icons::paint(p, Iconoir::arrowUp, QRectF(x, row.center().y() - 6.5, 13, 13), Palette::blue, icons::strokeWidthForWeight(QFont::DemiBold));
        break;
    case ChangesWords::Glyph::pushing: break; // the spinner child
    }
    // The advance is made for the spinner too, so the lead starts at 10 + 13 + 6 = 29 whatever the
    // glyph.
    x += kGlyph + kGap;
    const qreal chevron = 12;
    // Text ends 4 before the arrow. At a width of 300 the row ends at 290 and the text at 290 - 12
    // - 4 = 274.
    const qreal end = row.right() - chevron - 4;
    // Draws one text at x and moves x past it: from 29, a text 90 wide leaves x at 29 + 90 + 6 =
    // 125. A text that would start at or beyond the end is skipped. The extra 1 in the box leaves
    // room for rounding.
    auto draw = [&](const QString &text, const QFont &font, const QColor &colour, bool elide) {
        if (x >= end)
            return;
        const QFontMetricsF m(font);
        const QString shown = elide ? m.elidedText(text, Qt::ElideRight, end - x) : text;
        const qreal w = m.horizontalAdvance(shown);
        p.setFont(font);
        p.setPen(colour);
        p.drawText(QRectF(x, row.top(), w + 1, row.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        x += w + kGap;
    };
    draw(m_line.lead, Typography::captionStrong.font(), Palette::ink, false);
    if (m_line.added && *m_line.added > 0)
        draw(QStringLiteral("+") + QString::number(*m_line.added), Typography::mono.font(), Palette::green, false);
    if (m_line.removed && *m_line.removed > 0)
        draw(QStringLiteral("\u2212") + QString::number(*m_line.removed), Typography::mono.font(), Palette::red, false);
    // Only the rest is elided, to the space that the lead and counts have left.
    if (m_line.rest)
        draw(*m_line.rest, Typography::caption.font(), Palette::inkMuted, true);
    // The arrow points right in both states; only its colour tells open from closed.
    icons::paint(p, Iconoir::navArrowRight, QRectF(row.right() - chevron, row.center().y() - 6, 12, 12),
                 m_open ? QColor(Palette::blue) : QColor(Palette::inkFaint), icons::strokeWidthForWeight(QFont::DemiBold));
}

void ChangesLineButton::enterEvent(QEnterEvent *)
{
    m_hovering = true;
    update();
}

void ChangesLineButton::leaveEvent(QEvent *)
{
    m_hovering = false;
    update();
}

// Accepting the press makes this widget receive the matching release; QWidget's default would
// ignore it and pass it to the parent.
void ChangesLineButton::mousePressEvent(QMouseEvent *event) { event->accept(); }

void ChangesLineButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the row cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_action) {
        // The copy keeps the callable alive even if the action deletes this button; no member is
        // used after the call.
        const auto action = m_action;
        action();
    }
}

} // namespace quorvel::views
