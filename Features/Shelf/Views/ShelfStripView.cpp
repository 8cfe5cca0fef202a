/*
 * Paints the strip's capsule of dots and turns mouse input into toggle, drag, drop and menu
 * signals; moving the window and opening the panel are left to the listener. `set` brings in new
 * counts and fixes the widget's size from them, and `paintEvent` lays out the same measures again,
 * so both must go through `ShelfDotRow` and `numberSize`. A left press runs through moves to
 * release on the shared `m_drag`, and each position first passes `preciseGlobal`, which prefers
 * the one the window's event filter noted.
 */
#include "Features/Shelf/Views/ShelfStripView.h"

#include "UI/Controls/Compositing.h"

#include "Features/Shelf/Views/ShelfWindow.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/PlainText.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include <cmath>

namespace quorvel {

namespace {

QFont numberFont() { return ui::Typography::captionStrong.font(); }

// Measures with the font that `paintEvent` draws with; a different font in either place would make
// numbers overflow or sit off centre.
QSizeF numberSize(int count)
{
    const QFontMetricsF metrics(numberFont());
    return QSizeF(metrics.horizontalAdvance(QString::number(count)), metrics.height());
}

} // namespace

ShelfStripView::ShelfStripView(const ShelfMenuHost *menuHost, QWidget *parent) : QWidget(parent), m_menuHost(menuHost)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("ShelfStrip"));
    ui::tagComponent(this, QStringLiteral("ShelfStrip"));
    setAccessibleName(QStringLiteral("Session shelf"));
    set({}, true);
}

QSizeF ShelfStripView::fittingSize(const DockCounts &counts, bool isVertical)
{
    return ShelfStrip::size(counts, isVertical, numberSize);
}

QSize ShelfStripView::sizeHint() const { return fittingSize(m_counts, m_vertical).toSize(); }

void ShelfStripView::set(const DockCounts &counts, bool isVertical)
{
    // Compared before the members are overwritten. Equal counts and direction skip the resize and
    // repaint, though the tooltip and description are set each time.
    const bool resized = !(counts == m_counts) || isVertical != m_vertical;
    m_counts = counts;
    m_vertical = isVertical;
    const QString summary = ShelfStrip::summary(counts.needsYou, counts.finished);
    setToolTip(ui::plainTip(summary));
    setAccessibleDescription(summary);
    if (resized) {
        // The size comes first, because `shapeWindow` cuts the mask from the current width and
        // height.
        setFixedSize(sizeHint());
        shapeWindow();
        update();
    }
}

void ShelfStripView::shapeWindow()
{
    // Without a compositor the corners outside the capsule would be drawn black over what
    // lies under the strip: the window takes the capsule's shape instead.
    if (!isWindow() || ui::compositingManagerRuns()) {
        // Drops a mask set earlier, in case a compositor has started since.
        clearMask();
        return;
    }
    QPainterPath capsule;
    // Half the shorter side rounds the ends fully: a strip 60 by 26 gets a radius of 13.
    const qreal radius = std::min(width(), height()) / 2.0;
    capsule.addRoundedRect(QRectF(rect()), radius, radius);
    setMask(QRegion(capsule.toFillPolygon().toPolygon()));
}

void ShelfStripView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The capsule, its 1-point border drawn inside the edge.
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = std::min(outer.width(), outer.height()) / 2;
    p.setPen(QPen(ui::Palette::well.current(), 1));
    p.setBrush(ui::Palette::raised.current());
    p.drawRoundedRect(outer, radius, radius);

    const qreal pad = ShelfStrip::kPadding;
    const QSizeF row = ShelfDotRow::size(m_counts, m_vertical, ShelfDotRow::kStripMaxDots, numberSize);
    qreal along = 0;
    // Returns where the next item starts and moves on past it and one gap: dots of 10 start at 0,
    // 17 and 34.
    auto step = [&](qreal length) {
        const qreal at = along;
        along += length + ShelfDotRow::kSpacing;
        return at;
    };
    if (!ShelfDotRow::isCompact(m_counts, ShelfDotRow::kStripMaxDots)) {
        for (const auto &dot : ShelfDotRow::dots(m_counts)) {
            const qreal at = step(ShelfDotRow::kDot);
            if (m_vertical)
                ShelfMenuBarItem::drawDot(p, dot, pad + (row.width() - ShelfDotRow::kDot) / 2, pad + at + ShelfDotRow::kDot / 2);
            else
                ShelfMenuBarItem::drawDot(p, dot, pad + at, pad + row.height() / 2);
        }
        return;
    }
    p.setFont(numberFont());
    for (const auto &group : ShelfDotRow::groups(m_counts)) {
        const QString number = QString::number(group.count);
        const QSizeF text = numberSize(group.count);
        // The step covers dot, inner gap and number: in a row a 12-wide number takes 10 + 4 + 12 =
        // 26, so the next group starts at 33.
        const qreal at = m_vertical ? step(ShelfDotRow::kDot + ShelfDotRow::kGroupSpacingColumn + text.height())
                                    : step(ShelfDotRow::kDot + ShelfDotRow::kGroupSpacingRow + text.width());
        QRectF textRect;
        if (m_vertical) {
            ShelfMenuBarItem::drawDot(p, group.kind, pad + (row.width() - ShelfDotRow::kDot) / 2, pad + at + ShelfDotRow::kDot / 2);
            textRect = QRectF(pad + (row.width() - text.width()) / 2, pad + at + ShelfDotRow::kDot + ShelfDotRow::kGroupSpacingColumn,
                              text.width(), text.height());
        } else {
            ShelfMenuBarItem::drawDot(p, group.kind, pad + at, pad + row.height() / 2);
            textRect = QRectF(pad + at + ShelfDotRow::kDot + ShelfDotRow::kGroupSpacingRow, pad + (row.height() - text.height()) / 2,
                              text.width(), text.height());
        }
        p.setPen(ui::Palette::inkSecondary.current());
        p.drawText(textRect, Qt::AlignCenter, number);
    }
}

// The pointer's place comes from the window system, in screen coordinates: the window moves
// under it during a drag, so positions local to the window would drift.
void ShelfStripView::showEvent(QShowEvent *event)
{
    // The native window may not exist before the first show, so the filter is installed here, and
    // the flag keeps it to one time.
    if (!m_watchesWindow && windowHandle()) {
        windowHandle()->installEventFilter(this);
        m_watchesWindow = true;
    }
    QWidget::showEvent(event);
    shapeWindow();
}

bool ShelfStripView::eventFilter(QObject *watched, QEvent *event)
{
    // Only a note is taken; the event still goes on to the widget's own handlers.
    if (watched == windowHandle()
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease))
        m_windowGlobal = static_cast<QMouseEvent *>(event)->globalPosition();
    return QWidget::eventFilter(watched, event);
}

QPointF ShelfStripView::preciseGlobal(const QMouseEvent *event) const
{
    const QPointF global = event->globalPosition();
    // The noted position counts only if it rounds to the same pixel as this event's: a note of
    // (100.4, 50) serves an event at (100, 50) but not one at (103, 50), where it would be out of
    // date.
    if (m_windowGlobal && m_windowGlobal->toPoint() == global.toPoint())
        return *m_windowGlobal;
    return global;
}

void ShelfStripView::pointerChanged(const QPointF &qtGlobal)
{
    // `ShelfDrag` wants y upward, hence the conversion. The offset emitted is the whole way from
    // the press, not the step since the last move.
    if (const auto offset = ShelfDrag::changed(m_drag, ShelfWindow::pointFromQt(qtGlobal)); offset)
        emit dragged(*offset);
}

void ShelfStripView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A fresh state makes this press the new start; the call below records it and emits nothing,
    // its distance being 0.
    m_drag.reset();
    pointerChanged(preciseGlobal(event));
}

void ShelfStripView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_drag && (event->buttons() & Qt::LeftButton))
        pointerChanged(preciseGlobal(event));
}

void ShelfStripView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_drag)
        return;
    // The release position counts too, so a quick pull whose first reading past the threshold is
    // the release still ends as a drop.
    pointerChanged(preciseGlobal(event));
    if (ShelfDrag::ended(m_drag) == ShelfDrag::Ended::drop)
        emit dropped();
    else
        emit toggled();
}

QMenu *ShelfStripView::showMenu(const QPoint &globalPos)
{
    if (m_menu)
        m_menu->close();
    // Without a tray to hold the dots the move would leave the shelf nowhere.
    m_menu = makeShelfMenu(m_menuHost, tr("Move to Tray"), desktopHasTray());
    connect(m_menu, &QMenu::triggered, this, [this](QAction *entry) {
        // The menu's first entry ends in the same signal as a click on the strip.
        if (const ShelfMenuVerb verb = shelfMenuVerb(entry); verb == ShelfMenuVerb::toggle)
            emit toggled();
        else
            emit menuVerbChosen(verb);
    });
    m_menu->popup(globalPos);
    return m_menu;
}

void ShelfStripView::contextMenuEvent(QContextMenuEvent *event)
{
    showMenu(event->globalPos());
}

} // namespace quorvel
