/*
 * Translates a session's change records between JSON and structs: the summary counts, the changed
 * files, the commits and the lines of a diff. Lists nest the smaller records, so ChangesList
 * decodes its files and commits through ChangedFile and ChangeCommit, and FileDiff its lines
 * through DiffLine. The smaller records and the summary also have hashes, which share hashOptional
 * for their optional fields. A new field needs the same key in decode and encode; left out of
 * encode it would be lost on the wire, left out of the hash it would only cause more collisions.
 */
#include "Protocol/ChangesRecords.h"

#include <type_traits>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

// An optional field adds a presence flag before its value, so that absent and a default value
// hash apart as they compare apart.
template <class T>
size_t hashOptional(size_t seed, const std::optional<T> &v)
{
    // An absent count adds false and stops; a count of 0 adds true and then 0, so the two end with
    // different seeds.
    seed = qHashMulti(seed, v.has_value());
    if (!v)
        return seed;
    // Decided at compile time: an enum is hashed by its integer value, and the other branch is not
    // compiled for it.
    if constexpr (std::is_enum_v<T>)
        return qHashMulti(seed, int(*v));
    else
        return qHashMulti(seed, *v);
}

} // namespace

// ---- SessionChanges ------------------------------------------------------------------------

SessionChanges SessionChanges::decode(const wire::ObjectReader &r)
{
    SessionChanges c;
    // Branch, upstream and remote may each be missing, while the six counts below must be sent
    // even when they are zero.
    c.branch = r.optional<QString>("branch"_L1);
    c.upstream = r.optional<QString>("upstream"_L1);
    c.remote = r.optional<QString>("remote"_L1);
    c.ahead = r.required<qint64>("ahead"_L1);
    c.behind = r.required<qint64>("behind"_L1);
    c.commits = r.required<qint64>("commits"_L1);
    c.files = r.required<qint64>("files"_L1);
    c.added = r.required<qint64>("added"_L1);
    c.removed = r.required<qint64>("removed"_L1);
    c.pushing = r.optional<bool>("pushing"_L1);
    return c;
}

void SessionChanges::encode(wire::ObjectWriter &w) const
{
    w.put("branch"_L1, branch);
    w.put("upstream"_L1, upstream);
    w.put("remote"_L1, remote);
    w.put("ahead"_L1, ahead);
    w.put("behind"_L1, behind);
    w.put("commits"_L1, commits);
    w.put("files"_L1, files);
    w.put("added"_L1, added);
    w.put("removed"_L1, removed);
    w.put("pushing"_L1, pushing);
}

size_t qHash(const SessionChanges &c, size_t seed)
{
    // The seed runs through the fields in a fixed order, so equal texts in different fields, such
    // as a branch and an upstream of the same name, still count by position.
    seed = hashOptional(seed, c.branch);
    seed = hashOptional(seed, c.upstream);
    seed = hashOptional(seed, c.remote);
    seed = qHashMulti(seed, c.ahead, c.behind, c.commits, c.files, c.added, c.removed);
    return hashOptional(seed, c.pushing);
}

// ---- ChangedFile ---------------------------------------------------------------------------

ChangedFile ChangedFile::decode(const wire::ObjectReader &r)
{
    ChangedFile f;
    f.path = r.required<QString>("path"_L1);
    // A status that is missing, not a text, or a word this build does not know is simply
    // absent; the file is still listed.
    f.status = r.lenient<ChangeStatus>("status"_L1);
    f.from = r.optional<QString>("from"_L1);
    // Absent line counts stay absent instead of becoming 0, so a reader can tell an unknown count
    // from a file with no added lines.
    f.added = r.optional<qint64>("added"_L1);
    f.removed = r.optional<qint64>("removed"_L1);
    return f;
}

void ChangedFile::encode(wire::ObjectWriter &w) const
{
    w.put("path"_L1, path);
    // A status word dropped while decoding is not kept anywhere, so a record read and written
    // again goes out without it.
    w.put("status"_L1, status);
    w.put("from"_L1, from);
    w.put("added"_L1, added);
    w.put("removed"_L1, removed);
}

size_t qHash(const ChangedFile &f, size_t seed)
{
    seed = qHashMulti(seed, f.path);
    // The enum case of hashOptional; a file without a status hashes apart from one with the status
    // whose value is 0.
    seed = hashOptional(seed, f.status);
    seed = hashOptional(seed, f.from);
    seed = hashOptional(seed, f.added);
    return hashOptional(seed, f.removed);
}

// ---- ChangeCommit --------------------------------------------------------------------------

ChangeCommit ChangeCommit::decode(const wire::ObjectReader &r)
{
    ChangeCommit c;
    c.hash = r.required<QString>("hash"_L1);
    c.subject = r.required<QString>("subject"_L1);
    c.at = r.required<QDateTime>("at"_L1);
    c.added = r.required<qint64>("added"_L1);
    c.removed = r.required<qint64>("removed"_L1);
    c.pushed = r.required<bool>("pushed"_L1);
    return c;
}

void ChangeCommit::encode(wire::ObjectWriter &w) const
{
    w.put("hash"_L1, hash);
    w.put("subject"_L1, subject);
    w.put("at"_L1, at);
    w.put("added"_L1, added);
    w.put("removed"_L1, removed);
    w.put("pushed"_L1, pushed);
}

size_t qHash(const ChangeCommit &c, size_t seed)
{
    // The time enters as milliseconds since the epoch. QDateTime compares by instant, so the same
    // moment given in two time zones is equal and must hash equal too.
    return qHashMulti(seed, c.hash, c.subject, c.at.toMSecsSinceEpoch(), c.added, c.removed, c.pushed);
}

// ---- ChangesList ---------------------------------------------------------------------------

ChangesList ChangesList::decode(const wire::ObjectReader &r)
{
    ChangesList l;
    l.sessionId = r.required<QString>("sessionId"_L1);
    l.commit = r.optional<QString>("commit"_L1);
    // The files must be sent, if only as an empty list, whereas the commits may be left out. An
    // absent commits list stays distinct from an empty one.
    l.files = r.required<std::vector<ChangedFile>>("files"_L1);
    l.commits = r.optional<std::vector<ChangeCommit>>("commits"_L1);
    l.truncated = r.optional<bool>("truncated"_L1);
    return l;
}

void ChangesList::encode(wire::ObjectWriter &w) const
{
    w.put("sessionId"_L1, sessionId);
    w.put("commit"_L1, commit);
    w.put("files"_L1, files);
    w.put("commits"_L1, commits);
    w.put("truncated"_L1, truncated);
}

// ---- DiffLine and FileDiff -----------------------------------------------------------------

DiffLine DiffLine::decode(const wire::ObjectReader &r)
{
    DiffLine l;
    l.kind = r.required<Kind>("kind"_L1);
    l.text = r.required<QString>("text"_L1);
    l.old = r.optional<qint64>("old"_L1);
    // The key is "new", which C++ reserves as a keyword, so the member has another name. Encode
    // must write the same key.
    l.newLine = r.optional<qint64>("new"_L1);
    return l;
}

void DiffLine::encode(wire::ObjectWriter &w) const
{
    w.put("kind"_L1, kind);
    w.put("text"_L1, text);
    w.put("old"_L1, old);
    w.put("new"_L1, newLine);
}

size_t qHash(const DiffLine &l, size_t seed)
{
    seed = qHashMulti(seed, int(l.kind), l.text);
    // Old and new go in one after the other, each with its flag, so a line with only old set to 5
    // hashes differently from one with only new set to 5.
    seed = hashOptional(seed, l.old);
    return hashOptional(seed, l.newLine);
}

FileDiff FileDiff::decode(const wire::ObjectReader &r)
{
    FileDiff d;
    d.sessionId = r.required<QString>("sessionId"_L1);
    d.path = r.required<QString>("path"_L1);
    d.commit = r.optional<QString>("commit"_L1);
    // Required even when binary or tooLong is set: a diff with nothing to show still has to send
    // an empty list, or the record fails.
    d.lines = r.required<std::vector<DiffLine>>("lines"_L1);
    d.binary = r.optional<bool>("binary"_L1);
    d.tooLong = r.optional<bool>("tooLong"_L1);
    return d;
}

void FileDiff::encode(wire::ObjectWriter &w) const
{
    w.put("sessionId"_L1, sessionId);
    w.put("path"_L1, path);
    w.put("commit"_L1, commit);
    w.put("lines"_L1, lines);
    w.put("binary"_L1, binary);
    w.put("tooLong"_L1, tooLong);
}

} // namespace quorvel
