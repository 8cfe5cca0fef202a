#pragma once

// A session's readable history: what was asked and said, stopped and failed turns, pushes.

#include "Protocol/WireCoding.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QUrl>

#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace quorvel {

struct ActivityEntry {
    enum class Kind { asked, said, stopped, errored, push };

    struct PushedCommit {
        QString hash;
        QString subject;
        std::optional<QString> url;

        // The commit's address when it may be opened: https with a host, nothing else.
        std::optional<QUrl> link() const;

        static PushedCommit decode(const wire::ObjectReader &r);
        void encode(wire::ObjectWriter &w) const;
        bool operator==(const PushedCommit &) const = default;
    };

    Kind kind = Kind::said;
    QString text;
    QDateTime at;
    std::optional<QString> upstream;
    std::optional<std::vector<PushedCommit>> commits;
    // Present when a push failed, with the failure text.
    std::optional<QString> failed;

    static ActivityEntry decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const ActivityEntry &) const = default;

    // Entry by entry: an element that does not read is dropped, the others keep their order.
    // The key itself must hold a list.
    static std::vector<ActivityEntry> decodeList(const wire::ObjectReader &r, QLatin1StringView key);

    struct Lenient;
};

// One element of an entry list: empty, instead of failing, when it does not read.
struct ActivityEntry::Lenient {
    std::optional<ActivityEntry> entry;
};

inline constexpr std::array<std::pair<ActivityEntry::Kind, const char *>, 5> kActivityEntryKindNames {{
    {ActivityEntry::Kind::asked, "asked"},
    {ActivityEntry::Kind::said, "said"},
    {ActivityEntry::Kind::stopped, "stopped"},
    {ActivityEntry::Kind::errored, "errored"},
    {ActivityEntry::Kind::push, "push"},
}};
constexpr auto wireNames(ActivityEntry::Kind) { return std::span(kActivityEntryKindNames); }

size_t qHash(const ActivityEntry::PushedCommit &commit, size_t seed = 0);
size_t qHash(const ActivityEntry &entry, size_t seed = 0);

// A batch of a session's entries: its whole recent history (full) or new ones to add.
struct Activity {
    QString sessionId;
    std::vector<ActivityEntry> entries;
    std::optional<bool> full;

    static Activity decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const Activity &) const = default;
};

// The entries of one session as received, the newest 200 at most.
struct ActivityLog {
    static constexpr size_t limit = 200;

    std::vector<ActivityEntry> entries;

    // A full batch replaces the log; any other is appended as it is, nothing compared.
    void apply(const std::vector<ActivityEntry> &batch, bool full);

    bool operator==(const ActivityLog &) const = default;
};

namespace wire {
template <>
struct Coding<ActivityEntry::Lenient> {
    static ActivityEntry::Lenient decode(const QJsonValue &v, const Path &p);
};
} // namespace wire

} // namespace quorvel
