#pragma once

// The composers' host over the application state: one for every session's composer, in the
// panes and in the browser's chat.
// Of the application it uses: `canvases()`, `comments()`, `dictation()`, `drafts()`, `keymap()`,
// `links()`, `plans()`, `runtime()`, `selection()`.

#include "Features/Composer/Views/ComposerHost.h"
#include "Features/Toolbox/Model/ToolboxRefs.h"

namespace quorvel {

class Application;
class CanvasController;
class CommentsController;
class Drafts;
class Links;
class PlansController;
class Runtime;
class Selection;
class ToolboxController;

class AppComposerHost final : public views::ComposerHost {
    Q_OBJECT
public:
    explicit AppComposerHost(Application *app);

    Dictation *dictation() const override;
    KeymapSettings *keymap() const override;
    std::optional<QString> localDaemonVersion() const override;
    bool sessionIsLocal(MacLink *link, const QString &sessionId) const override;
    void touchRecent(const QString &sessionId) override;

    bool showsPlan(MacLink *link, const QString &sessionId) const override;
    bool wantsPlanMode(const QString &text) const override;
    bool sendPlanFeedback(const QString &sessionId, const QString &feedback) override;

    bool isDesignRequest(const QString &text) const override;
    bool isDesignSession(MacLink *link, const QString &sessionId) const override;
    std::vector<CanvasAnnotate::Mark> canvasMarks(MacLink *link, const QString &sessionId) const override;
    void removeMark(MacLink *link, const QString &sessionId, const QString &markId) override;
    void clearMarks(MacLink *link, const QString &sessionId) override;
    std::optional<QString> canvasFolder(MacLink *link, const QString &sessionId) const override;
    std::optional<QString> canvasTabName(MacLink *link, const QString &sessionId) const override;
    QString designBlock(MacLink *link, const QString &sessionId, bool startsNewCanvas, const QString &chipName) override;
    QCoro::Task<QString> annotationsBlock(MacLink *link, const QString &sessionId, QStringList markIds) override;
    void markAnnotationsSent(MacLink *link, const QString &sessionId, const QStringList &markIds) override;

    std::vector<QueuedShareComment> queuedShareComments(const QString &sessionId) const override;
    std::optional<QString> shareCommentsText(const QString &sessionId, const QStringList &threadIds) const override;
    void takeComments(const QString &sessionId, const QStringList &threadIds) override;
    void unqueueComment(const QString &sessionId, const QString &threadId) override;

    std::vector<PendingAttachment> takeAttachments(const QString &sessionId) override;
    void queueAttachment(const QString &sessionId, PendingAttachment item) override;

private:
    // The canvas the next prompt designs on: the one the first of the session's queued comments
    // that is on a canvas was sent from, while the group shows it, else the group's canvas.
    std::optional<ToolTab> designCanvas(const QString &group, const QString &sessionId) const;

    Links &m_links;
    Selection &m_selection;
    Runtime &m_runtime;
    Drafts &m_drafts;
    Dictation &m_dictation;
    KeymapSettings &m_keymap;
    CommentsController &m_comments;
    PlansController &m_plans;
    CanvasController &m_canvases;
};

} // namespace quorvel
