#pragma once

// A loopback of the test's own: a network namespace in which 127.0.0.1 and the multicast that
// mDNS sends on it reach nothing else on this computer, so that runs of tests that overlap (in
// other build trees too), or a service running for real on its fixed ports (7788, 7789), cannot
// answer, or take a port from, each other.
//
// Every test process enters one before main() (tests/support/TestProcess.cpp, linked into each
// test by quorvel_test); its children inherit it, and a test binary started by a test (a
// child run of its own cases) stays in its parent's. enterPrivateNetworkAndRun() gives a child
// daemon a namespace of its own besides.
//
// Each call acts on the calling process and must run while it has one thread: before main(),
// or in a child between fork and exec (QProcess::setChildProcessModifier), where it makes
// nothing but system calls.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <linux/capability.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/syscall.h>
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

// Set in the environment of a process that is in a network namespace of its own, for its
// children.
inline constexpr const char *kPrivateNetworkVariable = "QUORVEL_TEST_PRIVATE_NETWORK";

inline bool inPrivateNetwork()
{
    const char *value = std::getenv(kPrivateNetworkVariable);
    return value && value[0] == '1';
}

inline bool dropCapabilities()
{
    __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] {};
    return ::syscall(SYS_capset, &header, none) == 0;
}

// As root a network namespace; otherwise a user namespace that maps this user to itself, with a
// network namespace in it, and then none of the capabilities that the user namespace gave: the
// process goes on as the same user with the same rights, file modes included.
inline bool enterPrivateNetwork()
{
    if (::unshare(CLONE_NEWNET) == 0)
        return bringLoopbackUp();
    char uidMap[32];
    char gidMap[32];
    std::snprintf(uidMap, sizeof uidMap, "%u %u 1", unsigned(::getuid()), unsigned(::getuid()));
    std::snprintf(gidMap, sizeof gidMap, "%u %u 1", unsigned(::getgid()), unsigned(::getgid()));
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return false;
    return writeProcFile("/proc/self/setgroups", "deny") && writeProcFile("/proc/self/uid_map", uidMap)
        && writeProcFile("/proc/self/gid_map", gidMap) && bringLoopbackUp() && dropCapabilities();
}

// For a system daemon (root only): a network namespace, and an empty /run of its own for its
// pid file and sockets.
inline bool enterPrivateNetworkAndRun()
{
    return ::unshare(CLONE_NEWNET | CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
        && ::mount("tmpfs", "/run", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") == 0 && bringLoopbackUp();
}

} // namespace quorvel::test
