/*
 * Builds the controls section from small helpers that each make one row of real widgets with fixed
 * values. A helper receives the holder widget, parents all it makes beneath it and returns the
 * outermost widget, which the section's factory passes on. Nothing is connected to the
 * application, so no state outlives a sample or is shared between two of them. Most rows end in a
 * stretch, which keeps the controls at the left at their own size however wide the card is.
 */
#include "Features/Gallery/Views/GalleryControls.h"

#include "Features/Launcher/Views/AgentSetupCard.h"
#include "Features/Onboarding/Views/OnboardingKit.h"
#include "Features/Feed/Views/FeedCards.h"
#include "Features/Voice/Views/PaneMicButton.h"
#include "UI/Controls/ResizeLine.h"
#include "UI/Controls/Switch.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

using namespace ui;

// A two-line label beside a switch whose value is fixed: clicks do not move it.
QWidget *switchRow(bool on, bool enabled, QWidget *into)
{
    // The holder exists so that the inner row can stay 380 wide while the stretch beside it takes
    // the rest of the card.
    auto *holder = new QWidget(into);
    auto *outer = new QHBoxLayout(holder);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *row = new QWidget(holder);
    row->setFixedWidth(380);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 12, 12, 12);
    line->setSpacing(12);
    // Made without a parent; adding it to `line` below hands it over. The labels are already
    // children of `row`, so they are disabled and dimmed with it.
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new PaneText(u"Reach this computer from anywhere"_s, Typography::bodyStrong.font(), Palette::ink, row));
    texts->addWidget(new PaneText(u"Through Quorvel's relay, end-to-end encrypted."_s, Typography::footnote.font(),
                                  Palette::inkSecondary, row));
    line->addLayout(texts, 1);
    line->addWidget(new MacSwitch(on, row), 0, Qt::AlignVCenter);
    // Disabling the row disables the labels and the switch inside it, and the effect fades them as
    // one. The opacity is the switch's own constant, so the row matches a switch disabled
    // elsewhere. `on` is untouched, so the knob stays where it was put. The row takes ownership of
    // the effect.
    if (!enabled) {
        row->setEnabled(false);
        auto *dim = new QGraphicsOpacityEffect(row);
        dim->setOpacity(MacSwitchToggle::disabledOpacity);
        row->setGraphicsEffect(dim);
    }
    outer->addWidget(row);
    outer->addStretch(1);
    return holder;
}

// The walk-through's step marks, numbered 1 to 4: not yet, under way, done, failed.
QWidget *stepMarks(QWidget *into)
{
    auto *row = new QWidget(into);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 12, 12, 12);
    line->setSpacing(12);
    const OnboardingMarkKind kinds[] {OnboardingMarkKind::waiting, OnboardingMarkKind::working, OnboardingMarkKind::done,
                                      OnboardingMarkKind::failed};
    // The bound must match the length of `kinds`. The index is from zero and the mark's number
    // from one, so the failed mark is number 4.
    for (int i = 0; i < 4; ++i)
        line->addWidget(new onboarding::OnboardingStepMark(i + 1, kinds[i], 26, row), 0, Qt::AlignVCenter);
    line->addStretch(1);
    return row;
}

// The New Session sheet's card for Codex; its buttons do nothing here.
QWidget *setupCard(bool installed, const std::optional<QString> &instead, QWidget *into)
{
    AgentSetup codex;
    codex.kind = u"codex"_s;
    codex.name = u"Codex"_s;
    codex.installed = installed;
    // Being signed in is stated only for an installed agent; otherwise the field keeps its
    // default. The two samples therefore show "not installed" and "installed but signed out".
    if (installed)
        codex.signedIn = false;
    codex.install = u"brew install --cask codex"_s;
    codex.signIn = u"codex login"_s;
    auto *card = new AgentSetupCard(into);
    card->set(codex, instead);
    return card;
}

// Shows the divider in both directions, at rest and lit. Only the length is fixed, at 64: the
// height for a vertical line and the width for a horizontal one. The thickness is left to
// ResizeLine itself.
QWidget *lines(QWidget *into)
{
    auto *row = new QWidget(into);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 12, 12, 12);
    line->setSpacing(24);
    for (const auto &[axis, lit] : std::vector<std::pair<Qt::Orientation, bool>> {
             {Qt::Vertical, false}, {Qt::Vertical, true}, {Qt::Horizontal, false}, {Qt::Horizontal, true}}) {
        auto *resize = new ResizeLine(axis, lit, row);
        if (axis == Qt::Vertical)
            resize->setFixedHeight(64);
        else
            resize->setFixedWidth(64);
        line->addWidget(resize, 0, Qt::AlignVCenter);
    }
    line->addStretch(1);
    return row;
}

} // namespace

// The samples are added in reading order, and each factory captures nothing, so it can run at any
// time after this returns.
ComponentSection *makeGalleryControls(QWidget *parent)
{
    auto *section = new ComponentSection(
        u"Controls"_s, u"The switch, off, on and while it cannot be changed; and a step mark in each state."_s, parent);
    section->setObjectName(u"controls"_s);
    section->addSample(u"MacSwitch · off"_s, std::nullopt, [](QWidget *into) { return switchRow(false, true, into); });
    section->addSample(u"MacSwitch · on"_s, u"Amber track, the knob at the right"_s,
                       [](QWidget *into) { return switchRow(true, true, into); });
    // On but not enabled: the switch keeps its new position while it can't be changed.
    section->addSample(u"MacSwitch · changing"_s, u"Dimmed where the person put it while the command runs"_s,
                       [](QWidget *into) { return switchRow(true, false, into); });
    section->addSample(u"OnboardingStepMark"_s, u"Not yet, under way, done, failed"_s, [](QWidget *into) { return stepMarks(into); });
    // The second argument names the agent to offer in place of Codex; the signed-out sample below
    // passes none.
    section->addSample(u"AgentSetupCard · not installed"_s, u"New Session, under the agent switch"_s,
                       [](QWidget *into) { return setupCard(false, u"Claude Code"_s, into); });
    section->addSample(u"AgentSetupCard · signed out"_s, u"No agent ready to offer instead"_s,
                       [](QWidget *into) { return setupCard(true, std::nullopt, into); });
    section->addSample(u"ResizeLine"_s, u"At rest, then lit under the pointer or while dragged; across and down"_s,
                       [](QWidget *into) { return lines(into); });
    section->addSample(u"ListeningWave"_s, u"A pane's field while its mic listens, across the field's width"_s, [](QWidget *into) {
        auto *row = new QWidget(into);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 12, 12, 12);
        auto *wave = new views::ListeningWave(u"Listening"_s, 28, row);
        // The wave is given a fixed width of 320 here in place of a field to span, and the stretch
        // takes what is left of the card.
        wave->setFixedWidth(320);
        line->addWidget(wave);
        line->addStretch(1);
        return static_cast<QWidget *>(row);
    });
    return section;
}

} // namespace quorvel
