#pragma once

// The name a kit view carries for the component outline overlay, with where its tag goes.
// The overlay itself draws the tags; a view only declares its name, and draws nothing
// differently while the outline is off.

#include <QString>
#include <QVariant>
#include <QWidget>

namespace quorvel::ui {

enum class ComponentTagPlace { inside, above, onEdge, below, bottom, onBottomEdge };

inline void tagComponent(QWidget *view, const QString &name,
                         ComponentTagPlace place = ComponentTagPlace::inside,
                         Qt::Edge side = Qt::LeftEdge)
{
    view->setProperty("quorvel.component", name);
    view->setProperty("quorvel.componentPlace", int(place));
    view->setProperty("quorvel.componentSide", int(side));
}

inline QString componentName(const QWidget *view)
{
    return view->property("quorvel.component").toString();
}

} // namespace quorvel::ui
