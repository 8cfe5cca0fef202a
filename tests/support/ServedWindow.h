#pragma once

// The assembled window against the stand-in service, as the tests of what a person meets there
// start it: the service with a script on free ports, the application on those ports in a folder
// of the test's, its main window shown, and the link connected with its first listing taken.

#include "App/Application.h"
#include "App/ApplicationParts.h"
#include "App/Links.h"
#include "App/MainWindow.h"
#include "Features/Onboarding/Model/OnboardingSettings.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Link/MacLink.h"
#include "tests/support/Standin.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace quorvel::test {

// A time `secondsAgo` before now as the service writes it.
inline QString wireDate(qint64 secondsAgo)
{
    return QDateTime::currentDateTimeUtc().addSecs(-secondsAgo).toString(Qt::ISODateWithMs);
}

// One activity entry as the service sends it.
inline QJsonObject activityEntry(const QString &kind, const QString &text, qint64 secondsAgo)
{
    return QJsonObject {{QStringLiteral("kind"), kind}, {QStringLiteral("text"), text}, {QStringLiteral("at"), wireDate(secondsAgo)}};
}

// A session the service lists: an agent's, at rest with its last line, in a folder and a group
// both named `name`.
inline QJsonObject servedSession(const QString &id, const QString &name, const QString &status, const QString &lastLine)
{
    return QJsonObject {{QStringLiteral("id"), id},
                        {QStringLiteral("name"), name},
                        {QStringLiteral("agent"), QStringLiteral("claude")},
                        {QStringLiteral("cwd"), QStringLiteral("/home/demo/src/") + name},
                        {QStringLiteral("status"), status},
                        {QStringLiteral("statusSince"), wireDate(120)},
                        {QStringLiteral("lastLine"), lastLine},
                        {QStringLiteral("title"), QStringLiteral("A session")},
                        {QStringLiteral("createdAt"), wireDate(3600)},
                        {QStringLiteral("group"), name},
                        {QStringLiteral("order"), 0}};
}

// The pane of session `id` that shows in `window`, if one does.
inline PaneView *shownPane(const QWidget *window, const QString &id)
{
    for (PaneView *p : window->findChildren<PaneView *>())
        if (p->session().id == id && p->isVisible())
            return p;
    return nullptr;
}

// Starts the four in order into the test's members; false, with a warning, where one did not.
inline bool startServedWindow(std::unique_ptr<QTemporaryDir> &dir, std::unique_ptr<Standin> &service,
                              std::unique_ptr<Application> &state, std::unique_ptr<AppWindows> &app,
                              const QJsonObject &script, const QStringList &serviceArguments, QSize windowSize)
{
    dir = std::make_unique<QTemporaryDir>();
    if (!dir->isValid()) {
        qWarning("no temporary folder");
        return false;
    }
    service = std::make_unique<Standin>(dir->path());
    const quint16 wsPort = freePort();
    const quint16 controlPort = freePort();
    if (!service->start({QJsonDocument(script).toJson(QJsonDocument::Compact), serviceArguments, wsPort, controlPort})) {
        qWarning("the stand-in did not start: %s", qPrintable(service->errors()));
        return false;
    }
    SettingsStore::standard()->setBool(settings::computerAllowed.key(), true);
    Application::Environment environment = Application::Environment::standard();
    environment.folder = dir->path() + QStringLiteral("/app");
    environment.daemon.port = wsPort;
    environment.daemon.controlPort = controlPort;
    environment.underTest = false;
    installApplicationParts();
    state = std::make_unique<Application>(environment);
    app = std::make_unique<AppWindows>(state.get());
    MainWindow *window = app->mainWindow();
    window->resize(windowSize);
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) {
        qWarning("the main window was not shown");
        return false;
    }
    state->start();
    Application *started = state.get();
    if (!QTest::qWaitFor([started] {
            MacLink *link = started->links().localLink();
            return link && link->isConnected() && link->hasListed();
        }, 20000)) {
        qWarning("the link did not connect and list");
        return false;
    }
    return true;
}

} // namespace quorvel::test
