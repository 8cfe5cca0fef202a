#pragma once

// The shelf's windows on X11: the traits of the strip, the notice and the panel (frameless,
// above others, on every desktop, out of the taskbar and pager), the panel taking the keyboard
// with the event time that opened it, and the one conversion between the shelf's y-up screen
// coordinates (origin at the primary screen's bottom-left) and Qt's y-down ones.

#include <QObject>
#include <QRect>
#include <QRectF>

#include <cstdint>

class QScreen;
class QWidget;

namespace quorvel {

namespace ShelfWindow {

enum class Kind {
    floating, // the strip and the notice: never take the focus
    panel,    // takes the keyboard when it opens
};

// Sets the window flags and creates the native window; call once, before the first show.
void apply(QWidget *window, Kind kind);
// Shows the window with its desktop and state properties written again: the window manager
// drops them whenever a window is withdrawn.
void show(QWidget *window);
// Gives the shown panel the keyboard, with the event time of the key press or click that
// opened it as its user time, so that the window manager's focus-stealing guard lets it.
void takeKeyboard(QWidget *window, std::uint32_t eventTime);

// y-up <-> Qt: `primaryBottom` is the Qt y of the primary screen's bottom edge.
QRectF toQt(const QRectF &upRect, qreal primaryBottom);
QRectF fromQt(const QRectF &qtRect, qreal primaryBottom);
QPointF pointFromQt(const QPointF &qtPoint, qreal primaryBottom);
// The window geometry for a y-up frame: the origin rounded, the size kept (rounding the edges
// outward would grow a window past its fitting size).
QRect toQtWindow(const QRectF &upRect, qreal primaryBottom);
// The same against the running application's primary screen.
QRectF toQt(const QRectF &upRect);
QRectF fromQt(const QRectF &qtRect);
QPointF pointFromQt(const QPointF &qtPoint);
QRect toQtWindow(const QRectF &upRect);
// A screen's frame and its visible frame (the work area), y-up.
QRectF frame(const QScreen *screen);
QRectF visibleFrame(const QScreen *screen);
// Where the X server has a widget's native window, in Qt's global coordinates: right also for a
// window another client has embedded, whose position Qt may not follow.
QRect nativeGeometry(QWidget *window);
// Moves the window so its frame (without decorations: the shelf's windows have none) is `upRect`.
void setFrame(QWidget *window, const QRectF &upRect);

} // namespace ShelfWindow

// Tells when another application's window becomes active (the window manager's
// _NET_ACTIVE_WINDOW on the root window names a window that is not one of ours): the Linux
// stand-in for a global mouse-down monitor, used to close the panel on a click elsewhere.
class ForeignActivationWatch : public QObject {
    Q_OBJECT
public:
    explicit ForeignActivationWatch(QObject *parent = nullptr);
    ~ForeignActivationWatch() override;

signals:
    void otherApplicationActivated(quint32 window);

private:
    class Filter;
    Filter *m_filter = nullptr;
};

} // namespace quorvel
