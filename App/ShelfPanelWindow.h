#pragma once

// The key-taking window around the shelf panel. It follows the shelf controller's panel flag:
// shown beside the strip or under the tray icon when the panel opens, hidden when it closes.
// It closes the panel on Escape with nothing left to fold or clear, when another application's
// window becomes active, and on a click in this application outside it.
// Of the application it uses: `presentation()`, `shelf()`, `shelfApp()`.

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <utility>

namespace quorvel {

class Application;
class ForeignActivationWatch;
class Presentation;
class ShelfController;
class ShelfCoordinator;
class ShelfPanel;

class ShelfPanelWindow : public QWidget {
    Q_OBJECT
public:
    // The panel's sessionOpenRequested and mainWindowRequested are the owner's to carry out.
    explicit ShelfPanelWindow(Application *app, QWidget *parent = nullptr);
    ~ShelfPanelWindow() override;

    ShelfPanel *panel() const { return m_panel; }
    // The X server time of the key press or click that opens the panel next, so that the
    // window manager lets the panel take the keyboard.
    void setOpeningTime(std::uint32_t time) { m_openingTime = time; }
    // Windows whose own click toggles the panel (the strip, the tray icon): a press there leaves
    // the closing to that toggle, which would otherwise open the panel again.
    void setTogglers(std::function<bool(const QWidget *)> isToggler) { m_isToggler = std::move(isToggler); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Closing the window (File ▸ Close Window, the window manager) closes the panel, which the
    // window then follows.
    void closeEvent(QCloseEvent *event) override;

private:
    void follow();
    void place();
    // Placed again once the window system has delivered what it is delivering now.
    void placeLater();

    // Only a guard: the root may go first, and nothing is asked of it once it has.
    QPointer<Application> m_app;
    ShelfController *m_shelf;
    ShelfCoordinator &m_shelfApp;
    Presentation &m_presentation;
    ShelfPanel *m_panel;
    ForeignActivationWatch *m_foreign;
    std::uint32_t m_openingTime = 0;
    // Asked on each press outside the panel; a question about other windows, not a notification.
    std::function<bool(const QWidget *)> m_isToggler;
};

} // namespace quorvel
