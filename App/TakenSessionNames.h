#pragma once

// The ids of a computer's sessions that have not ended: a new session's name is taken when the
// id the service would give it is one of them.

#include <QSet>
#include <QString>

namespace quorvel {

class MacLink;

QSet<QString> takenBy(const MacLink *link);

} // namespace quorvel
