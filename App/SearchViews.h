#pragma once

// Of the application it uses: `canvases()`, `folders()`, `keymap()`, `links()`, `presentation()`,
// `runtime()`, `selection()`, `toolbox()`.

#include <QString>

namespace quorvel {

class Application;
class MacLink;


// A new session in a folder of the shown computer, with the folder's last agent and a name no
// live session has; a refusal opens the New Session sheet in its new-group mode.
void startSessionInFolder(Application *app, const QString &path);

} // namespace quorvel
