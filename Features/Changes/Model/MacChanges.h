#pragma once

// The git-changes client of one computer: changed files, commits and diffs per session. Its
// requests are fire-and-forget; an answer, whenever it comes, replaces what was cached.

#include "Protocol/ChangesRecords.h"
#include "Link/LinkClient.h"

#include <QString>

#include <map>
#include <set>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace quorvel {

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
    };

    explicit MacChanges(QObject *parent = nullptr);

    void setOffered(bool offered);

    const std::map<QString, ChangesList> &lists() const { return m_lists; }
    const std::map<QString, std::map<QString, std::vector<ChangedFile>>> &commitFiles() const { return m_commitFiles; }
    const std::map<DiffKey, FileDiff> &diffs() const { return m_diffs; }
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
    bool dropHeld(const QString &key) override;

private:
    // What one charge to the link's budget is for: a session's list, a commit's files, a diff.
    struct ListRef {
        QString sessionId;
    };
    using CommitRef = std::pair<QString, QString>; // the session, the commit
    using Held = std::variant<ListRef, CommitRef, DiffKey>;
    static QString keyOf(const Held &held);
    // Charges what is kept for `held` (0 when nothing is), under its key.
    void charge(const Held &held, qint64 bytes);
    void dropRefusal(const QString &sessionId);

    std::map<QString, ChangesList> m_lists;
    std::map<QString, std::map<QString, std::vector<ChangedFile>>> m_commitFiles;
    std::map<DiffKey, FileDiff> m_diffs;
    std::map<QString, QString> m_refusals;
    std::optional<QString> m_lastAsked;
    // A refusal answers a request of its own type: it is filed under that type's latest session.
    std::map<QString, QString> m_lastAskedByType;
    // What was asked for: only those answers are kept, so a service cannot fill the client
    // with lists and diffs of sessions nobody looks at.
    std::set<QString> m_askedLists;
    std::set<std::pair<QString, QString>> m_askedCommits;
    std::set<DiffKey> m_askedDiffs;
    // What each key charged to the budget holds, so that the budget's asking for a key back
    // finds it at once.
    std::map<QString, Held> m_charged;
};

} // namespace quorvel
