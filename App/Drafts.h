#pragma once

// Drafts: what the composers hold that is not sent yet. Each session's draft text, handed
// between the composer and the other views that write into it (the changes view), and the
// attachments waiting for a session's composer (a canvas element, a browser's picked text or
// picture), which the composer takes when the inbox's revision rises.
//
// Observation: each property has its own change signal. A write of a value equal to the stored
// one stores it and notifies nobody; collections changed in place and the revision always
// notify. Everything runs on the main thread.

#include "Features/Composer/Model/PendingAttachment.h"
#include "Protocol/Observation.h"

#include <QObject>
#include <QString>

#include <map>
#include <utility>
#include <vector>

namespace quorvel {

class Drafts final : public QObject {
    Q_OBJECT

public:
    explicit Drafts(QObject *parent = nullptr) : QObject(parent) {}

    // ---- drafts by session -----------------------------------------------------------------------
    const std::map<QString, QString> &composerDrafts() const { return m_composerDrafts; }
    void setComposerDrafts(const std::map<QString, QString> &value) { setIfChanged(m_composerDrafts, value, this, &Drafts::composerDraftsChanged); }
    // Changed in place: always notifies.
    template <class F> void changeComposerDrafts(F &&f) { std::forward<F>(f)(m_composerDrafts); Q_EMIT composerDraftsChanged(); }

    // ---- the attachment inbox --------------------------------------------------------------------
    const std::map<QString, std::vector<PendingAttachment>> &attachmentInbox() const { return m_attachmentInbox; }
    void setAttachmentInbox(const std::map<QString, std::vector<PendingAttachment>> &value) { setIfChanged(m_attachmentInbox, value, this, &Drafts::attachmentInboxChanged); }
    // Changed in place: always notifies.
    template <class F> void changeAttachmentInbox(F &&f) { std::forward<F>(f)(m_attachmentInbox); Q_EMIT attachmentInboxChanged(); }
    int attachmentInboxRevision() const { return m_attachmentInboxRevision; }
    void bumpAttachmentInboxRevision() { ++m_attachmentInboxRevision; Q_EMIT attachmentInboxRevisionChanged(); }
    // Appends to the session's waiting attachments, then raises the inbox revision.
    void queueAttachment(PendingAttachment attachment, const QString &sessionId);
    // Removes the session's waiting attachments and answers them; empty when there are none.
    std::vector<PendingAttachment> takeAttachments(const QString &sessionId);

Q_SIGNALS:
    void composerDraftsChanged();
    void attachmentInboxChanged();
    void attachmentInboxRevisionChanged();

private:
    std::map<QString, QString> m_composerDrafts;
    std::map<QString, std::vector<PendingAttachment>> m_attachmentInbox;
    int m_attachmentInboxRevision = 0;
};

} // namespace quorvel
