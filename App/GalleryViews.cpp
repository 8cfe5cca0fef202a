// The component gallery's page in the sessions area, and the sidebar's card that starts the
// first-run walk-through while the gallery shows.
// Of the application it uses: `links()`, `livePages()`, `presentation()`, `runtime()`,
// `selection()`, `setGalleryLink()`.

#include "App/Application.h"
#include "App/Presentation.h"
#include "App/LivePages.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "App/CanvasOverlays.h"
#include "App/AppViews.h"
#include "App/ShelfPanel.h"
#include "App/ShelfTalkField.h"
#include "App/WindowTopRow.h"
#include "Features/Gallery/Views/GalleryAppViews.h"
#include "App/AppSidebarContext.h"
#include "Features/Gallery/Views/ComponentGallery.h"
#include "Features/Gallery/Views/GalleryGetStartedCard.h"
#include "Features/Onboarding/Model/OnboardingModel.h"

#include <QPointer>

namespace quorvel {

QWidget *makeGalleryGetStartedCard(Application *app, QWidget *parent)
{
    QPointer<Application> state(app);
    auto *card = new GalleryGetStartedCard(parent);
    QObject::connect(card, &QAbstractButton::clicked, card, [state] {
        // A walk-through, from its welcome: nothing is pinned or remembered. Any onboarding
        // already there (a walk-through or a real first run) stays as it is.
        if (!state || state->runtime().onboarding())
            return;
        auto *model = new OnboardingModel(OnboardingStep::welcome, false, true, state->runtime().daemon(), state);
        Q_EMIT state->runtime().onboardingModelMade(model);
        state->runtime().setOnboarding(model);
    });
    const auto refresh = [card, state] {
        if (state)
            card->setVisible(state->presentation().showsGallery() && !state->runtime().onboarding());
    };
    QObject::connect(&app->presentation(), &Presentation::showsGalleryChanged, card, refresh);
    QObject::connect(&app->runtime(), &Runtime::onboardingChanged, card, refresh);
    card->setVisible(app->presentation().showsGallery() && !app->runtime().onboarding());
    return card;
}

namespace {

// A sample shows the view as the state has it when made and then follows nothing: the window's
// commands (the Add… menu, say) reach the window's own row, never a sample's.
QWidget *still(Application *app, QWidget *view)
{
    for (QObject *sender : std::initializer_list<QObject *> {app, &app->links(), &app->presentation(), &app->selection(), &app->runtime(), &app->livePages()}) {
        QObject::disconnect(sender, nullptr, view, nullptr);
        for (QObject *child : view->findChildren<QObject *>())
            QObject::disconnect(sender, nullptr, child, nullptr);
    }
    return view;
}

} // namespace

GalleryAppViews galleryAppViews(Application *app)
{
    return GalleryAppViews {
        .shelfSessionRow = [](const Session &session, const std::optional<QString> &group, DockCounts::Kind kind,
                              QWidget *parent) -> QWidget * { return new ShelfSessionRow(session, group, kind, parent); },
        .shelfHead = [app](const std::vector<DockComputer> &computers, const DockComputer &chosen, bool isOpen,
                           QWidget *parent) -> QWidget * {
            // Its requests to fold, unfold or choose go nowhere, so each sample keeps its state.
            auto *head = new ShelfHeadView(app, parent);
            head->set(computers, chosen, isOpen);
            return head;
        },
        .shelfEmpty = makeShelfEmpty,
        .shelfStatusLine = [](const ShelfStatus::Line &line, std::function<std::optional<Session>(const QString &)> live,
                              QWidget *parent) -> QWidget * {
            return new ShelfStatusLine(line, std::move(live), parent);
        },
        .designingShimmer = [](QWidget *parent) -> QWidget * {
            auto *shimmer = new DesigningShimmer(parent);
            shimmer->setOn(true);
            return shimmer;
        },
        .sidebarTopRow = [app](QWidget *parent) -> QWidget * {
            auto *context = new AppSidebarContext(app);
            auto *row = new SidebarTopRow(context, parent);
            context->setParent(row);
            return still(app, row);
        },
        .windowLeadButtons = [app](bool togglesOnly, QWidget *parent) -> QWidget * {
            auto *context = new AppSidebarContext(app);
            auto *buttons = new WindowLeadButtons(togglesOnly, context, parent);
            context->setParent(buttons);
            return still(app, buttons);
        },
        .sessionsTopRow = [app](const QString &title, const QString &subtitle, QWidget *parent) -> QWidget * {
            auto *row = new SessionsTopRow(app, parent);
            row->setTitle(title, subtitle);
            return still(app, row);
        },
    };
}

QWidget *makeComponentGallery(Application *app, QWidget *parent)
{
    if (!app)
        return new ComponentGallery(std::nullopt, parent);
    auto *gallery = new ComponentGallery(galleryAppViews(app), parent);
    // Its demo computer reaches the command center, whose scripted conversation then plays.
    QPointer<Application> state(app);
    QObject::connect(gallery, &ComponentGallery::linkMade, app, [state](MacLink *link) {
        if (state)
            state->setGalleryLink(link);
    });
    return gallery;
}

} // namespace quorvel
