#include "Features/Launcher/Views/LauncherHost.h"

#include "Link/MacLink.h"

namespace quorvel {

std::optional<LocalDaemon> LauncherHost::daemonFor(MacLink *link) const
{
    if (!link || link != localLink() || link->isDemo())
        return std::nullopt;
    return localDaemon();
}

} // namespace quorvel
