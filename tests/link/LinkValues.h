#pragma once

// Small values the link's own tests build their links and lists from.

#include "Protocol/PairingRecords.h"
#include "Protocol/Session.h"

#include <QDateTime>

namespace quorvel::test {

// A computer on loopback that nothing answers at: a link to it stays offline.
inline PairedDaemon desk()
{
    PairedDaemon d;
    d.id = QStringLiteral("d-1");
    d.name = QStringLiteral("Desk");
    d.host = QStringLiteral("127.0.0.1");
    d.port = 1;
    return d;
}

inline Session session(const QString &id)
{
    Session s;
    s.id = id;
    s.name = id;
    s.cwd = QStringLiteral("/tmp");
    s.statusSince = QDateTime::currentDateTimeUtc();
    s.createdAt = s.statusSince;
    return s;
}

} // namespace quorvel::test
