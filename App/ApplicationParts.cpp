#include "App/ApplicationParts.h"

#include "App/AppState.h"
#include "App/SessionPanesArea.h"
#include "Features/Composer/Views/LinkComposer.h"
#include "UI/Controls/KeyboardFocusRing.h"

#include <functional>
#include <vector>

namespace quorvel {

void installApplicationParts()
{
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
#undef QUORVEL_HOOK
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
