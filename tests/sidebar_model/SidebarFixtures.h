#pragma once

// Sessions for the sidebar model tests, written field by field.

#include "Protocol/Session.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QStringList>

#include <optional>
#include <vector>

namespace quorvel::test {

// A session with an id; the rest is set with the chained setters.
struct S {
    Session s;

    explicit S(const char *id)
    {
        s.id = QString::fromUtf8(id);
        s.name = QStringLiteral("name-") + s.id;
        s.agent = AgentKind::claude();
        s.cwd = QStringLiteral("/srv/code/app");
        s.status = SessionStatus::idle;
        s.createdAt = QDateTime(QDate(2025, 6, 1), QTime(9, 0), Qt::UTC);
    }
    S &group(const char *g)
    {
        s.group = QString::fromUtf8(g);
        return *this;
    }
    S &order(qint64 o)
    {
        s.order = o;
        return *this;
    }
    S &createdPlus(int seconds)
    {
        s.createdAt = s.createdAt.addSecs(seconds);
        return *this;
    }
    S &gone()
    {
        s.status = SessionStatus::gone;
        return *this;
    }
    S &cwd(const char *path)
    {
        s.cwd = QString::fromUtf8(path);
        return *this;
    }
    S &named(const char *name)
    {
        s.name = QString::fromUtf8(name);
        return *this;
    }
    S &groupName(const char *name)
    {
        s.groupName = QString::fromUtf8(name);
        return *this;
    }
    operator Session() const { return s; }
};

inline std::vector<Session> list(std::initializer_list<Session> sessions)
{
    return std::vector<Session>(sessions);
}

inline QStringList ids(const std::vector<Session> &sessions)
{
    QStringList out;
    for (const Session &s : sessions)
        out << s.id;
    return out;
}

inline QStringList qlist(const std::vector<QString> &v)
{
    return QStringList(v.begin(), v.end());
}

inline std::vector<QString> vlist(const QStringList &l)
{
    return std::vector<QString>(l.begin(), l.end());
}

// "" for a missing value, so that table rows can write them as text.
inline QString orDash(const std::optional<QString> &v)
{
    return v ? *v : QStringLiteral("-");
}

} // namespace quorvel::test
