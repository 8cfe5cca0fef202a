/*
 * Reads and writes a session's activity on the wire and keeps the bounded log built from it.
 * Activity::decode reads its entries through decodeList, which wraps each element in Lenient so
 * that one unreadable entry does not cost the rest of the batch. ActivityLog::apply then merges
 * the entries of a batch into the log. The hash functions cover the same fields that equality
 * compares.
 */
#include "Protocol/Activity.h"

using namespace Qt::StringLiterals;

namespace quorvel {

// ---- PushedCommit --------------------------------------------------------------------------

std::optional<QUrl> ActivityEntry::PushedCommit::link() const
{
    if (!url)
        return std::nullopt;
    // Strict mode makes a malformed address invalid, where Qt's tolerant mode would try to repair
    // it.
    const QUrl parsed(*url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty())
        return std::nullopt;
    // QUrl already lower-cases the scheme; compare lower-cased all the same.
    if (parsed.scheme().toLower() != "https"_L1 || parsed.host().isEmpty())
        return std::nullopt;
    return parsed;
}

ActivityEntry::PushedCommit ActivityEntry::PushedCommit::decode(const wire::ObjectReader &r)
{
    PushedCommit c;
    c.hash = r.required<QString>("hash"_L1);
    c.subject = r.required<QString>("subject"_L1);
    // Kept as sent, even if it is no usable address; link() judges it when asked.
    c.url = r.optional<QString>("url"_L1);
    return c;
}

void ActivityEntry::PushedCommit::encode(wire::ObjectWriter &w) const
{
    w.put("hash"_L1, hash);
    w.put("subject"_L1, subject);
    w.put("url"_L1, url);
}

size_t qHash(const ActivityEntry::PushedCommit &c, size_t seed)
{
    // The presence flag tells an absent url from an empty one, which value_or alone would hash
    // alike.
    return qHashMulti(seed, c.hash, c.subject, c.url.has_value(), c.url.value_or(QString()));
}

// ---- ActivityEntry -------------------------------------------------------------------------

ActivityEntry ActivityEntry::decode(const wire::ObjectReader &r)
{
    ActivityEntry e;
    e.kind = r.required<Kind>("kind"_L1);
    e.text = r.required<QString>("text"_L1);
    e.at = r.required<QDateTime>("at"_L1);
    e.upstream = r.optional<QString>("upstream"_L1);
    e.commits = r.optional<std::vector<PushedCommit>>("commits"_L1);
    e.failed = r.optional<QString>("failed"_L1);
    return e;
}

void ActivityEntry::encode(wire::ObjectWriter &w) const
{
    w.put("kind"_L1, kind);
    w.put("text"_L1, text);
    w.put("at"_L1, at);
    w.put("upstream"_L1, upstream);
    w.put("commits"_L1, commits);
    w.put("failed"_L1, failed);
}

std::vector<ActivityEntry> ActivityEntry::decodeList(const wire::ObjectReader &r, QLatin1StringView key)
{
    // The list itself is strict: missing, null or not a list fails with the usual error.
    const QJsonValue list = r.required<QJsonValue>(key);
    if (!list.isArray()) {
        // The path is extended by the key, so the error points at the list and not at the record
        // around it.
        wire::Path kp(&r.path(), key);
        kp.fail(wire::DecodeErrorKind::typeMismatch,
                QStringLiteral("Expected to decode an array but found ") + wire::jsonKindName(list) + u'.');
    }
    std::vector<ActivityEntry> out;
    // An empty wrapper marks an element that did not read. Of three elements with a bad second
    // one, the first and third remain, in that order.
    for (auto &element : r.lenientList<Lenient>(key))
        if (element.entry)
            out.push_back(std::move(*element.entry));
    return out;
}

size_t qHash(const ActivityEntry &e, size_t seed)
{
    seed = qHashMulti(seed, int(e.kind), e.text, e.at, e.upstream.has_value(), e.upstream.value_or(QString()),
                      e.failed.has_value(), e.failed.value_or(QString()), e.commits.has_value());
    // Each commit's hash becomes the seed of the next, so the order of commits counts. The
    // presence flag above keeps an absent list apart from an empty one.
    if (e.commits)
        for (const auto &c : *e.commits)
            seed = qHash(c, seed);
    return seed;
}

namespace wire {
ActivityEntry::Lenient Coding<ActivityEntry::Lenient>::decode(const QJsonValue &v, const Path &p)
{
    // Only decoding errors become an empty wrapper; any other exception passes through.
    try {
        return {ObjectReader::decodeValue<ActivityEntry>(v, p)};
    } catch (const DecodeError &) {
        return {};
    }
}
} // namespace wire

// ---- Activity ------------------------------------------------------------------------------

Activity Activity::decode(const wire::ObjectReader &r)
{
    Activity a;
    a.sessionId = r.required<QString>("sessionId"_L1);
    a.entries = ActivityEntry::decodeList(r, "entries"_L1);
    a.full = r.optional<bool>("full"_L1);
    return a;
}

void Activity::encode(wire::ObjectWriter &w) const
{
    w.put("sessionId"_L1, sessionId);
    w.put("entries"_L1, entries);
    w.put("full"_L1, full);
}

// ---- ActivityLog ---------------------------------------------------------------------------

void ActivityLog::apply(const std::vector<ActivityEntry> &batch, bool full)
{
    // The batch must not be this log's own entries, because insert may not take its range from the
    // vector it grows.
    if (full)
        entries = batch;
    else
        entries.insert(entries.end(), batch.begin(), batch.end());
    // Runs after both branches, so a full batch is cut as well. With 150 entries held and 80
    // added, the 30 at the front go and 200 stay. The size test also keeps the subtraction from
    // reaching before the start of the vector.
    if (entries.size() > limit)
        entries.erase(entries.begin(), entries.end() - qsizetype(limit));
}

} // namespace quorvel
