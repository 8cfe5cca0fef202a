#pragma once

// SIGTERM, SIGHUP and SIGINT quit the application the ordinary way (aboutToQuit runs), so a
// logout or a `kill` is a clean quit. The handler only writes a byte to a pipe; the main
// thread reads it through a socket notifier.

class QObject;

namespace quorvel {

// Once per process, after the application object exists.
void installQuitSignals(QObject *application);

} // namespace quorvel
