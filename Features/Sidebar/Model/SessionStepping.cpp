/*
 * Steps through a list of ids by index arithmetic modulo its length.
 */
#include "Features/Sidebar/Model/SessionStepping.h"

#include <algorithm>

namespace quorvel {

std::optional<QString> steppedId(const std::optional<QString> &current, qint64 step, const std::vector<QString> &ids)
{
    if (ids.empty())
        return std::nullopt;
    const qint64 n = qint64(ids.size());
    if (current) {
        const auto it = std::find(ids.begin(), ids.end(), *current);
        if (it != ids.end()) {
            const qint64 i = qint64(it - ids.begin());
            // Reduce the step first so that i + step cannot overflow.
            const qint64 r = ((i + step % n) % n + n) % n;
            return ids[size_t(r)];
        }
    }
    return step >= 0 ? ids.front() : ids.back();
}

} // namespace quorvel
