#pragma once

// One message of the page bridge, in either direction, and its envelope: the JSON text of
// {"bridge": 1, "type": ..., "payload": {...}}. Writing and reading the envelope are plain
// functions so that the bridge's rules hold without a page.

#include "Protocol/JSONValue.h"

#include <QString>

#include <optional>

namespace quorvel {

struct PluginMessage {
    QString type;
    JSONValue::Object payload;
    bool operator==(const PluginMessage &) const = default;

    // The payload's member, when present.
    const JSONValue *member(const QString &key) const;
};

namespace pluginEnvelope {

// Compact JSON, keys sorted; nothing when a number in the payload is not finite.
std::optional<QString> write(const PluginMessage &message);
// Nothing unless the text is an object whose "bridge" is the number 1 and whose "type" is a
// string; a "payload" that is missing or not an object reads as empty.
std::optional<PluginMessage> read(const QString &text);

} // namespace pluginEnvelope

} // namespace quorvel
