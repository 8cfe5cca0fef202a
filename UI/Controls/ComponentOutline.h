#pragma once

// The component outline: while a view tree's switch is on, every tagged widget in it
// (`tagComponent`) is framed by a dashed outline with its name on a small coloured label.
// One overlay per top-level window draws them all; it takes no mouse events, so clicks on a
// label reach the widget underneath. With the switch off no overlay is shown and nothing is
// watched.

#include "UI/Controls/ComponentTag.h"

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <vector>

namespace quorvel::ui {

// The colour of an outline at a nesting depth (depth modulo 3).
QColor componentColor(int depth);
// Where the label's top edge sits, measured from the top edge of a frame h tall.
double componentTagTop(ComponentTagPlace place, double height);
inline constexpr double kComponentTagHeight = 13;

// Number of tagged widgets that enclose this one, also across the windows it was opened from.
int componentDepth(const QWidget *view);
// Whether the nearest enclosing widget that sets the switch has it on.
bool showsComponents(const QWidget *view);
// Sets the switch for everything inside root, and brings its window's overlay up to date.
void setShowsComponents(QWidget *root, bool on);

class ComponentOutline : public QWidget {
    Q_OBJECT
public:
    struct Tag {
        QPointer<QWidget> view;
        QString name;
        ComponentTagPlace place = ComponentTagPlace::inside;
        Qt::Edge side = Qt::LeftEdge;
        int depth = 0;
        QRect frame;  // in the overlay's coordinates
        QRect clip;   // what the enclosing widgets leave visible of frame and its label
        QRectF label; // the label, in the overlay's coordinates
    };

    // The overlay of a top-level window, made when first asked for.
    static ComponentOutline *of(QWidget *window);
    static ComponentOutline *find(const QWidget *window);

    // The tags it draws now: every visible tagged widget under a switched-on root.
    std::vector<Tag> tags() const;
    // The label's rectangle for a frame, place, side and name.
    static QRectF labelRect(const QRectF &frame, ComponentTagPlace place, Qt::Edge side, const QString &name);
    static QFont labelFont();

    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    explicit ComponentOutline(QWidget *window);
    void scheduleUpdate();
    bool anyOn() const;

    QPointer<QWidget> m_window;
    bool m_watching = false;
    bool m_pending = false;
};

} // namespace quorvel::ui
