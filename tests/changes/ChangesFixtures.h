/*
 * Gives the changes tests a ChangesHost that works without an application, plus builders for
 * sessions, files and commits with fixed values. LinksHost answers lookups from the links a test
 * puts in it and records what the views send back, so a test can read drafts and selections
 * afterwards. The builders use constant times, which keeps results the same from run to run.
 */
#pragma once

// Small fixtures of the changes tests: a host over plain links, sessions with a summary, and
// hand-written records.

#include "Features/Changes/Views/ChangesHost.h"
#include "Link/MacLink.h"

#include <map>

namespace quorvel::test {

// The rows paint themselves and carry no meta-object of their own: found by their C++ type.
template <class T> QList<T *> rowsOf(QWidget *parent)
{
    QList<T *> out;
    // The search covers descendants at every depth, hidden ones included, so callers that care
    // about visibility must check it themselves.
    for (QWidget *w : parent->findChildren<QWidget *>())
        if (auto *t = dynamic_cast<T *>(w))
            out << t;
    return out;
}

class LinksHost : public ChangesHost {
public:
    // Not owned: the test keeps the links alive. Their order matters, since the first link that
    // holds an id wins.
    std::vector<MacLink *> linkList;
    std::map<QString, QString> drafts;
    std::vector<QString> selections;

    std::optional<Session> changesSession(const ToolTab &tab) const override
    {
        // The id is tested before it is dereferenced below; a tab of another tool yields no
        // session even when its id is known.
        if (tab.tool != Tool::changes || !tab.id)
            return std::nullopt;
        if (MacLink *l = linkHoldingSession(*tab.id))
            return l->session(*tab.id);
        return std::nullopt;
    }
    MacLink *linkHoldingSession(const QString &id) const override
    {
        for (MacLink *l : linkList)
            if (l->session(id))
                return l;
        return nullptr;
    }
    std::vector<MacLink *> links() const override { return linkList; }
    std::optional<QString> composerDraft(const QString &id) const override
    {
        const auto it = drafts.find(id);
        return it == drafts.end() ? std::nullopt : std::optional(it->second);
    }
    void setComposerDraft(const QString &id, const QString &text) override { drafts[id] = text; }
    void select(const QString &id) override { selections.push_back(id); }
};

inline Session changesSession(const QString &id, std::optional<SessionChanges> changes, const QString &cwd = QStringLiteral("/work/app"))
{
    Session s;
    s.id = id;
    s.name = QStringLiteral("Fix the rooms table");
    s.agent = AgentKind::claude();
    s.cwd = cwd;
    s.status = SessionStatus::idle;
    s.statusSince = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00Z"), Qt::ISODate);
    s.createdAt = s.statusSince;
    s.changes = changes;
    return s;
}

// Passing no counts is different from passing zero: a binary file has none.
inline ChangedFile file(const QString &path, std::optional<ChangeStatus> status, std::optional<qint64> added = 1, std::optional<qint64> removed = 0)
{
    return ChangedFile {path, status, {}, added, removed};
}

inline ChangeCommit commit(const QString &hash, const QString &subject, bool pushed)
{
    return ChangeCommit {hash, subject, QDateTime::fromString(QStringLiteral("2026-03-01T11:55:00Z"), Qt::ISODate), 4, 1, pushed};
}

} // namespace quorvel::test
