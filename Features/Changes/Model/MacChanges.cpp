#include "Features/Changes/Model/MacChanges.h"

#include "Protocol/Observation.h"

#include <tuple>

namespace quorvel {

bool MacChanges::DiffKey::operator<(const DiffKey &other) const
{
    // An absent commit (the working tree) sorts first.
    return std::tie(sessionId, path, commit) < std::tie(other.sessionId, other.path, other.commit);
}

// Its requests wait for no answer and carry no id.
MacChanges::MacChanges(QObject *parent) : LinkClient(QString(), std::chrono::milliseconds::zero(), parent) {}

std::optional<QString> MacChanges::lastAsked(const QString &type) const
{
    const auto it = m_lastAskedByType.find(type);
    return it == m_lastAskedByType.end() ? std::nullopt : std::optional(it->second);
}

void MacChanges::setOffered(bool offered)
{
    writeOffered(offered);
}

void MacChanges::request(const ClientFrame &frame, const QString &sessionId)
{
    if (!isOffered())
        return;
    if (const auto *list = frame.as<ClientFrame::Changes>()) {
        if (list->commit)
            m_askedCommits.insert({list->sessionId, *list->commit});
        else
            m_askedLists.insert(list->sessionId);
    } else if (const auto *diff = frame.as<ClientFrame::ChangesDiff>()) {
        m_askedDiffs.insert(DiffKey {diff->sessionId, diff->path, diff->commit});
    }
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

void MacChanges::dropRefusal(const QString &sessionId)
{
    if (m_refusals.erase(sessionId) > 0)
        emit refusalsChanged();
}

void MacChanges::received(const ChangesList &list)
{
    if (list.commit ? !m_askedCommits.count({list.sessionId, *list.commit}) : !m_askedLists.count(list.sessionId))
        return;
    dropRefusal(list.sessionId);
    if (list.commit) {
        m_commitFiles[list.sessionId][*list.commit] = list.files;
        charge(CommitRef {list.sessionId, *list.commit}, quorvel::heldBytes(list.files));
        emit commitFilesChanged();
    } else {
        m_lists[list.sessionId] = list;
        charge(ListRef {list.sessionId}, quorvel::heldBytes(list));
        emit listsChanged();
    }
}

void MacChanges::received(const FileDiff &diff)
{
    const DiffKey key = DiffKey::of(diff);
    if (!m_askedDiffs.count(key))
        return;
    dropRefusal(diff.sessionId);
    m_diffs[key] = diff;
    charge(key, quorvel::heldBytes(diff));
    emit diffsChanged();
}

bool MacChanges::refused(const std::optional<QString> &ref, const std::optional<QString> &, const QString &message)
{
    if (!ref)
        return false;
    if (*ref != QLatin1StringView("changes") && *ref != QLatin1StringView("changes.diff") && *ref != QLatin1StringView("git.push"))
        return false;
    const auto asked = m_lastAskedByType.find(*ref);
    if (asked == m_lastAskedByType.end())
        return true;
    m_refusals[asked->second] = message;
    emit refusalsChanged();
    return true;
}

void MacChanges::reset(const QString &sessionId)
{
    m_askedLists.erase(sessionId);
    std::erase_if(m_askedCommits, [&](const auto &asked) { return asked.first == sessionId; });
    std::erase_if(m_askedDiffs, [&](const DiffKey &key) { return key.sessionId == sessionId; });
    charge(ListRef {sessionId}, 0);
    if (m_lists.erase(sessionId) > 0)
        emit listsChanged();
    if (const auto commits = m_commitFiles.find(sessionId); commits != m_commitFiles.end()) {
        for (const auto &entry : commits->second)
            charge(CommitRef {sessionId, entry.first}, 0);
        m_commitFiles.erase(commits);
        emit commitFilesChanged();
    }
    dropRefusal(sessionId);
    bool removed = false;
    for (auto it = m_diffs.begin(); it != m_diffs.end();) {
        if (it->first.sessionId == sessionId) {
            charge(it->first, 0);
            it = m_diffs.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (removed)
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

void MacChanges::dropConnectionState()
{
    // Requests are fire-and-forget: what was cached stays until an answer replaces it.
}

QString MacChanges::keyOf(const Held &held)
{
    if (const auto *list = std::get_if<ListRef>(&held))
        return QStringLiteral("list\n") + list->sessionId;
    if (const auto *commit = std::get_if<CommitRef>(&held))
        return QStringLiteral("commit\n") + commit->first + QLatin1Char('\n') + commit->second;
    const DiffKey &diff = std::get<DiffKey>(held);
    return QStringLiteral("diff\n") + diff.sessionId + QLatin1Char('\n') + diff.path + QLatin1Char('\n') + diff.commit.value_or(QString());
}

void MacChanges::charge(const Held &held, qint64 bytes)
{
    const QString key = keyOf(held);
    if (bytes > 0)
        m_charged.insert_or_assign(key, held);
    else
        m_charged.erase(key);
    hold(key, bytes);
}

// The tab that shows changes is the one that asked last: what it shows is kept. Anything else
// is forgotten with its request, and its tab asks again when it is shown.
bool MacChanges::dropHeld(const QString &key)
{
    const auto charged = m_charged.find(key);
    if (charged == m_charged.end()) {
        hold(key, 0);
        return false;
    }
    const Held held = charged->second;
    if (const auto *list = std::get_if<ListRef>(&held)) {
        if (list->sessionId == m_lastAsked)
            return false;
        m_askedLists.erase(list->sessionId);
        m_lists.erase(list->sessionId);
        charge(held, 0);
        emit listsChanged();
        return true;
    }
    if (const auto *commit = std::get_if<CommitRef>(&held)) {
        if (commit->first == m_lastAsked)
            return false;
        m_askedCommits.erase(*commit);
        if (const auto commits = m_commitFiles.find(commit->first); commits != m_commitFiles.end())
            commits->second.erase(commit->second);
        charge(held, 0);
        emit commitFilesChanged();
        return true;
    }
    const DiffKey &diff = std::get<DiffKey>(held);
    if (diff.sessionId == m_lastAsked)
        return false;
    m_askedDiffs.erase(diff);
    m_diffs.erase(diff);
    charge(held, 0);
    emit diffsChanged();
    return true;
}

} // namespace quorvel
