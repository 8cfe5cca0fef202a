/*
 * Paints a dragged tab as a tilted head over a page in a top-level widget of its own, and moves
 * that widget with the pointer. The ghost holds the title, tool and flags, which the panel reads
 * back at each paint; the panel itself keeps only how far the page has faded. move() updates the
 * flags first, then places the panel and shows it, so a hidden panel takes its page state at once
 * and a visible one fades to it.
 */
#include "Features/Toolbox/Drag/ToolDragGhost.h"

#include "Features/Toolbox/Model/ToolKinds.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace quorvel {

ui::Iconoir toolIcon(Tool tool)
{
    // The globe stands in both for a tool without a kind and for a kind whose icon name is not
    // known.
    const ToolKind *kind = toolKinds::of(tool);
    return kind ? ui::icons::fromRawValue(kind->icon).value_or(ui::Iconoir::globe) : ui::Iconoir::globe;
}

namespace {

// Margin around the picture: 240 + 2 * 10 and 176 + 2 * 10 give the ghost's fixed 260 by 196. The
// tilt alone needs about 246 by 184, so these numbers and the angle depend on each other.
constexpr int kPad = 10;
constexpr qreal kPicture[2] = {240, 176};
constexpr qreal kHeadHeight = 32;

// The picture: a tab head over its page, tilted by 2 degrees, with its own shadow.
class GhostPanel : public QWidget {
public:
    explicit GhostPanel(ToolDragGhost *ghost)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput
                               | Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint),
          m_ghost(ghost)
    {
        setObjectName(QStringLiteral("ToolDragGhost"));
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(ToolDragGhost::kWidth, ToolDragGhost::kHeight);
        // Both calls take the same 0.85, so that the duration fits the curve; change them
        // together.
        m_fade.setDuration(int(ui::springSettlingTime(0.2, 0.85) * 1000));
        m_fade.setEasingCurve(ui::springEasing(0.85));
        connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_page = v.toReal();
            update();
        });
    }

    qreal page() const { return m_page; }
    void showPage(bool grows)
    {
        // Stopped first, or a running fade would overwrite the value set below.
        m_fade.stop();
        if (!isVisible()) {
            m_page = grows ? 1 : 0;
            return;
        }
        // Starts from the current value, so a fade reversed at 0.4 goes on from 0.4 without a
        // jump.
        m_fade.setStartValue(m_page);
        m_fade.setEndValue(grows ? 1.0 : 0.0);
        m_fade.start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor border = m_ghost->refused() ? ui::Palette::gold.color() : ui::Palette::blue.color();
        const QFont titleFont = ui::fontForPostScriptName(QStringLiteral("IBMPlexSans-SmBld"), 11);
        // The title gets at most 240 - 20 - 6 - 17 = 197 px. The 17 is iconSide below and must
        // change with it. A 60 px title makes a head of 10 + 17 + 6 + 60 + 10 = 103 px, a capped
        // one fills all 240.
        const qreal titleWidth = std::min<qreal>(QFontMetricsF(titleFont).horizontalAdvance(m_ghost->title()),
                                                 kPicture[0] - 2 * 10 - 6 - 17);
        const qreal iconSide = 17;
        const qreal headWidth = std::min<qreal>(kPicture[0], 10 + iconSide + 6 + titleWidth + 10);
        const QRectF head(0, 0, headWidth, kHeadHeight);
        const QRectF page(0, kHeadHeight, kPicture[0], kPicture[1] - kHeadHeight);

        // Turns the picture about its own centre, which lands at (130, 98), the middle of the
        // window. After the three steps (0, 0) is the picture's top left corner, as the rectangles
        // above assume.
        p.translate(kPad + kPicture[0] / 2, kPad + kPicture[1] / 2);
        p.rotate(-2);
        p.translate(-kPicture[0] / 2, -kPicture[1] / 2);

        QPainterPath headPath = roundedPath(head, 8, 8, 0, 0);
        QPainterPath pagePath = roundedPath(page, 0, 12, 12, 12);
        // The shadow: black at 45 % under the shape, 6 px down, softened in a few rings.
        QPainterPath shape = headPath;
        // With the page fully faded the shadow follows the head alone.
        if (m_page > 0)
            shape = shape.united(pagePath);
        // Strokes 10 down to 2 px wide, each with alpha int(19.125) = 19, lie over one another:
        // five layers along the outline, only one between 4 and 5 px from it.
        for (int ring = 5; ring >= 1; --ring) {
            p.save();
            p.translate(0, 6);
            p.setPen(QPen(QColor(0, 0, 0, int(255 * 0.45 / 6)), ring * 2.0));
            p.setBrush(Qt::NoBrush);
            p.drawPath(shape);
            p.restore();
        }
        if (m_page > 0) {
            p.save();
            // Scales everything in this block, fill, icon and border alike, so at half fade it is
            // 0.46; restore() keeps it off the head.
            p.setOpacity(0.92 * m_page);
            p.fillPath(pagePath, QColor(ui::Palette::background));
            const qreal side = 36 * 4.0 / 3;
            ui::icons::paint(p, toolIcon(m_ghost->tool()),
                             QRectF(page.center().x() - side / 2, page.center().y() - side / 2, side, side),
                             ui::Palette::inkFaint, ui::icons::strokeWidthForWeight(QFont::Normal));
            // The half pixel inset keeps the 1 px stroke within the filled shape.
            p.setPen(QPen(border, 1));
            p.drawPath(roundedPath(page.adjusted(0.5, 0.5, -0.5, -0.5), 0, 12, 12, 12));
            p.restore();
        }
        p.fillPath(headPath, QColor(ui::Palette::line));
        p.setPen(QPen(border, 1));
        p.drawPath(roundedPath(head.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8, 0, 0));
        const QColor iconColor = m_ghost->tool() == Tool::browser ? QColor(ui::Palette::ink) : ui::Palette::gold.color();
        ui::icons::paint(p, toolIcon(m_ghost->tool()), QRectF(10, (kHeadHeight - iconSide) / 2, iconSide, iconSide),
                         iconColor, ui::icons::strokeWidthForWeight(QFont::DemiBold));
        p.setFont(titleFont);
        p.setPen(QColor(ui::Palette::ink));
        const QRectF textRect(10 + iconSide + 6, 0, titleWidth, kHeadHeight);
        // Elides only when the width was capped, as it is otherwise the title's full width.
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   QFontMetricsF(titleFont).elidedText(m_ghost->title(), Qt::ElideRight, titleWidth));
    }

private:
    // Corners: top left, top right, bottom right, bottom left.
    static QPainterPath roundedPath(const QRectF &r, qreal tl, qreal tr, qreal br, qreal bl)
    {
        // Runs clockwise from the end of the top left corner. Qt counts angles counter-clockwise
        // from three o'clock, so each arc sweeps -90 and starts where the line before it ended. A
        // zero radius skips its arc and leaves a square corner.
        QPainterPath path;
        path.moveTo(r.left() + tl, r.top());
        path.lineTo(r.right() - tr, r.top());
        if (tr > 0)
            path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
        path.lineTo(r.right(), r.bottom() - br);
        if (br > 0)
            path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
        path.lineTo(r.left() + bl, r.bottom());
        if (bl > 0)
            path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
        path.lineTo(r.left(), r.top() + tl);
        if (tl > 0)
            path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
        path.closeSubpath();
        return path;
    }

    // Not owned: the ghost owns this panel, so the pointer holds for the panel's whole life.
    ToolDragGhost *m_ghost;
    qreal m_page = 1;
    QVariantAnimation m_fade;
};

} // namespace

ToolDragGhost::ToolDragGhost(const QString &title, Tool tool, QObject *parent)
    : QObject(parent), m_title(title), m_tool(tool), m_panel(std::make_unique<GhostPanel>(this))
{
}

ToolDragGhost::~ToolDragGhost() = default;

QWidget *ToolDragGhost::panel() const
{
    return m_panel.get();
}

qreal ToolDragGhost::pageShown() const
{
    // The cast holds because the constructor puts a GhostPanel in m_panel and nothing replaces it.
    return static_cast<GhostPanel *>(m_panel.get())->page();
}

void ToolDragGhost::move(const QPointF &point, bool grows, bool refused)
{
    auto *panel = static_cast<GhostPanel *>(m_panel.get());
    // m_grows starts true, so a first move with true neither fades nor signals.
    if (grows != m_grows) {
        m_grows = grows;
        panel->showPage(grows);
        Q_EMIT growsChanged();
    }
    if (refused != m_refused) {
        m_refused = refused;
        // The border colour is chosen in paintEvent(), so a repaint is all this flag needs.
        panel->update();
        Q_EMIT refusedChanged();
    }
    // Placed before it is shown, so it does not appear at its old position first.
    place(point);
    if (!panel->isVisible())
        panel->show();
}

void ToolDragGhost::place(const QPointF &point)
{
    // Right of and below the pointer, so the pointer is never over the ghost.
    m_panel->move(QPoint(qRound(point.x()) + 8, qRound(point.y()) + 8));
}

void ToolDragGhost::hide()
{
    // The flags stay, so a later move() with the same ones shows the ghost again without a signal.
    m_panel->hide();
}

} // namespace quorvel
