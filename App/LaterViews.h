#pragma once

// The views that later parts of the application supply. A part sets its view's maker when it
// is built; until then nothing takes the view's place on screen and every command that would
// open it is disabled, so that no click leads to an empty layer or sheet. The assembled
// application sets them all (installApplicationParts) and checks that it did (missingHooks,
// App/ApplicationParts.h).

#include <QWidget>

#include <functional>

namespace quorvel {

class AppState;
struct GalleryAppViews;

// The keyboard feature's views (App/KeyboardController.cpp).
QWidget *makeKeyboardSettings(AppState *app, QWidget *parent);
QWidget *makeShortcutSheet(AppState *app, QWidget *parent);
// The shelf's settings page (App/ShelfSettingsView.cpp).
QWidget *makeShelfSettings(AppState *app, QWidget *parent);
// The search palette (App/SearchViews.cpp).
QWidget *makeSearchPalette(AppState *app, QWidget *parent);

struct LaterViews {
    using Make = std::function<QWidget *(AppState *, QWidget *parent)>;
    // The palettes over the workspace.
    static inline Make searchPalette = makeSearchPalette, shortcutSheet = makeShortcutSheet;
    // The sheets on the main window.
    static inline Make newSession, publishedLinks, pairPhone, commandCenterSettings, addComputer, restyleComputer;
    // What the sessions area shows in place of the group panes.
    static inline Make componentGallery, commandCenterPage, conversationDetail, startSession;
    // The top of the sidebar's foot.
    static inline Make recentConversations;
    // Under the recent conversations, while the gallery shows (App/GalleryViews.cpp).
    static inline Make galleryGetStartedCard;
    // Pages of the settings window.
    static inline Make keyboardSettings = makeKeyboardSettings, shelfSettings = makeShelfSettings, sharingSettings;
    // The covering screen while recovery has a reason to show.
    static inline Make recovery;
    // What the shelf's global hot key ("shelf.toggle") runs: the shelf sets it. While it is
    // unset no key is grabbed from other applications.
    static inline std::function<void(AppState *)> showShelf;
    // The sheets on the recovery's flags, and the sidebar's word about the last run.
    static inline Make reportSheet, resetSheet, lastRunBar;
    // The foot of the sidebar's update rows (App/OnboardingViews.cpp).
    static inline Make updateBar;
    // The sidebar's face of a live spoken conversation, and the top row's talk button
    // (App/CommandCenterViews.cpp).
    static inline Make commandCenterDock, commandCenterToolbarButton;
};

// Each built view sets its makers here; the application calls them once at start.
void registerPublishingViews();
// The recovery screen, the last-run bar and the report and reset sheets (App/SystemViews.cpp).
void registerSystemViews();
// The tray icon and its menu over the state (App/SystemViews.cpp).
class TrayMenu;
TrayMenu *makeTrayMenu(AppState *app, QObject *parent);
// The component gallery's page (App/GalleryViews.cpp).
void registerGalleryViews();
// The application's views that the gallery's samples show, for this state.
GalleryAppViews galleryAppViews(AppState *app);
// The command center page (App/CommandCenterViews.cpp).
void registerCommandCenterViews();
QWidget *makeCommandCenterPage(AppState *app, QWidget *parent);
// The shelf's key and its windows, which follow the state's shelf (App/ShelfViews.cpp).
void registerShelfViews();
QObject *makeShelfWindows(AppState *app, QObject *parent);

} // namespace quorvel
