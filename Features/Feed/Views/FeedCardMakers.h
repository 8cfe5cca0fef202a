#pragma once

// The cards that features bring to the feed's rows, by kind of row. The application fills one
// registry when it is assembled and every session pane's feed reads it through its host
// (`PaneHost::feedCards`); a row whose kind has no maker here is drawn by the feed's own card.
// A maker is handed what a card needs: the row, whether it is the feed's last, and its session
// with the link that lists it, so a card can read the feature client that link carries. Used on the
// main thread only.

#include "Features/Session/Model/ActivityTimeline.h"

#include <QString>

#include <functional>
#include <map>
#include <utility>

class QWidget;

namespace quorvel {

class MacLink;

class FeedCardMakers {
public:
    using Kind = ActivityTimeline::Item::Case;
    // What one card is made from: its row, whether the row is the feed's last, and the row's
    // session with the link that lists it (null where the feed shows a past conversation).
    struct Card {
        const ActivityTimeline::Item &item;
        bool isLast = false;
        QString sessionId;
        MacLink *link = nullptr;
    };
    using Maker = std::function<QWidget *(const Card &card, QWidget *parent)>;

    // Registers the card of a kind of row in place of the one registered before, which it
    // answers (empty when the feed's own card was in place). The live row is the feed's own,
    // changed in place as the session works: a maker for it is refused, and the one answered
    // is empty.
    Maker add(Kind kind, Maker make)
    {
        if (kind == Kind::now || !make)
            return {};
        return std::exchange(m_makers[kind], std::move(make));
    }
    bool has(Kind kind) const { return m_makers.count(kind) > 0; }
    // The row's card, made by its kind's maker; null for a kind with none.
    QWidget *make(const Card &card, QWidget *parent) const
    {
        const auto it = m_makers.find(card.item.kind);
        return it == m_makers.end() ? nullptr : it->second(card, parent);
    }

private:
    std::map<Kind, Maker> m_makers;
};

} // namespace quorvel
