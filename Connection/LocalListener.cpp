/*
 * Finds which user holds the listening TCP socket on a port, and from that decides whether the
 * port belongs to this process's user. isOwnListener asks the kernel over a netlink socket and
 * parses the /proc/net tables only when that query fails. Both ways reduce the listeners to one
 * owner by the same rule: the first one found sets it, and a later one of another user replaces
 * it. This user's uid therefore remains only when no other user's listener was seen.
 */
#include "Connection/LocalListener.h"

#include <QFile>
#include <QList>

#include <cstdint>

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvel::locallistener {

std::optional<uid_t> listenerOwner(const QByteArray &table, quint16 port, uid_t self)
{
    std::optional<uid_t> owner;
    const QList<QByteArray> lines = table.split('\n');
    // Starts at 1 because the first line of the table holds the column headings.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid ...
        if (fields.size() < 8 || fields[3] != "0A")
            continue;
        // The port is the hexadecimal text after the last colon: 0100007F:1E6C gives 1E6C, which
        // is 7788.
        const qsizetype colon = fields[1].lastIndexOf(':');
        bool ok = false;
        const uint p = fields[1].mid(colon + 1).toUInt(&ok, 16);
        if (colon < 0 || !ok || p != port)
            continue;
        const uint uid = fields[7].toUInt(&ok);
        if (!ok)
            continue;
        // With self 1000, rows of uid 1000 and then 0 give 0, and so do rows of 0 and then 1000.
        if (!owner || uid_t(uid) != self)
            owner = uid_t(uid);
    }
    return owner;
}

namespace {

// Keeps the owner by the rule of listenerOwner: another user's socket wins.
void note(std::optional<uid_t> &owner, uid_t uid, uid_t self)
{
    if (!owner || uid != self)
        owner = uid;
}

} // namespace

bool ownerFromKernel(quint16 port, std::optional<uid_t> &owner)
{
    // A true result with no owner means that the kernel answered and nobody listens, so
    // isOwnListener does not go on to the tables.
    owner.reset();
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return false;
    const uid_t self = ::getuid();
    bool answered = true;
    // One dump covers one address family, so the query runs once for IPv4 and once for IPv6 on the
    // same socket.
    for (const unsigned char family : {std::uint8_t(AF_INET), std::uint8_t(AF_INET6)}) {
        // Listening sockets only, of this port: the kernel walks its table of listeners and
        // leaves out the far larger one of established connections that /proc/net/tcp prints.
        struct {
            nlmsghdr header;
            inet_diag_req_v2 request;
        } message {};
        message.header.nlmsg_len = sizeof message;
        message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
        message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        message.header.nlmsg_seq = family;
        message.request.sdiag_family = family;
        message.request.sdiag_protocol = IPPROTO_TCP;
        // The states form a bit mask indexed by state number: TCP_LISTEN is 10, so this sets bit
        // 10.
        message.request.idiag_states = 1u << TCP_LISTEN;
        message.request.id.idiag_sport = htons(port);
        sockaddr_nl kernel {};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<const sockaddr *>(&kernel), sizeof kernel) < 0) {
            answered = false;
            break;
        }
        alignas(nlmsghdr) char buffer[16384];
        bool done = false;
        // A dump may arrive in several datagrams, and only NLMSG_DONE marks its end.
        while (!done && answered) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                answered = false;
                break;
            }
            int left = int(n);
            for (auto *h = reinterpret_cast<const nlmsghdr *>(buffer); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
                if (h->nlmsg_type == NLMSG_DONE) {
                    done = true;
                    break;
                }
                if (h->nlmsg_type == NLMSG_ERROR) {
                    answered = false;
                    break;
                }
                // The length is checked before the payload is read as an inet_diag_msg; a shorter
                // message is passed over.
                if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY || h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                    continue;
                const auto *socket = static_cast<const inet_diag_msg *>(NLMSG_DATA(h));
                if (ntohs(socket->id.idiag_sport) == port && socket->idiag_state == TCP_LISTEN)
                    note(owner, uid_t(socket->idiag_uid), self);
            }
        }
        if (!answered)
            break;
    }
    ::close(fd);
    // An owner found over IPv4 is dropped when the IPv6 query fails, so a partial answer is not
    // taken for a whole one.
    if (!answered)
        owner.reset();
    return answered;
}

std::optional<uid_t> ownerFromTables(quint16 port)
{
    const uid_t self = ::getuid();
    std::optional<uid_t> owner;
    for (const char *path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(path));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        if (const auto o = listenerOwner(f.readAll(), port, self))
            note(owner, *o, self);
    }
    return owner;
}

bool isOwnListener(quint16 port)
{
    std::optional<uid_t> owner;
    if (!ownerFromKernel(port, owner))
        owner = ownerFromTables(port);
    // An empty owner compares unequal to any uid, so a port without a listener gives false.
    return owner == ::getuid();
}

bool isLoopbackHost(const QString &host)
{
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
}

} // namespace quorvel::locallistener
