#pragma once

// The place of a view that a later part of the application supplies. It has the view's name,
// fills the room the view would take, and draws nothing of its own.

#include <QWidget>

namespace quorvel {

class Placeholder : public QWidget {
    Q_OBJECT
public:
    explicit Placeholder(const QString &viewName, QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(viewName);
        setAccessibleName(viewName);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
};

} // namespace quorvel
