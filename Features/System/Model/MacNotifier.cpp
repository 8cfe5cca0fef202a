/*
 * Turns session changes, pairing pauses and comments into desktop notices, and a click on one back
 * into navigation. The three notifying methods decide whether to speak and build a Notice;
 * deliver() remembers it under its identifier and hands it to the notification service. A click
 * brings back only that identifier, so open() depends on the remembered copy to know where to go.
 * The callbacks are optional, and an unset one is skipped.
 */
#include "Features/System/Model/MacNotifier.h"

#include "Features/System/Model/NewlyWaiting.h"
#include "Features/System/Model/DesktopNotifications.h"

using namespace Qt::StringLiterals;

namespace quorvel {

MacNotifier::MacNotifier(QObject *parent, bool live) : QObject(parent), isLive(live) {}

MacNotifier::~MacNotifier() = default;

// Picks the words by what the session waits for. A session titled "Fix login" that waits for an
// answer gives "Fix login needs an answer"; a missing or other reason than stopped or answer reads
// as done.
MacNotifier::Words MacNotifier::sessionNotice(const Session &session)
{
    const QString name = session.title.value_or(session.name);
    if (session.waitingFor == WaitingFor::stopped) {
        QString body;
        // A stop without a recorded cause is worded as quiet.
        switch (session.stoppedBecause.value_or(StoppedBecause::quiet)) {
        case StoppedBecause::quiet:
            body = u"Stopped partway: nothing has happened for a while."_s;
            break;
        case StoppedBecause::sleep:
            body = u"Stopped partway: your computer went to sleep during the reply."_s;
            break;
        case StoppedBecause::error:
            // The agent as the session pane names it in its error sentence.
            body = u"Stopped partway: "_s + (session.agent == AgentKind::claude() ? u"Claude Code"_s : session.agent.displayName())
                   + u" hit an error."_s;
            break;
        }
        return {name + u" stopped partway"_s, body};
    }
    const QString title = name + (session.waitingFor == WaitingFor::answer ? u" needs an answer"_s : u" is done"_s);
    return {title, session.summary.value_or(session.lastLine)};
}

std::vector<MacNotifier::Notice> MacNotifier::notices(const std::vector<Session> &current,
                                                      const std::vector<Session> &previous,
                                                      const std::optional<QString> &computerName)
{
    std::vector<Notice> out;
    for (const Session &session : current) {
        if (!newlyWaiting(session, previous))
            continue;
        const Words words = sessionNotice(session);
        // The identifier is built from the session's id, so a newer notice of the same session
        // takes the older one's place in m_shown.
        out.push_back(Notice {u"session-"_s + session.id, words.title, computerName, words.body, session.id, {}, {}});
    }
    return out;
}

void MacNotifier::notifySessionChange(const std::vector<Session> &current, const std::vector<Session> &previous, bool isActive,
                                      const std::optional<QString> &computerName)
{
    if (!isLive || isActive)
        return;
    for (const Notice &notice : notices(current, previous, computerName))
        deliver(notice);
}

void MacNotifier::notifyPairingPaused(const QString &title, const QString &body)
{
    if (isLive)
        deliver(Notice {u"pairing-paused"_s, title, {}, body, {}, {}, {}});
}

void MacNotifier::postComment(const QString &identifier, const QString &title, const QString &body, const QString &token,
                              const QString &thread, bool isActive, const std::optional<QString> &subtitle)
{
    if (isLive && !isActive)
        deliver(Notice {identifier, title, subtitle, body, {}, token, thread});
}

// The service object is made once and owned by this notifier. An activated identifier that is no
// longer in m_shown is ignored.
DesktopNotifications *MacNotifier::center()
{
    // Connected at the first notice, so that a run that posts none never touches the bus.
    if (!m_center) {
        m_center = new DesktopNotifications(QDBusConnection::sessionBus(), this);
        connect(m_center, &DesktopNotifications::activated, this, [this](const QString &identifier) {
            const auto found = m_shown.constFind(identifier);
            if (found != m_shown.cend())
                open(*found);
        });
    }
    return m_center;
}

void MacNotifier::deliver(const Notice &notice)
{
    // Remembered before it is shown, so that a click finds it.
    m_shown.insert(notice.identifier, notice);
    // Taken out before it is appended, so each identifier stands in the order once and a repeated
    // notice counts as the newest. With 256 remembered, a new identifier pushes out the one at the
    // front.
    m_shownOrder.removeOne(notice.identifier);
    m_shownOrder.append(notice.identifier);
    while (m_shownOrder.size() > kMaxShown)
        m_shown.remove(m_shownOrder.takeFirst());
    const QString body = notice.subtitle ? *notice.subtitle + u'\n' + notice.body : notice.body;
    center()->show(notice.identifier, notice.title, body);
}

void MacNotifier::open(const Notice &notice)
{
    // First, as the system does elsewhere: a tool window that the navigation reveals then
    // stands in front of the main window.
    if (onBringForward)
        onBringForward();
    // A pairing notice has neither a comment pair nor a session, so a click on it ends after
    // bringing the application forward.
    if (notice.commentToken && notice.commentThread) {
        if (onOpenComment)
            onOpenComment(*notice.commentToken, *notice.commentThread);
    } else if (notice.sessionId && onOpen) {
        onOpen(*notice.sessionId);
    }
}

} // namespace quorvel
