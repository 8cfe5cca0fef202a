/*
 * Converts context usage and model choices to and from wire objects, hashes them and derives the
 * values shown for them. A list of models is read leniently: decodeList reads its elements through
 * the Lenient coding at the end, which turns a DecodeError into an empty wrapper, and keeps the
 * filled ones in their order.
 */
#include "Protocol/ModelRecords.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace quorvel {

// ---- SessionContext ------------------------------------------------------------------------

int SessionContext::percentLeft() const
{
    if (size < 1)
        return 0;
    // std::round rounds halves away from zero; clamping in double keeps extreme values safe.
    const double usedPercent = std::round(double(used) / double(size) * 100.0);
    // With 1 of 8 used, 12.5 rounds to 13 and 87 is left; 999 of 1000 rounds to 100 and leaves 0.
    // Use beyond the window, such as 250 of 200, gives -25 here and ends as 0.
    const double left = 100.0 - usedPercent;
    if (!(left > 0.0))
        return 0;
    // Reached only when used is negative.
    if (left > 100.0)
        return 100;
    return int(left);
}

SessionContext SessionContext::decode(const wire::ObjectReader &r)
{
    SessionContext c;
    c.used = r.required<qint64>("used"_L1);
    c.size = r.required<qint64>("size"_L1);
    return c;
}

void SessionContext::encode(wire::ObjectWriter &w) const
{
    w.put("used"_L1, used);
    w.put("size"_L1, size);
}

size_t qHash(const SessionContext &c, size_t seed)
{
    return qHashMulti(seed, c.used, c.size);
}

// ---- ModelChoice ---------------------------------------------------------------------------

QString ModelChoice::effortTitle(const QString &effort)
{
    if (effort == "xhigh"_L1)
        return QStringLiteral("XHigh");
    if (effort.isEmpty())
        return effort;
    // A first character outside the basic plane takes two UTF-16 units; cutting between them would
    // leave toUpper half a character.
    const qsizetype first = (effort.size() >= 2 && effort.at(0).isHighSurrogate() && effort.at(1).isLowSurrogate()) ? 2 : 1;
    return effort.left(first).toUpper() + effort.mid(first);
}

ModelChoice ModelChoice::decode(const wire::ObjectReader &r)
{
    ModelChoice c;
    c.name = r.required<QString>("name"_L1);
    c.efforts = r.optional<std::vector<QString>>("efforts"_L1);
    return c;
}

void ModelChoice::encode(wire::ObjectWriter &w) const
{
    w.put("name"_L1, name);
    w.put("efforts"_L1, efforts);
}

std::optional<std::vector<ModelChoice>> ModelChoice::decodeList(const wire::ObjectReader &r, QLatin1StringView key)
{
    const QJsonValue v = r.raw(key);
    if (!v.isArray())
        return std::nullopt;
    // Wrapped elements never fail, so once the value is a list this reads.
    std::vector<ModelChoice> out;
    for (auto &l : r.required<std::vector<Lenient>>(key))
        if (l.choice)
            out.push_back(std::move(*l.choice));
    if (out.empty())
        return std::nullopt;
    return out;
}

size_t qHash(const ModelChoice &c, size_t seed)
{
    // Whether efforts exist is hashed before their count, so an absent list and an empty one,
    // which compare unequal, feed different input to the hash.
    seed = qHashMulti(seed, c.name, c.efforts.has_value());
    if (c.efforts) {
        seed = qHashMulti(seed, c.efforts->size());
        for (const QString &e : *c.efforts)
            seed = qHashMulti(seed, e);
    }
    return seed;
}

namespace wire {

ModelChoice::Lenient Coding<ModelChoice::Lenient>::decode(const QJsonValue &v, const Path &p)
{
    try {
        return {ObjectReader::decodeValue<ModelChoice>(v, p)};
    } catch (const DecodeError &) {
        return {};
    }
}

QJsonValue Coding<ModelChoice::Lenient>::encode(const ModelChoice::Lenient &l)
{
    // An empty wrapper is written as null, so the other elements keep their positions.
    return l.choice ? ObjectWriter::encodeValue(*l.choice) : QJsonValue(QJsonValue::Null);
}

} // namespace wire

} // namespace quorvel
