#pragma once

// SIGTERM, SIGHUP and SIGINT quit the application the ordinary way (aboutToQuit runs), so a
// logout or a `kill` is a clean quit. The handler only writes a byte to a pipe; the main
// thread reads it through a socket notifier.

#include <functional>

class QObject;

namespace quorvel {

// Once per process, after the application object exists. `quitting` runs on the main thread
// before Qt closes any window, as the Quit command does: the windows that quitting closes are
// then told apart from windows the person closed.
void installQuitSignals(QObject *application, std::function<void()> quitting);

} // namespace quorvel
