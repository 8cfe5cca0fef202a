#pragma once

// The gold outline around the control that the keyboard reached. A person moving with Tab sees
// where they are; a click gives the focus without a ring, as the pointer already shows where it
// went. One ring for the application, drawn by an overlay over the focused control inside its
// window; text fields (which show their caret, the rounded ones their own ring) get none.

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace quorvel::ui {

class KeyboardFocusRing : public QObject {
    Q_OBJECT
public:
    // The application's ring; a second call changes nothing.
    static KeyboardFocusRing *install();
    static KeyboardFocusRing *instance();

    // The control the ring is drawn around now, if any.
    QWidget *target() const { return m_target; }
    // Whether the ring is on screen.
    bool isShowing() const;
    // Whether a widget that takes the focus from the keyboard gets the ring.
    static bool wantsRing(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyboardFocusRing() = default;
    void show(QWidget *target);
    void drop();
    void follow();

    QPointer<QWidget> m_target;
    // Inside the target's window; it goes with the window.
    QPointer<QWidget> m_overlay;
    qreal m_radius = 6;
    // The control that last lost the focus was hidden or disabled: the next focus is passed on,
    // not keyed.
    bool m_leftHidden = false;
};

} // namespace quorvel::ui
