#pragma once

// The settings window: four tabs, each hosting a feature's settings page. It keeps no state of
// its own; the pages act on the running application at once.
// Of the application it uses nothing itself: it hands it to the views it makes.

#include <QWidget>

namespace quorvel {

namespace ui {
class MacSwitchToggle;
class TabView;
}

class Application;

class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    explicit SettingsWindow(Application *app, QWidget *parent = nullptr);
    ui::TabView *tabs() const { return m_tabs; }
    ui::MacSwitchToggle *showsToolsToggle() const { return m_showsTools; }

private:
    ui::TabView *m_tabs;
    ui::MacSwitchToggle *m_showsTools;
};

} // namespace quorvel
