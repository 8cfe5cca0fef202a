#pragma once

// A computer's sessions as the sidebar groups them. Everything here is a pure function of the
// session list a link holds; nothing is stored and nothing is sent.

#include "Link/SessionOrder.h" // codePointLess, sortByMemberOrder, moved, placing
#include "Protocol/Session.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace quorvel {

// The key a session is grouped under: the service's group, else the session's own id, so a
// session without a group stands alone in a group named after itself.
QString groupKey(const Session &session);

// Anything but gone.
bool isLive(const Session &session);

struct SessionGroup {
    QString id;
    // Every session with the key, gone ones included, in member order.
    std::vector<Session> members;
    // The first session with the key in the list the group was built from.
    Session lead;

    bool operator==(const SessionGroup &) const = default;

    // The groups of a session list, in order of first appearance of their keys.
    static std::vector<SessionGroup> groups(const std::vector<Session> &sessions);

    // The name the person gave the group (from the first member in member order that has one,
    // even an empty one), else the folder name.
    QString name() const;
    // The last folder piece every member's working folder shares (home-relative, so the home
    // folder itself is shared by no one); without one, the folder most members work in, the
    // lead's on a tie ("Home" for the home folder itself); a member's name when no member names a
    // folder.
    QString folderName() const;

    // The members of the group of the first session with that id, in member order. Named
    // membersOf because the field above takes the plain name.
    static std::vector<Session> membersOf(const QString &sessionId, const std::vector<Session> &sessions);
    // The named groups other than that session's own, as choices to move the session to.
    static std::vector<SessionGroup> otherGroups(const QString &sessionId, const std::vector<Session> &sessions);
    // For a session that has left the list: the live session of its group that takes its place.
    static std::optional<Session> neighbor(const Session &departed, const std::vector<Session> &sessions);

    // Order, a missing one last; then creation time; then id.
    static bool memberOrder(const Session &a, const Session &b);
};

} // namespace quorvel
