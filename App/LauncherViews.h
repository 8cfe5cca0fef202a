#pragma once

// The launcher's and the past conversations' views over the application state: the New
// Session sheet, the start screen, the conversation detail and the sidebar's recent
// conversations are made over it (App/AppViews.h).

namespace quorvel {

class AppState;
class LauncherHost;

// The one host of these views for the application state.
LauncherHost *launcherHost(AppState *app);

} // namespace quorvel
