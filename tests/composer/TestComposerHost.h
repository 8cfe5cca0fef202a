/*
 * Answers a composer's questions from public fields that a test fills beforehand, and keeps a
 * trace of some of its requests in fields the test reads afterwards. Answers without a field are
 * fixed at null, empty or false, and requests without a record do nothing. The link and session
 * arguments are ignored, so one object holds the state of a single pretend session. Attachments
 * make a round trip: a queued item is stored here, and the taker, if set, is told at once to
 * collect it.
 */
#pragma once

// A composer's host as a test sets it up: plain values it answers from, and a record of
// what the composer asked it to do.

#include "Features/Composer/Views/ComposerHost.h"
#include "Features/Composer/Views/PaneComposer.h"

#include <QPointer>

#include <utility>

namespace quorvel::test {

class TestComposerHost : public views::ComposerHost {
public:
    using ComposerHost::ComposerHost;

    Dictation *dictation() const override { return nullptr; }
    KeymapSettings *keymap() const override { return nullptr; }
    std::optional<QString> localDaemonVersion() const override { return std::nullopt; }
    bool sessionIsLocal(MacLink *, const QString &) const override { return local; }
    void touchRecent(const QString &) override {}

    bool showsPlan(MacLink *, const QString &) const override { return plan; }
    bool wantsPlanMode(const QString &) const override { return false; }
    bool sendPlanFeedback(const QString &, const QString &) override { return false; }

    // With design on, a text that names it is a design request.
    bool isDesignRequest(const QString &text) const override { return design && text.contains(QStringLiteral("design")); }
    bool isDesignSession(MacLink *, const QString &) const override { return design; }
    std::vector<CanvasAnnotate::Mark> canvasMarks(MacLink *, const QString &) const override { return marks; }
    // Notes the id but leaves `marks` alone, so `canvasMarks` still returns the mark afterwards.
    void removeMark(MacLink *, const QString &, const QString &markId) override { removed << markId; }
    void clearMarks(MacLink *, const QString &) override { ++cleared; }
    std::optional<QString> canvasFolder(MacLink *, const QString &) const override { return folder; }
    std::optional<QString> canvasTabName(MacLink *, const QString &) const override { return canvasTab; }
    QString designBlock(MacLink *, const QString &, bool, const QString &) override { return {}; }
    // The `co_return` makes this body a coroutine; it yields an empty string without awaiting
    // anything.
    QCoro::Task<QString> annotationsBlock(MacLink *, const QString &, QStringList) override { co_return QString(); }
    void markAnnotationsSent(MacLink *, const QString &, const QStringList &) override {}

    std::vector<QueuedShareComment> queuedShareComments(const QString &) const override { return comments; }
    std::optional<QString> shareCommentsText(const QString &, const QStringList &) const override { return std::nullopt; }
    void takeComments(const QString &, const QStringList &) override {}
    void unqueueComment(const QString &, const QString &threadId) override
    {
        unqueued << threadId;
        // Unlike `removeMark`, this changes what the host answers next: every queued comment of
        // that thread goes.
        std::erase_if(comments, [&](const QueuedShareComment &c) { return c.thread.id == threadId; });
    }

    // The application's attachment inbox, as the test's own: a drop goes in, the composer
    // named the taker takes it out.
    std::vector<PendingAttachment> takeAttachments(const QString &) override { return std::exchange(inbox, {}); }
    void queueAttachment(const QString &, PendingAttachment item) override
    {
        // Stored before the taker is called, because `takeAttachments` hands over only what is
        // already in the inbox.
        inbox.push_back(std::move(item));
        if (taker)
            taker->takeInbox();
    }

    bool local = false;
    bool plan = false;
    bool design = false;
    std::vector<CanvasAnnotate::Mark> marks;
    QStringList removed;
    int cleared = 0;
    std::optional<QString> folder;
    std::optional<QString> canvasTab;
    std::vector<QueuedShareComment> comments;
    QStringList unqueued;
    std::vector<PendingAttachment> inbox;
    // Turns null when the composer is destroyed, so a later drop just stays in `inbox`.
    QPointer<views::PaneComposer> taker;
};

} // namespace quorvel::test
