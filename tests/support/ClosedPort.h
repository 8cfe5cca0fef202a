#pragma once

// A loopback port that refuses every connection for as long as this object lives.
//
// A port found free and then let go can be taken by any other process before the test is
// done with it (the suite runs in parallel, and each run opens hundreds of listeners), and a
// connection there then succeeds. This one stays bound without listening: connections to it
// on either family are refused, and since it is bound without SO_REUSEADDR, no other socket
// can bind the port, nor can a connection pick it as its own source port.

#include <QtGlobal>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvel::test {

class ClosedPort {
public:
    // Dual stack on the wildcard address holds the port on 127.0.0.1 and ::1 alike; where
    // IPv6 is off, IPv4's wildcard holds it.
    ClosedPort()
    {
        if (!hold(AF_INET6))
            hold(AF_INET);
    }
    ~ClosedPort() { release(); }
    ClosedPort(const ClosedPort &) = delete;
    ClosedPort &operator=(const ClosedPort &) = delete;

    // 0 when no port could be held.
    quint16 port() const { return m_port; }

private:
    bool hold(int family)
    {
        release();
        m_fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return false;
        sockaddr_storage address {};
        socklen_t length = sizeof(sockaddr_in);
        if (family == AF_INET6) {
            int no = 0;
            ::setsockopt(m_fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
            reinterpret_cast<sockaddr_in6 &>(address).sin6_addr = in6addr_any;
            length = sizeof(sockaddr_in6);
        }
        // Port 0 on the wildcard address: the port fields of both families stand at one offset.
        address.ss_family = sa_family_t(family);
        auto *raw = reinterpret_cast<sockaddr *>(&address);
        if (::bind(m_fd, raw, length) != 0 || ::getsockname(m_fd, raw, &length) != 0) {
            release();
            return false;
        }
        m_port = ntohs(reinterpret_cast<sockaddr_in &>(address).sin_port);
        return m_port != 0;
    }
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_port = 0;
    }

    int m_fd = -1;
    quint16 m_port = 0;
};

} // namespace quorvel::test
