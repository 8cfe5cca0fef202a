/*
 * Picks the one line that tells how the request fared, by reading the thread from its newest entry
 * back to the one carrying the request's id.
 */
#include "Features/Shelf/Model/ShelfStatus.h"

namespace quorvel::ShelfStatus {

std::optional<Line> line(const std::vector<CommandCenterEntry> &entries, const std::optional<QString> &sayId)
{
    if (!sayId)
        return std::nullopt;
    size_t anchor = 0;
    while (anchor < entries.size() && entries[anchor].id != *sayId)
        ++anchor;
    // An id the thread does not hold counts as still waiting, while having no id at all gives no
    // line.
    if (anchor == entries.size())
        return Line::thinking();

    std::optional<QDateTime> answeredAt;
    const QString aSession = QStringLiteral("a session");
    for (size_t i = entries.size(); i-- > anchor + 1;) {
        const CommandCenterEntry &e = entries[i];
        if (e.kind == QLatin1String("sent"))
            return Line::sent(e.title.value_or(aSession), e.session, e.at);
        if (e.kind == QLatin1String("started"))
            return Line::started(e.title.value_or(aSession), e.session, e.at);
        if (e.kind == QLatin1String("which") && e.choices && !e.choices->empty())
            return Line::which(e.text, *e.choices, e.at);
        if (e.kind == QLatin1String("failed"))
            return Line::failed(e.text.isEmpty() ? QStringLiteral("Could not answer that.") : e.text);
        // An answer is only noted, and the search goes on: in request, sent, it, the older sent
        // still wins.
        if (e.kind == QLatin1String("it") && !answeredAt)
            answeredAt = e.at;
    }
    return answeredAt ? Line::answered(*answeredAt) : Line::thinking();
}

} // namespace quorvel::ShelfStatus
