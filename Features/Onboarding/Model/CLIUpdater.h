#pragma once

// Keeps the command-line tool's update row current by polling this computer's service, and
// carries out the row's two actions: install the new release, restart onto one on disk.

#include "Connection/LocalDaemon.h"
#include "Features/Onboarding/Model/CLIUpdate.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace quorvel {

class CLIUpdater : public QObject {
    Q_OBJECT

public:
    // Every pace of the updater, in one place (tests shorten them).
    struct Timings {
        std::chrono::milliseconds idlePoll {60'000};
        std::chrono::milliseconds installingPoll {2'000};
        std::chrono::milliseconds restartCheck {2'000};
        int restartChecks = 30;
    };

    explicit CLIUpdater(LocalDaemon daemon, QObject *parent = nullptr);

    const CLIUpdate::Row &row() const { return m_row; }
    bool isConfirmingRestart() const { return m_isConfirmingRestart; }
    void setConfirmingRestart(bool value);
    // Observed: an equal row notifies nobody.
    void setRow(const CLIUpdate::Row &value);
    const LocalDaemon &daemon() const { return m_daemon; }

    Timings timings;
    // Called with every applied answer's pairing pause.
    std::function<void(const std::optional<PausedPairing::Status> &)> onPairingPause;

    void start();
    bool isStarted() const { return m_started; }
    void install();
    QCoro::Task<> restart(bool force, QString version);
    QCoro::Task<> refresh();

Q_SIGNALS:
    void rowChanged();
    void isConfirmingRestartChanged();

private:
    void apply(const CLIUpdate::Status &status);
    QCoro::Task<std::optional<CLIUpdate::Status>> fetch() const;
    QCoro::Task<> poll();
    QCoro::Task<> installWait();

    CLIUpdate::Row m_row;
    bool m_isConfirmingRestart = false;
    LocalDaemon m_daemon;
    bool m_started = false;
};

} // namespace quorvel
