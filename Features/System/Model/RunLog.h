#pragma once

// The application's memory of its own runs: run.json beside pairing.json. Each change reads,
// changes and writes the whole file under the store's lock, from the main thread, the
// thread pool or the hang watch's thread; an unreadable file is the empty log.

#include <QByteArray>
#include <QDateTime>
#include <QMutex>
#include <QString>

#include <functional>
#include <optional>

namespace quorvel {

struct RunLog {
    struct Run {
        QString version;
        QString build;
        QDateTime startedAt;
        bool settled = false;
        std::optional<QDateTime> frozeAt;
        double frozenFor = 0;
        std::optional<QString> screen;

        bool froze() const { return frozeAt.has_value(); }
        bool operator==(const Run &) const = default;
    };
    // What this build tells about itself; a missing value takes its default.
    struct Build {
        std::optional<QString> version;
        std::optional<QString> build;
        static Build current();
    };

    std::optional<Run> running;
    qint64 earlyFailures = 0;
    std::optional<Run> pending;

    bool operator==(const RunLog &) const = default;

    // Absent when the bytes are no run log: a missing required key, a wrong type, a date
    // written as text.
    static std::optional<RunLog> decode(const QByteArray &bytes);
    QByteArray encode() const;

    void begin(const Build &build, const QDateTime &now, const std::optional<QDateTime> &bootedAt);
    void settle();
    void markQuit() { running.reset(); }
    void clearPending() { pending.reset(); }
    void recordFreeze(const QDateTime &since, double stuck, const std::optional<QString> &screen);
    void clearFreeze();
};

// The moment this computer last started: `btime` of /proc/stat.
std::optional<QDateTime> bootTime(const QString &procStat = QStringLiteral("/proc/stat"));

class RunLogStore {
public:
    explicit RunLogStore(QString path) : m_path(std::move(path)) {}

    const QString &path() const { return m_path; }
    QMutex &lock() { return m_lock; }

    // The caller holds lock(). Folder and write errors are ignored; the file is replaced
    // atomically.
    void write(const RunLog &log) const;
    // The file's log, or the empty log; no lock taken.
    RunLog read() const;
    // One change: read, change and write under the lock. The write happens even when the
    // change altered nothing, so an unreadable file is replaced.
    RunLog change(const std::function<void(RunLog &)> &apply);

private:
    QString m_path;
    QMutex m_lock;
};

} // namespace quorvel
