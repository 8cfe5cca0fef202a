#pragma once

#include "tests/support/PrivateBus.h"

#include <QTemporaryDir>

#include <cstdio>

namespace quorvel::bench {

// A session bus of the run's own, with nothing on it but what the run starts there: no
// keyring prompter, whose password prompt would take every click and key of the run, nor the
// person's notifications or keychain. Made before the application object, it lives as long as
// this object; the bus daemon dies with the run.
class PrivateSessionBus {
public:
    PrivateSessionBus()
    {
        if (m_folder.isValid() && m_bus.start(m_folder.path(), false))
            return;
        // Then none at all, rather than the person's.
        std::fprintf(stderr, "dbus-daemon did not start: the run has no session bus\n");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvel-bench-bus");
    }

private:
    QTemporaryDir m_folder;
    test::PrivateBus m_bus;
};

} // namespace quorvel::bench
