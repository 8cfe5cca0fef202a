#pragma once

// Permission cases that hold for root too. Root opens a file whatever its mode says, by the
// capabilities that override file modes; while an Unprivileged lives, the calling thread has
// them no longer, so a file of mode 0200 cannot be read by it, as by any other user, and its
// own folders stay its own to write in. They come back when it goes.
//
//     test::Unprivileged asUser;
//     QVERIFY2(asUser.holds(), asUser.problem());
//
// Capabilities belong to a thread: threads already running keep theirs, threads started
// meanwhile get the reduced set. access() (QFileInfo::isReadable) checks root against the
// permitted set unless SECBIT_NO_SETUID_FIXUP is on, so that bit is set for the same time.
// For an ordinary user there is nothing to take, and it holds as it is.

#include <linux/capability.h>
#include <linux/securebits.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quorvel::test {

class Unprivileged {
public:
    Unprivileged()
    {
        if (!read(m_saved))
            return;
        m_bits = ::prctl(PR_GET_SECUREBITS, 0, 0, 0, 0);
        if (m_bits >= 0 && !(m_bits & SECBIT_NO_SETUID_FIXUP) && hasOverride(m_saved)
            && ::prctl(PR_SET_SECUREBITS, m_bits | SECBIT_NO_SETUID_FIXUP, 0, 0, 0) == 0)
            m_bitsChanged = true;
        Caps reduced = m_saved;
        for (int cap : kOverrides)
            reduced.data[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
        m_changed = write(reduced);
    }

    ~Unprivileged()
    {
        if (m_changed)
            write(m_saved);
        if (m_bitsChanged)
            ::prctl(PR_SET_SECUREBITS, m_bits, 0, 0, 0);
    }

    Unprivileged(const Unprivileged &) = delete;
    Unprivileged &operator=(const Unprivileged &) = delete;

    // The thread's file modes now hold for it: no override in effect, and access() judges by
    // the effective set.
    bool holds() const
    {
        Caps now;
        if (!read(now) || hasOverride(now, true))
            return false;
        return !hasOverride(now) || (::prctl(PR_GET_SECUREBITS, 0, 0, 0, 0) & SECBIT_NO_SETUID_FIXUP);
    }
    const char *problem() const { return "the capabilities that override file modes could not be given up"; }

private:
    static constexpr int kOverrides[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};

    struct Caps {
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] {};
    };

    static bool read(Caps &caps)
    {
        __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capget, &header, caps.data) == 0;
    }
    static bool write(const Caps &caps)
    {
        __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capset, &header, caps.data) == 0;
    }
    // In the permitted set (what access() would use for root), or in effect.
    static bool hasOverride(const Caps &caps, bool effective = false)
    {
        for (int cap : kOverrides) {
            const auto &word = caps.data[CAP_TO_INDEX(cap)];
            if ((effective ? word.effective : word.permitted) & CAP_TO_MASK(cap))
                return true;
        }
        return false;
    }

    Caps m_saved;
    int m_bits = -1;
    bool m_changed = false;
    bool m_bitsChanged = false;
};

} // namespace quorvel::test
