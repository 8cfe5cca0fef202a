#pragma once

// Next and previous session: a step through ids in sidebar order that wraps at both ends.

#include <QString>

#include <optional>
#include <vector>

namespace quorvel {

// From the current id's first occurrence by step, wrapping; without a current id in the list,
// the first id for a step of zero or more and the last for a negative one.
std::optional<QString> steppedId(const std::optional<QString> &current, qint64 step, const std::vector<QString> &ids);

} // namespace quorvel
