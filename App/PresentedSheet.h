#pragma once

// A sheet over the window that follows a flag of the application state.
// Of the application it uses nothing itself: it hands it to the views it makes.

#include "App/AppViews.h"

#include <QDialog>
#include <QPointer>
#include <QSize>

#include <functional>
#include <optional>

namespace quorvel {

class Application;

struct SheetLook {
    QString dialogName;
    // The content's object name, when it is given one.
    QString contentName;
    // None: the dialog keeps the content's own size.
    std::optional<QSize> size;
};

// The dynamic property of a presented sheet that lets the Close key (Ctrl+W) close it, as
// Escape does; a sheet that reads keys itself (the keyboard settings) clears it.
inline constexpr char kSheetClosesOnCloseKey[] = "closesOnCloseKey";

// While `shown`, the sheet in `slot`, built afresh by `make` when there is none (each opening
// shows this moment's content); otherwise the sheet in `slot` closes. Escape, a click beside
// it or the window's close calls `dismiss`, which puts the flag back.
QDialog *presentSheet(QWidget *owner, Application *app, QPointer<QDialog> &slot, bool shown, const MakeView &make,
                      const SheetLook &look, std::function<void()> dismiss);

} // namespace quorvel
