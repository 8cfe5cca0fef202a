#pragma once

// The plain-text account of a run that ended badly (or of none, when the person reports by
// hand) that the person reads, saves and mails. It names the screen by its name only; the
// system's part has been redacted before it is stored here.

#include "Features/System/Model/RunLog.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace quorvel {

struct ProblemReport {
    std::optional<RunLog::Run> run;
    QString version;
    QString build;
    std::optional<QString> cliVersion;
    QString system;
    QString model;
    std::optional<QString> screen;
    QString note;
    std::optional<QString> systemReport;

    bool operator==(const ProblemReport &) const = default;

    // Reads this build's version and the system's name and model.
    static ProblemReport make(std::optional<RunLog::Run> run, std::optional<QString> cliVersion, std::optional<QString> screen);

    QString whatHappened() const;
    std::optional<QString> shownScreen() const;
    QString versionsLine() const;
    QDateTime moment(const QDateTime &now) const;
    QString text(const QDateTime &now, const QTimeZone &zone) const;

    static QString timeText(const QDateTime &date, const QTimeZone &zone);
    static QString durationText(qint64 seconds);
    // "/etc/os-release"'s PRETTY_NAME, ", kernel ", the kernel's release.
    static QString systemName(const QString &osRelease = QStringLiteral("/etc/os-release"));
    // The DMI product name, else "Computer".
    static QString hardwareModel(const QString &productName = QStringLiteral("/sys/devices/virtual/dmi/id/product_name"));
};

} // namespace quorvel
