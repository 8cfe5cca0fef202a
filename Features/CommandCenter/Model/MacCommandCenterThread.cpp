/*
 * Mirrors the thread that a computer's service keeps, and holds typed words until the service has
 * recorded them. Incoming frames enter through receive(), which passes them to the received()
 * overloads or setBusy(); setOffered(), say(), setAgent() and the arrival of a whole thread send
 * frames out. A waiting say and the entry that records it share one id, and that is how words
 * leave the queue. say() and setAgent() do nothing until the service has offered the thread.
 * Listeners learn of changes through the signals and, for changes to the thread as a whole,
 * through onChanged.
 */
#include "Features/CommandCenter/Model/MacCommandCenterThread.h"

#include "Protocol/Characters.h"
#include "Protocol/Observation.h"

#include <QSet>

#include <algorithm>

namespace quorvel {

namespace {

// The one key the thread is kept under: the computer has one thread.
const QString &threadKey()
{
    static const QString key = QStringLiteral("thread");
    return key;
}

} // namespace

qint64 heapBytes(const CommandCenterEntry &entry)
{
    // A field added to CommandCenterEntry that owns memory has to be added to this sum, or the
    // budget counts too little.
    return heapBytes(entry.id) + heapBytes(entry.at) + heapBytes(entry.kind) + heapBytes(entry.text) + heapBytes(entry.session)
        + heapBytes(entry.title) + heapBytes(entry.choices) + heapBytes(entry.highlights);
}

// Its words are answered by entries in the thread, whenever they come: nothing waits by id.
MacCommandCenterThread::MacCommandCenterThread(QObject *parent) : LinkClient(QString(), std::chrono::milliseconds::zero(), parent)
{
    keepsIn(m_thread);
}

// The thread's page shows its newest entries, so the thread is never given back whole; past the
// budget it keeps its end, at most kShownEntries, within its share. The older entries are the
// service's to keep, and come again with the next thread the page asks for.
HeldStore<QString, std::vector<CommandCenterEntry>>::Rules MacCommandCenterThread::threadRules()
{
    // This runs from the initializer of m_thread, before the members declared after it exist. It
    // may capture `this` for later calls but must not read those members here.
    return {
        .name = QStringLiteral("command center thread"),
        .cap = &MacCommandCenterThread::capEntries,
        .shows = [](const QString &) { return true; },
        .gaveBack =
            [this](const QString &) {
                // The store shrinks the entries by itself here, without a frame arriving, so the
                // listeners have to be told.
                emit entriesChanged();
                changed();
            },
        .trim = [](std::vector<CommandCenterEntry> &entries, qint64 share) { return held::keepNewest(entries, share, 1, kShownEntries); },
    };
}

const std::vector<CommandCenterEntry> &MacCommandCenterThread::entries() const
{
    // A shared empty list lets the function return a reference even when nothing is stored. Don't
    // hold the reference or its iterators across a change of the thread, because entries may be
    // added to the same vector.
    static const std::vector<CommandCenterEntry> none;
    const auto *entries = m_thread.find(threadKey());
    return entries ? *entries : none;
}

void MacCommandCenterThread::changed()
{
    // Calling an empty std::function throws, and onChanged may never have been set.
    if (onChanged)
        onChanged();
}

void MacCommandCenterThread::setBusy(bool busy)
{
    setIfChanged(m_busy, busy, this, &MacCommandCenterThread::isBusyChanged);
}

void MacCommandCenterThread::setOffered(bool offered)
{
    writeOffered(offered);
    if (offered) {
        // Nothing is cleared on this path: the entries already held stay visible until the
        // requested thread arrives in received().
        send(ClientFrame::CommandCenterThread {});
        return;
    }
    setIfChanged(m_date, std::optional<QString>(), this, &MacCommandCenterThread::dateChanged);
    // Erasing reports whether there was anything to erase, so the signal is sent only for a real
    // removal.
    if (m_thread.erase(threadKey()))
        emit entriesChanged();
    setBusy(false);
    setIfChanged(m_agent, std::optional<AgentKind>(), this, &MacCommandCenterThread::agentChanged);
    if (!m_says.waiting.empty()) {
        m_says.waiting.clear();
        emit saysChanged();
    }
    changed();
}

QString MacCommandCenterThread::cleanText(const QString &words)
{
    return CommandCenterSays::cleanText(words).value_or(QString());
}

std::optional<QString> MacCommandCenterThread::say(const QString &words, const QString &id, const QDateTime &at)
{
    if (!isOffered())
        return std::nullopt;
    const QString text = cleanText(words);
    if (text.isEmpty())
        return std::nullopt;
    // The id ties the words to their later entry, so a second say under a waiting id is turned
    // away.
    if (m_says.contains(id))
        return std::nullopt;
    // The words are queued before any sending. Said while disconnected, they simply wait, and
    // received() sends them once the next thread arrives without them.
    m_says.waiting.push_back(Say {id, text, at});
    emit saysChanged();
    setIfChanged(m_problem, std::optional<QString>(), this, &MacCommandCenterThread::problemChanged);
    if (isConnected())
        send(ClientFrame::CommandCenterSay {.id = id, .text = text});
    return id;
}

void MacCommandCenterThread::setAgent(const AgentKind &agent)
{
    if (!isOffered() || m_agent == agent)
        return;
    setIfChanged(m_problem, std::optional<QString>(), this, &MacCommandCenterThread::problemChanged);
    // The choice shows at once, before the service answers; the next thread that arrives sets the
    // agent to the service's own value.
    setIfChanged(m_agent, std::optional<AgentKind>(agent), this, &MacCommandCenterThread::agentChanged);
    send(ClientFrame::CommandCenterAgent {.agent = agent});
}

void MacCommandCenterThread::removeSay(const QString &id)
{
    if (!m_says.contains(id))
        return;
    m_says.remove(id);
    emit saysChanged();
}

void MacCommandCenterThread::received(const CommandCenterThread &thread)
{
    setIfChanged(m_date, std::optional<QString>(thread.date), this, &MacCommandCenterThread::dateChanged);
    std::vector<CommandCenterEntry> entries = thread.entries;
    // Capping comes before the comparison because the kept entries are capped too. Comparing the
    // raw list would report a change each time a long thread came again.
    capEntries(entries);
    if (entries != this->entries()) {
        if (entries.empty())
            m_thread.erase(threadKey());
        else
            m_thread.put(threadKey(), std::move(entries));
        emit entriesChanged();
    }
    setBusy(thread.busy);
    setIfChanged(m_agent, thread.agent, this, &MacCommandCenterThread::agentChanged);
    // Words the service has not recorded go out again, in queue order.
    const std::vector<Say> unanswered = m_says.unanswered(thread.entries);
    // The check ran against the thread as it arrived, not the capped copy, so words recorded in an
    // entry that capping dropped are not sent twice. With three says waiting and one recorded, two
    // go out again and the queue shrinks to two.
    for (const auto &s : unanswered)
        send(ClientFrame::CommandCenterSay {.id = s.id, .text = s.text});
    if (unanswered.size() != m_says.waiting.size()) {
        m_says.waiting = unanswered;
        emit saysChanged();
    }
    changed();
}

void MacCommandCenterThread::received(const CommandCenterEntry &given)
{
    // An entry whose id is already held is replaced where it stands, so an update neither
    // duplicates it nor moves it. An unknown id goes to the end, as the newest.
    m_thread.change(threadKey(), [&](std::vector<CommandCenterEntry> &entries) {
        const auto it = std::find_if(entries.begin(), entries.end(), [&](const CommandCenterEntry &e) { return e.id == given.id; });
        if (it != entries.end())
            *it = given;
        else
            entries.push_back(given);
    });
    emit entriesChanged();
    // An entry with the id of a waiting say is its record, so the pending line goes.
    removeSay(given.id);
    changed();
}

bool MacCommandCenterThread::refused(const std::optional<QString> &ref, const std::optional<QString> &id, const QString &message)
{
    if (!ref)
        return false;
    // Refused words must leave the queue, or received() would send them again with the next
    // thread.
    if (*ref == QLatin1StringView("talk.say")) {
        if (id)
            removeSay(*id);
    } else if (*ref != QLatin1StringView("talk.agent") && *ref != QLatin1StringView("talk.thread")) {
        // False says that the refusal belongs to something other than this thread, and leaves the
        // problem text alone.
        return false;
    }
    setIfChanged(m_problem, std::optional<QString>(message), this, &MacCommandCenterThread::problemChanged);
    return true;
}

// ---- as its link's client -------------------------------------------------------------------

bool MacCommandCenterThread::receive(const DaemonFrame &frame)
{
    if (const auto *f = frame.as<DaemonFrame::CommandCenterThread>()) {
        received(f->thread);
        return true;
    }
    if (const auto *f = frame.as<DaemonFrame::CommandCenterEntry>()) {
        received(f->entry);
        return true;
    }
    if (const auto *f = frame.as<DaemonFrame::CommandCenterBusy>()) {
        setBusy(f->busy);
        return true;
    }
    return false;
}

void MacCommandCenterThread::offered(const DaemonInfo &info)
{
    setOffered(DaemonInfo::offers(info.talk));
}

void MacCommandCenterThread::sessionGone(const QString &sessionId) {}

void MacCommandCenterThread::dropConnectionState()
{
    // Only the busy flag is reset. Entries, agent and waiting words outlast the connection, which
    // is what lets the words be sent again later.
    if (isBusy())
        setBusy(false);
}

// The newest entries are kept; the thread's start is the service's to keep.
void MacCommandCenterThread::capEntries(std::vector<CommandCenterEntry> &entries)
{
    if (entries.size() > kMaxEntries) {
        // The oldest entries are at the front: of 2005 entries the first 5 go. Erasing alone would
        // keep the vector's capacity, hence the request to shrink.
        entries.erase(entries.begin(), entries.end() - qsizetype(kMaxEntries));
        entries.shrink_to_fit();
    }
    for (CommandCenterEntry &e : entries) {
        held::cap(e.text);
        held::cap(e.title, LinkBudget::kMaxLineChars);
    }
}

} // namespace quorvel
