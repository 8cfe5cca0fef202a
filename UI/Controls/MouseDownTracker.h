#pragma once

// Notices every press of the primary mouse button inside an area without taking the click
// from what lies there: the fields, buttons, terminals and web views of a pane keep their
// clicks and the tracker's action runs as well.
//
// MouseDownTrackerView is an invisible, mouse-transparent widget laid over the area. While
// it belongs to a window it watches that window's left-button presses through one shared
// application event filter (it sees each press once, as it reaches the window) and lets
// every event through unchanged. MouseDownTracker::install() lays one over a widget and
// keeps it covering it.

#include <QPointer>
#include <QWidget>

#include <functional>

class QMouseEvent;

namespace quorvel::ui {

class MouseDownTrackerView : public QWidget {
    Q_OBJECT
public:
    explicit MouseDownTrackerView(QWidget *parent = nullptr);
    ~MouseDownTrackerView() override;

    std::function<void()> action;

    // Whether a point in the coordinates of this view's window counts as inside the view.
    bool isInside(QPointF windowPoint) const;
    bool isMonitoring() const { return m_monitoring; }
    // A left-button press as it reaches a window of the application.
    void windowPressed(QObject *window, QMouseEvent *mouse);

protected:
    bool event(QEvent *event) override;

private:
    void moveToWindow();

    bool m_monitoring = false;
};

struct MouseDownTracker {
    std::function<void()> action;

    // A tracker over the whole of `area`, following its size.
    MouseDownTrackerView *install(QWidget *area) const;
    void update(MouseDownTrackerView *view) const { view->action = action; }
    static void dismantle(MouseDownTrackerView *view);
};

} // namespace quorvel::ui
