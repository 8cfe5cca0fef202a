/*
 * Carries git data between the wire and the rest of the program as plain value records: a static
 * decode builds each one from an ObjectReader, and encode adds it to a writer the caller owns.
 * ChangesList holds ChangedFile and ChangeCommit entries, FileDiff holds DiffLine entries, and
 * SessionChanges stands alone. Both enums have a table of their wire names next to them. Equality
 * is memberwise, so an absent optional and a present false or 0 are different values.
 */
#pragma once

// The git state of a session's working folder as the service reports it: the summary inside
// every session, the list of changed files and commits, and one file's diff.

#include "Protocol/WireCoding.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace quorvel {

struct SessionChanges {
    std::optional<QString> branch;
    std::optional<QString> upstream;
    std::optional<QString> remote;
    qint64 ahead = 0;
    qint64 behind = 0;
    qint64 commits = 0;
    qint64 files = 0;
    qint64 added = 0;
    qint64 removed = 0;
    std::optional<bool> pushing;

    static SessionChanges decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const SessionChanges &) const = default;
};

enum class ChangeStatus { modified, added, deleted, renamed, untracked };

// The size is written by hand and must match the enum: a name left out would still compile and
// leave a last pair of modified and a null pointer.
inline constexpr std::array<std::pair<ChangeStatus, const char *>, 5> kChangeStatusNames {{
    {ChangeStatus::modified, "modified"},
    {ChangeStatus::added, "added"},
    {ChangeStatus::deleted, "deleted"},
    {ChangeStatus::renamed, "renamed"},
    {ChangeStatus::untracked, "untracked"},
}};
// The argument serves only for its type, so that a call finds the right table by overload. The
// span points at static storage and stays valid.
constexpr auto wireNames(ChangeStatus) { return std::span(kChangeStatusNames); }

struct ChangedFile {
    QString path;
    // Absent when the service sends no status or one this build does not know.
    std::optional<ChangeStatus> status;
    std::optional<QString> from;
    std::optional<qint64> added;
    std::optional<qint64> removed;

    // A reference into the record: it holds only while the record lives and path is unchanged.
    const QString &id() const { return path; }

    static ChangedFile decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const ChangedFile &) const = default;
};

struct ChangeCommit {
    QString hash;
    QString subject;
    QDateTime at;
    qint64 added = 0;
    qint64 removed = 0;
    bool pushed = false;

    const QString &id() const { return hash; }

    static ChangeCommit decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const ChangeCommit &) const = default;
};

struct ChangesList {
    QString sessionId;
    // Set when the list holds the files of this one commit.
    std::optional<QString> commit;
    std::vector<ChangedFile> files;
    // Absent and empty differ: nullopt is no list at all, an empty vector is a list without
    // commits.
    std::optional<std::vector<ChangeCommit>> commits;
    std::optional<bool> truncated;

    static ChangesList decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const ChangesList &) const = default;
};

struct DiffLine {
    enum class Kind { hunk, context, added, removed };

    Kind kind = Kind::context;
    QString text;
    // Test before use: a line may lack this number, the other one or both.
    std::optional<qint64> old;
    // "new" on the wire.
    std::optional<qint64> newLine;

    static DiffLine decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const DiffLine &) const = default;
};

inline constexpr std::array<std::pair<DiffLine::Kind, const char *>, 4> kDiffLineKindNames {{
    {DiffLine::Kind::hunk, "hunk"},
    {DiffLine::Kind::context, "context"},
    {DiffLine::Kind::added, "added"},
    {DiffLine::Kind::removed, "removed"},
}};
constexpr auto wireNames(DiffLine::Kind) { return std::span(kDiffLineKindNames); }

struct FileDiff {
    QString sessionId;
    QString path;
    std::optional<QString> commit;
    std::vector<DiffLine> lines;
    std::optional<bool> binary;
    std::optional<bool> tooLong;

    static FileDiff decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const FileDiff &) const = default;
};

// Records that compare equal must hash equal, so a field dropped from a record's operator== has to
// leave its hash too.
size_t qHash(const SessionChanges &c, size_t seed = 0);
size_t qHash(const ChangedFile &f, size_t seed = 0);
size_t qHash(const ChangeCommit &c, size_t seed = 0);
size_t qHash(const DiffLine &l, size_t seed = 0);

} // namespace quorvel
