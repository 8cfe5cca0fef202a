#pragma once

// Helpers beside discovery that need no discovery object: the health probe of a service,
// the comparison of dotted versions, and whether this build carries a commit stamp.

#include "Protocol/DaemonInfo.h"

#include <QString>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <optional>

class QNetworkAccessManager;

namespace quorvel {

// GET http://<host>:<port>/health with a 5-second time-out, read as the service's
// self-description. Any failure (no answer, a status other than 200, a body that does not
// decode) gives nothing; it never throws.
QCoro::Task<std::optional<DaemonInfo>> probeHealth(QString host, qint64 port, QNetworkAccessManager *session);

// True when `version` is not older than `minimum`, comparing the leading dotted numbers
// position by position (a missing position counts as 0). False when either text starts with
// no number.
bool versionAtLeast(QStringView version, QStringView minimum);

// The build stamp. On Linux it is the compile definition QUORVEL_COMMIT, which the build sets
// at configure time from `git rev-parse HEAD` in the source tree (empty when that is not a
// git checkout or git is missing).
QVariant buildCommit();

// True when the stamp is missing, is not text, or is only spaces and tabs.
bool isUnstampedCommit(const QVariant &commit);
bool isUnstampedBuild();

// The negation of isUnstampedBuild(), computed once on first read.
bool hasBuildStamp();

} // namespace quorvel
