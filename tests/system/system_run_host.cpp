// A process that runs the start-up recovery the way the application does, with its data
// folder in its own XDG_DATA_HOME. It prints what the recovery decided as one JSON line, then
// tells its first answer to the hang watch, and follows its stdin: "freeze" blocks the main thread for good, "quit" quits cleanly.
// `--quick` shortens the hang watch's timings.

#include "Features/System/Model/LastRunNotice.h"
#include "Features/System/Model/QuitSignals.h"
#include "Features/System/Model/Recovery.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>
#include <utility>
#include <unistd.h>

using namespace quorvel;

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Quorvel"));
    QGuiApplication::setApplicationVersion(QStringLiteral("9.9.9"));
    installQuitSignals(&app, [] {});

    DiagnosticsTimings timings;
    if (app.arguments().contains(QStringLiteral("--quick"))) {
        timings.hangTick = std::chrono::milliseconds(50);
        timings.frozenAfter = 0.3;
        timings.rewriteEvery = 0.3;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    Recovery *recovery = Recovery::make(folder, app.arguments(), &app, timings);
    // The first answer to the hang watch is told on stdout as "answered".
    recovery->start([answered = false]() mutable {
        if (!std::exchange(answered, true)) {
            std::printf("answered\n");
            std::fflush(stdout);
        }
        return QStringLiteral("1 pane, terminal view");
    });

    QJsonObject decided;
    decided.insert(QStringLiteral("incident"), recovery->incident().has_value());
    decided.insert(QStringLiteral("froze"), recovery->incident() && recovery->incident()->froze());
    if (recovery->incident() && recovery->incident()->screen)
        decided.insert(QStringLiteral("incidentScreen"), *recovery->incident()->screen);
    if (const auto notice = LastRunNotice::of(*recovery))
        decided.insert(QStringLiteral("bar"), notice->title);
    if (recovery->screen())
        decided.insert(QStringLiteral("screen"), *recovery->screen() == Recovery::Reason::failedToOpen
                                                     ? QStringLiteral("failedToOpen")
                                                     : QStringLiteral("asked"));
    std::printf("%s\n", QJsonDocument(decided).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
        char buffer[64] = {};
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
        const QByteArray command = QByteArray(buffer, got > 0 ? int(got) : 0).trimmed();
        if (got <= 0) {
            input.setEnabled(false);
        } else if (command == "freeze") {
            for (;;)
                QThread::sleep(1);
        } else if (command == "quit") {
            QCoreApplication::quit();
        }
    });
    return app.exec();
}
