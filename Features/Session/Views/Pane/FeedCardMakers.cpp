/*
 * Keeps one card maker per kind of row: add swaps a maker in and returns the previous one, and
 * make calls it or answers null.
 */
#include "Features/Session/Views/Pane/FeedCardMakers.h"

namespace quorvel {

FeedCardMakers::Maker FeedCardMakers::add(Kind kind, Maker make)
{
    // Refused before the map is touched, so an empty maker cannot erase a registered one.
    if (kind == Kind::now || !make)
        return {};
    Maker before = std::move(m_makers[kind]);
    m_makers[kind] = std::move(make);
    return before;
}

QWidget *FeedCardMakers::make(const ActivityTimeline::Item &item, bool isLast, QWidget *parent) const
{
    const auto it = m_makers.find(item.kind);
    return it == m_makers.end() ? nullptr : it->second(item, isLast, parent);
}

} // namespace quorvel
