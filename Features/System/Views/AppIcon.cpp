#include "Features/System/Views/AppIcon.h"

namespace quorvel::AppIcon {

QIcon icon()
{
    QIcon icon;
    // Up to 256 pixels: every size an icon is given goes into each window's _NET_WM_ICON, so
    // a 1024-pixel one would put megabytes on every window.
    for (const int size : sizes)
        icon.addFile(QStringLiteral(":/AppIcon/hicolor/%1x%1/apps/quorvel-desktop.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace quorvel::AppIcon
