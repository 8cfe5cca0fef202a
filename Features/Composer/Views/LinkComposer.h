#pragma once

// A composer's surroundings on a session's link: what the composer model reads and does,
// answered from the link where the link knows, and from the composer's host for the rest
// (plans in front, canvas and design, share-link comments, recent sessions, the local
// service's version).

#include "Features/Composer/Model/ComposerAttachments.h"
#include "Features/Composer/Model/ComposerModel.h"
#include "Link/SessionDrafts.h"
#include "Features/Composer/Views/ComposerHost.h"
#include "Link/MacLink.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvel::views {

class LinkComposerEnvironment : public ComposerEnvironment {
public:
    // The application's host outlives its composers; should it go first, the host's part
    // answers "nothing there".
    LinkComposerEnvironment(MacLink *link, QString sessionId, ComposerHost *host);

    MacLink *link() const { return m_link; }
    ComposerHost *host() const { return m_host; }

    ComposerSession session() const override;
    bool connected() const override;
    bool showsPlan() const override;
    bool planModeOffered() const override;
    bool showsTrustPrompt() const override;
    bool isListening() const override;
    bool wantsPlanMode(const QString &text) const override;
    bool isDesignRequest(const QString &text) const override;
    QStringList canvasMarkIds() const override;
    bool isDesignSession() const override;
    std::vector<QueuedComment> queuedComments() const override;
    std::optional<QString> canvasTabName() const override;
    std::optional<QString> localDaemonVersion() const override;

    void touchRecent() override;
    QString designBlock(bool startsNewCanvas, const QString &chipName) override;
    std::optional<QString> shareCommentsText(const QStringList &threadIds) const override;
    bool sendPlanFeedback(const QString &feedback) override;
    void enqueue(const QString &text) override;
    QCoro::Task<bool> enterPlanMode() override;
    QCoro::Task<QString> annotationsBlock(QStringList markIds) override;
    void markAnnotationsSent(const QStringList &markIds) override;
    void takeComments(const QStringList &threadIds) override;
    void sendKey(KeyName key) override;

private:
    QPointer<MacLink> m_link;
    QString m_sessionId;
    QPointer<ComposerHost> m_host;
};

// The unsent texts of a link's sessions, kept with the link for as long as it lives.
SessionDrafts *sessionDrafts(MacLink *link);

// Encoding off the main thread and uploads to the session's computer through its link.
AttachmentUplink linkUplink(MacLink *link, QString sessionId, std::function<bool()> sessionIsLocal);

} // namespace quorvel::views
