/*
 * Reads a list of strings from one field of a parsed object, keeping the first occurrence of each
 * string, up to a limit.
 */
#include "Protocol/DistinctStrings.h"

#include <QJsonArray>
#include <QSet>

namespace quorvel::wire {

std::vector<QString> distinctStrings(const ObjectReader &r, QLatin1StringView key, size_t max)
{
    const QJsonValue list = r.required<QJsonValue>(key);
    const Path path(&r.path(), key);
    if (!list.isArray())
        path.fail(DecodeErrorKind::typeMismatch, QStringLiteral("expected a list, found ") + jsonKindName(list));
    QSet<QString> seen;
    std::vector<QString> kept;
    const QJsonArray names = list.toArray();
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Decoding comes before the limit check, so elements past the limit are still checked.
        // With max 2, a, a, b, c gives a, b.
        const QString name = Coding<QString>::decode(names.at(i), Path(&path, i));
        if (kept.size() >= max || seen.contains(name))
            continue;
        seen.insert(name);
        kept.push_back(name);
    }
    return kept;
}

} // namespace quorvel::wire
