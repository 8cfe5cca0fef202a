/*
 * Converts the agent thread and its entries and choices between JSON objects and typed records,
 * with each encode writing the keys its decode reads. A thread decodes its entry list through the
 * Lenient wrapper, whose Coding turns a decode error into an empty wrapper, so one unreadable
 * entry does not cost the whole thread. Entries dropped this way are absent when the thread is
 * encoded again.
 */
#include "Protocol/CommandCenterRecords.h"

using namespace Qt::StringLiterals;

namespace quorvel {

CommandCenterChoice CommandCenterChoice::decode(const wire::ObjectReader &r)
{
    return {r.required<QString>("session"_L1), r.required<QString>("title"_L1), r.optional<QString>("status"_L1)};
}

void CommandCenterChoice::encode(wire::ObjectWriter &w) const
{
    w.put("session"_L1, session);
    w.put("title"_L1, title);
    w.put("status"_L1, status);
}

// Mixing in whether a status is present keeps an absent status and an empty one apart in the hash
// input, as they are distinct optional values.
size_t qHash(const CommandCenterChoice &c, size_t seed)
{
    seed = qHashMulti(seed, c.session, c.title, c.status.has_value());
    return c.status ? qHashMulti(seed, *c.status) : seed;
}

CommandCenterEntry CommandCenterEntry::decode(const wire::ObjectReader &r)
{
    CommandCenterEntry e;
    e.id = r.required<QString>("id"_L1);
    e.at = r.required<QDateTime>("at"_L1);
    e.kind = r.required<QString>("kind"_L1);
    e.text = r.required<QString>("text"_L1);
    e.session = r.optional<QString>("session"_L1);
    e.title = r.optional<QString>("title"_L1);
    e.choices = r.optional<std::vector<CommandCenterChoice>>("choices"_L1);
    e.highlights = r.lenient<Highlights>("highlights"_L1);
    return e;
}

void CommandCenterEntry::encode(wire::ObjectWriter &w) const
{
    w.put("id"_L1, id);
    w.put("at"_L1, at);
    w.put("kind"_L1, kind);
    w.put("text"_L1, text);
    w.put("session"_L1, session);
    w.put("title"_L1, title);
    w.put("choices"_L1, choices);
    w.put("highlights"_L1, highlights);
}

CommandCenterThread CommandCenterThread::decode(const wire::ObjectReader &r)
{
    CommandCenterThread t;
    t.date = r.required<QString>("date"_L1);
    // The vector is a temporary owned by this loop, so its entries can be moved out. Readable
    // entries keep their relative order.
    for (auto &l : r.required<std::vector<CommandCenterEntry::Lenient>>("entries"_L1))
        if (l.entry)
            t.entries.push_back(std::move(*l.entry));
    t.busy = r.optional<bool>("busy"_L1).value_or(false);
    t.agent = r.optional<AgentKind>("agent"_L1);
    return t;
}

void CommandCenterThread::encode(wire::ObjectWriter &w) const
{
    w.put("date"_L1, date);
    w.put("entries"_L1, entries);
    w.put("busy"_L1, busy);
    w.put("agent"_L1, agent);
}

namespace wire {

CommandCenterEntry::Lenient Coding<CommandCenterEntry::Lenient>::decode(const QJsonValue &v, const Path &p)
{
    try {
        // An error in one of the entry's required fields drops the whole entry; exceptions other
        // than DecodeError still propagate.
        return {ObjectReader::decodeValue<CommandCenterEntry>(v, p)};
    } catch (const DecodeError &) {
        return {};
    }
}

} // namespace wire

} // namespace quorvel
