#pragma once

// The application object that owns the windows (`AppWindows`) and the main window. It shows
// one `Application` and holds what lasts as long as its windows (the adapters, the menus, the
// appearance setting) and the windows: the main window (id "main"), the tool windows (ids
// beginning with "toolbox") and the settings window.
// Of the application it uses: `runtime()`.

#include "App/AppHosts.h"
#include "App/AppSettings.h"
#include "App/SettingsWindow.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace quorvel {

class AppCommands;
class Application;
class RootView;
class Runtime;

enum class Appearance { system, light, dark };

struct AppearanceSetting {
    static QString rawValue(Appearance a);
    // A raw value that is none of the three reads as no value.
    static std::optional<Appearance> fromRaw(const QString &raw);
    static QString segmentLabel(Appearance a); // "Auto", "Light", "Dark"
    static QString menuLabel(Appearance a);    // "System", "Light", "Dark"
};

// The About panel's version line from the build's description (the keys of the bundle's
// information list: CFBundleShortVersionString, CFBundleVersion, QuorvelCommit,
// QuorvelModified); nothing when the short version is missing or empty.
std::optional<QString> aboutVersionText(const std::optional<QVariantMap> &info);

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(Application *app, const AppHosts &hosts, QWidget *parent = nullptr);
    RootView *rootView() const { return m_root; }
    // Minimum sizes: 980 wide; 780 high while onboarding shows, else 620.
    void updateMinimumSize();

signals:
    void firstPaint();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Runtime &m_runtime;
    RootView *m_root;
    bool m_painted = false;
};

class AppWindows : public QObject {
    Q_OBJECT
public:
    // `app` is the state to show; the application object does not start it.
    explicit AppWindows(Application *app, QObject *parent = nullptr);
    ~AppWindows() override;

    Application *app() const { return m_app; }
    // The adapters the windows and views meet the state through, made once with it.
    const AppHosts &hosts() const { return m_hosts; }
    MainWindow *mainWindow() const { return m_main; }
    AppCommands *commands() const { return m_commands; }

    Appearance appearance() const;
    void setAppearance(Appearance appearance);
    void applyAppearance();

    // The launch task of the main window: starts the state and installs the close key once.
    void launch();

    void showAbout();
    // The build's description standing in for the bundle's information list.
    static QVariantMap buildInfo();
    // Only a build without a commit stamp has an update controller; none exists on this
    // desktop yet, so the item stays disabled.
    bool hasUpdateController() const;
    void checkForUpdates();

    void showSettings();
    SettingsWindow *settingsWindow() const { return m_settings; }

signals:
    void appearanceChanged();

private:
    Application *m_app;
    Runtime &m_runtime;
    AppHosts m_hosts;
    MainWindow *m_main;
    AppCommands *m_commands;
    QPointer<SettingsWindow> m_settings;
};

} // namespace quorvel
