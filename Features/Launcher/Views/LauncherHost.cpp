#include "Features/Launcher/Views/LauncherHost.h"

#include "Link/MacLink.h"

#include <algorithm>

namespace quorvel {

std::vector<Conversation> newestResumable(const MacLink *link)
{
    std::vector<Conversation> out;
    if (!link)
        return out;
    for (const Conversation &c : link->resumableConversations().value_or(std::vector<Conversation> {}))
        if (!c.isArchived())
            out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](const Conversation &a, const Conversation &b) { return a.updatedAt > b.updatedAt; });
    return out;
}

std::optional<LocalDaemon> LauncherHost::daemonFor(MacLink *link) const
{
    if (!link || link != localLink() || link->isDemo())
        return std::nullopt;
    return localDaemon();
}

} // namespace quorvel
