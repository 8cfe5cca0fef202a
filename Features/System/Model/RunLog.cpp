/*
 * Keeps three things in run.json: the run in progress, the number of early failures in a row and
 * the last run that ended badly. A clean quit empties `running`, so whatever begin() still finds
 * there belongs to a run that did not end that way; begin() judges it, then puts the new run in
 * its place. Decoding is all or nothing: one bad field gives no log, which the store reads as the
 * empty one.
 */
#include "Features/System/Model/RunLog.h"
#include "Features/Storage/Model/PrivateFolder.h"

#include "Connection/HealthCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <limits>

namespace quorvel {

namespace {

// Dates in run.json are seconds since 2001-01-01 00:00:00 UTC.
constexpr qint64 kReferenceMsecs = 978'307'200'000;

double encodeDate(const QDateTime &date) { return double(date.toMSecsSinceEpoch() - kReferenceMsecs) / 1000.0; }

// Rounds instead of truncating: a fraction such as 0.001 has no exact double, and truncation could
// bring a date back one millisecond short.
QDateTime decodeDate(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(kReferenceMsecs + qint64(std::llround(seconds * 1000.0)), Qt::UTC);
}

// Thrown by the decoding helpers below and caught in RunLog::decode, so a bad field at any depth
// gives up the whole log. The helpers need a caller that catches it.
struct Unreadable {};

QJsonValue required(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        throw Unreadable {};
    return value;
}

// Missing and null both read as absent.
std::optional<QJsonValue> optional(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

QString string(const QJsonValue &value)
{
    if (!value.isString())
        throw Unreadable {};
    return value.toString();
}

double number(const QJsonValue &value)
{
    // No conversion is tried: the text "12" is refused, not read as 12.
    if (!value.isDouble())
        throw Unreadable {};
    return value.toDouble();
}

RunLog::Run decodeRun(const QJsonValue &value)
{
    if (!value.isObject())
        throw Unreadable {};
    const QJsonObject object = value.toObject();
    RunLog::Run run;
    run.version = string(required(object, "version"));
    run.build = string(required(object, "build"));
    run.startedAt = decodeDate(number(required(object, "startedAt")));
    const QJsonValue settled = required(object, "settled");
    // toBool() would quietly give false for another type, so the type is checked first.
    if (!settled.isBool())
        throw Unreadable {};
    run.settled = settled.toBool();
    if (auto frozeAt = optional(object, "frozeAt"))
        run.frozeAt = decodeDate(number(*frozeAt));
    run.frozenFor = number(required(object, "frozenFor"));
    if (auto screen = optional(object, "screen"))
        run.screen = string(*screen);
    return run;
}

QJsonObject encodeRun(const RunLog::Run &run)
{
    QJsonObject object;
    object.insert(QStringLiteral("version"), run.version);
    object.insert(QStringLiteral("build"), run.build);
    object.insert(QStringLiteral("startedAt"), encodeDate(run.startedAt));
    object.insert(QStringLiteral("settled"), run.settled);
    // An absent value gets no key at all, which optional() reads back as absent.
    if (run.frozeAt)
        object.insert(QStringLiteral("frozeAt"), encodeDate(*run.frozeAt));
    object.insert(QStringLiteral("frozenFor"), run.frozenFor);
    if (run.screen)
        object.insert(QStringLiteral("screen"), *run.screen);
    return object;
}

} // namespace

RunLog::Build RunLog::Build::current()
{
    Build build;
    if (const QString version = QCoreApplication::applicationVersion(); !version.isEmpty())
        build.version = version;
    // Without a stamp the field stays unset, and begin() writes "0" for it.
    if (hasBuildStamp())
        build.build = buildCommit().toString().left(12);
    return build;
}

std::optional<RunLog> RunLog::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    try {
        RunLog log;
        const QJsonValue failures = required(object, "earlyFailures");
        // toInteger() returns its fallback for a number that is not whole, such as 1.5. The lowest
        // qint64 serves as that fallback, so a file holding exactly that number is refused too.
        constexpr qint64 notInteger = std::numeric_limits<qint64>::min();
        if (!failures.isDouble() || failures.toInteger(notInteger) == notInteger)
            throw Unreadable {};
        log.earlyFailures = failures.toInteger();
        if (auto running = optional(object, "running"))
            log.running = decodeRun(*running);
        if (auto pending = optional(object, "pending"))
            log.pending = decodeRun(*pending);
        return log;
    } catch (const Unreadable &) {
        return std::nullopt;
    }
}

QByteArray RunLog::encode() const
{
    QJsonObject object;
    if (running)
        object.insert(QStringLiteral("running"), encodeRun(*running));
    object.insert(QStringLiteral("earlyFailures"), earlyFailures);
    if (pending)
        object.insert(QStringLiteral("pending"), encodeRun(*pending));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Judges the run left in `running`. With one early failure counted and an unsettled run that
// started after the last boot, that run becomes `pending` and the count goes to 2; had it settled,
// it would still become `pending`, but the count would be 0. A run with a recorded freeze counts
// even if the computer restarted since, and so does one whose boot time is unknown.
void RunLog::begin(const Build &build, const QDateTime &now, const std::optional<QDateTime> &bootedAt)
{
    if (!running) {
        earlyFailures = 0;
    } else if (!running->froze() && bootedAt && *bootedAt > running->startedAt) {
        // The computer restarted or shut down during that run: it does not count.
        earlyFailures = 0;
    } else {
        // Replaces an older pending run, so only the latest bad ending is kept.
        pending = running;
        if (running->settled)
            earlyFailures = 0;
        else if (earlyFailures < std::numeric_limits<qint64>::max())
            earlyFailures = std::max<qint64>(earlyFailures, 0) + 1;
    }
    // Comes last, because the branches above still need the previous run.
    running = Run {build.version.value_or(QStringLiteral("0.0.0")), build.build.value_or(QStringLiteral("0")), now, false,
                   std::nullopt, 0, std::nullopt};
}

void RunLog::settle()
{
    if (running)
        running->settled = true;
    // Reset even when no run is in progress.
    earlyFailures = 0;
}

// A later call overwrites the earlier freeze. After markQuit() there is no run to attach it to,
// and the call does nothing.
void RunLog::recordFreeze(const QDateTime &since, double stuck, const std::optional<QString> &screen)
{
    if (!running)
        return;
    running->frozeAt = since;
    running->frozenFor = stuck;
    running->screen = screen;
}

// Makes froze() false again, so begin() can once more discount this run after a restart of the
// computer.
void RunLog::clearFreeze()
{
    if (!running)
        return;
    running->frozeAt.reset();
    running->frozenFor = 0;
    running->screen.reset();
}

std::optional<QDateTime> bootTime(const QString &procStat)
{
    QFile file(procStat);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // /proc files report no size, so QFile::atEnd() is true at once: read to the end.
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!line.startsWith("btime "))
            continue;
        bool ok = false;
        const qint64 seconds = line.mid(6).trimmed().toLongLong(&ok);
        // A malformed or non-positive value ends the search: the boot time is then unknown.
        if (!ok || seconds < 1)
            return std::nullopt;
        return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    }
    return std::nullopt;
}

void RunLogStore::write(const RunLog &log) const
{
    writePrivateFile(m_path, log.encode());
}

RunLog RunLogStore::read() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return RunLog::decode(file.readAll()).value_or(RunLog {});
}

// `apply` runs with the lock held and must not call change() on the same store: the mutex is not
// recursive, so that would deadlock. The returned log is the changed one, even if writing it
// failed.
RunLog RunLogStore::change(const std::function<void(RunLog &)> &apply)
{
    QMutexLocker locker(&m_lock);
    RunLog log = read();
    apply(log);
    write(log);
    return log;
}

} // namespace quorvel
