#pragma once

// Turns the presses on one tool tab into a click, a drag, the drag's end and hovering. A press
// that travels no more than 4 px before the release is a click, fired on release; beyond that
// every move reports a drag. It filters its tab's own mouse events (and passes none of them
// on), so a tab view only makes one and connects its signals:
//
//     auto *press = new TabPress(tabWidget);
//     connect(press, &TabPress::clicked, tabWidget, [..] { select the tab });
//     connect(press, &TabPress::dragged, tabWidget, [..](QPointF, QSizeF) { start or follow the drag });
//     connect(press, &TabPress::dragEnded, tabWidget, [..] { end the drag });
//
// While a drag is under way the application state follows the pointer itself (its drag
// monitors), ends it on release and cancels it on Escape; the tab's own release then finds
// no drag and does nothing.

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <optional>

namespace quorvel {

class TabPress : public QObject {
    Q_OBJECT

public:
    static constexpr qreal kDragDistance = 4;

    // A child of the tab, filtering its mouse, hover and window changes.
    explicit TabPress(QWidget *tab);

    // Added to every drag position (so a strip can have them in its own coordinates).
    QPointF origin;

    // The steps the filter takes, for a tab that feeds its events itself. Positions are in
    // the tab's own coordinates.
    void press(const QPointF &at);
    void move(const QPointF &to);
    void release();
    void hover(bool inside);
    // The tab left its window (or was hidden): the press and the hover end, unreported.
    void detach();

    bool isPressed() const { return m_start.has_value(); }
    bool hasMoved() const { return m_moved; }
    bool isHovered() const { return m_hover; }

Q_SIGNALS:
    void clicked();
    // The pointer in the tab's coordinates plus `origin`, and how far it is from the press
    // (x to the right, y down).
    void dragged(QPointF at, QSizeF delta);
    void dragEnded();
    void hoverChanged(bool inside);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_tab;
    std::optional<QPointF> m_start;
    bool m_moved = false;
    bool m_hover = false;
};

} // namespace quorvel
