/*
 * Joins a session's successive screens and fetched history pages into one numbered run of rows,
 * words the notice of how a prompt was settled, and lists the routes to a paired computer.
 * absorb() moves rows of the previous live screen into history as it scrolls, prepend() adds older
 * rows in front, and slice() copies a window back out. They share two rules: lines and styled keep
 * equal length, and history ends exactly where the live screen starts.
 */
#include "Link/LinkRecords.h"

#include "Connection/RelayAccess.h"

#include <algorithm>

namespace quorvel {

// ---- Scrollback ------------------------------------------------------------------------------

std::optional<qint64> Scrollback::top() const
{
    if (!lines.empty())
        return first;
    if (live && live->start)
        return *live->start;
    return std::nullopt;
}

namespace {

// The most history rows a window keeps; the oldest go first.
constexpr qint64 kMaxHistoryRows = 10000;

} // namespace

// Compares the new start with the rows of the previous live screen. With live rows 100 to 123 and
// a new start of 103, rows 100 to 102 have scrolled off and join the history. A start of 124 still
// joins without a gap, and a start of 100 only replaces the screen.
void Scrollback::absorb(const Screen &screen)
{
    auto clearHistory = [this] {
        lines.clear();
        styled.clear();
        first = 0;
    };
    // Rows without a number or an epoch cannot be placed, so everything held goes and top() has
    // nothing to return.
    if (!screen.start || !screen.epoch) {
        clearHistory();
        epoch.reset();
        live.reset();
        return;
    }
    if (epoch && *epoch == *screen.epoch && live && live->start) {
        const qint64 liveStart = *live->start;
        const qint64 liveEnd = liveStart + qint64(live->lines.size());
        const qint64 start = *screen.start;
        if (start >= liveStart && start <= liveEnd) {
            if (!lines.empty() && first + qint64(lines.size()) != liveStart) {
                clearHistory();
                live = screen;
                return;
            }
            const qint64 n = start - liveStart;
            if (n > 0) {
                if (lines.empty())
                    first = liveStart;
                const auto &plain = live->lines;
                // Styled rows are used only when they match the plain ones one for one; otherwise
                // the plain text fills both lists, which keeps their indexes aligned.
                const auto &rich = live->styled && live->styled->size() == plain.size() ? *live->styled : plain;
                lines.insert(lines.end(), plain.begin(), plain.begin() + n);
                styled.insert(styled.end(), rich.begin(), rich.begin() + n);
                // first moves along with the trim: at 10020 rows the oldest 20 go and first grows
                // by 20, so the remaining rows keep their numbers.
                if (const qint64 over = qint64(lines.size()) - kMaxHistoryRows; over > 0) {
                    lines.erase(lines.begin(), lines.begin() + over);
                    styled.erase(styled.begin(), styled.begin() + over);
                    first += over;
                }
            }
            live = screen;
            return;
        }
        // The start moved back or beyond the old screen's end, so the old rows cannot be joined to
        // the new ones.
        clearHistory();
        live = screen;
        return;
    }
    epoch = screen.epoch;
    clearHistory();
    live = screen;
}

void Scrollback::prepend(const History &page)
{
    if (!epoch || *epoch != page.epoch)
        return;
    const auto edge = top();
    if (!edge)
        return;
    // The page must begin above the top row and reach at least up to it. Rows it has at or below
    // the top are already held and are not copied.
    if (!(page.start < *edge && *edge <= page.start + qint64(page.lines.size())))
        return;
    if (page.styled.size() != page.lines.size())
        return;
    // Only the rows nearest the top that still fit under the cap.
    const qint64 n = std::min(*edge - page.start, kMaxHistoryRows - qint64(lines.size()));
    if (n <= 0)
        return;
    // With the top at 500, a page starting at 400 and room for 30 rows, from is 70: rows 470 to
    // 499 are taken and first becomes 470.
    const qint64 from = *edge - page.start - n;
    lines.insert(lines.begin(), page.lines.begin() + from, page.lines.begin() + from + n);
    styled.insert(styled.begin(), page.styled.begin() + from, page.styled.begin() + from + n);
    first = *edge - n;
}

std::optional<Scrollback::Slice> Scrollback::slice(qint64 before, qint64 wantedEpoch, qint64 max) const
{
    if (!epoch || *epoch != wantedEpoch || lines.empty())
        return std::nullopt;
    const qint64 upto = std::min(first + qint64(lines.size()), before);
    const qint64 n = upto - first;
    if (n < 1)
        return std::nullopt;
    // With first at 100, 50 rows held, before at 140 and max at 10, n is 40 and lo is 30, so rows
    // 130 to 139 are returned. A max of zero or less gives a slice without rows, not nullopt.
    const qint64 lo = std::max<qint64>(0, n - std::max<qint64>(max, 0));
    Slice s;
    s.epoch = wantedEpoch;
    s.start = first + lo;
    s.lines.assign(lines.begin() + lo, lines.begin() + n);
    s.styled.assign(styled.begin() + lo, styled.begin() + n);
    s.context.assign(styled.begin() + std::max<qint64>(0, lo - kContextRows), styled.begin() + lo);
    return s;
}

// ---- PromptReceipt ---------------------------------------------------------------------------

PromptReceipt PromptReceipt::answered(const Prompt &prompt, bool allow)
{
    PromptReceipt r {prompt.promptId, prompt.sessionId, {}, {}, Tone::went};
    if (allow) {
        r.symbol = QStringLiteral("checkmark.circle.fill");
        r.tone = Tone::went;
        switch (prompt.kind) {
        case Prompt::Kind::permission: r.text = QStringLiteral("Allowed"); break;
        case Prompt::Kind::question: r.text = QStringLiteral("Answered"); break;
        case Prompt::Kind::plan: r.text = QStringLiteral("Approved"); break;
        }
    } else {
        r.tone = Tone::stopped;
        switch (prompt.kind) {
        case Prompt::Kind::permission:
            r.text = QStringLiteral("Denied");
            r.symbol = QStringLiteral("xmark.circle.fill");
            break;
        case Prompt::Kind::question:
            r.text = QStringLiteral("Dismissed");
            r.symbol = QStringLiteral("xmark.circle.fill");
            break;
        case Prompt::Kind::plan:
            r.text = QStringLiteral("Sent back");
            r.symbol = QStringLiteral("arrow.uturn.backward.circle.fill");
            break;
        }
    }
    return r;
}

PromptReceipt PromptReceipt::closing(const Prompt &prompt, PromptClosed::Reason reason, std::optional<bool> answer, bool onMac)
{
    switch (reason) {
    case PromptClosed::Reason::expired:
        return {prompt.promptId, prompt.sessionId, QStringLiteral("Too late for the card. Answer in the terminal."), QStringLiteral("clock"), Tone::elsewhere};
    case PromptClosed::Reason::elsewhere:
        return {prompt.promptId, prompt.sessionId, QStringLiteral("Answered on the ") + (onMac ? QStringLiteral("Mac") : QStringLiteral("computer")),
                QStringLiteral("desktopcomputer"), Tone::elsewhere};
    case PromptClosed::Reason::answered:
        break;
    }
    // Closed as answered with no answer sent from here means that another device gave it.
    if (!answer)
        return {prompt.promptId, prompt.sessionId, QStringLiteral("Answered on another phone"), QStringLiteral("iphone"), Tone::elsewhere};
    return answered(prompt, *answer);
}

// ---- helpers ---------------------------------------------------------------------------------

std::optional<ConnectionRoute> relayRouteFor(const PairedDaemon &daemon)
{
    if (!daemon.relay || !daemon.key)
        return std::nullopt;
    return ConnectionRoute::relay(*daemon.relay, relayAccessToken(daemon.token), *daemon.key);
}

std::vector<ConnectionRoute> routesFor(const PairedDaemon &daemon, ConnectionRoute::Kind preferred)
{
    // With a key, a relay and e2e not true, preferring the relay gives relay, sealed LAN, plain
    // LAN; otherwise the relay comes last. The list is empty when e2e is true and no key is known.
    std::vector<ConnectionRoute> routes;
    const Endpoint endpoint {daemon.host, daemon.port};
    if (daemon.key)
        routes.push_back(ConnectionRoute::lan(endpoint, daemon.key));
    if (daemon.e2e != true)
        routes.push_back(ConnectionRoute::lan(endpoint));
    if (auto relay = relayRouteFor(daemon)) {
        if (preferred == ConnectionRoute::Kind::relay)
            routes.insert(routes.begin(), *relay);
        else
            routes.push_back(*relay);
    }
    return routes;
}

// On this build an absent os is this computer's own kind, which is not a Mac.
bool isMacOs(const PairedDaemon &daemon)
{
    return daemon.os == QStringLiteral("macos");
}

QString computerWord(const PairedDaemon &daemon)
{
    return isMacOs(daemon) ? QStringLiteral("Mac") : QStringLiteral("computer");
}

} // namespace quorvel
