// The command center page in the sessions area, wired to the application state.
// Of the application it uses: `canvases()`, `changes()`, `commandCenter()`, `computers()`,
// `dictation()`, `folders()`, `links()`, `presentation()`.

#include "App/Application.h"
#include "App/ComputersController.h"
#include "App/Presentation.h"
#include "App/CanvasController.h"
#include "App/ChangesController.h"
#include "App/AppViews.h"
#include "Features/CommandCenter/Model/CommandCenterPageWords.h"
#include "Features/CommandCenter/Views/CommandCenterDock.h"
#include "Features/CommandCenter/Views/CommandCenterToolbarButton.h"
#include "Features/CommandCenter/Views/CommandCenterPage.h"
#include "Features/CommandCenter/Views/CommandCenterSettingsSheet.h"
#include "Features/Launcher/Model/FolderChoices.h"
#include "Features/Launcher/Model/RecentFolderStore.h"
#include "Features/System/Model/SettingsStore.h"
#include "Link/MacLink.h"

#include <QDialog>

namespace quorvel {

namespace {

// Feeds the folders stored under this link's id, together with its sessions, to knownFolders and
// takes the word from the pinned and recent lists that come back. Without a link or a folder store
// there is no word.
std::optional<QString> projectWordOf(Application *app, MacLink *link)
{
    if (!link || !app->folders())
        return std::nullopt;
    const QString id = link->id();
    std::vector<Session> sessions;
    // Gone sessions are left out, so they have no say in the folder lists.
    for (const Session &s : link->sessions())
        if (s.status != SessionStatus::gone)
            sessions.push_back(s);
    const KnownFolders known = knownFolders(app->folders()->pinned(id), app->folders()->recent(id), sessions, {},
                                            app->folders()->removed(id), 8);
    return CommandCenterPageWords::projectWord(known.pinned, known.recent);
}

} // namespace

QWidget *makeCommandCenterPage(Application *app, QWidget *parent)
{
    // The callbacks run long after this function returns. The QPointer turns null once the
    // application object is destroyed, and each callback using it then gives null, an empty value
    // or false, or does nothing. `app` itself must not be null, since the controller and the
    // dictation are read from it right here.
    QPointer<Application> state(app);
    // Designated initializers must follow the order in which the struct declares its fields, so a
    // new callback goes in at its declared place.
    CommandCenterPageContext context {
        .controller = app->commandCenter(),
        .dictation = app->dictation(),
        .settings = SettingsStore::standard(),
        .shownLink = [state] { return state ? state->links().shownLink() : nullptr; },
        .allLinks = [state] { return state ? state->links().allLinks() : std::vector<MacLink *> {}; },
        .openSession =
            [state](const QString &macId, const QString &sessionId) {
                if (state)
                    state->computers()->openCommandCenterSession(macId, sessionId);
            },
        .openSettings =
            [state] {
                if (state)
                    state->presentation().setCommandCenterSettingsOpen(true);
            },
        .projectWord = [state](MacLink *link) { return state ? projectWordOf(state, link) : std::nullopt; },
        .computerWord = [](MacLink *link) { return link ? ComputerWord::of(link->daemon()) : ComputerWord {}; },
        .showsCommandCenter = [state] { return state && state->presentation().showsCommandCenter(); },
        .setShowsCommandCenter =
            [state](bool shows) {
                if (state)
                    state->presentation().setShowsCommandCenter(shows);
            },
        .openBoard =
            [state](const QString &group, const QString &canvas) {
                // The page passes group then canvas, while showCanvas takes canvas then group.
                // Both are strings, so the compiler would not notice a swap.
                if (state)
                    state->canvases()->showCanvas(canvas, group);
            },
        .toggleChanges =
            [state](const Session &session) {
                // This also moves the selection to the session, because toggleChanges selects
                // before it decides whether to open or close.
                if (state)
                    state->changes()->toggleChanges(session);
            },
    };
    auto *page = new CommandCenterPage(std::move(context), parent);
    // The list compiles only because the three signals have the same member pointer type; a signal
    // with other parameters needs its own connect. The page is the receiver, so the connections
    // end with it.
    for (auto signal : {&Links::shownComputerChanged, &Links::localLinkChanged, &Links::remoteLinksChanged})
        QObject::connect(&app->links(), signal, page, &CommandCenterPage::scheduleRefresh);
    return page;
}

namespace {

// What the sidebar's dock and the top row's talk button act on: the controller, the page's
// flag and the settings sheet.
CommandCenterDock::Context dockContext(Application *app)
{
    // The dock and the toolbar button are both built from this context type, so an entry added
    // here reaches both.
    QPointer<Application> state(app);
    return CommandCenterDock::Context {
        .controller = app->commandCenter(),
        .showsCommandCenter = [state] { return state && state->presentation().showsCommandCenter(); },
        .setShowsCommandCenter =
            [state](bool shows) {
                if (state)
                    state->presentation().setShowsCommandCenter(shows);
            },
        .openSettings =
            [state] {
                if (state)
                    state->presentation().setCommandCenterSettingsOpen(true);
            },
    };
}

} // namespace

QWidget *makeCommandCenterSettingsSheet(Application *app, QWidget *parent)
{
    QPointer<Application> state(app);
    // Guards the parent separately from the application, as either may be gone when Done is
    // pressed.
    QPointer<QWidget> host(parent);
    CommandCenterSettingsContext context {
        .controller = app->commandCenter(),
        .shownLink = [state] { return state ? state->links().shownLink() : nullptr; },
        // Done closes the dialog, whose close clears the flag.
        .done =
            [state, host] {
                // qobject_cast gives null for a destroyed host as well as for a parent that isn't
                // a dialog; in both cases the flag is cleared directly.
                if (auto *dialog = qobject_cast<QDialog *>(host.get()))
                    dialog->accept();
                else if (state)
                    state->presentation().setCommandCenterSettingsOpen(false);
            },
    };
    // The minimum size is set on the hosting widget, not on the sheet, and is skipped when there
    // is no host.
    if (parent)
        parent->setMinimumSize(528, 560);
    return new CommandCenterSettingsSheet(std::move(context), parent);
}

QWidget *makeCommandCenterDock(Application *app, QWidget *parent)
{
    auto *dock = new CommandCenterDock(dockContext(app), parent);
    // The dock gets the flag through a callback, which can't announce a change by itself, so this
    // signal prompts the refresh.
    QObject::connect(&app->presentation(), &Presentation::showsCommandCenterChanged, dock, &CommandCenterDock::refresh);
    return dock;
}

QWidget *makeCommandCenterToolbarButton(Application *app, QWidget *parent)
{
    auto *button = new CommandCenterToolbarButton(dockContext(app), parent);
    // Dock and button listen to the same signal, so a flag changed through one of them is also
    // picked up by the other.
    QObject::connect(&app->presentation(), &Presentation::showsCommandCenterChanged, button, &CommandCenterToolbarButton::refresh);
    return button;
}

} // namespace quorvel
