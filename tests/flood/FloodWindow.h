#pragma once

// The assembled window against the stand-in, showing one session's live terminal, and the
// stand-in's floods (/test/flood) sent into it: what the flood test and the flood benchmark
// share. Each flood is measured by this process's own peak memory (reset before it), by how
// much the sender had to wait for the window, and by the connection's backlog.

#include "App/ApplicationParts.h"
#include "App/Application.h"
#include "App/Selection.h"
#include "App/MainWindow.h"
#include "Features/Onboarding/Model/OnboardingSettings.h"
#include "Features/Session/Model/SessionViewMode.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/Terminal/Views/LiveTerminal.h"
#include "Features/Terminal/Views/PaneLiveTerminal.h"
#include "Features/Terminal/Views/TerminalView.h"
#include "Link/MacLink.h"
#include "TestApplication.h"

#include "tests/application/ApplicationPeers.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <optional>

namespace quorvel::test {

class FloodWindow {
public:
    static inline const QString kSession = QStringLiteral("flood");
    // A terminal flood's data goes round this many recorded pieces, one per frame.
    static constexpr int kTermPieces = 16;

    struct Result {
        qint64 frames = 0;     // sent by the stand-in
        qint64 bytes = 0;      // the messages' bytes
        qint64 waitedMs = 0;   // the sender held back by a full socket
        qint64 beforeKiB = 0;  // resident before the flood
        qint64 peakKiB = 0;    // the peak while it ran and its backlog drained
        qint64 takenMs = 0;    // from the start to the last frame taken
        qint64 backlogPeak = 0;
        bool stayedConnected = false;
    };

    static qint64 statusKiB(const char *field)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB").arg(QLatin1String(field)), QRegularExpression::MultilineOption);
        const auto match = line.match(QString::fromLatin1(status.readAll()));
        return match.hasMatch() ? match.captured(1).toLongLong() : -1;
    }

    // The peak resident size starts again from what is resident now.
    static bool resetPeak()
    {
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
    }

    ~FloodWindow() { close(); }

    // The stand-in and the window, in `folder`, the session shown in terminal view: false when
    // any step did not come about.
    bool open(const QString &folder)
    {
        const auto environment = startStandinFor(folder, QStringLiteral("0.1.10"), standinScript({}), m_service);
        if (!environment)
            return false;
        sessionViewMode::write(SessionViewMode::terminal);
        installApplicationParts();
        m_state = std::make_unique<Application>(*environment);
        m_app = std::make_unique<AppWindows>(m_state.get());
        MainWindow *window = m_app->mainWindow();
        window->resize(1400, 800);
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            return false;
        m_state->start();
        if (!QTest::qWaitFor([&] { return link() && link()->isConnected() && link()->hasListed(); }, 20000))
            return false;

        const QString since = QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODateWithMs);
        const QJsonObject record {{QStringLiteral("id"), kSession}, {QStringLiteral("name"), QStringLiteral("build")},
                                  {QStringLiteral("agent"), QStringLiteral("claude")}, {QStringLiteral("cwd"), QStringLiteral("/home/demo/src/build")},
                                  {QStringLiteral("status"), QStringLiteral("working")}, {QStringLiteral("statusSince"), since},
                                  {QStringLiteral("lastLine"), QStringLiteral("Building")}, {QStringLiteral("title"), QStringLiteral("A long build")},
                                  {QStringLiteral("createdAt"), since}, {QStringLiteral("group"), QStringLiteral("build")},
                                  {QStringLiteral("order"), 0}};
        const QJsonObject state {{QStringLiteral("sessions"), QJsonArray {record}}};
        const QJsonObject frames {{QStringLiteral("frames"), QJsonArray {QJsonObject {{QStringLiteral("type"), QStringLiteral("sessions")},
                                                                                      {QStringLiteral("sessions"), QJsonArray {record}}}}}};
        if (m_service->post(QStringLiteral("/test/state"), QJsonDocument(state).toJson(QJsonDocument::Compact)) != 200
            || m_service->post(QStringLiteral("/test/push"), QJsonDocument(frames).toJson(QJsonDocument::Compact)) != 200)
            return false;
        if (!QTest::qWaitFor([&] { return link()->session(kSession).has_value(); }, 20000))
            return false;
        m_state->selection().setSelection(kSession);
        if (!QTest::qWaitFor([&] { return shownTerminal() != nullptr; }, 20000))
            return false;
        // Settled: what starts once has started, and the stream is open at its final size.
        QTest::qWait(1500);
        return true;
    }

    void close()
    {
        m_app.reset();
        if (m_state)
            endApplication(m_state);
        m_service.reset();
    }

    MacLink *link() const { return m_state ? m_state->links().localLink() : nullptr; }
    Application *state() const { return m_state.get(); }
    MainWindow *window() const { return m_app ? m_app->mainWindow() : nullptr; }
    StandinProcess *service() const { return m_service.get(); }

    TerminalView *shownTerminal() const
    {
        for (PaneLiveTerminal *live : m_app->mainWindow()->findChildren<PaneLiveTerminal *>())
            if (live->isVisible() && live->session().id == kSession && live->terminalView() && live->terminal()
                && live->terminal()->isRegistered())
                return live->terminalView();
        return nullptr;
    }

    QJsonObject floodState() const { return m_service->standin().controlText("GET", QStringLiteral("/test/flood"), {}).body; }

    // Starts a flood and returns at once; `more` adds to what the stand-in is told (a frames
    // flood's template and pad).
    bool startFlood(const QString &kind, int frameBytes, double seconds, const QString &record = {}, const QJsonObject &more = {})
    {
        QJsonObject flood {{QStringLiteral("kind"), kind}, {QStringLiteral("frameBytes"), frameBytes},
                           {QStringLiteral("seconds"), seconds}, {QStringLiteral("session"), kSession},
                           {QStringLiteral("record"), record}};
        for (auto it = more.begin(); it != more.end(); ++it)
            flood.insert(it.key(), it.value());
        return m_service->post(QStringLiteral("/test/flood"), QJsonDocument(flood).toJson(QJsonDocument::Compact)) == 200;
    }

    // One flood, from the peak reset to its backlog drained.
    std::optional<Result> flood(const QString &kind, int frameBytes, double seconds, const QString &record = {}, const QJsonObject &more = {})
    {
        Result result;
        DaemonConnection *connection = link()->connection();
        if (!connection || !resetPeak())
            return std::nullopt;
        result.beforeKiB = statusKiB("VmRSS");
        QElapsedTimer clock;
        clock.start();
        if (!startFlood(kind, frameBytes, seconds, record, more))
            return std::nullopt;
        if (!QTest::qWaitFor([&] { return !floodState().value(QLatin1String("running")).toBool(true); }, int(seconds * 1000) + 60000))
            return std::nullopt;
        if (!QTest::qWaitFor([&] { return connection->backlogBytes() == 0; }, 60000))
            return std::nullopt;
        result.takenMs = clock.elapsed();
        QTest::qWait(300);
        result.peakKiB = statusKiB("VmHWM");
        const QJsonObject sent = floodState();
        result.frames = sent.value(QLatin1String("frames")).toInteger();
        result.bytes = sent.value(QLatin1String("bytes")).toInteger();
        result.waitedMs = sent.value(QLatin1String("paused")).toInteger();
        result.backlogPeak = connection->backlogPeak();
        result.stayedConnected = link()->isConnected() && link()->connection() == connection;
        return result;
    }

private:
    std::unique_ptr<StandinProcess> m_service;
    std::unique_ptr<Application> m_state;
    std::unique_ptr<AppWindows> m_app;
};

} // namespace quorvel::test
