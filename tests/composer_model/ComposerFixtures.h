/*
 * Stands in for the composer's environment with public fields that a test sets, and counters and
 * lists that it reads back after the model has acted. Most answers come straight from a field,
 * while the two coroutines finish later on the event loop, so a test has to let that loop run
 * before it checks their effects. Taking comments is the one call that also changes an answer: it
 * removes them from the queue the model reads.
 */
#pragma once

// A composer's surroundings for the tests: the session, the central state's answers and a
// record of what the composer asked the link, the canvas and the comments to do.

#include "Features/Composer/Model/ComposerModel.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QTimer>

#include <map>

namespace quorvel::test {

class TestEnvironment : public ComposerEnvironment {
public:
    ComposerSession s {QStringLiteral("s1"), QStringLiteral("claude"), QStringLiteral("Tidy the header"), false, false, false, false};
    bool isConnected = true;
    bool planShown = false;
    bool planOffered = false;
    bool trustPrompt = false;
    bool listening = false;
    bool designSession = false;
    QStringList marks;
    std::vector<QueuedComment> queued;
    std::optional<QString> canvasName;
    std::optional<QString> version = QStringLiteral("1.0.3");
    // Share-comments blocks by the thread ids they hold, joined with "+".
    std::map<QString, QString> shareTexts;
    QString design;
    QString annotations;
    bool openPlanPrompt = true;
    bool holdAnnotations = false;

    // What happened.
    int touched = 0;
    QStringList enqueued;
    QStringList feedback;
    QStringList designAsks;
    QStringList sentMarks;
    QStringList taken;
    std::vector<KeyName> keys;
    int planModeAsks = 0;
    std::function<void()> releaseAnnotations;

    ComposerSession session() const override { return s; }
    bool connected() const override { return isConnected; }
    bool showsPlan() const override { return planShown; }
    bool planModeOffered() const override { return planOffered; }
    bool showsTrustPrompt() const override { return trustPrompt; }
    bool isListening() const override { return listening; }
    // The trigger words are fixed: a text holding "plan first" asks for plan mode and one holding
    // "design" asks for a canvas, so test texts must avoid both unless they mean it.
    bool wantsPlanMode(const QString &text) const override { return text.contains(QStringLiteral("plan first")); }
    bool isDesignRequest(const QString &text) const override { return text.contains(QStringLiteral("design")); }
    QStringList canvasMarkIds() const override { return marks; }
    bool isDesignSession() const override { return designSession; }
    std::vector<QueuedComment> queuedComments() const override { return queued; }
    std::optional<QString> canvasTabName() const override { return canvasName; }
    std::optional<QString> localDaemonVersion() const override { return version; }

    void touchRecent() override { ++touched; }
    QString designBlock(bool startsNew, const QString &chipName) override
    {
        // Records the kind of request and the chip name in one string, for example "new:New
        // Canvas" or "tab:Board A".
        designAsks << (startsNew ? QStringLiteral("new:") : QStringLiteral("tab:")) + chipName;
        return design;
    }
    std::optional<QString> shareCommentsText(const QStringList &ids) const override
    {
        if (ids.isEmpty())
            return std::nullopt;
        // The key depends on the order of the ids: t1 then t2 looks up "t1+t2", never "t2+t1". An
        // unlisted combination gives nullopt, as an empty list does.
        const auto it = shareTexts.find(ids.join(QLatin1Char('+')));
        return it == shareTexts.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    bool sendPlanFeedback(const QString &text) override
    {
        // Refuses without recording anything, which lets a test see the model fall back to the
        // queue.
        if (!openPlanPrompt)
            return false;
        feedback << text;
        return true;
    }
    void enqueue(const QString &text) override { enqueued << text; }
    QCoro::Task<bool> enterPlanMode() override
    {
        ++planModeAsks;
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        co_return true;
    }
    QCoro::Task<QString> annotationsBlock(QStringList ids) override
    {
        if (holdAnnotations) {
            QTimer gate;
            gate.setSingleShot(true);
            // Captures a timer that lives in the suspended coroutine's frame, so it may be called
            // only while annotationsBlock is still waiting. Starting the timer with 0 resumes the
            // coroutine from the event loop, not inside the caller.
            releaseAnnotations = [&gate] { gate.start(0); };
            co_await qCoro(&gate, &QTimer::timeout);
        } else {
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        }
        co_return annotations;
    }
    void markAnnotationsSent(const QStringList &ids) override { sentMarks << ids; }
    void takeComments(const QStringList &ids) override
    {
        taken << ids;
        // Erases only the ids named, so a comment queued after the send began survives.
        std::erase_if(queued, [&](const QueuedComment &c) { return ids.contains(c.threadId); });
    }
    void sendKey(KeyName key) override { keys.push_back(key); }
};

} // namespace quorvel::test
