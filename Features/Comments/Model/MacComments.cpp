/*
 * Holds the comment threads of followed links, their last errors and the owner's name, and keeps
 * them in step with the daemon. Requests leave with an id; the answering frame comes in through
 * receive(), updates the held state, emits signals and then finishes the waiting future. The set
 * of followed links decides what is stored and is not emptied when the offer ends, so
 * setOffered(true) can ask for all of it again. Refusals come back through refused() and end the
 * same futures with a failure.
 */
#include "Features/Comments/Model/MacComments.h"

#include "Protocol/Observation.h"

namespace quorvel {

MacComments::MacComments(QObject *parent) : LinkClient(QStringLiteral("cm_"), std::chrono::seconds(40), parent)
{
    // Two tables because the futures differ in type: replies and resolves are both answered by a
    // thread list, a name change by a name.
    failsOnLoss(m_pending);
    failsOnLoss(m_pendingOwner);
    keepsIn(m_threads);
}

void MacComments::setOffered(bool offered)
{
    // Written before the early returns, since follow() and markSeen() read it through isOffered().
    writeOffered(offered);
    if (!offered) {
        // When the offer ends, the threads and the name go, and listeners hear of it only if there
        // was something to drop.
        if (!m_threads.empty()) {
            m_threads.clear();
            emit threadsChanged();
        }
        setIfChanged(m_ownerName, std::optional<QString>(), this, &MacComments::ownerNameChanged);
        return;
    }
    if (!isConnected())
        return;
    // Sent without a name, unlike the frame in setOwnerName(), so this one brings no new name with
    // it. Its id is in no pending table; the answer is stored by received().
    send(ClientFrame::OwnerName {.id = nextId(), .name = std::nullopt});
    for (const QString &token : std::as_const(m_followed))
        send(ClientFrame::CommentsList {.id = nextId(), .token = token});
}

void MacComments::follow(const QString &token)
{
    if (m_followed.contains(token))
        return;
    // Noted even while offline or not offered: setOffered() walks this set later and asks for
    // every link in it.
    m_followed.insert(token);
    if (!isOffered() || !isConnected())
        return;
    send(ClientFrame::CommentsList {.id = nextId(), .token = token});
}

// A followed link's threads are on its page; any other's come again when it is followed.
HeldStore<QString, MacComments::Threads>::Rules MacComments::threadRules()
{
    // The callbacks hold this object's pointer and read m_followed at the time they run, so a link
    // followed later counts as shown without new rules.
    return {
        .name = QStringLiteral("comment threads"),
        .cap = [](Threads &threads) {
            for (CommentThread &thread : threads)
                for (ThreadComment &comment : thread.comments)
                    held::cap(comment.text);
        },
        .shows = [this](const QString &token) { return m_followed.contains(token); },
        .gaveBack = [this](const QString &) { emit threadsChanged(); },
    };
}

void MacComments::markSeen(const QString &token, const QString &thread)
{
    // Only a thread that had unread comments sets the flag, so marking the same thread twice emits
    // and sends once. The local count drops to 0 even when offline, in which case no frame goes
    // out.
    bool seen = false;
    m_threads.changeAsWritten(token, [&](Threads &threads) {
        for (CommentThread &t : threads)
            if (t.id == thread && t.unread > 0) {
                t.unread = 0;
                seen = true;
            }
    });
    if (!seen)
        return;
    emit threadsChanged();
    if (!isOffered() || !isConnected())
        return;
    send(ClientFrame::CommentSeen {.token = token, .thread = thread});
}

QFuture<FeatureResult<MacComments::Threads>> MacComments::reply(const QString &token, const QString &thread, const QString &text)
{
    // The future ends with the link's whole thread list, not just the new reply, because
    // received() finishes it with the list from the answer.
    return ask(m_pending, [&](const QString &id) {
        return ClientFrame(ClientFrame::CommentReply {.id = id, .token = token, .thread = thread, .text = text});
    });
}

QFuture<FeatureResult<MacComments::Threads>> MacComments::resolve(const QString &token, const QString &thread, bool resolved)
{
    return ask(m_pending, [&](const QString &id) {
        return ClientFrame(ClientFrame::CommentResolve {.id = id, .token = token, .thread = thread, .resolved = resolved});
    });
}

QFuture<FeatureResult<QString>> MacComments::setOwnerName(const QString &name)
{
    return ask(m_pendingOwner, [&](const QString &id) { return ClientFrame(ClientFrame::OwnerName {.id = id, .name = name}); });
}

void MacComments::received(const CommentsList &given)
{
    // Copied so the texts can be capped. It is done here, ahead of the followed test, because an
    // answer for a link not followed goes to the asker without passing through the store.
    CommentsList list = given;
    for (CommentThread &thread : list.threads)
        for (ThreadComment &comment : thread.comments)
            held::cap(comment.text);
    // An answer goes to whoever asked; the threads are kept only for the links followed here.
    if (!m_followed.contains(list.token)) {
        if (list.id)
            m_pending.finish(*list.id, list.threads);
        return;
    }
    // The store and its signals come before the pending request is finished, so whoever waits on
    // the future finds the new threads already in place.
    m_threads.put(list.token, list.threads);
    emit threadsChanged();
    const auto error = m_errors.find(list.token);
    if (list.error) {
        // Signals only a new or different error; the same one arriving again is silent, and a list
        // without an error removes the old entry.
        if (error == m_errors.end() || error->second != *list.error) {
            m_errors[list.token] = *list.error;
            emit errorsChanged();
        }
    } else if (error != m_errors.end()) {
        m_errors.erase(error);
        emit errorsChanged();
    }
    if (list.id)
        m_pending.finish(*list.id, list.threads);
}

void MacComments::received(const QString &ownerName, const std::optional<QString> &id)
{
    QString name = ownerName;
    LinkBudget::capText(name, LinkBudget::kMaxLineChars);
    setIfChanged(m_ownerName, std::optional<QString>(name), this, &MacComments::ownerNameChanged);
    if (id)
        m_pendingOwner.finish(*id, ownerName);
}

bool MacComments::refused(const std::optional<QString> &ref, const std::optional<QString> &id, const QString &message)
{
    // False leaves the refusal to others. Without an id there is no request to end, but a matching
    // ref still counts as handled.
    if (!ref)
        return false;
    if (!ref->startsWith(QLatin1StringView("comment")) && *ref != QLatin1StringView("owner.name"))
        return false;
    if (!id)
        return true;
    // The ref is not used to tell which table holds the request, so the id is given to both.
    m_pending.finish(*id, Failure::refused(message));
    m_pendingOwner.finish(*id, Failure::refused(message));
    return true;
}

// ---- as its link's client -------------------------------------------------------------------

bool MacComments::receive(const DaemonFrame &frame)
{
    // as() yields null for a frame of another kind, and returning false tells the caller that this
    // client did not take it.
    if (const auto *f = frame.as<DaemonFrame::Comments>()) {
        received(f->list);
        return true;
    }
    if (const auto *f = frame.as<DaemonFrame::Owner>()) {
        received(f->name, f->id);
        return true;
    }
    return false;
}

void MacComments::offered(const DaemonInfo &info)
{
    setOffered(DaemonInfo::offers(info.comments));
}

void MacComments::sessionGone(const QString &sessionId) {}

void MacComments::dropConnectionState() {}

} // namespace quorvel
