/*
 * Sorts sessions into kinds, adds the kinds up over the connected computers and lays totals out as
 * the arcs of a ring. kind decides for one session, and the DockCounts constructor calls it for
 * each session that is not gone. segments takes four plain counts, so idle sessions have no arc.
 */
#include "Features/System/Model/DockCounts.h"

namespace quorvel {

std::optional<DockCounts::Kind> DockComputer::kind(const Session &session) const
{
    // A session listed in asking counts as needsYou whatever its status, so this test comes before
    // the switch.
    if (asking.contains(session.id))
        return DockCounts::Kind::needsYou;
    switch (session.status) {
    case SessionStatus::waiting:
        if (session.waitingFor == WaitingFor::answer || session.waitingFor == WaitingFor::stopped)
            return DockCounts::Kind::needsYou;
        return DockCounts::Kind::finished;
    case SessionStatus::working:
        return session.background && !session.background->empty() ? DockCounts::Kind::background : DockCounts::Kind::working;
    default:
        return std::nullopt;
    }
}

std::optional<QString> DockComputer::groupName(const Session &session) const
{
    const auto found = groups.constFind(session.id);
    if (found == groups.cend())
        return std::nullopt;
    // A group called the same as the session would only repeat the title.
    if (*found == session.title.value_or(session.name) || *found == session.name)
        return std::nullopt;
    return *found;
}

DockCounts::DockCounts(const std::vector<DockComputer> &computers)
{
    bool anyConnected = false;
    for (const DockComputer &computer : computers) {
        if (!computer.isConnected)
            continue;
        anyConnected = true;
        for (const Session &session : computer.sessions) {
            if (session.status == SessionStatus::gone)
                continue;
            const auto kind = computer.kind(session);
            if (!kind)
                ++idle;
            else if (*kind == Kind::needsYou)
                ++needsYou;
            else if (*kind == Kind::finished)
                ++finished;
            else if (*kind == Kind::working)
                ++working;
            else
                ++background;
        }
    }
    // An empty list of computers is not unreachable; it takes at least one computer, with none
    // connected.
    unreachable = !computers.empty() && !anyConnected;
}

std::vector<DockRing::Segment> DockRing::segments(int needsYou, int finished, int working, int background)
{
    constexpr double kSmallest = 0.08, kGap = 0.011;
    std::vector<std::pair<DockCounts::Kind, double>> present;
    const std::pair<DockCounts::Kind, int> counts[] = {{DockCounts::Kind::needsYou, needsYou},
                                                       {DockCounts::Kind::finished, finished},
                                                       {DockCounts::Kind::working, working},
                                                       {DockCounts::Kind::background, background}};
    double total = 0;
    for (const auto &[kind, count] : counts)
        if (count >= 1) {
            present.emplace_back(kind, double(count));
            total += count;
        }
    if (present.empty())
        return {};
    if (present.size() == 1)
        return {Segment {present.front().first, 0, 1}};
    int small = 0;
    double largeSum = 0;
    for (auto &[kind, share] : present) {
        share /= total;
        if (share < kSmallest)
            ++small;
        else
            largeSum += share;
    }
    // Counts of 1 and 19 give shares of 0.05 and 0.95: the first is raised to 0.08 and the second
    // gets the remaining 0.92. largeSum cannot be zero, since at most four shares add up to 1 and
    // so at least one of them is not small.
    if (small > 0)
        for (auto &[kind, share] : present)
            share = share < kSmallest ? kSmallest : (1 - kSmallest * small) * share / largeSum;
    std::vector<Segment> out;
    double cursor = 0;
    for (const auto &[kind, share] : present) {
        // Each arc loses the gap at both ends while the cursor moves by the full share. In the
        // same example the arcs start at 0.011 and 0.091, with lengths 0.058 and 0.898.
        out.push_back(Segment {kind, cursor + kGap, share - 2 * kGap});
        cursor += share;
    }
    return out;
}

} // namespace quorvel
