#pragma once

// A tool button that opens its menu at once (a "···" button). Its accessibility interface holds
// the menu among its children while the menu is open, so that a screen reader walking the
// window down from its root meets the open menu where it came from; Qt's own tool button lists
// a menu as its child only for a split button.

#include <QToolButton>

namespace quorvel::ui {

class MenuButton : public QToolButton {
    Q_OBJECT
public:
    explicit MenuButton(QWidget *parent = nullptr);
};

} // namespace quorvel::ui
