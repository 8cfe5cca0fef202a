#pragma once

// The six tools the realtime voice model acts through (list_sessions, read_session,
// send_to_session, route_session, create_session, stop_listening), over the links of every
// computer. One runner per conversation: its handles, routed-this-turn table and started count
// begin empty. Every answer to the model is a JSON object, a refusal {"error": sentence} too.
// The tools that change something refuse before touching anything unless the response
// answered the owner's own words in this turn (mayAct); a prompt goes only to a session
// routed for it since the owner last began to speak. No tool answers a permission, a question
// or a plan, and a new session's first prompt never answers its folder-trust question.
//
// It holds links, not widgets; it sits with the views because the link layer is below them.
// Waits run on a LinkClock (tests pass a ManualClock), with steps from `Timings`.

#include "Features/Voice/Model/VoiceAttachment.h"
#include "Features/Voice/Model/VoiceEntry.h"
#include "Features/Voice/Model/VoiceNewSession.h"
#include "Features/Voice/Model/VoiceRouter.h"
#include "Features/Voice/Model/VoiceSessionFact.h"
#include "Features/Voice/Views/VoiceToolHost.h"
#include "Link/LinkClock.h"
#include "Link/MacLink.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <chrono>
#include <map>
#include <optional>
#include <vector>

namespace quorvel {

class RecentFolderStore;

// One look at a started session while its first prompt waits.
struct VoiceFirstPromptStep {
    enum class Kind { send, wait, fail };
    Kind kind = Kind::wait;
    QString sentence; // fail

    static VoiceFirstPromptStep check(const std::optional<QString> &agent, const std::optional<Screen> &screen, bool alive);
    bool operator==(const VoiceFirstPromptStep &) const = default;
};

class VoiceToolRunner : public QObject {
    Q_OBJECT

public:
    // The folders each computer's sessions were pinned, started in and taken off the list by;
    // a folder a tool starts a session in is recorded there. Without a store no folder is known.
    struct Folders {
        QPointer<RecentFolderStore> store;
    };

    struct Outcome {
        QString output;
        std::optional<VoiceEntry> receipt;
        std::optional<VoiceRouteRecord> record;
        std::optional<VoiceListening> listening;
        std::vector<QString> sentAttachments;
        bool operator==(const Outcome &) const = default;
    };

    struct Timings {
        std::chrono::milliseconds poll {100};
        std::chrono::milliseconds deliveryWait {1500};
        std::chrono::milliseconds sessionWait {1500};
        std::chrono::milliseconds readyPause {1000};
        std::chrono::milliseconds readyWait {30000};
    };

    struct UploadResult {
        bool ok = false;
        QStringList images;
        QStringList files;
        QString failure;
    };

    static constexpr int kStartLimit = 3;

    // The host outlives the runner.
    VoiceToolRunner(VoiceToolHost *host, Folders folders, LinkClock *clock = LinkClock::system(), QObject *parent = nullptr);

    Timings timings;

    VoiceHandles handles;
    std::map<QString, double> routed;
    int started = 0;

    static const std::vector<VoiceToolDefinition> &toolDefinitions();
    static VoiceJSON refusal(const QString &text);
    static std::optional<QString> oneLine(const QString &text);
    static VoiceEntry::Delivery delivery(const QString &promptId, const Outbox &outbox);
    // "…" form: at most 1500 characters whole, else the first 500, " […] " and the last 1000.
    static QString longText(const QString &text);
    static VoiceJSON askingDetail(const Prompt &prompt);
    static VoiceJSON transcriptEntries(const std::vector<ActivityEntry> &entries, std::optional<qint64> count, const QDateTime &now);
    static VoiceJSON knownProjectsValue(const std::vector<VoiceProject> &projects);

    QCoro::Task<Outcome> run(VoiceToolCall call, bool mayAct, QDateTime now);

    std::vector<VoiceSessionFact> sessionFacts() const;
    std::vector<VoiceProject> projects() const;
    std::optional<std::pair<MacLink *, VoiceSessionFact>> find(const QString &handle);
    std::vector<VoiceRouter::Candidate> candidates();
    VoiceRouter::Candidate candidate(const VoiceSessionFact &fact);

    QCoro::Task<Outcome> readSession(QString handle, std::optional<qint64> count, QDateTime now);
    QCoro::Task<Outcome> sendToSession(QString handle, QString text, QDateTime now);
    Outcome routeSession(const VoiceJSON &arguments, bool mayAct, const QDateTime &now);
    QCoro::Task<Outcome> createSession(VoiceJSON arguments, QDateTime now);
    Outcome stopListening(const VoiceJSON &arguments, const QDateTime &now);

    std::optional<VoiceEntry::Delivery> delivery(const QString &receiptId, const QString &macId) const;
    QCoro::Task<VoiceEntry::Delivery> awaitDelivery(QString promptId, MacLink *link);
    QCoro::Task<UploadResult> upload(std::vector<VoiceAttachment> pending, QString sessionId, MacLink *link);
    QCoro::Task<std::optional<Session>> waitForSession(QString id, MacLink *link);
    // Starts the first-prompt task; returns at once. The task holds the runner weakly.
    void sendFirstPrompt(QString prompt, VoiceEntry line, MacLink *link);

    LinkClock *clock() const { return m_clock; }

signals:
    // A line of the transcript came or changed (a receipt's delivery, a first prompt's step).
    void entryChanged(const VoiceEntry &entry);
    // The attachments of a message began or ended uploading.
    void uploadingChanged(bool uploading);

private:
    std::vector<MacLink *> allLinks() const { return m_host->toolLinks(); }
    MacLink *linkFor(const QString &macId) const;
    QStringList pinnedFolders(const QString &macId) const;
    QStringList startedFolders(const QString &macId) const;
    QSet<QString> removedFolders(const QString &macId) const;

    VoiceToolHost *m_host;
    Folders m_folders;
    LinkClock *m_clock;
};

} // namespace quorvel
