#pragma once

// An agent's open question, permission request or plan approval; the person's answer; and
// the service's word that the prompt has ended.

#include "Protocol/PlanRecords.h"
#include "Protocol/WireCoding.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace quorvel {

// Read strictly throughout: anything that does not read fails the whole prompt.
struct Prompt {
    enum class Kind { permission, question, plan };

    struct Option {
        QString label;
        std::optional<QString> description;

        static Option decode(const wire::ObjectReader &r);
        void encode(wire::ObjectWriter &w) const;
        bool operator==(const Option &) const = default;
    };

    struct Question {
        QString question;
        std::optional<QString> header;
        std::vector<Option> options;
        bool multiSelect = false;

        static Question decode(const wire::ObjectReader &r);
        void encode(wire::ObjectWriter &w) const;
        bool operator==(const Question &) const = default;
    };

    QString sessionId;
    QString promptId;
    QDateTime since;
    Kind kind = Kind::permission;
    // For a permission: the agent's tool that asks ("Bash", "Edit", ...).
    std::optional<QString> tool;
    std::optional<QString> detail;
    std::optional<QString> note;
    std::optional<std::vector<Question>> questions;
    // For a plan: its Markdown text.
    std::optional<QString> plan;

    const QString &id() const { return promptId; }

    static Prompt decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const Prompt &) const = default;
};

inline constexpr std::array<std::pair<Prompt::Kind, const char *>, 3> kPromptKindNames {{
    {Prompt::Kind::permission, "permission"},
    {Prompt::Kind::question, "question"},
    {Prompt::Kind::plan, "plan"},
}};
constexpr auto wireNames(Prompt::Kind) { return std::span(kPromptKindNames); }

struct PromptAnswer {
    QString sessionId;
    QString promptId;
    // Allows, answers or approves when set; denies, dismisses or sends back when clear.
    bool allow = false;
    // One list of chosen answers per question, in the prompt's order.
    std::optional<std::vector<std::vector<QString>>> answers;
    std::optional<QString> feedback;
    std::optional<PlanBuild> build;
    std::optional<QString> note;

    static PromptAnswer decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const PromptAnswer &) const = default;
};

struct PromptClosed {
    // Any reason this build does not know reads as elsewhere.
    enum class Reason { answered, elsewhere, expired };

    struct Keys {
        static constexpr QLatin1StringView sessionId {"sessionId"};
        static constexpr QLatin1StringView promptId {"promptId"};
        static constexpr QLatin1StringView reason {"reason"};
    };

    QString sessionId;
    QString promptId;
    Reason reason = Reason::elsewhere;

    static PromptClosed decode(const wire::ObjectReader &r);
    // The service's side writes it (the stand-in service and tests); the application only reads.
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const PromptClosed &) const = default;
};

inline constexpr std::array<std::pair<PromptClosed::Reason, const char *>, 3> kPromptClosedReasonNames {{
    {PromptClosed::Reason::answered, "answered"},
    {PromptClosed::Reason::elsewhere, "elsewhere"},
    {PromptClosed::Reason::expired, "expired"},
}};
constexpr auto wireNames(PromptClosed::Reason) { return std::span(kPromptClosedReasonNames); }

} // namespace quorvel
