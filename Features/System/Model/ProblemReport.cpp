/*
 * Gathers facts about a run, this build and the computer, and lays them out as plain text. make()
 * fills in what can be read at once and leaves the note and the system's report empty for the
 * caller. text() then puts the lines together through the smaller methods. Where a run is present,
 * its own version, screen and times are used instead of the current ones, since the run may come
 * from another build.
 */
#include "Features/System/Model/ProblemReport.h"

#include <QFile>
#include <QSysInfo>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

// Reads at most 65536 bytes. A file that can't be opened gives an empty array, which the callers
// answer with their fallbacks.
QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(64 * 1024);
}

// Halves away from zero; a hand-edited run log may hold anything, so out-of-range values are
// clamped instead of overflowing.
qint64 roundedSeconds(double seconds)
{
    // Not-a-number compares false here, so it gives 0, as minus infinity does.
    if (!std::isfinite(seconds))
        return seconds > 0 ? std::numeric_limits<qint64>::max() : 0;
    const double rounded = std::round(seconds);
    // 9.2e18 lies just under the largest qint64, about 9.223e18, so the cast below stays in range.
    if (rounded >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (rounded <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(rounded);
}

} // namespace

ProblemReport ProblemReport::make(std::optional<RunLog::Run> run, std::optional<QString> cliVersion, std::optional<QString> screen)
{
    const RunLog::Build build = RunLog::Build::current();
    // Filled by position: the values must follow the order of the struct's fields.
    return ProblemReport {std::move(run),
                          build.version.value_or(u"0.0.0"_s),
                          build.build.value_or(u"0"_s),
                          std::move(cliVersion),
                          systemName(),
                          hardwareModel(),
                          std::move(screen),
                          QString(),
                          std::nullopt};
}

QString ProblemReport::whatHappened() const
{
    if (!run)
        return u"Reported by hand"_s;
    if (run->froze()) {
        const qint64 seconds = roundedSeconds(run->frozenFor);
        // Judged after rounding: 0.4 s becomes 0 and gets no duration, while 0.5 s becomes 1 and
        // reads "Froze for 1 s".
        if (seconds < 1)
            return u"Froze, then was closed"_s;
        return u"Froze for "_s + durationText(seconds) + u", then was closed"_s;
    }
    return u"Quit unexpectedly"_s;
}

// 59 gives "59 s", 60 gives "1 min 0 s" and 3725 gives "62 min 5 s"; there is no unit above
// minutes.
QString ProblemReport::durationText(qint64 seconds)
{
    if (seconds > 59)
        return QString::number(seconds / 60) + u" min "_s + QString::number(seconds % 60) + u" s"_s;
    return QString::number(seconds) + u" s"_s;
}

// The freeze's start if there was one, else the run's start; `now` serves only a report without a
// run.
QDateTime ProblemReport::moment(const QDateTime &now) const
{
    if (run && run->frozeAt)
        return *run->frozeAt;
    if (run)
        return run->startedAt;
    return now;
}

QString ProblemReport::timeText(const QDateTime &date, const QTimeZone &zone)
{
    return date.toTimeZone(zone).toString(u"yyyy-MM-dd HH:mm"_s);
}

// A run without a screen gives none; the current screen does not stand in for it.
std::optional<QString> ProblemReport::shownScreen() const { return run ? run->screen : screen; }

QString ProblemReport::versionsLine() const
{
    QStringList items;
    items << u"Quorvel "_s + (run ? run->version : version) + u" ("_s + (run ? run->build : build) + u')';
    if (cliVersion && !cliVersion->isEmpty())
        items << u"Quorvel CLI "_s + *cliVersion;
    items << system << model;
    return items.join(u" \u00b7 "_s);
}

QString ProblemReport::text(const QDateTime &now, const QTimeZone &zone) const
{
    QStringList lines {u"Quorvel for Linux: problem report"_s, QString(), u"What happened: "_s + whatHappened(),
                       u"When: "_s + timeText(moment(now), zone)};
    if (const auto shown = shownScreen())
        lines << u"What was showing: "_s + *shown;
    lines << u"Versions: "_s + versionsLine();
    if (const QString trimmed = note.trimmed(); !trimmed.isEmpty())
        lines << QString() << u"What the person was doing:"_s << trimmed;
    if (systemReport && !systemReport->isEmpty())
        lines << QString() << u"---- From the system's report, the application's own part ----"_s << *systemReport;
    return lines.join(u'\n') + u'\n';
}

QString ProblemReport::systemName(const QString &osRelease)
{
    QString pretty;
    for (const QByteArray &line : readSmallFile(osRelease).split('\n')) {
        if (!line.startsWith("PRETTY_NAME="))
            continue;
        // 12 is the length of "PRETTY_NAME=".
        pretty = QString::fromUtf8(line.mid(12)).trimmed();
        // The size check keeps a lone quote from counting as both the opening and the closing one.
        if (pretty.size() >= 2 && (pretty.front() == u'"' || pretty.front() == u'\'') && pretty.back() == pretty.front())
            pretty = pretty.mid(1, pretty.size() - 2);
    }
    if (pretty.isEmpty())
        pretty = QSysInfo::prettyProductName();
    return pretty + u", kernel "_s + QSysInfo::kernelVersion();
}

QString ProblemReport::hardwareModel(const QString &productName)
{
    // Trimmed because the text read may end in a line break.
    const QString model = QString::fromUtf8(readSmallFile(productName)).trimmed();
    return model.isEmpty() ? u"Computer"_s : model;
}

} // namespace quorvel
