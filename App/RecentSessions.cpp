/*
 * Keeps session ids newest first and steps through them in an order frozen until the next touch.
 */
#include "App/RecentSessions.h"

namespace quorvel {

void RecentSessions::touch(const QString &id)
{
    ids.removeAll(id);
    ids.prepend(id);
    while (ids.size() > kLimit)
        ids.removeLast();
    round.reset();
}

std::optional<QString> RecentSessions::step(const std::optional<QString> &current, const QSet<QString> &live)
{
    if (!round) {
        QStringList fresh;
        QStringList selected;
        // With ids A, B, C and current A the round is B, C, A, so the first step tries B.
        for (const QString &id : ids)
            (current && id == *current ? selected : fresh) << id;
        round = fresh + selected;
        position = -1;
    }
    const qsizetype n = round->size();
    if (n == 0)
        return std::nullopt;
    // At most one full turn, so a round without a live candidate ends in nullopt.
    for (qsizetype i = 0; i < n; ++i) {
        position = static_cast<int>((position + 1) % n);
        const QString &candidate = round->at(position);
        if (current && candidate == *current)
            continue;
        if (!live.isEmpty() && live.contains(candidate))
            return candidate;
    }
    return std::nullopt;
}

} // namespace quorvel
