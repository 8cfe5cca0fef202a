#include "Features/Changes/Model/MacChanges.h"

#include "Protocol/Observation.h"

#include <tuple>

namespace quorvel {

bool MacChanges::DiffKey::operator<(const DiffKey &other) const
{
    // An absent commit (the working tree) sorts first.
    return std::tie(sessionId, path, commit) < std::tie(other.sessionId, other.path, other.commit);
}

MacChanges::MacChanges(QObject *parent) : QObject(parent) {}

MacChanges *MacChanges::demo(const std::vector<ChangesList> &lists, const std::vector<FileDiff> &diffs, QObject *parent)
{
    auto *client = new MacChanges(parent);
    client->m_demo = true;
    client->m_offered = true;
    for (const auto &l : lists)
        client->m_lists[l.sessionId] = l;
    for (const auto &d : diffs)
        client->m_diffs[DiffKey::of(d)] = d;
    return client;
}

std::optional<QString> MacChanges::lastAsked(const QString &type) const
{
    const auto it = m_lastAskedByType.find(type);
    return it == m_lastAskedByType.end() ? std::nullopt : std::optional(it->second);
}

void MacChanges::setOffered(bool offered)
{
    setIfChanged(m_offered, offered, this, &MacChanges::isOfferedChanged);
}

void MacChanges::request(const ClientFrame &frame, const QString &sessionId)
{
    if (!m_offered || m_demo)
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
        emit commitFilesChanged();
    } else {
        m_lists[list.sessionId] = list;
        emit listsChanged();
    }
}

void MacChanges::received(const FileDiff &diff)
{
    if (!m_askedDiffs.count(DiffKey::of(diff)))
        return;
    dropRefusal(diff.sessionId);
    m_diffs[DiffKey::of(diff)] = diff;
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
    if (m_lists.erase(sessionId) > 0)
        emit listsChanged();
    if (m_commitFiles.erase(sessionId) > 0)
        emit commitFilesChanged();
    dropRefusal(sessionId);
    bool removed = false;
    for (auto it = m_diffs.begin(); it != m_diffs.end();) {
        if (it->first.sessionId == sessionId) {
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

void MacChanges::attached(const LinkChannel &channel)
{
    send = channel.send;
}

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

void MacChanges::connectionLost()
{
    // Requests are fire-and-forget: what was cached stays until an answer replaces it.
}

} // namespace quorvel
