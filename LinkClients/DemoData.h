#pragma once

// DemoCanvas: the sample data set of demo mode and the component gallery. Sample sessions of
// two computers, their activity and terminal screens, canvas boards, plan files, git changes,
// past conversations, a folder tree, highlight pictures, share links and their comment
// threads, the voice providers, a typed command-center thread and its canned answer, open
// prompts and plan limits.
//
// Every member is static and pure: most take the current time from the caller, so the same
// data always looks recent, and each call builds fresh values.

#include "Features/Canvas/Model/MacCanvas.h"
#include "Protocol/Activity.h"
#include "Protocol/CanvasRecords.h"
#include "Protocol/ChangesRecords.h"
#include "Protocol/CommandCenterRecords.h"
#include "Protocol/CommentRecords.h"
#include "Protocol/ConversationRecords.h"
#include "Protocol/LimitRecords.h"
#include "Protocol/PlanRecords.h"
#include "Protocol/Prompt.h"
#include "Protocol/PublishingRecords.h"
#include "Protocol/Session.h"
#include "Protocol/TerminalScreen.h"
#include "Protocol/VoiceRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <map>
#include <optional>
#include <vector>

namespace quorvel {

class DemoCanvas {
public:
    DemoCanvas() = delete;

    // One sample canvas board.
    struct Board {
        QString file;
        QString name;
        int revision = 0;
        QString letter;
        int width = 0;
        int height = 0;
        QString html;
        bool operator==(const Board &) const = default;
    };

    // One session's sample activity, applied as a whole log when full.
    struct ActivityBatch {
        QString sessionId;
        std::vector<ActivityEntry> entries;
        bool full = true;
    };

    // The fixed clock of the sample boards: 2026-10-04 07:46:40 UTC.
    static QDateTime now();
    static constexpr std::chrono::milliseconds replyDelay {1400};
    // 2026-10-08 16:00:00 UTC.
    static QDateTime samplePlanDate();
    static QString planFolder() { return QStringLiteral("/Users/demo/.claude/plans"); }
    static QString websiteFolder() { return QStringLiteral("/Users/demo/projects/quorvel-website"); }
    static QString appFolder() { return QStringLiteral("/Users/demo/projects/quorvel"); }
    static QString homeFolder() { return QStringLiteral("/Users/demo"); }

    // ---- boards ---------------------------------------------------------------------------------
    static std::vector<Board> boards();
    // The sample board in the website project, a placeholder board elsewhere, else nothing.
    static std::optional<CanvasBoardFile> boardFile(const CanvasRef &ref, const QString &file);
    // A plain 1280 x 800 placeholder page headed by the board's display name.
    static QString boardPage(const QString &file);

    // ---- sessions and what they show ------------------------------------------------------------
    // Nine sessions of the computer "Demo Mac".
    static std::vector<Session> sessions(const QDateTime &now);
    // Four sessions of a second computer.
    static std::vector<Session> studioSessions(const QDateTime &now);
    // The same sessions, "qv-site" and "qv-api" with their git summaries.
    static std::vector<Session> withChanges(std::vector<Session> sessions);
    static std::vector<ActivityEntry> activityLog(const Session &session);
    // For every session whose agent is not "shell".
    static std::vector<ActivityBatch> activityLogs(const std::vector<Session> &sessions);
    // A welcome screen for every idle "claude" session.
    static std::vector<Screen> terminalScreens(const std::vector<Session> &sessions);
    static std::vector<ChangesList> changes(const QDateTime &now);
    // The one sample diff of "src/brand/held.ts" in "qv-site".
    static FileDiff sampleDiff();
    static std::vector<PlanFile> planFiles(const std::vector<Session> &sessions);
    static QString samplePlan();

    // ---- conversations and folders --------------------------------------------------------------
    static std::vector<Conversation> conversations(const QDateTime &now);
    // Four entries ending at the conversation's last update; nothing for an unknown id.
    static std::optional<std::vector<ActivityEntry>> activity(const QString &conversationId, const QDateTime &now);
    static std::map<QString, std::vector<QString>> folderTree();
    static FolderListing folders(const QString &path);

    // ---- pictures -------------------------------------------------------------------------------
    // (31 x hash + scalar) mod 65536 over the string's Unicode scalars.
    static int pictureHash(const QString &text);
    // A made-up app screenshot as PNG, the same for the same id; nothing when drawing fails.
    static std::optional<QByteArray> picture(const QString &id);

    // ---- share links, comments, voice ----------------------------------------------------------
    // Where the sample links point; real links come with their address from the service.
    static QString shareBase() { return QStringLiteral("https://share.quorvel.example"); }
    // Two canvas links: one live, one that failed to update.
    static std::vector<PublishedLink> publishedLinks(const QDateTime &now);
    // Three threads on the first sample link, on the first two of the board files.
    static std::map<QString, std::vector<CommentThread>> commentThreads(const QDateTime &now,
        const QStringList &boards = {QStringLiteral("R1A \u00B7 Home.html"), QStringLiteral("R1B \u00B7 Pricing.html")});
    // The name the owner's replies carry.
    static QString ownerName() { return QStringLiteral("Robin Vale"); }
    // OpenAI with a kept key, Google without one.
    static std::vector<VoiceProviderInfo> voiceProviders();

    // ---- prompts, limits, the typed thread ------------------------------------------------------
    static std::vector<Prompt> prompts(const QDateTime &now);
    // Those sample prompts whose session is among the given ones.
    static std::vector<Prompt> prompts(const std::vector<Session> &sessions, const QDateTime &now);
    static std::vector<PlanLimit> limits(const QDateTime &now);
    // Seventeen entries.
    static std::vector<CommandCenterEntry> commandCenterThread(const QDateTime &now);
    static CommandCenterEntry commandCenterReply(const QDateTime &at);
};

} // namespace quorvel
