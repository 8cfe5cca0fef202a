/*
 * Answers the launcher's requests from scripted state and from real folders on disk. answer()
 * picks the reply by the frame's type and sends nothing itself: it fills a Reply that says whether
 * one client, all clients or a refusal is due. change() sets the state, at construction and later,
 * and a delete alters the same conversation list that later answers are built from.
 */
#include "Launcher.h"

#include <QDir>

namespace quorvel::standin {

namespace {

QJsonObject agent(const char *kind, const char *name, const char *install, const char *signIn)
{
    return QJsonObject {{QStringLiteral("kind"), QLatin1String(kind)}, {QStringLiteral("name"), QLatin1String(name)},
                        {QStringLiteral("installed"), true}, {QStringLiteral("signedIn"), true},
                        {QStringLiteral("install"), QLatin1String(install)}, {QStringLiteral("signIn"), QLatin1String(signIn)}};
}

} // namespace

Launcher::Launcher(QString home, const QJsonObject &script) : m_home(std::move(home))
{
    // The defaults must be set before change(), which replaces them when the script brings its own
    // agents.
    m_agents = QJsonArray {agent("claude", "Claude Code", "npm install -g @anthropic-ai/claude-code", "claude"),
                           agent("codex", "Codex", "npm install -g @openai/codex", "codex login"), agent("shell", "Shell", "", "")};
    change(script);
}

// A key that is absent keeps its value, while one that is present replaces it whole:
// {"conversations": []} empties the list and leaves the previews alone.
void Launcher::change(const QJsonObject &script)
{
    if (script.contains(QLatin1String("conversations")))
        m_conversations = script.value(QLatin1String("conversations")).toArray();
    if (script.contains(QLatin1String("previews")))
        m_previews = script.value(QLatin1String("previews")).toObject();
    if (script.contains(QLatin1String("refuseDelete")))
        m_refusals = script.value(QLatin1String("refuseDelete")).toObject();
    if (script.contains(QLatin1String("agents")))
        m_agents = script.value(QLatin1String("agents")).toArray();
    // A value that is no whole number keeps the limit in force.
    if (script.contains(QLatin1String("folderLimit")))
        m_folderLimit = script.value(QLatin1String("folderLimit")).toInt(m_folderLimit);
}

QJsonObject Launcher::conversationList() const
{
    return QJsonObject {{QStringLiteral("type"), QStringLiteral("conversations")}, {QStringLiteral("conversations"), m_conversations}};
}

// With the home "/tmp/h", "~/src" is read from "/tmp/h/src", but the answer carries "~/src" as it
// was asked.
QJsonObject Launcher::listing(const QString &path) const
{
    // "~" is the given folder; other paths are this computer's own.
    QString local = path;
    if (path == QLatin1String("~"))
        local = m_home;
    else if (path.startsWith(QLatin1String("~/")))
        local = m_home + path.mid(1);
    QJsonObject out {{QStringLiteral("type"), QStringLiteral("folders")}, {QStringLiteral("path"), path}};
    const QDir dir(local);
    // A relative path would be looked up in the process's working directory, so it is reported as
    // missing instead.
    if (!path.startsWith(u'~') && !path.startsWith(u'/')) {
        out.insert(QLatin1String("folders"), QJsonArray());
        out.insert(QLatin1String("missing"), true);
        return out;
    }
    // Without the flag, a folder that does not exist would look the same as an empty one.
    if (!dir.exists()) {
        out.insert(QLatin1String("folders"), QJsonArray());
        out.insert(QLatin1String("missing"), true);
        return out;
    }
    // Sorted before the limit cuts, so a truncated answer holds the first names. Hidden folders
    // are left out, as QDir::Hidden is not asked for.
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    QJsonArray folders;
    for (const QString &name : names) {
        // Tested before adding: with a limit of 2, two folders are listed without the flag, and a
        // third sets it.
        if (folders.size() >= m_folderLimit) {
            out.insert(QLatin1String("truncated"), true);
            break;
        }
        folders.append(name);
    }
    out.insert(QLatin1String("folders"), folders);
    return out;
}

// An unknown type returns with handled still false, so the caller can tell it from a refusal.
Launcher::Reply Launcher::answer(const QString &type, const QJsonObject &frame)
{
    Reply reply;
    if (type == QLatin1String("folders")) {
        reply.handled = true;
        reply.toClient = listing(frame.value(QLatin1String("path")).toString());
    } else if (type == QLatin1String("conversations")) {
        reply.handled = true;
        reply.toClient = conversationList();
    } else if (type == QLatin1String("conversation.preview")) {
        reply.handled = true;
        const QString id = frame.value(QLatin1String("conversationId")).toString();
        if (!m_previews.contains(id)) {
            reply.refusal = QStringLiteral("No such conversation.");
            return reply;
        }
        reply.toClient = QJsonObject {{QStringLiteral("type"), QStringLiteral("conversation.preview")},
                                      {QStringLiteral("conversationId"), id}, {QStringLiteral("entries"), m_previews.value(id)}};
    } else if (type == QLatin1String("conversation.delete")) {
        reply.handled = true;
        const QString id = frame.value(QLatin1String("conversationId")).toString();
        // Checked before anything is removed, so a refused delete leaves the list as it was and
        // tells the other clients nothing.
        if (m_refusals.contains(id)) {
            reply.refusal = m_refusals.value(id).toString();
            return reply;
        }
        QJsonArray kept;
        for (const QJsonValue &c : std::as_const(m_conversations))
            if (c.toObject().value(QLatin1String("id")).toString() != id)
                kept.append(c);
        m_conversations = kept;
        // Goes to all clients, since the list changed for each of them; an id that matches nothing
        // still sends the unchanged list.
        reply.toAll = conversationList();
    }
    return reply;
}

} // namespace quorvel::standin
