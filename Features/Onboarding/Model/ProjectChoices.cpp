/*
 * Reduces past conversations to a short list of folders and words the rows that show them. Folders
 * are compared by folderKey throughout, so the duplicate check, Choice::id and the ticked set
 * agree on what one folder is, while Choice::path keeps the spelling of its newest conversation.
 */
#include "Features/Onboarding/Model/ProjectChoices.h"

#include "Protocol/SessionTexts.h"

#include <algorithm>

namespace quorvel::ProjectChoices {

namespace {

QString trimmedFolder(const QString &path)
{
    QString p = path.trimmed();
    // "/a/b//" becomes "/a/b"; the length test keeps the root "/" from being emptied.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

} // namespace

QString folderKey(const QString &path) { return shortPath(trimmedFolder(path)); }

QString Choice::id() const { return folderKey(path); }

bool isTemporary(const QString &path, const QString &home)
{
    // An empty home would make the prefix "/", and then no absolute path would count as temporary.
    if (home.size() > 1 && (path == home || path.startsWith(home + QLatin1Char('/'))))
        return false;
    for (const char *root : {"/tmp", "/private/tmp", "/var/folders", "/private/var/folders"}) {
        const QString r = QString::fromLatin1(root);
        if (path == r || path.startsWith(r + QLatin1Char('/')))
            return true;
    }
    return false;
}

std::vector<Choice> fromConversations(const std::vector<Conversation> &conversations, const QString &home)
{
    std::vector<Conversation> sorted = conversations;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Conversation &a, const Conversation &b) { return a.updatedAt > b.updatedAt; });
    std::vector<Choice> out;
    QSet<QString> seen;
    for (const Conversation &c : sorted) {
        const QString key = folderKey(c.cwd);
        if (seen.contains(key) || isTemporary(c.cwd, home))
            continue;
        seen.insert(key);
        out.push_back({c.cwd, c.agent.value_or(AgentKind::claude()), c.updatedAt});
        if (out.size() == 6)
            break;
    }
    return out;
}

QSet<QString> firstTicked(const std::vector<Choice> &choices)
{
    QSet<QString> out;
    for (size_t i = 0; i < choices.size() && i < 3; ++i)
        out.insert(choices[i].id());
    return out;
}

QString displayPath(const QString &path, const QString &home)
{
    // With home "/home/u", "/home/u/src" becomes "~/src", while "/home/u2" stays whole because of
    // the added slash.
    if (!home.isEmpty() && (path == home || path.startsWith(home + QLatin1Char('/'))))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

QString age(const QDateTime &of, const QDateTime &now)
{
    const QDate from = of.toTimeZone(now.timeZone()).date();
    // From 23:50 to 00:10 the next day counts as one day. Invalid dates count as 0 and future ones
    // are negative, so both read "today".
    const qint64 days = from.isValid() && now.date().isValid() ? from.daysTo(now.date()) : 0;
    if (days <= 0)
        return QStringLiteral("today");
    if (days == 1)
        return QStringLiteral("yesterday");
    if (days <= 6)
        return QStringLiteral("%1 days ago").arg(days);
    if (days <= 13)
        return QStringLiteral("last week");
    if (days <= 30)
        return QStringLiteral("%1 weeks ago").arg(days / 7);
    return QStringLiteral("a while ago");
}

} // namespace quorvel::ProjectChoices
