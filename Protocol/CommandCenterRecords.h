#pragma once

// The typed thread a computer's service keeps with its own agent, entry by entry.

#include "Protocol/HighlightRecords.h"
#include "Protocol/Session.h"
#include "Protocol/WireCoding.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace quorvel {

struct CommandCenterEntry {
    QString id;
    QDateTime at;
    // "you", "it", "sent", "started", "which", "working", "needsYou", "finished", "failed",
    // or a kind from a newer service, kept as sent.
    QString kind;
    QString text;
    std::optional<QString> session;
    std::optional<QString> title;
    std::optional<std::vector<CommandCenterChoice>> choices;
    // Read leniently: a value of the wrong shape leaves the entry without highlights.
    std::optional<Highlights> highlights;

    static CommandCenterEntry decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const CommandCenterEntry &) const = default;

    // One element of a thread's entry list: empty, instead of failing, when it does not read.
    struct Lenient;
};

struct CommandCenterEntry::Lenient {
    std::optional<CommandCenterEntry> entry;
};

// The whole thread of one computer; only ever received.
struct CommandCenterThread {
    // The thread's day as the service names it; never parsed.
    QString date;
    std::vector<CommandCenterEntry> entries;
    bool busy = false;
    std::optional<AgentKind> agent;

    static CommandCenterThread decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const CommandCenterThread &) const = default;
};

namespace wire {
template <>
struct Coding<CommandCenterEntry::Lenient> {
    static CommandCenterEntry::Lenient decode(const QJsonValue &v, const Path &p);
};
} // namespace wire

} // namespace quorvel
