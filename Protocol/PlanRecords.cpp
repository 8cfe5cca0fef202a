/*
 * Turns plan records into wire objects and back, field by field, and adds a path join and a hash.
 * Each encode writes the keys that its decode reads, so a key renamed in one must be renamed in
 * the other.
 */
#include "Protocol/PlanRecords.h"

using namespace Qt::StringLiterals;

namespace quorvel {

// With an empty folder the bare name is returned, as a leading slash would move it to the root.
// Folders "/a" and "/a/" with file "p.md" both give "/a/p.md".
QString PlanFile::path() const
{
    if (folder.isEmpty())
        return file;
    if (folder.endsWith(u'/'))
        return folder + file;
    return folder + u'/' + file;
}

PlanFile PlanFile::decode(const wire::ObjectReader &r)
{
    PlanFile p;
    p.sessionId = r.required<QString>("sessionId"_L1);
    p.id = r.optional<QString>("id"_L1);
    p.file = r.required<QString>("file"_L1);
    p.folder = r.required<QString>("folder"_L1);
    p.text = r.required<QString>("text"_L1);
    p.modified = r.required<QDateTime>("modified"_L1);
    // Older services leave the author out or send words this build does not know.
    p.by = r.lenient<Author>("by"_L1).value_or(Author::agent);
    p.writing = r.required<bool>("writing"_L1);
    return p;
}

void PlanFile::encode(wire::ObjectWriter &w) const
{
    w.put("sessionId"_L1, sessionId);
    w.put("id"_L1, id);
    w.put("file"_L1, file);
    w.put("folder"_L1, folder);
    w.put("text"_L1, text);
    w.put("modified"_L1, modified);
    w.put("by"_L1, by);
    w.put("writing"_L1, writing);
}

SessionPlan SessionPlan::decode(const wire::ObjectReader &r)
{
    SessionPlan p;
    p.file = r.optional<QString>("file"_L1);
    p.planning = r.required<bool>("planning"_L1);
    p.writing = r.required<bool>("writing"_L1);
    return p;
}

void SessionPlan::encode(wire::ObjectWriter &w) const
{
    w.put("file"_L1, file);
    w.put("planning"_L1, planning);
    w.put("writing"_L1, writing);
}

// Covers the same fields as operator==. has_value() goes in beside the text because an absent file
// and an empty one compare unequal.
size_t qHash(const SessionPlan &plan, size_t seed)
{
    return qHashMulti(seed, plan.file.has_value(), plan.file.value_or(QString()), plan.planning, plan.writing);
}

} // namespace quorvel
