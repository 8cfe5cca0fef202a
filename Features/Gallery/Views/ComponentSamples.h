#pragma once

// The gallery's sample data: one moment `now` and 22 sample conversations, each one session
// pane's state (session, feed, open prompt, start-up screen, whether it has a feed). Fourteen
// are made here; eight take their session, feed and prompt from the demo data by session id,
// and a demo id that is missing drops only its own conversation. Every time is an offset from
// `now`. Built once per gallery appearance; a plain value afterwards.

#include "Features/Onboarding/Model/CLIUpdate.h"
#include "Features/Session/Model/ClaudeStartup.h"
#include "Protocol/Activity.h"
#include "Protocol/Prompt.h"
#include "Protocol/Session.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

struct ComponentSamples {
    struct Conversation {
        QString title;
        QString note;
        Session session;
        std::vector<ActivityEntry> entries;
        std::optional<Prompt> prompt;
        int waiting = 0;
        ClaudeStartup startup = ClaudeStartup::ready();
        bool hasActivity = true;
    };

    // Where the demo data comes from; tests take sessions or prompts away.
    struct Demo {
        std::vector<Session> sessions;
        std::vector<Prompt> prompts;
        static Demo standard(const QDateTime &now);
    };

    // One state of the command-line tool's update row.
    struct CLIUpdateSample {
        QString title;
        QString note;
        CLIUpdate::Row row;
    };

    QDateTime now;
    std::vector<Conversation> conversations;

    // The push of two commits to origin/main, and the one rejected because the branch is behind.
    static ActivityEntry pushedEntry(const QDateTime &at);
    static ActivityEntry rejectedEntry(const QDateTime &at);
    // The update row in every state but none; the same on every use.
    static const std::vector<CLIUpdateSample> &cliUpdateSamples();

    ComponentSamples(const QDateTime &now, const std::optional<QString> &heroPath);
    ComponentSamples(const QDateTime &now, const std::optional<QString> &heroPath, const Demo &demo);

    std::optional<Conversation> conversation(const QString &id) const;
    std::vector<Session> sessions() const;

    // The demo feed of one session: none for a shell session or an idle one.
    static std::vector<ActivityEntry> demoEntries(const Session &session);
    // The text of the attachments sample's prompt.
    static QString attachmentsPrompt(const QString &picture);
    static QString fallbackPicture() { return QStringLiteral("/Users/demo/Desktop/Screenshot 2026-10-04 at 14.02.11.png"); }
};

} // namespace quorvel
