#pragma once

// What the search palette lists: the shown computer's sessions, past conversations, working
// folders and the palette's actions that match a query, in order and grouped into titled
// sections. Every operation is a pure function of its arguments; the palette recomputes the
// whole result on every redraw, so nothing here is cached. A row shares its record with the
// list it came from (one reference count, no copy).

#include "Protocol/ConversationRecords.h"
#include "Protocol/Session.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace quorvel::SearchResults {

enum class Scope { all, sessions, conversations, folders, actions };
inline constexpr Scope kScopes[] = {Scope::all, Scope::sessions, Scope::conversations, Scope::folders, Scope::actions};
QString rawValue(Scope scope);
std::optional<Scope> scopeFromRaw(const QString &raw);
QString title(Scope scope);

// One action the palette can run. `symbol` is the raw name of its line icon (ui::Iconoir);
// the icon set belongs to the view kit, which this layer does not reach.
struct Command {
    QString id;
    QString title;
    std::optional<QString> keys;
    QString symbol;
    bool operator==(const Command &) const = default;
};

struct SessionItem {
    std::shared_ptr<const Session> session;
    bool asking = false;
    bool operator==(const SessionItem &other) const { return *session == *other.session && asking == other.asking; }
};
struct ConversationItem {
    std::shared_ptr<const Conversation> conversation;
    bool operator==(const ConversationItem &other) const { return *conversation == *other.conversation; }
};
struct FolderItem {
    QString path;
    bool operator==(const FolderItem &) const = default;
};

// One row: a session, a conversation, a folder or a command.
struct Item {
    std::variant<SessionItem, ConversationItem, FolderItem, Command> payload;

    const SessionItem *session() const { return std::get_if<SessionItem>(&payload); }
    const Conversation *conversation() const
    {
        const auto *c = std::get_if<ConversationItem>(&payload);
        return c ? c->conversation.get() : nullptr;
    }
    const FolderItem *folder() const { return std::get_if<FolderItem>(&payload); }
    const Command *command() const { return std::get_if<Command>(&payload); }

    // "s:", "c:", "f:" or "a:" and the id or path: stable while what it names exists.
    QString id() const;
    // A session's title, else its name; a conversation's or command's title; a folder's last
    // path component.
    QString title() const;
    bool operator==(const Item &) const = default;
};

struct Section {
    QString title;
    std::vector<Item> items;
    bool operator==(const Section &) const = default;
};

struct Matches {
    std::vector<Item> sessions, conversations, folders, commands;
    bool operator==(const Matches &) const = default;
};

// The query trimmed of spaces and tabs, one leading ">" removed, trimmed again.
QString searchText(const QString &query);
// The query, trimmed of spaces and tabs, begins with ">".
bool isActionQuery(const QString &query);
// The search text's words, split at any white space.
QStringList words(const QString &query);

using SharedSessions = std::shared_ptr<const std::vector<Session>>;
using SharedConversations = std::shared_ptr<const std::vector<Conversation>>;

// The rows share the given lists' records.
Matches matches(const QString &query, const SharedSessions &sessions, const QSet<QString> &asking,
    const SharedConversations &conversations, const std::vector<Command> &commands);
// The same over lists that are copied once.
Matches matches(const QString &query, const std::vector<Session> &sessions, const QSet<QString> &asking,
    const std::vector<Conversation> &conversations, const std::vector<Command> &commands);
std::vector<Section> sections(const QString &query, Scope scope, const Matches &matches);
// Folder paths, latest use first (sessions dated by creation, conversations by last update),
// each once, empty paths left out.
QStringList workingFolders(const std::vector<Session> &sessions, const std::vector<Conversation> &conversations);

} // namespace quorvel::SearchResults
