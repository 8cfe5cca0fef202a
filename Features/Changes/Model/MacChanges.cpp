/*
 * Asks for a session's git changes and keeps the answers that were asked for. request() notes the
 * key of a list or diff before it sends the frame; receive() hands each answer to a received()
 * overload, which drops it unless its key was noted. Three stores share one budget, and the rules
 * given to each tell it which session is on show and what to forget when it gives an entry back.
 * Refusals are kept apart, one text per session. A change to the kept data is announced by the
 * signal of its kind.
 */
#include "Features/Changes/Model/MacChanges.h"

#include "Protocol/Observation.h"

#include <tuple>

namespace quorvel {

// All three fields take part, as in the defaulted equality. Leaving one out would make the asked
// set and the store treat two different diffs as one.
bool MacChanges::DiffKey::operator<(const DiffKey &other) const
{
    // An absent commit (the working tree) sorts first.
    return std::tie(sessionId, path, commit) < std::tie(other.sessionId, other.path, other.commit);
}

// Each part after its length, so that no two keys read the same whatever their texts hold.
QString heldKeyText(const MacChanges::DiffKey &key)
{
    // Session "ab" and path "c" give "2:ab1:c"; commit "9f" makes it "2:ab1:c2:9f". An absent
    // commit adds nothing while an empty one adds "0:", so those two differ as well.
    QString text = QString::number(key.sessionId.size()) + u':' + key.sessionId + QString::number(key.path.size()) + u':' + key.path;
    if (key.commit)
        text += QString::number(key.commit->size()) + u':' + *key.commit;
    return text;
}

qint64 heapBytes(const MacChanges::DiffKey &key)
{
    return heapBytes(key.sessionId) + heapBytes(key.path) + heapBytes(key.commit);
}

qint64 heapBytes(const ChangedFile &file)
{
    return heapBytes(file.path) + heapBytes(file.from);
}

qint64 heapBytes(const ChangeCommit &commit)
{
    return heapBytes(commit.hash) + heapBytes(commit.subject) + heapBytes(commit.at);
}

qint64 heapBytes(const ChangesList &list)
{
    return heapBytes(list.sessionId) + heapBytes(list.commit) + heapBytes(list.files) + heapBytes(list.commits);
}

qint64 heapBytes(const DiffLine &line)
{
    return heapBytes(line.text);
}

qint64 heapBytes(const FileDiff &diff)
{
    return heapBytes(diff.sessionId) + heapBytes(diff.path) + heapBytes(diff.commit) + heapBytes(diff.lines);
}

namespace {

// A path stays whole (a diff is asked for by it); only one no file system could hold is cut.
void capFiles(std::vector<ChangedFile> &files)
{
    for (ChangedFile &file : files) {
        held::cap(file.path);
        held::cap(file.from);
    }
}

} // namespace

// Its requests wait for no answer and carry no id.
MacChanges::MacChanges(QObject *parent) : LinkClient(QString(), std::chrono::milliseconds::zero(), parent)
{
    keepsIn(m_lists);
    keepsIn(m_commitFiles);
    keepsIn(m_diffs);
}

// What the tab that asked last shows is kept. Anything else is forgotten with its request when
// the budget asks, and its tab asks again when it is shown.
HeldStore<QString, ChangesList>::Rules MacChanges::listRules()
{
    // The callbacks use this object's asked sets. The header declares those sets before the
    // stores, so they are built earlier and destroyed later than the stores that call back.
    return {
        .name = QStringLiteral("changes lists"),
        .cap =
            [](ChangesList &list) {
                capFiles(list.files);
                if (list.commits)
                    for (ChangeCommit &commit : *list.commits) {
                        held::cap(commit.hash, LinkBudget::kMaxLineChars);
                        held::cap(commit.subject, LinkBudget::kMaxLineChars);
                    }
            },
        .shows = [this](const QString &sessionId) { return shows(sessionId); },
        .gaveBack =
            [this](const QString &sessionId) {
                // Forgetting the request also makes received() drop an answer that is still on its
                // way, so data given back does not return until it is asked for again.
                m_askedLists.erase(sessionId);
                emit listsChanged();
            },
    };
}

HeldStore<QString, MacChanges::CommitFiles>::Rules MacChanges::commitRules()
{
    return {
        .name = QStringLiteral("changes commits"),
        .cap =
            [](CommitFiles &commits) {
                for (auto &[commit, files] : commits)
                    capFiles(files);
            },
        .shows = [this](const QString &sessionId) { return shows(sessionId); },
        .gaveBack =
            [this](const QString &sessionId) {
                // The store holds all commits of a session as one entry, so giving it back forgets
                // every commit asked for in that session.
                std::erase_if(m_askedCommits, [&](const auto &asked) { return asked.first == sessionId; });
                emit commitFilesChanged();
            },
    };
}

HeldStore<MacChanges::DiffKey, FileDiff>::Rules MacChanges::diffRules()
{
    return {
        .name = QStringLiteral("changes diffs"),
        .cap =
            [](FileDiff &diff) {
                for (DiffLine &line : diff.lines)
                    held::cap(line.text);
            },
        .shows = [this](const DiffKey &key) { return shows(key.sessionId); },
        .gaveBack =
            [this](const DiffKey &key) {
                // Diffs are given back one by one: the session's other diffs keep their requests.
                m_askedDiffs.erase(key);
                emit diffsChanged();
            },
    };
}

std::optional<QString> MacChanges::lastAsked(const QString &type) const
{
    const auto it = m_lastAskedByType.find(type);
    return it == m_lastAskedByType.end() ? std::nullopt : std::optional(it->second);
}

void MacChanges::setOffered(bool offered)
{
    writeOffered(offered);
}

// When the feature is not offered, the call does nothing and records nothing. Otherwise the
// bookkeeping comes before the send, so that an answer or refusal finds it in place. Asking twice
// leaves one entry in the set but sends the frame both times.
void MacChanges::request(const ClientFrame &frame, const QString &sessionId)
{
    if (!isOffered())
        return;
    // A push matches neither branch: it has no data to wait for, and only the last-asked records
    // below note it.
    if (const auto *list = frame.as<ClientFrame::Changes>()) {
        if (list->commit)
            m_askedCommits.insert({list->sessionId, *list->commit});
        else
            m_askedLists.insert(list->sessionId);
    } else if (const auto *diff = frame.as<ClientFrame::ChangesDiff>()) {
        m_askedDiffs.insert(DiffKey {diff->sessionId, diff->path, diff->commit});
    }
    // This also moves the budget's protection: after a list for session a and then a push for b,
    // shows() holds for b, and a's entries may be given back.
    m_lastAsked = sessionId;
    m_lastAskedByType[frame.type()] = sessionId;
    send(frame);
}

void MacChanges::askList(const QString &sessionId, const std::optional<QString> &commit)
{
    request(ClientFrame::Changes {.sessionId = sessionId, .commit = commit}, sessionId);
}

void MacChanges::askDiff(const DiffKey &key, const QString &sessionId)
{
    request(ClientFrame::ChangesDiff {.sessionId = key.sessionId, .path = key.path, .commit = key.commit}, sessionId);
}

void MacChanges::push(const QString &sessionId) { request(ClientFrame::GitPush {.sessionId = sessionId}, sessionId); }

// The signal goes out only if a refusal was really there, so callers may use this freely.
void MacChanges::dropRefusal(const QString &sessionId)
{
    if (m_refusals.erase(sessionId) > 0)
        emit refusalsChanged();
}

void MacChanges::received(const ChangesList &list)
{
    // The asked entry is not erased when its answer comes, so a later answer with the same key is
    // accepted too and replaces the kept one.
    if (list.commit ? !m_askedCommits.count({list.sessionId, *list.commit}) : !m_askedLists.count(list.sessionId))
        return;
    // An accepted answer of either kind clears the session's refusal, whichever request type had
    // been refused.
    dropRefusal(list.sessionId);
    if (list.commit) {
        // Changes the session's map in place: only this commit's files are replaced, and those of
        // its other commits stay.
        m_commitFiles.change(list.sessionId, [&](CommitFiles &commits) { commits[*list.commit] = list.files; });
        emit commitFilesChanged();
    } else {
        m_lists.put(list.sessionId, list);
        emit listsChanged();
    }
}

void MacChanges::received(const FileDiff &diff)
{
    const DiffKey key = DiffKey::of(diff);
    if (!m_askedDiffs.count(key))
        return;
    dropRefusal(diff.sessionId);
    m_diffs.put(key, diff);
    emit diffsChanged();
}

// True means the refusal was one of ours, false leaves it to others. The id goes unused because
// the requests carry none; the type in ref decides. After "changes" for session a and then for b,
// a refusal with that ref is filed under b.
bool MacChanges::refused(const std::optional<QString> &ref, const std::optional<QString> &, const QString &message)
{
    if (!ref)
        return false;
    if (*ref != QLatin1StringView("changes") && *ref != QLatin1StringView("changes.diff") && *ref != QLatin1StringView("git.push"))
        return false;
    const auto asked = m_lastAskedByType.find(*ref);
    // The type is ours but was not requested, so the refusal is taken without being filed.
    if (asked == m_lastAskedByType.end())
        return true;
    m_refusals[asked->second] = message;
    emit refusalsChanged();
    return true;
}

// The asked entries go along with the data, so an answer still under way for this session is
// dropped when it comes. Each signal is sent only if its store or the refusals really lost
// something.
void MacChanges::reset(const QString &sessionId)
{
    m_askedLists.erase(sessionId);
    std::erase_if(m_askedCommits, [&](const auto &asked) { return asked.first == sessionId; });
    std::erase_if(m_askedDiffs, [&](const DiffKey &key) { return key.sessionId == sessionId; });
    if (m_lists.erase(sessionId))
        emit listsChanged();
    if (m_commitFiles.erase(sessionId))
        emit commitFilesChanged();
    dropRefusal(sessionId);
    if (m_diffs.eraseIf([&](const DiffKey &key, const FileDiff &) { return key.sessionId == sessionId; }) > 0)
        emit diffsChanged();
}

// ---- as its link's client -------------------------------------------------------------------

bool MacChanges::receive(const DaemonFrame &frame)
{
    if (const auto *f = frame.as<DaemonFrame::Changes>()) {
        received(f->list);
        return true;
    }
    if (const auto *f = frame.as<DaemonFrame::ChangesDiff>()) {
        received(f->diff);
        return true;
    }
    return false;
}

void MacChanges::offered(const DaemonInfo &info)
{
    setOffered(DaemonInfo::offers(info.changes));
}

void MacChanges::sessionGone(const QString &sessionId)
{
    reset(sessionId);
}

// The asked sets stay as well, so an answer that arrives over a later connection still passes the
// check in received().
void MacChanges::dropConnectionState()
{
    // Requests are fire-and-forget: what was cached stays until an answer replaces it.
}

} // namespace quorvel
