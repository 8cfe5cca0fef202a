// The component gallery's page in the sessions area, and the sidebar's card that starts the
// first-run walk-through while the gallery shows.

#include "App/AppState.h"
#include "App/LaterViews.h"
#include "Features/Gallery/Views/ComponentGallery.h"
#include "Features/Gallery/Views/GalleryGetStartedCard.h"
#include "Features/Onboarding/Model/OnboardingModel.h"

#include <QPointer>

namespace quorvel {

namespace {

QWidget *makeGetStartedCard(AppState *app, QWidget *parent)
{
    QPointer<AppState> state(app);
    auto *card = new GalleryGetStartedCard([state] {
        // A walk-through, from its welcome: nothing is pinned or remembered. Any onboarding
        // already there (a walk-through or a real first run) stays as it is.
        if (!state || state->onboarding())
            return;
        auto *model = new OnboardingModel(OnboardingStep::welcome, false, true, state->daemon(), state);
        if (state->onboardingMade)
            state->onboardingMade(model);
        state->setOnboarding(model);
    }, parent);
    const auto refresh = [card, state] {
        if (state)
            card->setVisible(state->showsGallery() && !state->onboarding());
    };
    QObject::connect(app, &AppState::showsGalleryChanged, card, refresh);
    QObject::connect(app, &AppState::onboardingChanged, card, refresh);
    card->setVisible(app->showsGallery() && !app->onboarding());
    return card;
}

} // namespace

void registerGalleryViews()
{
    LaterViews::componentGallery = [](AppState *, QWidget *parent) -> QWidget * { return new ComponentGallery(parent); };
    LaterViews::galleryGetStartedCard = makeGetStartedCard;
}

} // namespace quorvel
