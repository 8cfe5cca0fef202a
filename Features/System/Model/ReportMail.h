#pragma once

// A problem report leaves the computer only when the person sends it: as a file they save,
// or attached to a mail draft that xdg-email hands to their mail application. The
// attachment is written into a private folder of the cache, never the shared /tmp.

#include "Features/System/Model/ProblemReport.h"

#include <QString>

namespace quorvel {

// "Quorvel report yyyy-MM-dd HHmm.txt", after the report's moment.
QString reportFileName(const ProblemReport &report, const QDateTime &now, const QTimeZone &zone = QTimeZone::systemTimeZone());

// The address reports go to, a build setting; empty when this build has none (sending is
// then not offered).
QString reportAddress();

// ~/.cache/Quorvel/reports, created 0700 (and narrowed to it when it exists wider).
QString reportFolder();

// Writes the report file there and hands the draft to xdg-email. False when xdg-email is
// missing, the file cannot be written or xdg-email fails. Waits for xdg-email (up to 15 s),
// so callers run it off the main thread.
bool mailReport(const ProblemReport &report, const QDateTime &now, const QString &address = reportAddress());

} // namespace quorvel
