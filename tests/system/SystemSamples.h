#pragma once

// A sample run of the application, and a report-sheet host that reaches nothing outside the test.

#include "Features/System/Model/RunLog.h"
#include "Features/System/Views/ReportSheet.h"

#include <QTimeZone>

#include <functional>
#include <memory>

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

// The report sheet's answers, each set by a test. Quiet as made: no file is chosen, no mail is
// sent and no system report is found; the clock reads 10:30 UTC on the sample run's day.
struct TestReportHost final : ReportSheetHost {
    std::function<std::optional<QString>(QWidget *, const QString &)> chooseFile = [](QWidget *, const QString &) {
        return std::optional<QString>();
    };
    std::function<bool(const ProblemReport &, const QDateTime &, const QString &)> mail = [](const ProblemReport &, const QDateTime &,
                                                                                             const QString &) { return false; };
    std::function<std::optional<QString>(const QDateTime &)> findReport = [](const QDateTime &) { return std::optional<QString>(); };
    QString address = QStringLiteral("reports@example.invalid");
    std::function<QDateTime()> clock = [] { return QDateTime(QDate(2026, 5, 4), QTime(10, 30), QTimeZone::utc()); };
    QTimeZone timeZone = QTimeZone::utc();

    std::optional<QString> chooseReportFile(QWidget *sheet, const QString &suggested) const override { return chooseFile(sheet, suggested); }
    bool mailReport(const ProblemReport &r, const QDateTime &now, const QString &to) const override { return mail(r, now, to); }
    std::optional<QString> findSystemReport(const QDateTime &since) const override { return findReport(since); }
    QString reportAddress() const override { return address; }
    QDateTime now() const override { return clock(); }
    QTimeZone zone() const override { return timeZone; }
};

inline std::shared_ptr<TestReportHost> quietHost() { return std::make_shared<TestReportHost>(); }

} // namespace quorvel::test
