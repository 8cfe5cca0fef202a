#pragma once

// The whole application with its main window and every feature, paired through its own start-up
// with a stand-in service that serves the sessions a test writes, and what the service received
// from it.

#include "../application/ApplicationPeers.h"
#include "TestApplication.h"

#include "App/Application.h"
#include "App/Runtime.h"
#include "App/ApplicationParts.h"
#include "App/MainWindow.h"
#include "App/ToolWindow.h"
#include "App/Menus.h"
#include "Features/System/Model/SettingsStore.h"
#include "Link/MacLink.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quorvel::test {

// A session record as the service sends it; an empty group leaves the field out.
QJsonObject standinSession(const QString &id, const QString &status, const QString &group = {});

// A view that paints inside another's paint pass leaves these warnings; in the whole
// application each one fails the test that is running.
void failOnPainterWarnings();

// Deletes every tool window. Each is taken first and looked at through a guard: a tool window
// takes the menus of its panes, top-level widgets too, with it.
void deleteToolWindows();

class RunningApp {
public:
    explicit RunningApp(const QString &folder);
    ~RunningApp();

    // Starts the service with these sessions (and the service's group order, when given, and
    // any further script keys), then the application; true once its window shows them.
    bool start(const QJsonArray &sessions, const std::optional<QStringList> &groups = std::nullopt, const QJsonObject &more = {});

    // Changes the environment the application starts with (an update feed, say).
    std::function<void(Application::Environment &)> adjust;
    // What the test adds to the application once it is made, before its window: a feature's
    // feed card, say, as `addFeedCards` would.
    std::function<void(Application &)> assembled;

    Application *state() const { return m_state.get(); }
    // The menu item with this title, the menus built anew from the current state first.
    QAction *menuItem(const QString &title) const;
    AppWindows *app() const { return m_app.get(); }
    // The service this computer's link talks to: its hooks, and records for other clients of it.
    StandinProcess *service() const { return m_service.get(); }
    MainWindow *window() const { return m_app->mainWindow(); }

    // Forgets what the service received so far.
    void forgetFrames();
    // The service sends the frame to the application.
    void push(const QJsonObject &frame);
    // Every frame the service received since it started or last forgot, in order.
    QJsonArray receivedFrames() const;
    // Those of one type for one session.
    int framesFor(const QString &type, const QString &sessionId) const;

private:
    const Standin &standin() const { return m_service->standin(); }

    QString m_folder;
    std::unique_ptr<StandinProcess> m_service;
    std::unique_ptr<Application> m_state;
    std::unique_ptr<AppWindows> m_app;
};

} // namespace quorvel::test
