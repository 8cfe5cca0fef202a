#include "App/ApplicationParts.h"

#include "App/AppComputersContext.h"
#include "App/AppState.h"
#include "App/LaterViews.h"
#include "App/LauncherViews.h"
#include "App/OnboardingViews.h"
#include "App/RootView.h"
#include "App/SessionPanesArea.h"
#include "Features/Composer/Views/LinkComposer.h"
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
    // What a session's composer asks of the application, as the panes and the browser's chat
    // fill it in.
    views::ComposerHooks composer;
    addSessionComposerHooks(composer, const_cast<AppState *>(&app), app.localLink(), QString());
#define QUORVEL_COMPOSER_HOOK(member) check(hooks, "ComposerHooks::" #member, composer.member)
    QUORVEL_COMPOSER_HOOK(dictation);
    QUORVEL_COMPOSER_HOOK(showsPlan);
    QUORVEL_COMPOSER_HOOK(wantsPlanMode);
    QUORVEL_COMPOSER_HOOK(isDesignRequest);
    QUORVEL_COMPOSER_HOOK(canvasMarkIds);
    QUORVEL_COMPOSER_HOOK(canvasMarks);
    QUORVEL_COMPOSER_HOOK(removeMark);
    QUORVEL_COMPOSER_HOOK(clearMarks);
    QUORVEL_COMPOSER_HOOK(canvasFolder);
    QUORVEL_COMPOSER_HOOK(isDesignSession);
    QUORVEL_COMPOSER_HOOK(queuedComments);
    QUORVEL_COMPOSER_HOOK(queuedShareComments);
    QUORVEL_COMPOSER_HOOK(watchShareComments);
    QUORVEL_COMPOSER_HOOK(canvasTabName);
    QUORVEL_COMPOSER_HOOK(localDaemonVersion);
    QUORVEL_COMPOSER_HOOK(touchRecent);
    QUORVEL_COMPOSER_HOOK(designBlock);
    QUORVEL_COMPOSER_HOOK(shareCommentsText);
    QUORVEL_COMPOSER_HOOK(sendPlanFeedback);
    QUORVEL_COMPOSER_HOOK(annotationsBlock);
    QUORVEL_COMPOSER_HOOK(markAnnotationsSent);
    QUORVEL_COMPOSER_HOOK(takeComments);
    QUORVEL_COMPOSER_HOOK(sessionIsLocal);
    QUORVEL_COMPOSER_HOOK(takeAttachments);
    QUORVEL_COMPOSER_HOOK(queueAttachment);
    QUORVEL_COMPOSER_HOOK(keymap);
#undef QUORVEL_COMPOSER_HOOK
    // Answered otherwise by design: whether dictation listens is read from the dictation above;
    // following the composer's focus and unqueueing a comment's chip are the pane's own, which
    // paneMade adds (the browser's chat has neither a pane nor chips).
    for (const char *member : {"isListening", "select", "unqueueComment"})
        hooks.push_back({QStringLiteral("ComposerHooks::") + QLatin1String(member), true});
    check(hooks, "systemTranscriberFactory", systemTranscriberFactory());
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
