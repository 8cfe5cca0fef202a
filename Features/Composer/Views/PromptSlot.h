#pragma once

// The prompt card at the end of a session's feed: shows the card of the session's oldest
// open prompt on its link, keyed by the prompt's id, and turns the card's answer into the
// link's prompt answer.

#include "Features/Composer/Views/PromptCard.h"
#include "Link/MacLink.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace quorvel {
}

namespace quorvel::views {

class PanePromptSlot : public QWidget {
    Q_OBJECT
public:
    PanePromptSlot(MacLink *link, QString sessionId, QWidget *parent = nullptr);

    // A plan card offers "View Plan" only while plans are offered and its owner shows the
    // session's plan on request.
    void setOffersPlan(bool offers);
    PanePromptCard *card() const { return m_card; }
    // What the card's answer becomes on the link (the pane's rule): the note as feedback,
    // build acceptEdits for an approved plan while plans are offered.
    static void answer(MacLink *link, const Prompt &prompt, bool allow, std::optional<std::vector<QStringList>> answers,
                       std::optional<QString> note);
    // The card greyed while its prompt waits for the link's connection, and whether an
    // answer is held for it (every host of a card shows the same).
    static void showLinkState(PanePromptCard *card, const MacLink *link);
    // The card's answers as the link takes them.
    static std::optional<std::vector<std::vector<QString>>> answerLists(const std::optional<std::vector<QStringList>> &answers);

signals:
    void cardChanged();
    // "View Plan" on the plan card.
    void openPlanRequested();

private:
    void sync();
    QPointer<MacLink> m_link;
    QString m_sessionId;
    bool m_offersPlan = false;
    PanePromptCard *m_card = nullptr;
    bool m_viewer = false;
};

} // namespace quorvel::views
