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
#include "Link/LinkClock.h"
#include "Link/MacLink.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace quorvel {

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
    struct Folders {
        std::function<QStringList(const QString &macId)> pinned = [](const QString &) { return QStringList {}; };
        std::function<QStringList(const QString &macId)> started = [](const QString &) { return QStringList {}; };
        std::function<QSet<QString>(const QString &macId)> removed = [](const QString &) { return QSet<QString> {}; };
        std::function<void(const QString &path, const QString &macId)> remember = [](const QString &, const QString &) {};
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

    VoiceToolRunner(std::function<std::vector<MacLink *>()> links, Folders folders, LinkClock *clock = LinkClock::system(),
                    QObject *parent = nullptr);

    // ---- set by the owner ----------------------------------------------------------------
    std::function<QCoro::Task<MacLink::CreateResult>(MacLink *, QString name, QString folder, AgentKind agent)> start;
    std::function<std::vector<VoiceAttachment>()> attachments = [] { return std::vector<VoiceAttachment> {}; };
    // Whether a link serves this computer, where a file's own path names it. None does unless
    // the owner says so; a file for any other computer is uploaded.
    std::function<bool(const MacLink *)> isThisComputer = [](const MacLink *) { return false; };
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
    std::vector<MacLink *> allLinks() const { return m_links ? m_links() : std::vector<MacLink *> {}; }
    MacLink *linkFor(const QString &macId) const;

    std::function<std::vector<MacLink *>()> m_links;
    Folders m_folders;
    LinkClock *m_clock;
};

} // namespace quorvel
