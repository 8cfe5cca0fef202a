#pragma once

// The launcher's and the past conversations' views over the application state: the New
// Session sheet, the start screen, the conversation detail and the sidebar's recent
// conversations are made over it (App/AppViews.h).
// Of the application it uses: `folders()`, `links()`, `presentation()`, `runtime()`, `selection()`.

namespace quorvel {

class Application;
class LauncherHost;

// The host of these views over the application state, the state's child; the application
// makes one (App/AppHosts.h) and hands it to each of them.
LauncherHost *makeLauncherHost(Application *app);

} // namespace quorvel
