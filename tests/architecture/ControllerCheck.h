#pragma once

// A controller includes no window or view: it asks for one by a signal (as the toolbox's asks
// for a tool window by `toolWindowRequested`), and the windows and views follow its state. Nor
// is it handed the whole application: the root gives it the parts, stores and controllers it
// uses, and a reference, pointer or QPointer to `Application` in a controller is a finding (the
// root's statics, such as `Application::showMainWindow()`, are not). Nor is one handed a member
// of the root that is not made yet.
//
// The controllers are the application's feature controllers, App/*Controller.h and .cpp with
// their parts (App/*Controller_*.cpp), and the shelf's coordinator, App/ShelfCoordinator.h and
// .cpp. A window or view header is one of App/ or a feature's Views/ folder that declares a
// widget: a class deriving from a Qt widget (QWidget, QMainWindow, QDialog, QFrame, QLabel, the
// buttons, menus, fields, scroll areas and item views, QWebEngineView, ...) or from a widget of
// the tree's own, however deep. A web page, a registry of views, a controller of a feature's
// views or a function that opens a menu is no view.

#include <QString>
#include <QStringList>

namespace quorvel::architecture {

// Every include of a window or view by a controller under root, one line each: the file, the
// header and the widgets it declares; every controller file that holds the application; and
// what checkRootOrder, checkLivePages and checkToolTable (HouseCheck.h) find.
QStringList checkControllers(const QString &root);

// The composition root (App/Application) makes its members in the order it declares them: a
// member handed another that is declared after it (or itself) would be handed one not yet made.
// One line for each such member its constructors' initializers name.
QStringList checkRootOrder(const QString &root);

} // namespace quorvel::architecture
