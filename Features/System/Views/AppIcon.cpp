#include "Features/System/Views/AppIcon.h"

namespace quorvel::AppIcon {

QIcon icon()
{
    QIcon icon;
    // The pictures first, each for its own size; the SVG for every other size.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512})
        icon.addFile(QStringLiteral(":/AppIcon/hicolor/%1x%1/apps/quorvel-desktop.png").arg(size), QSize(size, size));
    icon.addFile(QStringLiteral(":/AppIcon/quorvel-desktop.svg"));
    return icon;
}

} // namespace quorvel::AppIcon
