#pragma once

// The cards of the feed's rows, by kind of row: the feed makes each row above its live card
// with the maker registered for the row's kind, so a feature that shows a new card registers
// it here when the application is assembled (`installApplicationParts`) and the feed itself
// names no card. The feed's own cards and the push card are registered from the start, in one
// list beside the feed. Used on the main thread only.

#include "Features/Session/Model/ActivityTimeline.h"

#include <functional>
#include <map>
#include <utility>

class QWidget;

namespace quorvel {

class FeedCardMakers {
public:
    using Kind = ActivityTimeline::Item::Case;
    using Maker = std::function<QWidget *(const ActivityTimeline::Item &item, bool isLast, QWidget *parent)>;

    // The makers every feed uses, with the built-in cards in place.
    static FeedCardMakers &shared();

    // Registers the card of a kind of row in place of the one before, which it answers (empty
    // when there was none). The live row is the feed's own, changed in place as the session
    // works: a maker for it is refused, and the one answered is empty.
    Maker add(Kind kind, Maker make)
    {
        if (kind == Kind::now || !make)
            return {};
        return std::exchange(m_makers[kind], std::move(make));
    }
    bool has(Kind kind) const { return m_makers.count(kind) > 0; }
    // The row's card, made by its kind's maker; null for a kind with none.
    QWidget *make(const ActivityTimeline::Item &item, bool isLast, QWidget *parent) const
    {
        const auto it = m_makers.find(item.kind);
        return it == m_makers.end() ? nullptr : it->second(item, isLast, parent);
    }

private:
    std::map<Kind, Maker> m_makers;
};

} // namespace quorvel
