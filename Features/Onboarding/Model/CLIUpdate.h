#pragma once

// The command-line tool's update state as the foot of the sidebar shows it, from one /status
// answer, and the comparison of version texts it uses. Pure.

#include "Protocol/SetupRecords.h"

#include <QString>

#include <optional>
#include <variant>

namespace quorvel {

namespace CLIUpdate {

struct Row {
    enum class Kind { available, installing, ready, restarting, failed, needsAdmin, none };
    Kind kind = Kind::none;
    QString version; // latest (available), else the row's version
    QString have; // available
    QString installer; // available: "npm" or "Homebrew"
    bool canInstall = false; // available
    std::optional<bool> restarts; // ready
    QString reason; // failed
    bool retrying = false; // failed
    QString command; // needsAdmin

    static Row available(QString latest, QString have, QString installer, bool canInstall)
    {
        return {Kind::available, std::move(latest), std::move(have), std::move(installer), canInstall, {}, {}, false, {}};
    }
    static Row installing(QString version) { return {Kind::installing, std::move(version), {}, {}, false, {}, {}, false, {}}; }
    static Row ready(QString version, std::optional<bool> restarts) { return {Kind::ready, std::move(version), {}, {}, false, restarts, {}, false, {}}; }
    static Row restarting(QString version) { return {Kind::restarting, std::move(version), {}, {}, false, {}, {}, false, {}}; }
    static Row failed(QString version, QString reason, bool retrying)
    {
        return {Kind::failed, std::move(version), {}, {}, false, {}, std::move(reason), retrying, {}};
    }
    static Row needsAdmin(QString version, QString command) { return {Kind::needsAdmin, std::move(version), {}, {}, false, {}, {}, false, std::move(command)}; }
    static Row none() { return {}; }
    bool operator==(const Row &) const = default;
};

Row row(const Status &status);

} // namespace CLIUpdate

// True exactly when `a` is a newer version than `b`: leading "v"s dropped, numbers compared
// one by one (missing ones count as 0), anything after the leading digits and dots ignored.
bool compareVersions(const QString &a, const QString &b);

} // namespace quorvel
