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
    ClosedPort()
    {
        // Dual stack on the wildcard address holds the port on 127.0.0.1 and ::1 alike; where
        // IPv6 is off, IPv4's wildcard holds it.
        m_fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd >= 0) {
            int no = 0;
            ::setsockopt(m_fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
            sockaddr_in6 address {};
            address.sin6_family = AF_INET6;
            address.sin6_addr = in6addr_any;
            if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
                socklen_t length = sizeof address;
                if (::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
                    m_port = ntohs(address.sin6_port);
            }
        }
        if (m_port == 0) {
            release();
            m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_ANY);
            if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
                socklen_t length = sizeof address;
                if (::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
                    m_port = ntohs(address.sin_port);
            }
        }
    }
    ~ClosedPort() { release(); }
    ClosedPort(const ClosedPort &) = delete;
    ClosedPort &operator=(const ClosedPort &) = delete;

    // 0 when no port could be held.
    quint16 port() const { return m_port; }

private:
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    int m_fd = -1;
    quint16 m_port = 0;
};

} // namespace quorvel::test
