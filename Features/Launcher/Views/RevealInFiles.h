#pragma once

// "Show in Files": asks the desktop's file manager on the session bus to show the folder
// (org.freedesktop.FileManager1.ShowItems); when nobody answers, opens its parent folder.

#include <QString>

namespace quorvel {

// `path` in display form; a leading "~" is this computer's home folder.
void revealInFiles(const QString &path);

} // namespace quorvel
