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
inline QJsonObject standinSession(const QString &id, const QString &status, const QString &group = {})
{
    const QString since = QStringLiteral("2026-01-01T10:00:00.000Z");
    QJsonObject s {{QStringLiteral("id"), id},
                   {QStringLiteral("name"), id},
                   {QStringLiteral("agent"), QStringLiteral("claude")},
                   {QStringLiteral("cwd"), QStringLiteral("/home/ada/") + id},
                   {QStringLiteral("status"), status},
                   {QStringLiteral("statusSince"), since},
                   {QStringLiteral("lastLine"), QString()},
                   {QStringLiteral("createdAt"), since}};
    if (!group.isEmpty())
        s.insert(QStringLiteral("group"), group);
    return s;
}

// A view that paints inside another's paint pass leaves these warnings; in the whole
// application each one fails the test that is running.
inline void failOnPainterWarnings()
{
    static QtMessageHandler previous = nullptr;
    static bool installed = false;
    if (std::exchange(installed, true))
        return;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (previous)
            previous(type, context, message);
        if (type == QtWarningMsg && QTest::currentTestFunction()
            && (message.startsWith(QLatin1String("QPainter::")) || message.contains(QLatin1String("Painter not active"))))
            QTest::qFail(qPrintable(QStringLiteral("A view painted outside its paint pass: ") + message), __FILE__, __LINE__);
    });
}

// Deletes every tool window. Each is taken first and looked at through a guard: a tool window
// takes the menus of its panes, top-level widgets too, with it.
inline void deleteToolWindows()
{
    std::vector<QPointer<ToolWindow>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<ToolWindow *>(w))
            windows.emplace_back(window);
    for (const QPointer<ToolWindow> &window : windows)
        delete window.data();
}

class RunningApp {
public:
    explicit RunningApp(const QString &folder) : m_folder(folder) { failOnPainterWarnings(); }
    ~RunningApp()
    {
        m_app.reset();
        endApplication(m_state);
        if (m_service)
            m_service->stop();
    }

    // Starts the service with these sessions (and the service's group order, when given, and
    // any further script keys), then the application; true once its window shows them.
    bool start(const QJsonArray &sessions, const std::optional<QStringList> &groups = std::nullopt, const QJsonObject &more = {})
    {
        // A session record, or one already listed with its activity ({"session", "activity"}).
        QJsonArray listed;
        for (const QJsonValue &s : sessions)
            listed.append(s.toObject().contains(QLatin1String("session")) ? s : QJsonObject {{QStringLiteral("session"), s}});
        QJsonObject script = standinScript(listed);
        if (groups)
            script.insert(QStringLiteral("groups"), QJsonArray::fromStringList(*groups));
        for (auto it = more.begin(); it != more.end(); ++it)
            script.insert(it.key(), it.value());
        const auto environment = startStandinFor(m_folder, QStringLiteral("0.2.0"), script, m_service);
        if (!environment)
            return false;
        SettingsStore::standard()->setBool(QStringLiteral("quorvel.mac.onboarded"), true);
        Application::Environment chosen = *environment;
        if (adjust)
            adjust(chosen);
        // Every feature, as the application's entry sets them in.
        installApplicationParts();
        m_state = std::make_unique<Application>(chosen);
        if (assembled)
            assembled(*m_state);
        m_app = std::make_unique<AppWindows>(m_state.get());
        m_app->mainWindow()->show();
        m_app->launch();
        const bool up = QTest::qWaitFor([&] {
            MacLink *link = m_state->links().localLink();
            return m_state->runtime().phase().isReady() && link && link->isConnected()
                && link->sessions().size() == size_t(sessions.size());
        }, 15000);
        if (!up)
            qWarning() << "The application did not come up: phase" << int(m_state->runtime().phase().kind) << m_state->runtime().phase().text
                       << "sessions" << (m_state->links().localLink() ? int(m_state->links().localLink()->sessions().size()) : -1);
        return up;
    }

    // Changes the environment the application starts with (an update feed, say).
    std::function<void(Application::Environment &)> adjust;
    // What the test adds to the application once it is made, before its window: a feature's
    // feed card, say, as `addFeedCards` would.
    std::function<void(Application &)> assembled;

    Application *state() const { return m_state.get(); }
    // The menu item with this title, the menus built anew from the current state first.
    QAction *menuItem(const QString &title) const
    {
        m_app->commands()->rebuild();
        return m_app->commands()->action(title);
    }
    AppWindows *app() const { return m_app.get(); }
    // The service this computer's link talks to: its hooks, and records for other clients of it.
    StandinProcess *service() const { return m_service.get(); }
    MainWindow *window() const { return m_app->mainWindow(); }

    // Forgets what the service received so far.
    void forgetFrames() { m_service->post(QStringLiteral("/test/forget"), "{}"); }
    // The service sends the frame to the application.
    void push(const QJsonObject &frame)
    {
        m_service->post(QStringLiteral("/test/push"), QJsonDocument(QJsonObject {{QStringLiteral("frames"), QJsonArray {frame}}}).toJson());
    }
    // Every frame the service received since it started or last forgot, in order.
    QJsonArray receivedFrames() const
    {
        Standin::Answer answer = standin().control("GET", QStringLiteral("/test/received"));
        return answer.body.value(QLatin1String("frames")).toArray();
    }
    // Those of one type for one session.
    int framesFor(const QString &type, const QString &sessionId) const
    {
        int n = 0;
        for (const QJsonValue &v : receivedFrames()) {
            const QJsonObject f = v.toObject();
            if (f.value(QLatin1String("type")) == type && f.value(QLatin1String("sessionId")) == sessionId)
                ++n;
        }
        return n;
    }

private:
    const Standin &standin() const { return m_service->standin(); }

    QString m_folder;
    std::unique_ptr<StandinProcess> m_service;
    std::unique_ptr<Application> m_state;
    std::unique_ptr<AppWindows> m_app;
};

} // namespace quorvel::test
