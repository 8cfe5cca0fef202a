#pragma once

// Small values a link keeps beside the wire records: a session's terminal history window, the
// notice of how a prompt was settled, a requested model switch, and the helpers that name a
// new session and order the routes to a computer.

#include "Link/ModelPicker.h"
#include "Link/SessionNames.h" // sessionSlug
#include "Protocol/CoreRecords.h"
#include "Protocol/Endpoint.h"
#include "Protocol/PairingRecords.h"

#include <QString>

#include <optional>
#include <vector>

namespace quorvel {

// Rows that scrolled off the top of a session's screen, followed by the latest screen itself.
// Rows carry absolute numbers within an epoch; rows of different epochs are never joined.
struct Scrollback {
    struct Slice {
        qint64 epoch = 0;
        qint64 start = 0;
        std::vector<QString> lines;
        std::vector<QString> styled;
        // Up to 40 styled rows right before the first row, for the style state in force there.
        std::vector<QString> context;
        bool operator==(const Slice &) const = default;
    };

    static constexpr qsizetype kContextRows = 40;

    std::optional<qint64> epoch;
    qint64 first = 0;
    std::vector<QString> lines;
    std::vector<QString> styled;
    std::optional<Screen> live;

    // The first row held: `first` with history, else the live screen's start.
    std::optional<qint64> top() const;

    // The session's newest screen.
    void absorb(const Screen &screen);
    // A page of older rows; kept only when it reaches the top without a gap.
    void prepend(const History &page);
    // The newest at most `max` history rows before row `before`.
    std::optional<Slice> slice(qint64 before, qint64 epoch, qint64 max) const;

    bool operator==(const Scrollback &) const = default;
};

// The brief notice of how an open prompt was settled.
struct PromptReceipt {
    enum class Tone { went, stopped, elsewhere };

    QString id;
    QString sessionId;
    QString text;
    QString symbol;
    Tone tone = Tone::elsewhere;

    // A prompt the service reports closed; answer is the allow flag sent from here, if any.
    static PromptReceipt closing(const Prompt &prompt, PromptClosed::Reason reason, std::optional<bool> answer, bool onMac);
    // A prompt answered here.
    static PromptReceipt answered(const Prompt &prompt, bool allow);

    bool operator==(const PromptReceipt &) const = default;
};


// The routes to try for a paired computer, the preferred kind first: a sealed LAN route when
// the key is known, a plain LAN route unless the computer takes only sealed channels, and the
// relay when both relay and key are known.
std::vector<ConnectionRoute> routesFor(const PairedDaemon &daemon, ConnectionRoute::Kind preferred);

// The relay route of a computer: present only with both a relay and a key.
std::optional<ConnectionRoute> relayRouteFor(const PairedDaemon &daemon);

// "Mac" when the computer's os is absent or "macos", else "computer".
QString computerWord(const PairedDaemon &daemon);
bool isMacOs(const PairedDaemon &daemon);

} // namespace quorvel
