#pragma once

// One picture of the person's sessions over every computer, shared by the dock ring, the
// launcher's count and the tray menu: each session's kind, the totals, and the ring's arcs.

#include "Protocol/Session.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace quorvel {

struct DockComputer;

struct DockCounts {
    enum class Kind { needsYou, finished, working, background };

    int needsYou = 0;
    int finished = 0;
    int working = 0;
    int background = 0;
    int idle = 0;
    bool unreachable = false;

    DockCounts() = default;
    explicit DockCounts(const std::vector<DockComputer> &computers);
    bool operator==(const DockCounts &) const = default;
    bool isZero() const { return *this == DockCounts {}; }
};

struct DockComputer {
    QString id;
    QString name;
    std::vector<Session> sessions;
    QSet<QString> asking;
    bool isConnected = false;
    QHash<QString, QString> groups;

    bool operator==(const DockComputer &) const = default;

    // None for an idle session; callers drop gone sessions first.
    std::optional<DockCounts::Kind> kind(const Session &session) const;
    std::optional<QString> groupName(const Session &session) const;
};

namespace DockRing {

struct Segment {
    DockCounts::Kind kind;
    double start = 0;
    double length = 0;
    bool operator==(const Segment &) const = default;
};

std::vector<Segment> segments(int needsYou, int finished, int working, int background);

} // namespace DockRing

} // namespace quorvel
