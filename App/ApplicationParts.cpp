#include "App/ApplicationParts.h"

#include "App/AppComputersContext.h"
#include "App/AppState.h"
#include "App/LaterViews.h"
#include "App/LauncherViews.h"
#include "App/Menus.h"
#include "App/OnboardingViews.h"
#include "App/RootView.h"
#include "Features/Gallery/Views/GalleryAppViews.h"
#include "Features/Voice/Engine/SystemSpeech.h"
#include "Features/Voice/Model/SpeechTranscriber.h"
#include "UI/Controls/KeyboardFocusRing.h"

#include <functional>
#include <vector>

namespace quorvel {

void installApplicationParts()
{
    installSystemSpeech();
    registerLauncherViews();
    registerPublishingViews();
    registerComputerViews();
    registerSystemViews();
    registerGalleryViews();
    registerOnboardingViews();
    registerCommandCenterViews();
    registerShelfViews();
    // Where the keyboard's focus is, drawn on every window of the application.
    ui::KeyboardFocusRing::install();
}

namespace {

struct Hook {
    QString name;
    bool set;
};

template <class F>
void check(std::vector<Hook> &hooks, const char *name, const F &hook)
{
    hooks.push_back({QString::fromLatin1(name), bool(hook)});
}

// Every hook by name, and whether it is set now.
std::vector<Hook> hooksOf(const AppState &app)
{
    std::vector<Hook> hooks;
#define QUORVEL_HOOK(owner, member) check(hooks, #owner "::" #member, owner::member)
    QUORVEL_HOOK(LaterViews, searchPalette);
    QUORVEL_HOOK(LaterViews, shortcutSheet);
    QUORVEL_HOOK(LaterViews, newSession);
    QUORVEL_HOOK(LaterViews, publishedLinks);
    QUORVEL_HOOK(LaterViews, pairPhone);
    QUORVEL_HOOK(LaterViews, commandCenterSettings);
    QUORVEL_HOOK(LaterViews, addComputer);
    QUORVEL_HOOK(LaterViews, restyleComputer);
    QUORVEL_HOOK(LaterViews, componentGallery);
    QUORVEL_HOOK(LaterViews, commandCenterPage);
    QUORVEL_HOOK(LaterViews, conversationDetail);
    QUORVEL_HOOK(LaterViews, startSession);
    QUORVEL_HOOK(LaterViews, recentConversations);
    QUORVEL_HOOK(LaterViews, galleryGetStartedCard);
    QUORVEL_HOOK(LaterViews, keyboardSettings);
    QUORVEL_HOOK(LaterViews, shelfSettings);
    QUORVEL_HOOK(LaterViews, sharingSettings);
    QUORVEL_HOOK(LaterViews, recovery);
    QUORVEL_HOOK(LaterViews, showShelf);
    QUORVEL_HOOK(LaterViews, reportSheet);
    QUORVEL_HOOK(LaterViews, resetSheet);
    QUORVEL_HOOK(LaterViews, lastRunBar);
    QUORVEL_HOOK(LaterViews, updateBar);
    QUORVEL_HOOK(LaterViews, commandCenterDock);
    QUORVEL_HOOK(LaterViews, commandCenterToolbarButton);
    QUORVEL_HOOK(RootView, makeOnboardingView);

    QUORVEL_HOOK(ToolboxHooks, isMainToolboxOpen);
    QUORVEL_HOOK(ToolboxHooks, isToolboxShown);
    QUORVEL_HOOK(ToolboxHooks, splitTerminal);
    QUORVEL_HOOK(ToolboxHooks, openToolboxAddMenu);
    QUORVEL_HOOK(ToolboxHooks, closeFrontTab);
    QUORVEL_HOOK(ToolboxHooks, addToToolbox);
    QUORVEL_HOOK(ToolboxHooks, toggleToolbox);
    QUORVEL_HOOK(ToolboxHooks, toggleBrowser);
    QUORVEL_HOOK(ToolboxHooks, toggleCanvas);
    QUORVEL_HOOK(ToolboxHooks, openLocation);
    QUORVEL_HOOK(ToolboxHooks, newBrowserTab);
    QUORVEL_HOOK(ToolboxHooks, newTerminal);
    QUORVEL_HOOK(ToolboxHooks, splitFrontTerminal);
    QUORVEL_HOOK(ToolboxHooks, toggleToolboxFullScreen);
    QUORVEL_HOOK(ToolboxHooks, nextTool);
    QUORVEL_HOOK(ToolboxHooks, previousTool);
    QUORVEL_HOOK(ToolboxHooks, moveTabLeft);
    QUORVEL_HOOK(ToolboxHooks, moveTabRight);
    QUORVEL_HOOK(ToolboxHooks, mergeToolWindows);
    QUORVEL_HOOK(ToolboxHooks, toggleDesign);
    QUORVEL_HOOK(ToolboxHooks, togglePageScheme);
    QUORVEL_HOOK(ToolboxHooks, fitCanvas);
    QUORVEL_HOOK(ToolboxHooks, reloadPage);
    QUORVEL_HOOK(ToolboxHooks, back);
    QUORVEL_HOOK(ToolboxHooks, forward);
    QUORVEL_HOOK(ToolboxHooks, showWebInspector);
    QUORVEL_HOOK(ToolboxHooks, isFrontPageDark);
    QUORVEL_HOOK(ToolboxHooks, canMoveTab);
    QUORVEL_HOOK(ToolboxHooks, hasToolWindows);
    QUORVEL_HOOK(ToolboxHooks, canNewTerminal);
    QUORVEL_HOOK(ToolboxHooks, showTerminal);
    QUORVEL_HOOK(ToolboxHooks, canReloadPage);
    QUORVEL_HOOK(ToolboxHooks, canGoBack);
    QUORVEL_HOOK(ToolboxHooks, canGoForward);
#undef QUORVEL_HOOK
    // The gallery shows the application's own views in its samples.
    const GalleryAppViews gallery = galleryAppViews(const_cast<AppState *>(&app));
#define QUORVEL_GALLERY_VIEW(member) check(hooks, "GalleryAppViews::" #member, gallery.member)
    QUORVEL_GALLERY_VIEW(shelfSessionRow);
    QUORVEL_GALLERY_VIEW(shelfHead);
    QUORVEL_GALLERY_VIEW(shelfEmpty);
    QUORVEL_GALLERY_VIEW(shelfStatusLine);
    QUORVEL_GALLERY_VIEW(designingShimmer);
    QUORVEL_GALLERY_VIEW(sidebarTopRow);
    QUORVEL_GALLERY_VIEW(windowLeadButtons);
    QUORVEL_GALLERY_VIEW(sessionsTopRow);
#undef QUORVEL_GALLERY_VIEW
    check(hooks, "systemTranscriberFactory", systemTranscriberFactory());
    check(hooks, "AppState::openToolWindowAction", app.openToolWindowAction);
    return hooks;
}

} // namespace

QStringList missingHooks(const AppState &app)
{
    QStringList missing;
    for (const Hook &hook : hooksOf(app))
        if (!hook.set)
            missing << hook.name;
    return missing;
}

QStringList hookNames(const AppState &app)
{
    QStringList names;
    for (const Hook &hook : hooksOf(app))
        names << hook.name;
    return names;
}

} // namespace quorvel
