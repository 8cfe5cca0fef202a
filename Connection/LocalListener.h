#pragma once

// Whose is a loopback port: the kernel's socket tables (/proc/net/tcp and /proc/net/tcp6)
// name the user of every listening socket. A port on 127.0.0.1 that another user holds is not
// this person's service, so nothing is sent to it and nothing it answers is believed.

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace quorvel::locallistener {

// The owner of the socket listening on `port` in one table's text; none when no listening
// socket has that port. When several do (IPv4 and IPv6), one of another user wins.
std::optional<uid_t> listenerOwner(const QByteArray &table, quint16 port, uid_t self);

// True when a socket listens on `port` of this computer and every such socket is this
// process's user's.
bool isOwnListener(quint16 port);

// The loopback hosts that the check applies to.
bool isLoopbackHost(const QString &host);

} // namespace quorvel::locallistener
