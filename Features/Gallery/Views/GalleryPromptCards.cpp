/*
 * Shows the cards and receipts for prompts, built from the demo prompts at the samples' fixed
 * time. Each prompt gets a plain card first, then the first plan and the first permission are used
 * again for variants with other flags. Samples whose prompt or conversation is absent are left
 * out. The receipts are made once by galleryReceipts and shown together in one column.
 */
#include "Features/Gallery/Views/GalleryPromptCards.h"

#include "Features/Composer/Views/PromptCard.h"
#include "Features/Feed/Views/FeedCards.h"
#include "LinkClients/DemoData.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

// Takes the first match in list order and returns a copy, so the result doesn't depend on the list
// staying alive.
std::optional<Prompt> firstOf(const std::vector<Prompt> &prompts, Prompt::Kind kind)
{
    for (const Prompt &p : prompts)
        if (p.kind == kind)
            return p;
    return std::nullopt;
}

QString kindWord(Prompt::Kind kind)
{
    // There is no default case, which lets the compiler warn when a new kind has no word. Until it
    // has one, the card's title ends after the dot.
    switch (kind) {
    case Prompt::Kind::permission: return u"permission"_s;
    case Prompt::Kind::question: return u"question"_s;
    case Prompt::Kind::plan: return u"plan"_s;
    }
    return {};
}

views::PanePromptCard *promptCard(const Prompt &prompt, bool sending, int waiting, bool withPlan, QWidget *into)
{
    return new views::PanePromptCard(prompt, sending, waiting, withPlan, into);
}

} // namespace

// Gives up to five receipts in a fixed order: two for a permission, one for a plan and two for a
// question. A kind that the prompts lack drops its receipts without moving the others out of
// order.
std::vector<PromptReceipt> galleryReceipts(const std::vector<Prompt> &prompts)
{
    std::vector<PromptReceipt> out;
    // Several receipts are made from the same prompt, so each gets a fixed id of its own that
    // tells it apart.
    const auto withId = [](PromptReceipt r, const QString &id) {
        r.id = id;
        return r;
    };
    const auto permission = firstOf(prompts, Prompt::Kind::permission);
    const auto plan = firstOf(prompts, Prompt::Kind::plan);
    const auto question = firstOf(prompts, Prompt::Kind::question);
    if (permission) {
        out.push_back(withId(PromptReceipt::answered(*permission, true), u"allowed"_s));
        out.push_back(withId(PromptReceipt::answered(*permission, false), u"denied"_s));
    }
    if (plan)
        out.push_back(withId(PromptReceipt::answered(*plan, false), u"sent-back"_s));
    if (question) {
        // The receipts a closing card leaves, worded as on a service that names no os: this
        // computer's own kind.
        out.push_back(withId(PromptReceipt::closing(*question, PromptClosed::Reason::elsewhere, std::nullopt, false), u"elsewhere"_s));
        out.push_back(withId(PromptReceipt::closing(*question, PromptClosed::Reason::expired, std::nullopt, false), u"expired"_s));
    }
    return out;
}

ComponentSection *makeGalleryPromptCards(const ComponentSamples &samples, QWidget *parent)
{
    auto *section = new ComponentSection(
        u"Prompt cards"_s, u"What a pane shows at its foot while the agent waits for you. The buttons here do nothing."_s, parent);
    section->setObjectName(u"prompts"_s);
    const std::vector<Prompt> prompts = DemoCanvas::prompts(samples.now);
    for (const Prompt &p : prompts) {
        ComponentSample *sample = section->addSample(u"PanePromptCard · "_s + kindWord(p.kind), std::nullopt,
                                                     [p](QWidget *into) -> QWidget * { return promptCard(p, false, 0, false, into); });
        // Only these plain cards carry the prompt's id. The variants below reuse the same prompts
        // and set no sampleId, so an id leads to the plain card.
        sample->setProperty("sampleId", p.promptId);
    }
    if (const auto plan = firstOf(prompts, Prompt::Kind::plan))
        section->addSample(u"PanePromptCard · plan in the toolbox"_s,
                           u"With a plan tab (PROTOCOL.md \u201CPlans\u201D): the gist, View Plan and Build"_s,
                           [p = *plan](QWidget *into) -> QWidget * { return promptCard(p, false, 0, true, into); });
    if (const auto permission = firstOf(prompts, Prompt::Kind::permission)) {
        // The 2 passed as waiting is the number in the note. The sending sample after it passes 0
        // and sets the sending flag instead.
        section->addSample(u"PanePromptCard · more waiting"_s, u"\u201C+2 more\u201D beside the overline"_s,
                           [p = *permission](QWidget *into) -> QWidget * { return promptCard(p, false, 2, false, into); });
        section->addSample(u"PanePromptCard · sending"_s, u"The answer is on its way: the buttons wait"_s,
                           [p = *permission](QWidget *into) -> QWidget * { return promptCard(p, true, 0, false, into); });
    }
    // Looked up by its id in the sample conversations, so renaming it there removes this sample
    // without an error.
    if (const auto fallback = samples.conversation(u"gallery-fallback"_s))
        section->addSample(u"PaneFallbackCard"_s, u"A prompt this build has no card for"_s, [s = fallback->session](QWidget *into) -> QWidget * {
            return new PaneFallbackCard(s, into);
        });
    // The factory holds its own copy of the receipts, since this list ends with the function.
    const std::vector<PromptReceipt> receipts = galleryReceipts(prompts);
    section->addSample(u"PaneReceipt"_s, u"What became of a prompt, for a moment where its card was"_s, [receipts](QWidget *into) -> QWidget * {
        auto *column = new QWidget(into);
        auto *rows = new QVBoxLayout(column);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(8);
        for (const PromptReceipt &r : receipts)
            rows->addWidget(new PaneReceipt(r, column));
        return column;
    });
    return section;
}

} // namespace quorvel
