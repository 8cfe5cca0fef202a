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
    // A link a responder in this process serves reaches no service on this computer.
    if (!link || link != localLink() || link->responder())
        return std::nullopt;
    return localDaemon();
}

} // namespace quorvel
