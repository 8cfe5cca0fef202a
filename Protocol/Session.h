#pragma once

// One agent session as a service reports it, with its current step and background tasks.

#include "Protocol/ChangesRecords.h"
#include "Protocol/ModelRecords.h"
#include "Protocol/PlanRecords.h"
#include "Protocol/WireCoding.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace quorvel {

// What the agent is doing right now.
struct SessionStep {
    QString text;
    QDateTime at;
    std::optional<bool> done;

    static SessionStep decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const SessionStep &) const = default;
};
size_t qHash(const SessionStep &step, size_t seed = 0);

// A long-running task the agent started and left running (a shell command, a subagent, ...).
struct BackgroundTask {
    // As the agent names it, kept exactly as sent.
    QString kind;
    // Trimmed when read; never empty.
    std::optional<QString> title;
    std::optional<QString> command;
    QDateTime since;

    // "Shell command", "Subagent", "Workflow", "Monitor", "Task" for an empty kind, else the
    // kind with its first character upper-cased.
    QString kindLabel() const;
    // "Dev server, npm run dev, running for 2 min".
    QString summary(const QDateTime &now) const;

    static BackgroundTask decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const BackgroundTask &) const = default;

    struct Lenient;
};

// An element of a session's background list: empty, instead of failing, for an element that
// does not read.
struct BackgroundTask::Lenient {
    std::optional<BackgroundTask> task;
};
size_t qHash(const BackgroundTask &task, size_t seed = 0);

// "In the background · 3 tasks".
QString backgroundSummary(qint64 count);

enum class SessionStatus { waiting, working, idle, gone };
inline constexpr std::array<std::pair<SessionStatus, const char *>, 4> kSessionStatusNames {{
    {SessionStatus::waiting, "waiting"},
    {SessionStatus::working, "working"},
    {SessionStatus::idle, "idle"},
    {SessionStatus::gone, "gone"},
}};
constexpr auto wireNames(SessionStatus) { return std::span(kSessionStatusNames); }

enum class WaitingFor { answer, done, stopped };
inline constexpr std::array<std::pair<WaitingFor, const char *>, 3> kWaitingForNames {{
    {WaitingFor::answer, "answer"},
    {WaitingFor::done, "done"},
    {WaitingFor::stopped, "stopped"},
}};
constexpr auto wireNames(WaitingFor) { return std::span(kWaitingForNames); }

enum class StoppedBecause { error, sleep, quiet };
inline constexpr std::array<std::pair<StoppedBecause, const char *>, 3> kStoppedBecauseNames {{
    {StoppedBecause::error, "error"},
    {StoppedBecause::sleep, "sleep"},
    {StoppedBecause::quiet, "quiet"},
}};
constexpr auto wireNames(StoppedBecause) { return std::span(kStoppedBecauseNames); }

// The agent of a session by its raw name. Every text is a kind: one this build does not know
// stays exactly as it came. Compared case-sensitively.
struct AgentKind {
    QString rawValue;

    static AgentKind claude() { return {QStringLiteral("claude")}; }
    static AgentKind codex() { return {QStringLiteral("codex")}; }
    static AgentKind shell() { return {QStringLiteral("shell")}; }

    // "Claude", "Codex", "Shell", else the raw name with its first character upper-cased.
    QString displayName() const;

    bool operator==(const AgentKind &) const = default;
};
inline size_t qHash(const AgentKind &kind, size_t seed = 0) { return qHash(kind.rawValue, seed); }

struct Session {
    QString id;
    QString name;
    AgentKind agent;
    QString cwd;
    SessionStatus status = SessionStatus::idle;
    QDateTime statusSince;
    std::optional<WaitingFor> waitingFor;
    std::optional<StoppedBecause> stoppedBecause;
    // Never an empty list when read: absent instead.
    std::optional<std::vector<BackgroundTask>> background;
    std::optional<SessionStep> step;
    QString lastLine;
    std::optional<QString> title;
    std::optional<QString> summary;
    std::optional<QString> model;
    std::optional<QString> effort;
    std::optional<SessionContext> context;
    QDateTime createdAt;
    std::optional<QString> group;
    std::optional<qint64> order;
    std::optional<QString> groupName;
    std::optional<QString> resumedFrom;
    std::optional<QDateTime> resumedAt;
    std::optional<SessionPlan> plan;
    std::optional<SessionChanges> changes;

    static Session decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const Session &) const = default;

    // Display questions and texts (SessionTexts.cpp).
    bool hasBackgroundWork() const;
    std::vector<BackgroundTask> backgroundTasks() const;
    bool needsAnswer() const;
    bool needsYou() const;
    bool stoppedPartway() const;
    std::optional<QString> statusWord() const;
    QString statusLabel(bool isMac) const;
    std::optional<QString> longStatus(bool isMac) const;
};

// The address of a session across computers.
struct SessionRoute {
    QString macId;
    QString sessionId;
    bool operator==(const SessionRoute &) const = default;
};
inline size_t qHash(const SessionRoute &route, size_t seed = 0) { return qHashMulti(seed, route.macId, route.sessionId); }

namespace wire {
template <>
struct Coding<AgentKind> {
    static AgentKind decode(const QJsonValue &v, const Path &p) { return {Coding<QString>::decode(v, p)}; }
    static QJsonValue encode(const AgentKind &k) { return k.rawValue; }
};
template <>
struct Coding<BackgroundTask::Lenient> {
    static BackgroundTask::Lenient decode(const QJsonValue &v, const Path &p);
};
} // namespace wire

} // namespace quorvel

template <>
struct std::hash<quorvel::AgentKind> {
    size_t operator()(const quorvel::AgentKind &k) const noexcept { return qHash(k.rawValue); }
};
template <>
struct std::hash<quorvel::SessionRoute> {
    size_t operator()(const quorvel::SessionRoute &r) const noexcept { return quorvel::qHash(r); }
};
