#include "Connection/LocalListener.h"

#include <QFile>
#include <QList>

#include <unistd.h>

namespace quorvel::locallistener {

std::optional<uid_t> listenerOwner(const QByteArray &table, quint16 port, uid_t self)
{
    std::optional<uid_t> owner;
    const QList<QByteArray> lines = table.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid ...
        if (fields.size() < 8 || fields[3] != "0A")
            continue;
        const qsizetype colon = fields[1].lastIndexOf(':');
        bool ok = false;
        const uint p = fields[1].mid(colon + 1).toUInt(&ok, 16);
        if (colon < 0 || !ok || p != port)
            continue;
        const uint uid = fields[7].toUInt(&ok);
        if (!ok)
            continue;
        if (!owner || uid_t(uid) != self)
            owner = uid_t(uid);
    }
    return owner;
}

bool isOwnListener(quint16 port)
{
    const uid_t self = ::getuid();
    std::optional<uid_t> owner;
    for (const char *path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(path));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        if (const auto o = listenerOwner(f.readAll(), port, self); o && (!owner || *o != self))
            owner = o;
    }
    return owner == self;
}

bool isLoopbackHost(const QString &host)
{
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
}

} // namespace quorvel::locallistener
