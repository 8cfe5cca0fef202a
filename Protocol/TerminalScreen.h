#pragma once

// A session's terminal shown as text: the current screen, blocks of older rows, and the
// named keys the application can press in a session.

#include "Protocol/WireCoding.h"

#include <QString>

#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace quorvel {

struct Cursor {
    qint64 row = 0;
    qint64 col = 0;

    static Cursor decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const Cursor &) const = default;
};

// Read from the keys of the screen frame itself.
struct Screen {
    QString sessionId;
    qint64 seq = 0;
    qint64 cols = 0;
    qint64 rows = 0;
    std::vector<QString> lines;
    // The same rows with ANSI colour and attribute sequences.
    std::optional<std::vector<QString>> styled;
    Cursor cursor;
    // Number of the first row within the terminal's row numbering of this epoch.
    std::optional<qint64> start;
    std::optional<qint64> epoch;

    static Screen decode(const wire::ObjectReader &r);
    // Writes the keys beside the frame's "type" (the service's side).
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const Screen &) const = default;
};

// Older rows of a session's terminal, read from the keys of the history frame itself.
struct History {
    QString sessionId;
    qint64 epoch = 0;
    qint64 start = 0;
    std::vector<QString> lines;
    std::vector<QString> styled;

    static History decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const History &) const = default;
};

enum class KeyName { enter, ctrlC, ctrlD, escape, tab, up, down, backspace };
inline constexpr std::array<std::pair<KeyName, const char *>, 8> kKeyNameNames {{
    {KeyName::enter, "enter"},
    {KeyName::ctrlC, "ctrl-c"},
    {KeyName::ctrlD, "ctrl-d"},
    {KeyName::escape, "escape"},
    {KeyName::tab, "tab"},
    {KeyName::up, "up"},
    {KeyName::down, "down"},
    {KeyName::backspace, "backspace"},
}};
constexpr auto wireNames(KeyName) { return std::span(kKeyNameNames); }

// Every key name in declared order.
std::vector<KeyName> allKeyNames();

} // namespace quorvel
