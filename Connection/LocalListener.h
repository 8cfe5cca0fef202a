#pragma once

// Whose is a loopback port: the kernel names the user of every listening socket, through
// sock_diag or in its socket tables (/proc/net/tcp and /proc/net/tcp6). A port on 127.0.0.1
// that another user holds is not this person's service, so nothing is sent to it and nothing
// it answers is believed.

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace quorvel::locallistener {

// The owner of the socket listening on `port` in one table's text; none when no listening
// socket has that port. When several do (IPv4 and IPv6), one of another user wins.
std::optional<uid_t> listenerOwner(const QByteArray &table, quint16 port, uid_t self);

// The owner of the TCP sockets listening on `port`, by the same rule, asked of the kernel
// through sock_diag; false when the kernel could not be asked (then `owner` is none).
bool ownerFromKernel(quint16 port, std::optional<uid_t> &owner);
// The same read from /proc/net/tcp and /proc/net/tcp6, which costs far more: the kernel
// prints every established connection to make them.
std::optional<uid_t> ownerFromTables(quint16 port);

// True when a socket listens on `port` of this computer and every such socket is this
// process's user's: asked of the kernel, or read from the tables where it cannot be asked.
bool isOwnListener(quint16 port);

// The loopback hosts that the check applies to.
bool isLoopbackHost(const QString &host);

} // namespace quorvel::locallistener
