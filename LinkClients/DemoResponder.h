#pragma once

// DemoResponder: the sample computer of demo mode and the component gallery, standing in for
// a service behind a link's channel. A link or a lone feature client sends it the frames it
// would send a service, and it answers as a service would, from the sample data (DemoCanvas):
// a welcome that offers every feature it answers; for a link, the sessions with their prompts,
// activity, screens and plan limits; then the answers to the requests. A request it has no
// sample answer for it leaves unanswered, so that request ends by its own time-out.
//
// It answers at once, inside the send, except for uploads and model switches, which take
// `pause` on the link's clock, and the typed thread's reply, which takes the sample data's
// `replyDelay`.

#include "Link/LinkClient.h"
#include "Link/LinkClock.h"
#include "Link/LinkResponder.h"
#include "Link/MacLink.h"
#include "Protocol/CommandCenterRecords.h"
#include "Protocol/DaemonInfo.h"
#include "Protocol/PairingRecords.h"
#include "Protocol/PlanRecords.h"
#include "Protocol/PublishingRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace quorvel {

class DemoResponder : public QObject, public LinkResponder {
public:
    // The launch switches of the typed command center of a demo link.
    static inline const QString typedThreadSwitch = QStringLiteral("-QuorvelTypedTalkDemo");
    static inline const QString emptyThreadSwitch = QStringLiteral("-QuorvelTypedTalkDemoEmpty");
    // Where an upload says it saved the file: the folder, the session id, "/", the name.
    static inline const QString attachmentsFolder = QStringLiteral("/Users/demo/.quorvel/attachments/");
    // How long an upload or a model switch takes.
    static constexpr std::chrono::milliseconds pause {600};

    using Pictures = std::function<std::optional<QByteArray>(const QString &highlight)>;

    // The sample computer of the record; its pauses run on the clock, which must outlive it.
    explicit DemoResponder(PairedDaemon daemon, LinkClock *clock = LinkClock::system(), QObject *parent = nullptr);

    // "claude", "codex" and "shell" as the sample computer offers them.
    static AgentCapabilities agents();
    // The entries the typed thread starts with, or nothing when neither switch is present.
    static std::optional<std::vector<CommandCenterEntry>> typedThread(const QString &daemonId, const QStringList &arguments,
        const QDateTime &now);

    // The record's id and name, version "demo", the three agents and a feature number of 1
    // for every feature it answers; the typed thread only when it keeps one.
    DaemonInfo daemonInfo() const;

    // What it keeps besides the sample data; set before it serves.
    // The typed thread's entries; absent: the computer offers no typed thread.
    void setTypedThread(std::optional<std::vector<CommandCenterEntry>> entries) { m_thread = std::move(entries); }
    void setPublishedLinks(std::vector<PublishedLink> links) { m_links = std::move(links); }
    void setPictures(Pictures pictures) { m_pictures = std::move(pictures); }

    // The link it serves (MacLink::serve with daemonInfo()) starts as a service's connection
    // does: the welcome, then the sessions, their prompts (absent: the sample prompts of those
    // sessions), activity and screens, and the plan limits.
    void open(MacLink &link, const std::vector<Session> &sessions, const std::optional<std::vector<Prompt>> &prompts);
    // Serves one client that has no link: its frames come here and the answers go to it, and
    // it is offered what the welcome offers. The client should own the responder.
    void serve(LinkClient &client);

    void take(const ClientFrame &frame) override;

private:
    void answer(const DaemonFrame &frame);
    void refuse(const QString &ref, const std::optional<QString> &id, const QString &message);
    // The link's frames: sessions, conversations, folders, uploads, prompts.
    bool takeSessionFrame(const ClientFrame &frame);
    // The feature clients' frames.
    bool takeFeatureFrame(const ClientFrame &frame);
    void publish(const QString &id, const std::function<bool(const PublishedLink &)> &mine,
                 const std::function<void(PublishedLink &)> &update, const std::function<PublishedLink()> &make, bool newLink);
    QString planTitle(const QString &sessionId) const;
    void answerComments(const std::optional<QString> &id, const QString &token);
    CommentThread *thread(const QString &token, const QString &threadId);
    CommentAuthor owner() const;
    std::optional<Session> linkedSession(const QString &sessionId) const;

    PairedDaemon m_daemon;
    LinkClock *m_clock;
    QDateTime m_now;
    // Where the answers go: the link's dispatcher, or the lone client.
    std::function<void(const DaemonFrame &)> m_answer;
    QPointer<MacLink> m_link;

    std::optional<std::vector<CommandCenterEntry>> m_thread;
    std::vector<PublishedLink> m_links;
    std::map<QString, std::vector<CommentThread>> m_threads;
    QString m_owner;
    Pictures m_pictures;
    std::map<QString, PlanFile> m_plans;
    std::optional<std::vector<Conversation>> m_conversations;
};

} // namespace quorvel
