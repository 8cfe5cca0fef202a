#pragma once

// A card of its own for a kind of feed row, as a feature brings one, whole: the view and the
// one line that registers it (`addReleaseCard`). The service's kinds of entry are fixed, so it
// shows pushes, in place of the card the feed shows for them otherwise.

#include "Features/Feed/Views/FeedCardMakers.h"

#include <QLabel>

namespace quorvel::test {

class ReleaseCard : public QLabel {
public:
    ReleaseCard(const ActivityEntry &entry, QWidget *parent) : QLabel(parent)
    {
        setObjectName(QStringLiteral("ReleaseCard"));
        setTextFormat(Qt::PlainText);
        QStringList subjects;
        for (const ActivityEntry::PushedCommit &c : entry.commits.value_or(std::vector<ActivityEntry::PushedCommit> {}))
            subjects << c.subject;
        setText(QStringLiteral("Released to ") + entry.upstream.value_or(QStringLiteral("?")) + QStringLiteral(": ")
                + subjects.join(QStringLiteral(", ")));
        setAutoFillBackground(true);
        setMinimumHeight(40);
    }
};

// The one line the application's parts add for the card (`addFeedCards`); answers the card it
// replaced, empty where the feed's own was in place.
inline FeedCardMakers::Maker addReleaseCard(FeedCardMakers &cards)
{
    return cards.add(FeedCardMakers::Kind::pushed, [](const FeedCardMakers::Card &card, QWidget *parent) -> QWidget * {
        return new ReleaseCard(*card.item.entry, parent);
    });
}

} // namespace quorvel::test
