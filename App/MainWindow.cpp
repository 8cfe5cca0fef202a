// Of the application it uses: `runtime()`.

#include "App/MainWindow.h"

#include "Features/Browser/Views/WebEngineStart.h"
#include "App/OnboardingViews.h"
#include "Features/Onboarding/Model/AppUpdater.h"

#include "App/AppComputersContext.h"
#include "App/ApplicationParts.h"
#include "App/Application.h"
#include "App/Runtime.h"
#include "App/AppViews.h"
#include "App/Menus.h"
#include "App/RootView.h"
#include "App/SettingsWindow.h"
#include "Connection/HealthCheck.h"
#include "Features/System/Model/SettingsStore.h"
#include "UI/Appearance.h"

#include <QApplication>
#include <QMessageBox>
#include <QPaintEvent>

namespace quorvel {

// ---- appearance ----------------------------------------------------------------------------

QString AppearanceSetting::rawValue(Appearance a)
{
    // These strings are what `setAppearance` stores and `fromRaw` compares against. Renaming one
    // makes a value stored earlier unreadable, and `appearance()` then falls back to system.
    switch (a) {
    case Appearance::system: return QStringLiteral("system");
    case Appearance::light: return QStringLiteral("light");
    case Appearance::dark: return QStringLiteral("dark");
    }
    return {};
}

std::optional<Appearance> AppearanceSetting::fromRaw(const QString &raw)
{
    // Inverts `rawValue` by trying each case, so the two directions cannot drift apart. The match
    // is exact: "dark" gives dark, "Dark" gives nullopt. A new enumerator has to be added to this
    // list as well, or its stored value reads back as none.
    for (Appearance a : {Appearance::system, Appearance::light, Appearance::dark})
        if (raw == rawValue(a))
            return a;
    return std::nullopt;
}

QString AppearanceSetting::segmentLabel(Appearance a)
{
    switch (a) {
    case Appearance::system: return QStringLiteral("Auto");
    case Appearance::light: return QStringLiteral("Light");
    case Appearance::dark: return QStringLiteral("Dark");
    }
    return {};
}

QString AppearanceSetting::menuLabel(Appearance a)
{
    return a == Appearance::system ? QStringLiteral("System") : segmentLabel(a);
}

std::optional<QString> aboutVersionText(const std::optional<QVariantMap> &info)
{
    if (!info)
        return std::nullopt;
    // A key counts only when it holds a non-empty QString. A missing key gives an invalid QVariant
    // and a number has another type, so both read as absent.
    auto counts = [&](const char *key) -> std::optional<QString> {
        const QVariant v = info->value(QLatin1String(key));
        if (v.typeId() != QMetaType::QString || v.toString().isEmpty())
            return std::nullopt;
        return v.toString();
    };
    const auto version = counts("CFBundleShortVersionString");
    if (!version)
        return std::nullopt;
    QStringList parts{*version};
    if (const auto build = counts("CFBundleVersion"))
        parts << QStringLiteral("Build ") + *build;
    if (auto commit = counts("QuorvelCommit")) {
        // An absent key is an empty optional and never equals the string, so only an exact "YES"
        // adds the mark. Without a commit the flag is not looked at.
        if (counts("QuorvelModified") == QStringLiteral("YES"))
            *commit += QStringLiteral(" (modified)");
        parts << *commit;
    }
    // With version 1.2, build 34 and modified commit abc this gives "1.2 · Build 34 · abc
    // (modified)". `buildInfo` fills in only the version and the commit, so the About box shows at
    // most those two.
    return parts.join(QStringLiteral(" \u00B7 "));
}

// ---- main window ---------------------------------------------------------------------------

MainWindow::MainWindow(Application *app, const AppHosts &hosts, QWidget *parent) : QMainWindow(parent), m_runtime(app->runtime())
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Quorvel"));
    m_root = new RootView(app, hosts, this);
    setCentralWidget(m_root);
    // Made with the surface a web page needs: the first page neither blinks nor moves it.
    webEngine::prepareWindow(this);
    resize(1440, 900);
    // The connection below reports only later changes, so the first minimum is set here.
    updateMinimumSize();
    connect(&m_runtime, &Runtime::onboardingChanged, this, &MainWindow::updateMinimumSize);
}

void MainWindow::updateMinimumSize()
{
    setMinimumSize(980, m_runtime.onboarding() ? 780 : 620);
}

void MainWindow::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    if (!m_painted) {
        // Set before the signal goes out, so a slot that causes another paint cannot make it fire
        // twice.
        m_painted = true;
        emit firstPaint();
    }
}

// ---- application object ----------------------------------------------------------------------

AppWindows::AppWindows(Application *app, QObject *parent) : QObject(parent), m_app(app), m_runtime(app->runtime()), m_hosts(app)
{
    // Normally done before the state was made; here again for a window made over a state alone.
    installApplicationParts();
    makeShelfWindows(app, this);
    m_main = new MainWindow(app, m_hosts);
    // Needs `m_main` for its menu bar. Its constructor already builds the menus and calls back
    // into `appearance()` and `hasUpdateController()`, so the members those read must be set by
    // now.
    m_commands = new AppCommands(this, m_main->menuBar(), this);
    // Applied before the signal, so listeners such as the menus find the new scheme in place.
    settings::appearance.watch(this, [this] {
        applyAppearance();
        emit appearanceChanged();
    });
    ui::EffectiveAppearance::instance().installApplicationPalette();
    ui::EffectiveAppearance::instance().followDesktop();
    applyAppearance();
}

AppWindows::~AppWindows()
{
    // The main window has no parent and must be deleted by hand. `m_commands` is a child of this
    // object and goes later, in the QObject destructor, when its menu bar no longer exists.
    delete m_settings;
    delete m_main;
}

Appearance AppWindows::appearance() const
{
    return AppearanceSetting::fromRaw(settings::appearance.value()).value_or(Appearance::system);
}

void AppWindows::setAppearance(Appearance appearance)
{
    // Only stores the choice; the watch set up in the constructor applies it and notifies.
    settings::appearance.set(AppearanceSetting::rawValue(appearance));
}

void AppWindows::applyAppearance()
{
    auto &effective = ui::EffectiveAppearance::instance();
    switch (appearance()) {
    case Appearance::system: effective.setChosenScheme(std::nullopt); break;
    case Appearance::light: effective.setChosenScheme(ui::ColorScheme::light); break;
    case Appearance::dark: effective.setChosenScheme(ui::ColorScheme::dark); break;
    }
}

void AppWindows::launch()
{
    m_app->start();
    // Once per state and gone with it: a monitor left behind by an earlier state would read
    // that state after it was freed.
    if (!m_app->findChild<CloseKeyMonitor *>(QString(), Qt::FindDirectChildrenOnly))
        qApp->installEventFilter(new CloseKeyMonitor(m_app, m_app));
}

QVariantMap AppWindows::buildInfo()
{
    QVariantMap info;
    info.insert(QStringLiteral("CFBundleShortVersionString"), QCoreApplication::applicationVersion());
    info.insert(QStringLiteral("QuorvelCommit"), buildCommit());
    return info;
}

void AppWindows::showAbout()
{
    const auto version = aboutVersionText(buildInfo());
    QString text = QStringLiteral("<b>Quorvel</b>");
    // The box shows rich text, so the version is escaped to keep "<" or "&" literal.
    if (version)
        text += QStringLiteral("<br>") + version->toHtmlEscaped();
    QMessageBox::about(m_main, QStringLiteral("About Quorvel"), text);
}

bool AppWindows::hasUpdateController() const { return m_runtime.appUpdater() && m_runtime.appUpdater()->controller(); }

void AppWindows::checkForUpdates()
{
    AppUpdater *updater = m_runtime.appUpdater();
    if (!updater || !updater->controller())
        return;
    runUpdateCheck(updater, m_main);
}

void AppWindows::showSettings()
{
    // The QPointer turns null once the window is destroyed, so the next call makes a new one;
    // until then the same window is reused.
    if (!m_settings)
        m_settings = new SettingsWindow(m_app);
    m_settings->show();
    // Showing a window that is already visible does not bring it forward, hence the raise and
    // activation.
    m_settings->raise();
    m_settings->activateWindow();
}

} // namespace quorvel
