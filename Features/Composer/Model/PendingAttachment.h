#pragma once

// An image or file waiting to be sent with a session's next prompt.

#include <QByteArray>
#include <QString>

namespace quorvel {

struct PendingAttachment {
    QString id;
    QString name;
    QString mime;
    QByteArray data;
    bool operator==(const PendingAttachment &) const = default;
};

} // namespace quorvel
