#pragma once

// The application's icon as a file, for the desktop's notices: a notification server reads
// the icon from a file or an icon theme, never from the application's resources.

#include <QString>

namespace quorvel {

// The theme name of the icon and of the desktop entry.
inline const QString kAppIconName = QStringLiteral("quorvel-desktop");

// The 48-pixel picture the installed application carries (share/icons beside its bin
// folder), else a copy of the built-in one in the cache; empty when neither can be had.
// Worked out once per run.
QString appIconFile();

} // namespace quorvel
