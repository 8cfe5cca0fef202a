#pragma once

// Reading a file whose path came from outside: a service, a peer, a dropped or pasted name,
// an agent's folder. The path may name anything, so only a regular file (a link to one
// counts) is opened, never a FIFO, device, socket or folder, and only when it holds at most
// `maxBytes`. Blocking: call it off the main thread where the file may be large or slow.

#include <QByteArray>
#include <QString>

namespace quorvel {

struct RegularFileRead {
    enum class Outcome { read, missing, notRegular, tooLarge, unreadable };
    Outcome outcome = Outcome::missing;
    QByteArray data;
};

// `path` must be absolute.
RegularFileRead readRegularFile(const QString &path, qint64 maxBytes);
// The first `bytes` of a regular file of any size (all of it when it is shorter).
RegularFileRead readRegularFileHead(const QString &path, qint64 bytes);

// A regular file opened for reading, its descriptor handed to the caller to close, with the
// size it had when opened; for a copy that streams what a read whole would hold in memory.
struct RegularFileOpen {
    RegularFileRead::Outcome outcome = RegularFileRead::Outcome::missing;
    int fd = -1;
    qint64 size = 0;
};
RegularFileOpen openRegularFile(const QString &path);

} // namespace quorvel
