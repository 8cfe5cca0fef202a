#pragma once

// What a session's composer asks of the application beyond its session's link: the plan in
// front, the canvas and design, share-link comments, the recent sessions, the attachment
// inbox, the local service's version, dictation and the keymap. The application implements
// it once over its state (App/AppComposerHost.h) for the panes and the browser's chat alike;
// tests do the same.

#include "Features/Canvas/Model/CanvasAnnotate.h"
#include "Features/Comments/Model/QueuedShareComment.h"
#include "Features/Composer/Model/PendingAttachment.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <optional>
#include <vector>

namespace quorvel {

class Dictation;
class KeymapSettings;
class MacLink;

namespace views {

class ComposerHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The application's dictation; none: the composer shows no microphone.
    virtual Dictation *dictation() const = 0;
    // The shortcut shown in the Stop tooltip.
    virtual KeymapSettings *keymap() const = 0;
    // Whether a prompt may keep its line breaks is the local service's version, whichever
    // computer runs the session.
    virtual std::optional<QString> localDaemonVersion() const = 0;
    // The session runs on this computer, so files may go by path.
    virtual bool sessionIsLocal(MacLink *link, const QString &sessionId) const = 0;
    virtual void touchRecent(const QString &sessionId) = 0;

    // ---- plans ------------------------------------------------------------------------------
    // The session's plan tab is the front tool of the focused group.
    virtual bool showsPlan(MacLink *link, const QString &sessionId) const = 0;
    virtual bool wantsPlanMode(const QString &text) const = 0;
    // Answers the session's open plan prompt; false when there is none to answer now.
    virtual bool sendPlanFeedback(const QString &sessionId, const QString &feedback) = 0;

    // ---- the group's canvas -----------------------------------------------------------------
    virtual bool isDesignRequest(const QString &text) const = 0;
    // The session is the design session of its group's canvas.
    virtual bool isDesignSession(MacLink *link, const QString &sessionId) const = 0;
    // The group canvas's marks as the page reported them, and the page's remove and clear.
    virtual std::vector<CanvasAnnotate::Mark> canvasMarks(MacLink *link, const QString &sessionId) const = 0;
    virtual void removeMark(MacLink *link, const QString &sessionId, const QString &markId) = 0;
    virtual void clearMarks(MacLink *link, const QString &sessionId) = 0;
    // The folder of the canvas the next prompt designs on, for the canvas chip's help.
    virtual std::optional<QString> canvasFolder(MacLink *link, const QString &sessionId) const = 0;
    virtual std::optional<QString> canvasTabName(MacLink *link, const QString &sessionId) const = 0;
    virtual QString designBlock(MacLink *link, const QString &sessionId, bool startsNewCanvas, const QString &chipName) = 0;
    virtual QCoro::Task<QString> annotationsBlock(MacLink *link, const QString &sessionId, QStringList markIds) = 0;
    virtual void markAnnotationsSent(MacLink *link, const QString &sessionId, const QStringList &markIds) = 0;

    // ---- share-link comments ----------------------------------------------------------------
    // The session's queued threads, in queue order.
    virtual std::vector<QueuedShareComment> queuedShareComments(const QString &sessionId) const = 0;
    virtual std::optional<QString> shareCommentsText(const QString &sessionId, const QStringList &threadIds) const = 0;
    // A message took these threads out of the queue.
    virtual void takeComments(const QString &sessionId, const QStringList &threadIds) = 0;
    // The person removed the thread's chip.
    virtual void unqueueComment(const QString &sessionId, const QString &threadId) = 0;

    // ---- the attachment inbox ---------------------------------------------------------------
    // The session's waiting attachments, taken out of the inbox.
    virtual std::vector<PendingAttachment> takeAttachments(const QString &sessionId) = 0;
    // An item dropped on the session's pane, put into the inbox for whichever composer of the
    // session takes attachments now.
    virtual void queueAttachment(const QString &sessionId, PendingAttachment item) = 0;

Q_SIGNALS:
    // The queues of share-link comments changed.
    void queuedShareCommentsChanged();
};

} // namespace views
} // namespace quorvel
