#pragma once

// The application's own views over its state: each is made where its feature meets the state
// (the file named beside it), and the windows, menus and layers call the maker they need.

#include <QWidget>

#include <functional>

namespace quorvel {

class AppState;
class ComputersContext;
class LauncherHost;
class TrayMenu;
struct GalleryAppViews;

// How a layer or sheet is made over the state, for the code that presents any of them.
using MakeView = std::function<QWidget *(AppState *, QWidget *parent)>;

// The palettes over the workspace (App/SearchViews.cpp, App/KeyboardViews.cpp).
QWidget *makeSearchPalette(AppState *app, QWidget *parent);
QWidget *makeShortcutSheet(AppState *app, QWidget *parent);

// The sheets on the main window.
// App/LauncherViews.cpp
QWidget *makeNewSessionSheet(LauncherHost *launcher, QWidget *parent);
// App/PublishingViews.cpp
QWidget *makePublishedLinksSheet(AppState *app, QWidget *parent);
// App/AppComputersContext.cpp; the computer sheets share one context (AppHosts::computerSheets).
QWidget *makePairPhoneSheet(AppState *app, QWidget *parent);
QWidget *makeAddComputerSheet(ComputersContext *sheets, QWidget *parent);
QWidget *makeComputerRestyleSheet(AppState *app, ComputersContext *sheets, QWidget *parent);
// App/CommandCenterViews.cpp
QWidget *makeCommandCenterSettingsSheet(AppState *app, QWidget *parent);

// What the sessions area shows in place of the group panes.
// App/GalleryViews.cpp
QWidget *makeComponentGallery(AppState *app, QWidget *parent);
// App/CommandCenterViews.cpp
QWidget *makeCommandCenterPage(AppState *app, QWidget *parent);
// App/LauncherViews.cpp
QWidget *makeConversationDetail(LauncherHost *launcher, QWidget *parent);
QWidget *makeStartSessionArea(LauncherHost *launcher, QWidget *parent);

// The sidebar's foot, top to bottom.
// The recent conversations (App/LauncherViews.cpp).
QWidget *makeRecentConversations(LauncherHost *launcher, QWidget *parent);
// Under the recent conversations, while the gallery shows (App/GalleryViews.cpp).
QWidget *makeGalleryGetStartedCard(AppState *app, QWidget *parent);
// The word about the last run (App/SystemViews.cpp).
QWidget *makeLastRunBar(AppState *app, QWidget *parent);
// The foot of the update rows (App/OnboardingViews.cpp).
QWidget *makeUpdateBar(AppState *app, QWidget *parent);
// The face of a live spoken conversation, and the top row's talk button (App/CommandCenterViews.cpp).
QWidget *makeCommandCenterDock(AppState *app, QWidget *parent);
QWidget *makeCommandCenterToolbarButton(AppState *app, QWidget *parent);

// Pages of the settings window.
// App/KeyboardViews.cpp
QWidget *makeKeyboardSettings(AppState *app, QWidget *parent);
// App/ShelfSettingsView.cpp
QWidget *makeShelfSettings(AppState *app, QWidget *parent);
// App/PublishingViews.cpp
QWidget *makeSharingSettings(AppState *app, QWidget *parent);

// The covering screens: recovery while it has a reason to show (App/SystemViews.cpp), and the
// first-run walk-through (App/OnboardingViews.cpp).
QWidget *makeRecoveryScreen(AppState *app, QWidget *parent);
QWidget *makeOnboardingView(AppState *app, QWidget *parent);
// The sheets on the recovery's flags (App/SystemViews.cpp).
QWidget *makeReportSheet(AppState *app, QWidget *parent);
QWidget *makeResetSheet(AppState *app, QWidget *parent);

// The tray icon and its menu over the state (App/SystemViews.cpp).
TrayMenu *makeTrayMenu(AppState *app, QObject *parent);
// The application's views that the gallery's samples show, for this state (App/GalleryViews.cpp).
GalleryAppViews galleryAppViews(AppState *app);
// The shelf's windows, which follow the state's shelf (App/ShelfViews.cpp).
QObject *makeShelfWindows(AppState *app, QObject *parent);

} // namespace quorvel
