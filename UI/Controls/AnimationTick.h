#pragma once

// One frame clock for everything on screen that moves. A moving widget asks for its next
// frame from its paintEvent; at the next tick (at most 30 a second) the clock repaints it,
// once, if some part of it is still on screen. A widget that is hidden, scrolled out of view
// or in a minimised window is not painted, so it asks for nothing and costs nothing; it asks
// again when it is next painted. The timer stops when no one asks.

#include "UI/Palette.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <vector>

class QPainter;

namespace quorvel::ui {

class AnimationTick : public QObject {
    Q_OBJECT
public:
    static constexpr int framesPerSecond = 30;

    static AnimationTick *instance();
    // Repaints `widget` at the next frame, only `rect` of it when one is given; asking twice
    // before it comes counts once, for the union of the rectangles.
    static void requestFrame(QWidget *widget, const QRect &rect = {});

    bool isRunning() const { return m_timer.isActive(); }
    bool isWaiting(const QWidget *widget) const;
    // Whether any part of the widget can be seen: shown, in a window that is not minimised,
    // and not clipped away by its parents.
    static bool isOnScreen(const QWidget *widget);

private:
    AnimationTick();
    void tick();

    QTimer m_timer;
    struct Waiting {
        QPointer<QWidget> widget;
        QRect rect; // empty: the whole widget
    };
    std::vector<Waiting> m_waiting;
};

// The one plain colour a moving mark sits on, when its owner knows it. The mark then paints
// that colour itself and counts as opaque, so each of its frames repaints the mark alone and
// not the widgets under it.
class Backdrop {
public:
    void set(QWidget *mark, std::optional<ThemedColor> color);
    // Fills the mark with the colour, when there is one; call first in paintEvent.
    void paint(QPainter &p, const QWidget *mark) const;
    bool isSet() const { return m_color.has_value(); }

private:
    std::optional<ThemedColor> m_color;
};

} // namespace quorvel::ui
