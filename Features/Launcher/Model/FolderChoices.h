#pragma once

// The launcher's rows and sections, and the folder path functions every folder list shares.
// Paths are in display form: trimmed, no trailing "/", the home folder written "~".

#include "Protocol/ConversationRecords.h"
#include "Protocol/Session.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace quorvel {

struct FolderChoice {
    enum class Kind { known, inside, here, typed };

    Kind kind = Kind::known;
    QString path;
    QString name;
    std::optional<QString> context;
    QString location;
    bool isPinned = false;

    // The kind's name, "|", the path: "known|~/code/app".
    QString id() const;
    static QString kindName(Kind kind);
    bool operator==(const FolderChoice &) const = default;
};

struct FolderSection {
    QString title;
    std::vector<FolderChoice> choices;

    const QString &id() const { return title; }
    bool operator==(const FolderSection &) const = default;
};

QString normalizedFolderPath(const QString &path);
// normalizedFolderPath, then the home folder written "~".
QString displayFolderPath(const QString &path);
QString folderName(const QString &path);
QString folderLocation(const QString &path);
std::pair<QString, QString> splitTypedPath(const QString &typed);
QStringList uniqueFolders(const QStringList &paths);
std::map<QString, QStringList> foldersByName(const QStringList &paths);
std::map<QString, QString> folderContexts(const QStringList &paths);
// A typed query that browses: "~", or beginning with "~/" or "/".
bool isTypedPath(const QString &trimmedQuery);

std::vector<FolderSection> folderSections(const QString &query, const QStringList &pinned, const QStringList &recent,
    const std::optional<FolderListing> &listing, const std::vector<const FolderListing *> &nearby);
std::vector<FolderSection> pathSections(const QString &typed, const QSet<QString> &pinned, const std::optional<FolderListing> &listing);

struct KnownFolders {
    QStringList pinned;
    QStringList recent;
};
KnownFolders knownFolders(const QStringList &pinned, const QStringList &recent, const std::vector<Session> &sessions,
    const std::vector<Conversation> &conversations, const QSet<QString> &removed, int limit);
QStringList nearbyFolders(const QStringList &pinned, const QStringList &recent, int limit);
AgentKind lastAgent(const QString &folder, const std::vector<Session> &sessions);

} // namespace quorvel
