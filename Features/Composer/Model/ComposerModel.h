#pragma once

// The state of one session's composer and its send path, without widgets: the typed text
// (shared with every other composer of the session through the link's drafts), the walk
// through the prompt history, the chips the person dismissed, what may be sent, and how an
// assembled prompt leaves: through the outbox, after switching to plan mode, or as feedback
// on the plan the agent waits on.

#include "Features/Composer/Model/ComposerAttachments.h"
#include "Features/Composer/Model/PromptAssembly.h"
#include "Features/Composer/Model/PromptHistory.h"
#include "Link/SessionDrafts.h"
#include "Protocol/TerminalScreen.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace quorvel {

// The session as the composer reads it.
struct ComposerSession {
    QString id;
    QString agent;       // raw agent name: "claude", "codex", "shell", ...
    QString displayName; // the title, else the name
    bool ended = false;
    bool working = false;
    bool hasBackgroundWork = false;
    bool planning = false;
};

// A share-link comment queued for the session's next prompt.
struct QueuedComment {
    QString threadId;
    bool onCanvas = false; // the comment is on a published canvas
};

// What the composer reads from and does to the rest of the application: the session's link,
// the central state and the canvas, plan and comment features. The composer's view supplies
// it; everything runs on the main thread.
class ComposerEnvironment {
public:
    virtual ~ComposerEnvironment() = default;

    // ---- reads ------------------------------------------------------------------------------
    virtual ComposerSession session() const = 0;
    virtual bool connected() const = 0;
    // The session's plan tab is the front tool of the focused group.
    virtual bool showsPlan() const = 0;
    // The computer offers plans and the session's agent supports plan mode.
    virtual bool planModeOffered() const = 0;
    // The agent's screen asks whether to trust the folder.
    virtual bool showsTrustPrompt() const = 0;
    // Dictation runs for this session.
    virtual bool isListening() const = 0;
    virtual bool wantsPlanMode(const QString &text) const = 0;
    virtual bool isDesignRequest(const QString &text) const = 0;
    // The annotation marks of the group's canvas, and whether this session takes its picks.
    virtual QStringList canvasMarkIds() const = 0;
    virtual bool isDesignSession() const = 0;
    // In queue order; the composer ignores them for an ended session.
    virtual std::vector<QueuedComment> queuedComments() const = 0;
    // The shown name of the group's canvas tab; none when the group has none.
    virtual std::optional<QString> canvasTabName() const = 0;
    // The local service's version decides whether prompts may hold line breaks.
    virtual std::optional<QString> localDaemonVersion() const = 0;

    // ---- effects of a send --------------------------------------------------------------
    virtual void touchRecent() = 0;
    // Finds or opens the canvas and answers its design-canvas block: a new canvas for a
    // design request with nothing to build on, else the group's canvas (brought forward
    // when it is not shown) under `chipName`.
    virtual QString designBlock(bool startsNewCanvas, const QString &chipName) = 0;
    // The share-comments block of these queued comments; none for none.
    virtual std::optional<QString> shareCommentsText(const QStringList &threadIds) const = 0;
    // Answers the open plan prompt with the feedback; false when there is none.
    virtual bool sendPlanFeedback(const QString &feedback) = 0;
    virtual void enqueue(const QString &text) = 0;
    virtual QCoro::Task<bool> enterPlanMode() = 0;
    // Board pictures, their uploads and the annotations block of the marks.
    virtual QCoro::Task<QString> annotationsBlock(QStringList markIds) = 0;
    virtual void markAnnotationsSent(const QStringList &markIds) = 0;
    // Takes these comments out of the session's queue.
    virtual void takeComments(const QStringList &threadIds) = 0;
    // Straight to the connection; dropped when there is none.
    virtual void sendKey(KeyName key) = 0;
};

class ComposerModel : public QObject {
    Q_OBJECT

public:
    ComposerModel(std::shared_ptr<ComposerEnvironment> env, PromptHistory *history, SessionDrafts *drafts,
                  ComposerAttachments *attachments, QString text, QObject *parent = nullptr);

    ComposerEnvironment &environment() const { return *m_env; }
    ComposerAttachments *attachments() const { return m_attachments; }

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    const PromptHistory::Walk &walk() const { return m_walk; }
    bool planDismissed() const { return m_planDismissed; }
    bool planModeDismissed() const { return m_planModeDismissed; }
    bool designDismissed() const { return m_designDismissed; }
    bool sendingMarks() const { return m_sendingMarks; }
    // A sentence for the person when a send could not go as asked; none otherwise.
    const std::optional<QString> &notice() const { return m_notice; }
    void dismissNotice();

    void dismissPlan();
    void dismissPlanMode();
    void dismissDesign();
    // The plan tab came to the front (true) or left it.
    void planShownChanged(bool shown);

    // Dictated text: appended after one space.
    void appendSpoken(const QString &spoken);
    // Text handed over by another view: appended after one line break.
    void appendHandedDraft(const QString &handed);

    // Up and down arrows on the edge lines; true when the text was replaced.
    bool historyBack();
    bool historyForward();

    // ---- derived ------------------------------------------------------------------------
    bool showsPlanChip() const;
    bool showsPlanModeChip() const;
    bool showsCanvasChip() const;
    QStringList marksToSend() const;
    bool startsNewCanvas() const;
    QString canvasChipName() const;
    bool hasChips() const;
    bool canSend() const;
    bool showsStop() const;
    bool holdsDraft() const;
    QString placeholder() const;
    // The comments that go with the next prompt (none for an ended session).
    std::vector<QueuedComment> comments() const;

    // ---- actions ------------------------------------------------------------------------
    void send();
    void stop();
    void resetAfterSend();

signals:
    void textChanged();
    void walkChanged();
    void stateChanged();

private:
    // What one send took, so that what arrives while it is prepared stays for the next one.
    struct Taken {
        QString text;
        std::vector<QUuid> attachments;
        std::vector<QUuid> elements;
        QStringList comments;
    };
    Taken takenNow(const QStringList &comments) const;
    void resetAfter(const Taken &taken);
    void resetWalk();
    void ordinaryWay(const QString &prompt, const QStringList &blocks, bool multiLine,
                     const QStringList &images, const QStringList &files, const QStringList &comments);
    void setFlag(bool &flag, bool value);
    void adoptDraft();

    std::shared_ptr<ComposerEnvironment> m_env;
    QPointer<PromptHistory> m_history;
    QPointer<SessionDrafts> m_drafts;
    ComposerAttachments *m_attachments;
    QString m_sessionId;

    QString m_text;
    PromptHistory::Walk m_walk;
    bool m_planDismissed = false;
    bool m_planModeDismissed = false;
    bool m_designDismissed = false;
    bool m_sendingMarks = false;
    std::optional<QString> m_notice;
};

} // namespace quorvel
