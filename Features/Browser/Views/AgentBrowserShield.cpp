/*
 * Lays a dimmed, input-swallowing widget over a page, with a round button in the middle that runs
 * the callback given at construction. The button is a child widget, so it gets its own mouse
 * events first and paints above the dimming; what it ignores ends in the shield's event().
 * resizeEvent() places the button and paintEvent() hangs the two text lines from the button's
 * geometry, so the spacing numbers in both must change together.
 */
#include "Features/Browser/Views/AgentBrowserShield.h"

#include "UI/Controls/ComponentTag.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "UI/PlainText.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace quorvel {

namespace {

// Diameter of the visible circle in pixels. The button widget is 24 larger, 140 by 140, which
// leaves a clear margin of 12 on each side for the shadow and the hover growth; the shield's
// layout subtracts that margin again.
constexpr int kCircle = 116;

class TakeControlButton : public QAbstractButton {
public:
    explicit TakeControlButton(QWidget *parent) : QAbstractButton(parent)
    {
        setFixedSize(kCircle + 24, kCircle + 24);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }
    bool hovering = false;

protected:
    // Limits clicks to the disc of radius 58, although the widget is square. A press at (20, 20)
    // lies 50 and 50 from the centre (70, 70); 5000 exceeds 3364, so it misses, and the ignored
    // press goes on to the shield. Hovering is not limited this way: entering the square is
    // enough.
    bool hitButton(const QPoint &pos) const override
    {
        const QPointF c = QRectF(rect()).center();
        const double dx = pos.x() - c.x(), dy = pos.y() - c.y();
        return dx * dx + dy * dy <= (kCircle / 2.0) * (kCircle / 2.0);
    }
    void enterEvent(QEnterEvent *e) override
    {
        hovering = true;
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent *e) override
    {
        hovering = false;
        update();
        QAbstractButton::leaveEvent(e);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c = QRectF(rect()).center();
        const double scale = hovering ? 1.04 : 1.0;
        // Moving the origin to the centre and back makes the button grow around its middle;
        // scaling alone would push it down and to the right.
        p.translate(c);
        p.scale(scale, scale);
        p.translate(-c);
        const QRectF circle(c.x() - kCircle / 2.0, c.y() - kCircle / 2.0, kCircle, kCircle);
        QColor shadow(0, 0, 0);
        // Six stacked discs, each at 3% black and from 6 down to 1 pixels larger than the circle,
        // fade outwards as fewer of them overlap. At rest the largest reaches 64 + 4 = 68 pixels
        // below the centre, inside the widget's 70. The pen cleared here also keeps the white
        // circle free of an outline.
        for (int i = 6; i > 0; --i) {
            shadow.setAlphaF(0.18f / 6.0f);
            p.setPen(Qt::NoPen);
            p.setBrush(shadow);
            p.drawEllipse(circle.translated(0, 4).adjusted(-i, -i, i, i));
        }
        p.setBrush(ui::Palette::white.color());
        p.drawEllipse(circle);
        const QColor ink = ui::Palette::nearBlack.color();
        const QFont caption = ui::Typography::captionStrong.font();
        const QFontMetricsF fm(caption);
        const double icon = 22;
        // Icon, a gap of 6 and the caption are centred as one block. With a caption height of 16
        // the total is 44, so the icon starts 22 above the centre.
        const double total = icon + 6 + fm.height();
        const double top = c.y() - total / 2;
        ui::icons::paint(p, ui::Iconoir::cursorPointer, QRectF(c.x() - icon / 2, top, icon, icon), ink, ui::icons::strokeWidthForWeight(QFont::DemiBold));
        p.setFont(caption);
        p.setPen(ink);
        p.drawText(QRectF(circle.left(), top + icon + 6, circle.width(), fm.height()), Qt::AlignHCenter | Qt::AlignTop, text());
    }
};

} // namespace

AgentBrowserShield::AgentBrowserShield(QString agent, QString session, std::function<void()> takeControl, QWidget *parent)
    : QWidget(parent), m_agent(std::move(agent)), m_session(std::move(session))
{
    // Every mouse event over the page ends here; the keyboard cannot reach the page either.
    setAttribute(Qt::WA_NoMousePropagation);
    // Without tracking, Qt sends move events only while a mouse button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Tab stops on the shield in the page's place: a screen reader says whose page it is.
    setAccessibleName(agentLine());
    setContextMenuPolicy(Qt::PreventContextMenu);
    m_button = new TakeControlButton(this);
    m_button->setText(QStringLiteral("Take control"));
    m_button->setToolTip(ui::plainTip(QStringLiteral("Take this browser back from ") + m_agent));
    m_button->setAccessibleName(QStringLiteral("Take control"));
    m_button->setAccessibleDescription(agentLine());
    // The callback is moved into the connection, which lives as long as the button and the shield.
    // An empty one is allowed: the click then does nothing.
    connect(m_button, &QAbstractButton::clicked, this, [takeControl = std::move(takeControl)] {
        if (takeControl)
            takeControl();
    });
    ui::tagComponent(this, QStringLiteral("AgentBrowserShield"));
}

QString AgentBrowserShield::agentLine() const
{
    return m_agent + QStringLiteral(" is using this browser");
}

bool AgentBrowserShield::hovering() const
{
    // The cast holds because the constructor is the one place that sets m_button, and it creates a
    // TakeControlButton. The header knows only the base class, since the derived one is local to
    // this source file.
    return static_cast<TakeControlButton *>(m_button)->hovering;
}

// Returning true here skips QWidget's own handling, so no mouse, wheel or key handler of the
// shield runs for these types. Painting, resizing, focus and everything else must still reach
// QWidget::event(), or the overrides below would not be called.
bool AgentBrowserShield::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    // Accepting this tells Qt that the focused shield wants the key as an ordinary press, so a
    // matching shortcut does not fire; the press that follows is swallowed as well.
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

void AgentBrowserShield::resizeEvent(QResizeEvent *)
{
    const QFontMetricsF fm(ui::Typography::captionStrong.font());
    const int lines = int(fm.height() * 2 + 2);
    // Height of what is seen: circle, gap of 12 and two text lines, with the button's clear
    // margins of 12 above and below taken off. The last 12 in the move lifts the button by its
    // upper margin. With a line height of 16 and a shield 600 high, the stack is 162 and the
    // button sits at 207; the circle starts at 219 and the text ends at 381, leaving 219 on both
    // sides.
    const int stack = m_button->height() + 12 + lines - 24;
    m_button->move((width() - m_button->width()) / 2, (height() - stack) / 2 - 12);
}

void AgentBrowserShield::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor dim = ui::Palette::black.color();
    dim.setAlphaF(0.45f);
    p.fillRect(rect(), dim);
    const QFont strong = ui::Typography::captionStrong.font();
    const QFont regular = ui::Typography::caption.font();
    const QFontMetricsF fs(strong), fr(regular);
    // QRect::bottom() is one less than top plus height, hence the + 1. The - 12 steps back over
    // the button's clear margin to the circle's edge and the + 12 is the gap below it.
    const double top = m_button->geometry().bottom() + 1 - 12 + 12;
    const QRectF area(16, top, width() - 32, fs.height());
    p.setPen(ui::Palette::white.color());
    p.setFont(strong);
    p.drawText(area, Qt::AlignHCenter | Qt::AlignTop, agentLine());
    QColor soft = ui::Palette::white.color();
    soft.setAlphaF(0.8f);
    p.setPen(soft);
    p.setFont(regular);
    const QRectF second(16, area.bottom() + 2, width() - 32, fr.height());
    // A long session name loses its middle, so its beginning and end stay readable within the 16
    // pixel side margins.
    p.drawText(second, Qt::AlignHCenter | Qt::AlignTop, fr.elidedText(m_session, Qt::ElideMiddle, second.width()));
}

} // namespace quorvel
