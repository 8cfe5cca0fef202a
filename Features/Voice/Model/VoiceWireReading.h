#pragma once

// How both voice wires read members of a provider's message: a string only when it is one, a
// number as its whole part.

#include "Protocol/VoiceRecords.h"

#include <optional>

namespace quorvel::voicewire {

inline std::optional<QString> string(const VoiceJSON &v)
{
    if (const QString *s = v.stringValue())
        return *s;
    return std::nullopt;
}

// The whole part of a number (fraction dropped); none when it is no number or out of range.
std::optional<qint64> whole(const VoiceJSON &v);

// A count: the whole part, 0 when missing or not a number.
inline qint64 count(const VoiceJSON &v)
{
    return whole(v).value_or(0);
}

} // namespace quorvel::voicewire
