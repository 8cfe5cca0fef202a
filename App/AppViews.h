#pragma once

// The application's own views over its state: each is made where its feature meets the state
// (the file named beside it), and the windows, menus and layers call the maker they need.
// Of the application it uses nothing itself: it declares the makers of the views that read it.

#include <QWidget>

#include <functional>

namespace quorvel {

class Application;
class ComputersContext;
class LauncherHost;
class TrayMenu;
struct GalleryAppViews;

// How a layer or sheet is made over the state, for the code that presents any of them.
using MakeView = std::function<QWidget *(Application *, QWidget *parent)>;

// The palettes over the workspace (App/SearchViews.cpp, App/KeyboardViews.cpp).
QWidget *makeSearchPalette(Application *app, QWidget *parent);
QWidget *makeShortcutSheet(Application *app, QWidget *parent);

// The sheets on the main window.
// App/LauncherViews.cpp
QWidget *makeNewSessionSheet(LauncherHost *launcher, QWidget *parent);
// App/PublishingViews.cpp
QWidget *makePublishedLinksSheet(Application *app, QWidget *parent);
// App/AppComputersContext.cpp; the computer sheets share one context (AppHosts::computerSheets).
QWidget *makePairPhoneSheet(Application *app, QWidget *parent);
QWidget *makeAddComputerSheet(ComputersContext *sheets, QWidget *parent);
QWidget *makeComputerRestyleSheet(Application *app, ComputersContext *sheets, QWidget *parent);
// App/CommandCenterViews.cpp
QWidget *makeCommandCenterSettingsSheet(Application *app, QWidget *parent);

// What the sessions area shows in place of the group panes.
// App/GalleryViews.cpp
QWidget *makeComponentGallery(Application *app, QWidget *parent);
// App/CommandCenterViews.cpp
QWidget *makeCommandCenterPage(Application *app, QWidget *parent);
// App/LauncherViews.cpp
QWidget *makeConversationDetail(LauncherHost *launcher, QWidget *parent);
QWidget *makeStartSessionArea(LauncherHost *launcher, QWidget *parent);

// The sidebar's foot, top to bottom.
// The recent conversations (App/LauncherViews.cpp).
QWidget *makeRecentConversations(LauncherHost *launcher, QWidget *parent);
// Under the recent conversations, while the gallery shows (App/GalleryViews.cpp).
QWidget *makeGalleryGetStartedCard(Application *app, QWidget *parent);
// The word about the last run (App/SystemViews.cpp).
QWidget *makeLastRunBar(Application *app, QWidget *parent);
// The foot of the update rows (App/OnboardingViews.cpp).
QWidget *makeUpdateBar(Application *app, QWidget *parent);
// The face of a live spoken conversation, and the top row's talk button (App/CommandCenterViews.cpp).
QWidget *makeCommandCenterDock(Application *app, QWidget *parent);
QWidget *makeCommandCenterToolbarButton(Application *app, QWidget *parent);

// Pages of the settings window.
// App/KeyboardViews.cpp
QWidget *makeKeyboardSettings(Application *app, QWidget *parent);
// App/ShelfSettingsView.cpp
QWidget *makeShelfSettings(Application *app, QWidget *parent);
// App/PublishingViews.cpp
QWidget *makeSharingSettings(Application *app, QWidget *parent);

// The covering screens: recovery while it has a reason to show (App/SystemViews.cpp), and the
// first-run walk-through (App/OnboardingViews.cpp).
QWidget *makeRecoveryScreen(Application *app, QWidget *parent);
QWidget *makeOnboardingView(Application *app, QWidget *parent);
// The sheets on the recovery's flags (App/SystemViews.cpp).
QWidget *makeReportSheet(Application *app, QWidget *parent);
QWidget *makeResetSheet(Application *app, QWidget *parent);

// The tray icon and its menu over the state (App/SystemViews.cpp).
TrayMenu *makeTrayMenu(Application *app, QObject *parent);
// The application's views that the gallery's samples show, for this state (App/GalleryViews.cpp).
GalleryAppViews galleryAppViews(Application *app);
// The shelf's windows, which follow the state's shelf (App/ShelfViews.cpp).
QObject *makeShelfWindows(Application *app, QObject *parent);

} // namespace quorvel
