#pragma once

// The gold outline a rounded text field of the application draws while it has the keyboard
// focus. fieldFocusRing() gives the outline for a focus state (nothing when unfocused);
// FieldFocusRingView lays it over a field and follows the field's focus by itself.

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>

class QPainter;

namespace quorvel::ui {

struct FieldFocusRing {
    qreal cornerRadius = 0;

    // A one-point gold line centred on the edge of `field` (the field's own rectangle):
    // half a point inside the field, half outside.
    void paint(QPainter &painter, const QRectF &field) const;
};

std::optional<FieldFocusRing> fieldFocusRing(bool isFocused, qreal cornerRadius);

// An overlay beside `field` (a sibling over it, one point larger on every side so the outer
// half of the line shows) that draws the ring while the field, or a widget inside it, has
// the focus. It takes no clicks.
class FieldFocusRingView : public QWidget {
    Q_OBJECT
public:
    FieldFocusRingView(QWidget *field, qreal cornerRadius);

    bool isShowingRing() const { return m_ring.has_value(); }
    QWidget *field() const { return m_field; }

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();

    QPointer<QWidget> m_field;
    qreal m_cornerRadius;
    std::optional<FieldFocusRing> m_ring;
};

} // namespace quorvel::ui
