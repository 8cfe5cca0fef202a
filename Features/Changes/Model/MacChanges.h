#pragma once

// The git-changes client of one computer: changed files, commits and diffs per session. Its
// requests are fire-and-forget; an answer, whenever it comes, replaces what was cached.

#include "Protocol/ChangesRecords.h"
#include "Link/HeldStore.h"
#include "Link/LinkClient.h"

#include <QString>

#include <map>
#include <set>
#include <optional>
#include <utility>
#include <vector>

namespace quorvel {

// What a list or a diff owns, field by field: a diff's lines are many small records, which their
// encoding would count as texts alone.
qint64 heapBytes(const ChangedFile &file);
qint64 heapBytes(const ChangeCommit &commit);
qint64 heapBytes(const ChangesList &list);
qint64 heapBytes(const DiffLine &line);
qint64 heapBytes(const FileDiff &diff);
template <>
inline constexpr bool held::kCountsFields<ChangedFile> = true;
template <>
inline constexpr bool held::kCountsFields<ChangeCommit> = true;
template <>
inline constexpr bool held::kCountsFields<DiffLine> = true;

class MacChanges : public LinkClient {
    Q_OBJECT

public:
    struct DiffKey {
        QString sessionId;
        QString path;
        std::optional<QString> commit;

        static DiffKey of(const FileDiff &diff) { return {diff.sessionId, diff.path, diff.commit}; }
        bool operator==(const DiffKey &) const = default;
        bool operator<(const DiffKey &other) const;

        // What a diff is charged under, and what its key owns.
        friend QString heldKeyText(const DiffKey &key);
        friend qint64 heapBytes(const DiffKey &key);
    };
    // A session's commits, each with its files.
    using CommitFiles = std::map<QString, std::vector<ChangedFile>>;

    explicit MacChanges(QObject *parent = nullptr);

    void setOffered(bool offered);

    const std::map<QString, ChangesList> &lists() const { return m_lists.all(); }
    const std::map<QString, CommitFiles> &commitFiles() const { return m_commitFiles.all(); }
    const std::map<DiffKey, FileDiff> &diffs() const { return m_diffs.all(); }
    const std::map<QString, QString> &refusals() const { return m_refusals; }
    // The session of the most recent request sent, of any type.
    const std::optional<QString> &lastAsked() const { return m_lastAsked; }
    // The session of the most recent request of one type ("changes", "changes.diff", "git.push").
    std::optional<QString> lastAsked(const QString &type) const;

    // Sends one of the three changes requests about the session, when offered.
    void request(const ClientFrame &frame, const QString &sessionId);
    // The session's changed files, or those of one of its commits.
    void askList(const QString &sessionId, const std::optional<QString> &commit = std::nullopt);
    // One file's diff, asked on behalf of the session whose tab shows it.
    void askDiff(const DiffKey &key, const QString &sessionId);
    void push(const QString &sessionId);

    void received(const ChangesList &list);
    void received(const FileDiff &diff);
    void reset(const QString &sessionId);

    bool receive(const DaemonFrame &frame) override;
    void offered(const DaemonInfo &info) override;
    bool refused(const std::optional<QString> &ref, const std::optional<QString> &id, const QString &message) override;
    // What was asked and kept about it goes.
    void sessionGone(const QString &sessionId) override;

signals:
    void listsChanged();
    void commitFilesChanged();
    void diffsChanged();
    void refusalsChanged();

protected:
    void dropConnectionState() override;

private:
    // The tab that asked last shows the session's changes.
    bool shows(const QString &sessionId) const { return sessionId == m_lastAsked; }
    void dropRefusal(const QString &sessionId);

    std::map<QString, QString> m_refusals;
    std::optional<QString> m_lastAsked;
    // A refusal answers a request of its own type: it is filed under that type's latest session.
    std::map<QString, QString> m_lastAskedByType;
    // What was asked for: only those answers are kept, so a service cannot fill the client
    // with lists and diffs of sessions nobody looks at.
    std::set<QString> m_askedLists;
    std::set<std::pair<QString, QString>> m_askedCommits;
    std::set<DiffKey> m_askedDiffs;

    HeldStore<QString, ChangesList>::Rules listRules();
    HeldStore<QString, CommitFiles>::Rules commitRules();
    HeldStore<DiffKey, FileDiff>::Rules diffRules();
    HeldStore<QString, ChangesList> m_lists {sharedBudget(), listRules()};
    // By session: a session's commits show together, in its tab.
    HeldStore<QString, CommitFiles> m_commitFiles {sharedBudget(), commitRules()};
    HeldStore<DiffKey, FileDiff> m_diffs {sharedBudget(), diffRules()};
};

} // namespace quorvel
