#pragma once

// A loopback of the test's own: a network namespace in which 127.0.0.1 and the multicast that
// mDNS sends on it reach nothing else on this computer, so that runs of tests that overlap (in
// other build trees too) cannot answer, or take a fixed port from, each other.
//
// Each call acts on the calling process and must run while it has one thread:
// enterPrivateNetwork() at the top of main(), enterPrivateNetworkAndRun() in a child between
// fork and exec (QProcess::setChildProcessModifier), where it makes nothing but system calls.

#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvel::test {

inline bool bringLoopbackUp()
{
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0)
        return false;
    ifreq ifr {};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags |= IFF_UP;
    ok = ok && ::ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
    ::close(s);
    return ok;
}

inline bool writeProcFile(const char *path, const char *text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t size = ssize_t(std::strlen(text));
    const bool ok = ::write(fd, text, size_t(size)) == size;
    ::close(fd);
    return ok;
}

// As root a network namespace; otherwise a user namespace that maps this user to root, with a
// network namespace in it.
inline bool enterPrivateNetwork()
{
    if (::unshare(CLONE_NEWNET) == 0)
        return bringLoopbackUp();
    char uidMap[32];
    char gidMap[32];
    std::snprintf(uidMap, sizeof uidMap, "0 %u 1", unsigned(::getuid()));
    std::snprintf(gidMap, sizeof gidMap, "0 %u 1", unsigned(::getgid()));
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return false;
    return writeProcFile("/proc/self/setgroups", "deny") && writeProcFile("/proc/self/uid_map", uidMap)
        && writeProcFile("/proc/self/gid_map", gidMap) && bringLoopbackUp();
}

// For a system daemon (root only): a network namespace, and an empty /run of its own for its
// pid file and sockets.
inline bool enterPrivateNetworkAndRun()
{
    return ::unshare(CLONE_NEWNET | CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
        && ::mount("tmpfs", "/run", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") == 0 && bringLoopbackUp();
}

} // namespace quorvel::test
