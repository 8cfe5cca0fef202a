#pragma once

// What the sidebar's last-run bar says: the previous run that ended badly while it is the
// incident, then for a while how its report left.

#include "Features/System/Model/Recovery.h"

#include <QString>

#include <optional>

namespace quorvel {

struct LastRunNotice {
    enum class Mark { warning, thanks };
    Mark mark = Mark::warning;
    QString title;
    QString detail;
    bool offersReport = false; // the "Report…" and dismiss buttons
    bool operator==(const LastRunNotice &) const = default;

    // None while there is nothing to say.
    static std::optional<LastRunNotice> of(const std::optional<RunLog::Run> &incident,
                                           const std::optional<Recovery::Outcome> &reported);
    static std::optional<LastRunNotice> of(const Recovery &recovery) { return of(recovery.incident(), recovery.reported()); }
};

} // namespace quorvel
