#pragma once

// The plan file of a session, the small plan state every session carries, and the build mode
// sent back when a plan is approved.

#include "Protocol/WireCoding.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>
#include <utility>

namespace quorvel {

struct PlanFile {
    enum class Author { agent, user };

    QString sessionId;
    // Request id of the plan write this file answers, when it answers one.
    std::optional<QString> id;
    QString file;
    QString folder;
    QString text;
    QDateTime modified;
    Author by = Author::agent;
    bool writing = false;

    // `folder` with `file` appended as a path component.
    QString path() const;

    static PlanFile decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const PlanFile &) const = default;
};

inline constexpr std::array<std::pair<PlanFile::Author, const char *>, 2> kPlanFileAuthorNames {{
    {PlanFile::Author::agent, "agent"},
    {PlanFile::Author::user, "user"},
}};
constexpr auto wireNames(PlanFile::Author) { return std::span(kPlanFileAuthorNames); }

struct SessionPlan {
    std::optional<QString> file;
    bool planning = false;
    bool writing = false;

    static SessionPlan decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const SessionPlan &) const = default;
};

size_t qHash(const SessionPlan &plan, size_t seed = 0);

enum class PlanBuild { ask, acceptEdits };

inline constexpr std::array<std::pair<PlanBuild, const char *>, 2> kPlanBuildNames {{
    {PlanBuild::ask, "ask"},
    {PlanBuild::acceptEdits, "acceptEdits"},
}};
constexpr auto wireNames(PlanBuild) { return std::span(kPlanBuildNames); }

} // namespace quorvel
