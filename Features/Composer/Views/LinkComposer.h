#pragma once

// A composer's surroundings on a session's link: what the composer model reads and does,
// answered from the link where the link knows, and from hooks that the application state
// supplies for the rest (plans in front, canvas and design, share-link comments, recent
// sessions, the local service's version). A hook left empty answers "nothing there".

#include "Features/Canvas/Model/CanvasAnnotate.h"
#include "Features/Comments/Model/QueuedShareComment.h"
#include "Features/Composer/Model/ComposerAttachments.h"
#include "Features/Composer/Model/ComposerModel.h"
#include "Features/Composer/Model/PendingAttachment.h"
#include "Link/SessionDrafts.h"
#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/Voice/Model/Dictation.h"
#include "Link/MacLink.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvel::views {

struct ComposerHooks {
    // The application's dictation; none: the composer shows no microphone.
    QPointer<Dictation> dictation;
    std::function<bool()> showsPlan;
    std::function<bool(const QString &)> wantsPlanMode;
    std::function<bool(const QString &)> isDesignRequest;
    std::function<QStringList()> canvasMarkIds;
    // The group canvas's marks as the page reported them, and the page's remove and clear.
    std::function<std::vector<CanvasAnnotate::Mark>()> canvasMarks;
    std::function<void(const QString &markId)> removeMark;
    std::function<void()> clearMarks;
    // The folder of the canvas the next prompt designs on, for the canvas chip's help.
    std::function<std::optional<QString>()> canvasFolder;
    std::function<bool()> isDesignSession;
    std::function<std::vector<QueuedComment>()> queuedComments;
    // The queued share-link threads themselves, for their chips.
    std::function<std::vector<QueuedShareComment>()> queuedShareComments;
    // Calls the function, while the receiver lives, after each change of that queue.
    std::function<void(QObject *receiver, std::function<void()>)> watchShareComments;
    std::function<std::optional<QString>()> canvasTabName;
    std::function<std::optional<QString>()> localDaemonVersion;
    std::function<bool()> isListening;
    std::function<void()> touchRecent;
    std::function<QString(bool startsNewCanvas, const QString &chipName)> designBlock;
    std::function<std::optional<QString>(const QStringList &threadIds)> shareCommentsText;
    // Answers the open plan prompt; empty: the link's own open plan prompt is answered.
    std::function<bool(const QString &feedback)> sendPlanFeedback;
    std::function<QCoro::Task<QString>(QStringList markIds)> annotationsBlock;
    std::function<void(const QStringList &markIds)> markAnnotationsSent;
    std::function<void(const QStringList &threadIds)> takeComments;
    // The session runs on this computer, so files may go by path.
    std::function<bool()> sessionIsLocal;

    // ---- the view's own neighbours ----------------------------------------------------------
    // The pane's selection follows the composer's focus.
    std::function<void()> select;
    // The session's waiting attachments, taken out of the application's inbox.
    std::function<std::vector<PendingAttachment>()> takeAttachments;
    // An item dropped on the session's pane, put into the application's inbox for whichever
    // composer of the session takes attachments now.
    std::function<void(PendingAttachment)> queueAttachment;
    // Removing a queued share comment's chip.
    std::function<void(const QString &threadId)> unqueueComment;
    // The shortcut shown in the Stop tooltip.
    QPointer<KeymapSettings> keymap;
};

class LinkComposerEnvironment : public ComposerEnvironment {
public:
    LinkComposerEnvironment(MacLink *link, QString sessionId, ComposerHooks hooks);

    MacLink *link() const { return m_link; }
    const ComposerHooks &hooks() const { return m_hooks; }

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
    ComposerHooks m_hooks;
};

// The unsent texts of a link's sessions, kept with the link for as long as it lives.
SessionDrafts *sessionDrafts(MacLink *link);

// Encoding off the main thread and uploads to the session's computer through its link.
AttachmentUplink linkUplink(MacLink *link, QString sessionId, std::function<bool()> sessionIsLocal);

} // namespace quorvel::views
