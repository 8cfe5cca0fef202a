#pragma once

// The application's one scroll-bar look, over the Fusion style that draws the rest of the
// standard widgets: a thin bar without arrow buttons, a clear track, and a capsule handle in the
// palette's muted ink that darkens and widens under the pointer. Installed once for the whole
// application, so every scroll area (feed, sidebar, palette, lists) draws it in either
// appearance; the colours are read from the palette each time the bar is painted.

#include <QProxyStyle>

namespace quorvel::ui {

class ScrollBarStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Over a new Fusion style.
    ScrollBarStyle();

    // Sets the style on the application once; a second call changes nothing.
    static void install();

    // The bar's thickness across its length.
    static constexpr int extent = 10;
    // The handle's thickness at rest and under the pointer or while dragged, centred in the bar.
    static constexpr int handleThickness = 6;
    static constexpr int hoveredHandleThickness = 8;
    // The shortest handle, so a long list keeps one that can be caught.
    static constexpr int minimumHandleLength = 28;

    // The handle's colour in the current appearance: at rest, and hovered or pressed.
    static QColor handleColor(bool active);
    // The track's fill while the pointer is over the bar (transparent at rest).
    static QColor hoveredTrackColor();

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr, const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex *option, const QPoint &pos,
                                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    void polish(QWidget *widget) override;
    using QProxyStyle::polish;
};

} // namespace quorvel::ui
