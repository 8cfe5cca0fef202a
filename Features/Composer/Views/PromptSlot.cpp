/*
 * Keeps one prompt card in step with the link. Signals from the link and its plans client run
 * through one sync step, which reads the session's prompt and then builds, replaces, updates or
 * hides the card. The card's answer travels back through a static function that works without a
 * slot. The link is held weakly, so it may disappear before the widget.
 */
#include "Features/Composer/Views/PromptSlot.h"

#include "UI/Controls/FocusChain.h"

#include "Features/Plans/Model/MacPlans.h"
#include "Link/MacLink.h"

#include <QVBoxLayout>

namespace quorvel::views {

PanePromptSlot::PanePromptSlot(MacLink *link, QString sessionId, QWidget *parent)
    : QWidget(parent), m_link(link), m_sessionId(std::move(sessionId))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // As tall as the card at the width it gets, which may be more than its size hint says.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // With a null link nothing is connected, and the sync below finds no prompt and hides the
    // slot.
    if (link) {
        connect(link, &MacLink::promptsChanged, this, &PanePromptSlot::sync);
        connect(link, &MacLink::answeringChanged, this, &PanePromptSlot::sync);
        connect(link, &MacLink::clientsChanged, this, &PanePromptSlot::sync);
        connect(link, &MacLink::connectionStateChanged, this, &PanePromptSlot::sync);
        if (MacPlans *plans = link->client<MacPlans>())
            connect(plans, &MacPlans::isOfferedChanged, this, &PanePromptSlot::sync);
    }
    sync();
}

void PanePromptSlot::setOffersPlan(bool offers)
{
    // An unchanged value must stop here, since the code below discards the current card whatever
    // its kind.
    if (m_offersPlan == offers)
        return;
    m_offersPlan = offers;
    // A card made without a viewer is made again with one.
    if (m_card) {
        // deleteLater only schedules the deletion, so the card is still valid when the layout lets
        // go of it. The pointer is cleared so that sync builds a new card.
        m_card->deleteLater();
        layout()->removeWidget(m_card);
        m_card = nullptr;
    }
    sync();
}

void PanePromptSlot::answer(MacLink *link, const Prompt &prompt, bool allow, std::optional<std::vector<QStringList>> answers,
                            std::optional<QString> note)
{
    if (!link)
        return;
    // A missing answer stays nullopt; a present but empty one becomes an empty list, so the link
    // can tell them apart.
    std::optional<std::vector<std::vector<QString>>> lists = answerLists(answers);
    const bool offered = link->client<MacPlans>() && link->client<MacPlans>()->isOffered();
    std::optional<PlanBuild> build;
    // A build mode goes out only with an approved plan. A refused plan, a question or a permission
    // leaves it empty.
    if (prompt.kind == Prompt::Kind::plan && allow && offered)
        build = PlanBuild::acceptEdits;
    link->answer(prompt, allow, std::move(lists), std::move(note), build, std::nullopt);
}

void PanePromptSlot::showLinkState(PanePromptCard *card, const MacLink *link)
{
    if (!card || !link)
        return;
    const QString &id = card->prompt().promptId;
    card->setOffline(!link->isConnected() || link->isHeldOver(id), link->holdsAnswer(id));
}

std::optional<std::vector<std::vector<QString>>> PanePromptSlot::answerLists(const std::optional<std::vector<QStringList>> &answers)
{
    std::optional<std::vector<std::vector<QString>>> lists;
    if (answers) {
        lists.emplace();
        for (const QStringList &a : *answers)
            lists->push_back(std::vector<QString>(a.begin(), a.end()));
    }
    return lists;
}

void PanePromptSlot::sync()
{
    const std::optional<Prompt> prompt = m_link ? m_link->prompts().prompt(m_sessionId) : std::nullopt;
    const bool offered = m_link && m_link->client<MacPlans>() && m_link->client<MacPlans>()->isOffered();
    const bool viewer = prompt && prompt->kind == Prompt::Kind::plan && offered && m_offersPlan;
    // The same prompt id with the same viewer choice keeps its widget, so a link signal alone
    // doesn't replace the card under the person using it.
    if (m_card && (!prompt || m_card->prompt().promptId != prompt->promptId || viewer != m_viewer)) {
        layout()->removeWidget(m_card);
        m_card->deleteLater();
        m_card = nullptr;
        emit cardChanged();
    }
    if (!prompt) {
        hide();
        return;
    }
    // m_link needs no check from here on, because a prompt can only have been found through a live
    // link.
    const bool sending = m_link->answering().count(prompt->promptId) > 0;
    // Leaves out the prompt on show: three open prompts give 2, one gives 0.
    const int waiting = qMax(0, m_link->prompts().count(m_sessionId) - 1);
    if (!m_card) {
        // The handler keeps a weak link and its own copy of the prompt. An answer thus goes to the
        // prompt this card was made for, and is dropped if the link is gone.
        QPointer<MacLink> link = m_link;
        const Prompt p = *prompt;
        // Remembered so that the next sync can see whether the viewer choice has changed.
        m_viewer = viewer;
        m_card = new PanePromptCard(p, sending, waiting, viewer, this);
        connect(m_card, &PanePromptCard::answered, this,
                [link, p](bool allow, std::optional<std::vector<QStringList>> answers, std::optional<QString> note) {
                    answer(link, p, allow, std::move(answers), std::move(note));
                });
        connect(m_card, &PanePromptCard::viewPlanClicked, this, &PanePromptSlot::openPlanRequested);
        layout()->addWidget(m_card);
        // Tab reaches the card where it stands, above the composer.
        ui::followInFocusChain(this, m_card);
        emit cardChanged();
    } else {
        m_card->setSending(sending);
        m_card->setWaiting(waiting);
    }
    showLinkState(m_card, m_link);
    show();
}

} // namespace quorvel::views
