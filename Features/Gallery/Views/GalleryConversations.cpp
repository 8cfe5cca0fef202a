/*
 * Builds the widgets for each sample conversation: a pane's body with the foot the pane would pick
 * under it. The section function registers one factory per sample, and each factory makes a widget
 * that fills itself in its constructor and has no setter to change it later. The host is passed
 * through as a plain pointer and kept in every factory, so it must stay valid for as long as the
 * section may build samples.
 */
#include "Features/Gallery/Views/GalleryConversations.h"

#include "Features/Composer/Views/PromptCard.h"
#include "Features/Session/Model/PaneState.h"
#include "Features/Session/Views/Pane/ActivityFeed.h"
#include "Features/Feed/Views/FeedCards.h"
#include "Features/Feed/Views/PaneHost.h"

#include <QVBoxLayout>

namespace quorvel {

GalleryConversation::GalleryConversation(const ComponentSamples::Conversation &c, PaneHost *host, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("GalleryConversation"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    if (c.hasActivity) {
        auto *feed = new PaneActivity(host, this);
        PaneActivity::Input input;
        input.entries = c.entries;
        input.session = c.session;
        input.hasPrompt = c.prompt.has_value();
        input.startup = c.startup;
        input.isSending = false;
        feed->setInput(std::move(input));
        column->addWidget(feed);
    } else {
        // The host is dereferenced here, so a sample without activity needs one that is not null.
        column->addWidget(new PaneStatusCard(c.session, host->designState(c.session), this));
    }
    // The choice is left to PaneState. Any other foot, or a prompt kind without a prompt value,
    // adds no second widget.
    const PaneState::Foot foot = PaneState::foot(c.session, c.prompt);
    if (foot.kind == PaneState::Foot::Kind::prompt && foot.prompt)
        column->addWidget(new views::PanePromptCard(*foot.prompt, false, c.waiting, false, this));
    else if (foot.kind == PaneState::Foot::Kind::fallback)
        column->addWidget(new PaneFallbackCard(c.session, this));
}

ComponentSection *makeGalleryConversations(const ComponentSamples &samples, PaneHost *host, QWidget *parent)
{
    auto *section = new ComponentSection(
        QStringLiteral("Conversations"),
        QStringLiteral("What a pane shows for a session in each state: from its first moment to finished, stopped, asking or ended."),
        parent);
    section->setObjectName(QStringLiteral("conversations"));
    for (const ComponentSamples::Conversation &c : samples.conversations) {
        // c is captured by copy because the loop's reference points into the caller's samples,
        // which may be gone when the factory runs.
        ComponentSample *sample = section->addSample(c.title, c.note, [c, host](QWidget *into) -> QWidget * {
            return new GalleryConversation(c, host, into);
        });
        sample->setProperty("sampleId", c.session.id);
    }
    return section;
}

} // namespace quorvel
