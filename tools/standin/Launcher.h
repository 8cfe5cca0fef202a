#pragma once

// What the launcher and the past-conversation views ask the service: folder listings of a
// real folder tree whose "~" is a folder given on the command line, scripted conversations
// with their previews, deletes (with scripted refusals), and the agents' set-up answer of
// GET /agents, which a test hook changes while the service runs.
//
// Script key "launcher" (all optional):
//   { "conversations": [ conversation records ],
//     "previews":      { "<conversation id>": [ activity entries ] },
//     "refuseDelete":  { "<conversation id>": "the refusal's text" },
//     "agents":        [ agent set-up records as GET /agents answers them ],
//     "folderLimit":   500 }                 folders listed before "truncated"
// POST /test/launcher takes the same object; each key given replaces its value.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace quorvel::standin {

class Launcher {
public:
    Launcher(QString home, const QJsonObject &script);

    struct Reply {
        bool handled = false;
        std::optional<QJsonObject> toClient;
        std::optional<QJsonObject> toAll;
        std::optional<QString> refusal; // sent as an error frame about the request
    };
    Reply answer(const QString &type, const QJsonObject &frame);

    QJsonObject agents() const { return QJsonObject {{QStringLiteral("agents"), m_agents}}; }
    void change(const QJsonObject &script);

private:
    QJsonObject listing(const QString &path) const;
    QJsonObject conversationList() const;

    QString m_home;
    QJsonArray m_conversations;
    QJsonObject m_previews;
    QJsonObject m_refusals;
    QJsonArray m_agents;
    int m_folderLimit = 500;
};

} // namespace quorvel::standin
