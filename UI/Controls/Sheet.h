#pragma once

// A sheet: a window-modal dialog over its window, closed by Escape and by a click on the window
// beside it. Qt drops the mouse events of a window that a window-modal dialog blocks before any
// event filter sees them, so the backdrop click is read from the X server's own events, ahead
// of Qt, and swallowed there: it closes the sheet and reaches nothing under it. A click while
// an application-modal window runs is left alone.

#include <QDialog>

namespace quorvel::ui {

class Sheet : public QDialog {
    Q_OBJECT

public:
    // `window` is the window the sheet is presented on (any widget of it will do).
    explicit Sheet(QWidget *window);
    ~Sheet() override;

    // Shows the sheet over its window, window-modal.
    void present();

    // Closes the sheet as a backdrop click does; also used where the X server does not speak
    // (the offscreen platform of the tests).
    void closeFromBackdrop();

signals:
    // A click on the window beside the sheet closed it.
    void backdropClicked();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
};

} // namespace quorvel::ui
