#pragma once

// The parts of the application that are set in from above their layer: the keyboard's focus
// ring.
// main() and the tests' running application install them through the same function, so a
// test runs the application with every feature, as a person does.

#include <QStringList>

namespace quorvel {

class AppState;

// Sets every hook; again is harmless. It comes before the application state.
void installApplicationParts();

// The hooks still unset in an assembled application whose main window has been
// shown, by name; none once everything is wired. The application logs them at launch and the tests of
// the running application fail on any.
QStringList missingHooks(const AppState &app);
// Every hook that missingHooks looks at, set or not, as "Owner::member".
QStringList hookNames(const AppState &app);

} // namespace quorvel
