#pragma once

// The main thread's watchdog. A thread of its own asks the main thread every tick whether it
// is free; a question unanswered for long enough is a freeze, written into the running run
// of the run log and rewritten while it lasts, and taken out again once the main thread
// answers. Stuck time is read on CLOCK_MONOTONIC, which stands still while the computer
// sleeps. Nothing else is written anywhere.

#include "Features/System/Model/DiagnosticsTimings.h"
#include "Features/System/Model/RunLog.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace quorvel {

class HangWatch {
public:
    struct State {
        struct Asked {
            qint64 uptime = 0; // nanoseconds on the monotonic clock
            QDateTime date;
            bool operator==(const Asked &) const = default;
        };
        std::optional<Asked> asked;
        double written = 0;
        std::optional<QString> screen;
    };
    struct Step {
        enum class Kind { write, ask, wait };
        Kind kind = Kind::wait;
        QDateTime since;
        double stuck = 0;
        std::optional<QString> screen;
        bool operator==(const Step &) const = default;
    };

    // What one tick decides, given the monotonic reading and the wall-clock date of now.
    static Step step(State &state, qint64 now, const QDateTime &date, const DiagnosticsTimings &timings);
    static qint64 uptimeNow();

    // Starts at once; the first tick comes one tick after creation. Made on the main thread,
    // whose event loop answers the questions; `screen` runs there.
    HangWatch(std::shared_ptr<RunLogStore> store, std::function<QString()> screen,
              DiagnosticsTimings timings = DiagnosticsTimings {});
    ~HangWatch();

    HangWatch(const HangWatch &) = delete;
    HangWatch &operator=(const HangWatch &) = delete;

private:
    struct Core;
    std::shared_ptr<Core> m_core;
    std::unique_ptr<QObject> m_main; // the main thread's end: questions die with it
    std::thread m_thread;
};

} // namespace quorvel
