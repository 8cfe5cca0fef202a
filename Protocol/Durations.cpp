/*
 * Turns a running time into short text and works out when that text next changes; both functions
 * drop fractions first, so they switch at the same moments.
 */
#include "Protocol/Durations.h"

#include <cmath>
#include <limits>

namespace quorvel {

QString elapsedText(double seconds)
{
    // Guard the conversion: a caller that breaks the contract still gets a text, not UB.
    if (!(seconds > 0))
        seconds = 0;
    const double whole = std::floor(seconds);
    // As a double the qint64 maximum rounds up to 2^63, so >= also catches that value, which the
    // cast could not hold.
    const qint64 n = whole >= double(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(whole);
    if (n < 60)
        return QString::number(n) + QStringLiteral(" s");
    if (n < 3600)
        return QString::number(n / 60) + QStringLiteral(" min");
    const qint64 h = n / 3600;
    const qint64 m = (n % 3600) / 60;
    if (m == 0)
        return QString::number(h) + QStringLiteral(" h");
    return QString::number(h) + QStringLiteral(" h ") + QString::number(m) + QStringLiteral(" min");
}

double elapsedTextChangesAt(double seconds)
{
    if (!(seconds > 0))
        return 1;
    const double whole = std::floor(seconds);
    if (whole < 60)
        return whole + 1;
    // At 3605 s this gives 3660, where "1 h" becomes "1 h 1 min".
    return (std::floor(whole / 60) + 1) * 60;
}

} // namespace quorvel
