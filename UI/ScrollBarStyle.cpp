/*
 * Draws scroll bars itself and passes other controls on to Fusion. subControlRect is the centre:
 * it turns the bar's range, page and position into rectangles, which hitTestComplexControl uses to
 * find the part under the pointer and drawComplexControl uses to place the handle, so a change to
 * the geometry reaches both. install puts one instance on the application, and polish prepares
 * each bar for hover.
 */
#include "UI/ScrollBarStyle.h"

#include "UI/Palette.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <algorithm>

namespace quorvel::ui {

ScrollBarStyle::ScrollBarStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void ScrollBarStyle::install()
{
    // The application is tested first, so without a QApplication the style is not asked for.
    // setStyle takes ownership of the new object.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) || qobject_cast<ScrollBarStyle *>(QApplication::style()))
        return;
    QApplication::setStyle(new ScrollBarStyle);
}

QColor ScrollBarStyle::handleColor(bool active)
{
    // Muted ink keeps 3:1 against the grounds in both appearances (faint ink falls just under
    // it on the light background); the secondary ink, one step stronger, says the pointer has it.
    return active ? Palette::inkSecondary.current() : Palette::inkMuted.current();
}

QColor ScrollBarStyle::hoveredTrackColor() { return Palette::sunken.current(); }

int ScrollBarStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent: return extent;
    case PM_ScrollBarSliderMin: return minimumHandleLength;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int ScrollBarStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget, QStyleHintReturn *returnData) const
{
    // A click on the track moves the handle there, as a bar without arrows is used.
    if (hint == SH_ScrollBar_LeftClickAbsolutePosition)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QRect ScrollBarStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                                     const QWidget *widget) const
{
    // The cast gives null for a null option or one of another type, and such calls go to the base
    // style.
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect whole = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? whole.width() : whole.height();
    const int range = bar->maximum - bar->minimum;
    int handle = length;
    if (range > 0) {
        const qint64 page = std::max(1, bar->pageStep);
        // The handle's share of the bar is page / (range + page): length 400, range 900 and page
        // 100 give 40. The product is taken in 64 bits because length times page can pass the int
        // limit.
        handle = int(qint64(length) * page / (qint64(range) + page));
        // With range 9900 the same bar gives 4, raised to 28. On a bar shorter than 28 the lower
        // bound drops to its length, since std::clamp needs ordered bounds.
        handle = std::clamp(handle, std::min(minimumHandleLength, length), length);
    }
    // The handle travels only over the length it leaves free: 360 for a handle of 40 in 400, so
    // position 450 of 0 to 900 starts it at 180. The pages then cover 0 to 180 and 220 to 400.
    const int start = range > 0 ? sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - handle, bar->upsideDown) : 0;
    const auto along = [&](int from, int size) {
        return horizontal ? QRect(whole.x() + from, whole.y(), size, whole.height())
                          : QRect(whole.x(), whole.y() + from, whole.width(), size);
    };
    QRect out;
    switch (sub) {
    case SC_ScrollBarAddLine:
    case SC_ScrollBarSubLine:
        // No arrow buttons: they take no room and no clicks.
        return {};
    case SC_ScrollBarGroove: out = whole; break;
    case SC_ScrollBarSlider: out = along(start, handle); break;
    case SC_ScrollBarSubPage: out = along(0, start); break;
    case SC_ScrollBarAddPage: out = along(start + handle, length - start - handle); break;
    case SC_ScrollBarFirst:
    case SC_ScrollBarLast:
        return {};
    default: return QProxyStyle::subControlRect(control, option, sub, widget);
    }
    // The rectangles above are reckoned left to right; this mirrors them within the bar for
    // right-to-left layouts.
    return visualRect(bar->direction, whole, out);
}

QStyle::SubControl ScrollBarStyle::hitTestComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                                         const QPoint &pos, const QWidget *widget) const
{
    if (control != CC_ScrollBar)
        return QProxyStyle::hitTestComplexControl(control, option, pos, widget);
    for (const SubControl sub : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage})
        if (subControlRect(control, option, sub, widget).contains(pos))
            return sub;
    // The groove is the whole bar, so it comes last; asked earlier it would take the hits meant
    // for the handle and pages.
    return subControlRect(control, option, SC_ScrollBarGroove, widget).contains(pos) ? SC_ScrollBarGroove : SC_None;
}

void ScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                        const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const bool hovered = bar->state & State_MouseOver;
    // A press counts only when the handle is the active part, so a drag that strays off the bar
    // keeps the wide, dark look.
    const bool pressed = (bar->state & State_Sunken) && (bar->activeSubControls & SC_ScrollBarSlider);
    const bool horizontal = bar->orientation == Qt::Horizontal;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (hovered || pressed)
        painter->fillRect(bar->rect, hoveredTrackColor());
    if (bar->maximum > bar->minimum) {
        const QRect slider = subControlRect(control, option, SC_ScrollBarSlider, widget);
        const int thickness = hovered || pressed ? hoveredHandleThickness : handleThickness;
        const qreal across = horizontal ? slider.height() : slider.width();
        // Splits the spare width evenly: a bar 10 across leaves 2 on each side of the resting
        // handle and 1 beside the hovered one.
        const qreal side = (across - thickness) / 2.0;
        // One point of room at the ends, so the capsule's round caps show.
        const QRectF handle = horizontal ? QRectF(slider).adjusted(1, side, -1, -side) : QRectF(slider).adjusted(side, 1, -side, -1);
        QPainterPath path;
        path.addRoundedRect(handle, thickness / 2.0, thickness / 2.0);
        painter->fillPath(path, handleColor(hovered || pressed));
    }
    painter->restore();
}

void ScrollBarStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    // The handle answers the pointer, so the bar hears it come and go.
    if (qobject_cast<QScrollBar *>(widget))
        widget->setAttribute(Qt::WA_Hover);
}

} // namespace quorvel::ui
