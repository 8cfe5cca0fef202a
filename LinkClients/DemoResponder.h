#pragma once

// What makes a link a demo link: the state it is born with, its eight demo feature clients, and
// the answers it gives from the sample data (DemoCanvas) instead of a service.
//
// demoLink calls, in this order:
//   1. prepare(link)                  demo flag, session list counted as received, connected to
//                                     nothing with version "demo", the three sample agents and
//                                     the local answers;
//   2. clients(daemon, sessions, arguments, now, link)
//                                     the feature clients to put in place of the link's own (the
//                                     typed thread only when a launch switch asks for it);
//      highlights->board = boardLoader(link);
//   3. fill(link, sessions, prompts, now)
//                                     limits, sessions, prompts, activity and screens.

#include "Features/Changes/Model/MacChanges.h"
#include "Features/CommandCenter/Model/MacCommandCenterThread.h"
#include "Features/Comments/Model/MacComments.h"
#include "Features/Canvas/Model/MacCanvas.h"
#include "Features/Highlights/Model/MacHighlights.h"
#include "Features/Plans/Model/MacPlans.h"
#include "Features/Publishing/Model/MacPublishing.h"
#include "Features/Voice/Model/MacVoiceKeys.h"
#include "Link/MacLink.h"
#include "Protocol/DaemonInfo.h"
#include "Protocol/PairingRecords.h"

#include <QDateTime>
#include <QStringList>

#include <optional>
#include <vector>

namespace quorvel {

class DemoResponder {
public:
    DemoResponder() = delete;

    // The launch switches of the typed command center of a demo link.
    static inline const QString typedThreadSwitch = QStringLiteral("-QuorvelTypedTalkDemo");
    static inline const QString emptyThreadSwitch = QStringLiteral("-QuorvelTypedTalkDemoEmpty");
    // Where a demo upload says it saved the file: the folder, the session id, "/", the name.
    static inline const QString attachmentsFolder = QStringLiteral("/Users/demo/.quorvel/attachments/");

    // The eight demo feature clients, owned by the given parent. commandCenterThread is null
    // when no launch switch asks for a demo thread: the link keeps its own.
    struct Clients {
        MacVoiceKeys *voice = nullptr;
        MacCanvas *canvas = nullptr;
        MacPublishing *publishing = nullptr;
        MacComments *comments = nullptr;
        MacPlans *plans = nullptr;
        MacChanges *changes = nullptr;
        MacCommandCenterThread *commandCenterThread = nullptr;
        MacHighlights *highlights = nullptr;
    };

    // The record's id and name, version "demo", nothing else: no feature number is 1.
    static DaemonInfo daemonInfo(const PairedDaemon &daemon);
    // "claude", "codex" and "shell" as the sample computer offers them.
    static AgentCapabilities agents();
    // The entries the typed thread starts with, or nothing when neither switch is present.
    static std::optional<std::vector<CommandCenterEntry>> typedThread(const QString &daemonId, const QStringList &arguments,
        const QDateTime &now);

    static void prepare(MacLink &link);
    static Clients clients(const PairedDaemon &daemon, const std::vector<Session> &sessions, const QStringList &arguments,
        const QDateTime &now, QObject *parent);
    // Asks the link's canvas client for a board and answers its html; nothing once the link is
    // gone or when the board cannot be had.
    static MacHighlights::BoardLoader boardLoader(MacLink *link);
    static void fill(MacLink &link, const std::vector<Session> &sessions, const std::optional<std::vector<Prompt>> &prompts,
        const QDateTime &now);

    // The answers of a demo link's requests that would otherwise wait for a service.
    static MacLink::DemoAnswers answers();
    // A past conversation taken up again as a new session of the link.
    static MacLink::CreateResult resume(MacLink &link, const QString &newId, const QString &name, const QString &conversationId,
        const std::optional<QString> &group, const QDateTime &now);
};

} // namespace quorvel
