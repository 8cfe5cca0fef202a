/*
 * Holds attachments per session until they are taken: queueing signals the changed map first and
 * the raised revision second, while taking signals the map alone.
 */
#include "App/Drafts.h"

namespace quorvel {

void Drafts::queueAttachment(PendingAttachment attachment, const QString &sessionId)
{
    changeAttachmentInbox([&](auto &inbox) { inbox[sessionId].push_back(std::move(attachment)); });
    bumpAttachmentInboxRevision();
}

std::vector<PendingAttachment> Drafts::takeAttachments(const QString &sessionId)
{
    const auto it = m_attachmentInbox.find(sessionId);
    if (it == m_attachmentInbox.end())
        return {};
    // Moved out first, because the erase below destroys the entry.
    std::vector<PendingAttachment> taken = std::move(it->second);
    changeAttachmentInbox([&](auto &inbox) { inbox.erase(sessionId); });
    return taken;
}

} // namespace quorvel
