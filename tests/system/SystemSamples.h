#pragma once

// A sample run of the application and report-sheet hooks that reach nothing outside the test.

#include "Features/System/Model/RunLog.h"
#include "Features/System/Views/ReportSheet.h"

#include <QTimeZone>

namespace quorvel::test {

// A run started on 4 May 2026 at 09:00 UTC; one that froze did so at 09:07 for 12 s.
inline RunLog::Run sampleRun(bool froze)
{
    RunLog::Run r;
    r.startedAt = QDateTime(QDate(2026, 5, 4), QTime(9, 0), QTimeZone::utc());
    r.version = QStringLiteral("1.2.0");
    r.build = QStringLiteral("7");
    if (froze) {
        r.frozeAt = QDateTime(QDate(2026, 5, 4), QTime(9, 7), QTimeZone::utc());
        r.frozenFor = 12;
        r.screen = QStringLiteral("1 pane, activity view");
    }
    return r;
}

// No file is chosen, no mail is sent and no system report is found; the clock reads 10:30 UTC
// on the sample run's day.
inline ReportSheet::Hooks quietHooks()
{
    ReportSheet::Hooks h;
    h.chooseFile = [](QWidget *, const QString &) { return std::nullopt; };
    h.mail = [](const ProblemReport &, const QDateTime &, const QString &) { return false; };
    h.findSystemReport = [](const QDateTime &) { return std::nullopt; };
    h.address = QStringLiteral("reports@example.invalid");
    h.now = [] { return QDateTime(QDate(2026, 5, 4), QTime(10, 30), QTimeZone::utc()); };
    h.zone = QTimeZone::utc();
    return h;
}

} // namespace quorvel::test
