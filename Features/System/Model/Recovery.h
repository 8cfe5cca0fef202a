#pragma once

// The start-up safety net. Built once per run, it begins the run in the run log, keeps the
// previous run that ended badly as the incident, and decides whether this start stops at the
// recovery screen: two failures to open in a row, or Alt held at launch (or --recovery).
// Started, it runs the hang watch, ends the run at a clean quit, and settles the run once it
// has lasted through the settle delay.

#include "Features/System/Model/DiagnosticsTimings.h"
#include "Features/System/Model/RunLog.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

class HangWatch;

class Recovery : public QObject {
    Q_OBJECT

public:
    enum class Reason { failedToOpen, asked };
    enum class Outcome { sent, saved };

    // run.json in `folder` (the application's data folder); Alt or `--recovery` in
    // `arguments` asks for the screen.
    static Recovery *make(const QString &folder, const QStringList &arguments, QObject *parent = nullptr,
                          DiagnosticsTimings timings = DiagnosticsTimings {});
    // Without a store it touches no file and starts nothing; its flags still work.
    Recovery(std::shared_ptr<RunLogStore> store, bool optionHeld, QObject *parent = nullptr,
             DiagnosticsTimings timings = DiagnosticsTimings {});
    ~Recovery() override;

    const std::optional<RunLog::Run> &incident() const { return m_incident; }
    void setIncident(std::optional<RunLog::Run> incident);
    const std::optional<Reason> &screen() const { return m_screen; }
    // The screen is decided at construction and left through leaveScreen(); this puts one up
    // or takes it down directly, for views tested without a run log behind them.
    void setScreen(std::optional<Reason> screen);
    bool isReporting() const { return m_isReporting; }
    void setReporting(bool reporting);
    bool isResetting() const { return m_isResetting; }
    void setResetting(bool resetting);
    const std::optional<Outcome> &reported() const { return m_reported; }
    const std::shared_ptr<RunLogStore> &store() const { return m_store; }
    bool isStarted() const { return m_watch != nullptr; }

    // Once per run: the hang watch, the quit observer, and the settle timer unless the
    // recovery screen shows. `screenName` names the screen now showing.
    void start(std::function<QString()> screenName);
    // Hides the recovery screen and starts the settle timer.
    void leaveScreen();
    void finishReport(Outcome outcome);
    // Removes the pending run from the file, later, off the main thread.
    void forgetPending();

signals:
    void incidentChanged();
    void screenChanged();
    void isReportingChanged();
    void isResettingChanged();
    void reportedChanged();

private:
    void startSettleTimer();

    std::optional<RunLog::Run> m_incident;
    std::optional<Reason> m_screen;
    bool m_isReporting = false;
    bool m_isResetting = false;
    std::optional<Outcome> m_reported;
    std::shared_ptr<RunLogStore> m_store;
    std::unique_ptr<HangWatch> m_watch;
    DiagnosticsTimings m_timings;
};

} // namespace quorvel
