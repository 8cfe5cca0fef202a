#pragma once

// The parts of the application that are set in from above their layer: the views that later
// parts supply (LaterViews), the first-run screen and dictation's recognizer.
// main() and the tests' running application install them through the same function, so a
// test runs the application with every feature, as a person does.

#include <QStringList>

namespace quorvel {

class AppState;

// Sets every maker and hook; again is harmless. Dictation takes its recognizer when the state
// is made, so this comes before the application state.
void installApplicationParts();

// The hooks and makers still unset in an assembled application whose main window has been
// shown, by name; none once everything is wired. The application logs them at launch and the tests of
// the running application fail on any.
QStringList missingHooks(const AppState &app);
// Every hook that missingHooks looks at, set or not, as "Owner::member".
QStringList hookNames(const AppState &app);

} // namespace quorvel
