/*
 * Finds a board's size in the first 8192 characters of its text, capping each side at 8000 and
 * falling back to 1280 by 800.
 */
#include "Features/Canvas/Model/BoardSize.h"

#include <QRegularExpression>

#include <algorithm>

namespace quorvel {

std::pair<double, double> boardSize(const QString &html)
{
    static const QRegularExpression meta(QStringLiteral("name=\"board\"\\s+content=\"(\\d+)\\s*[x\u00D7]\\s*(\\d+)\""));
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    const auto m = meta.match(html.left(8192));
    if (m.hasMatch()) {
        std::vector<double> numbers;
        for (auto it = digits.globalMatch(m.captured(0)); it.hasNext();) {
            bool ok = false;
            const double n = it.next().captured(0).toDouble(&ok);
            if (ok)
                numbers.push_back(n);
        }
        // "9000x600" gives 8000 by 600; a zero side, or one too large for a double, gives the
        // default.
        if (numbers.size() >= 2 && numbers[0] > 0 && numbers[1] > 0)
            return {std::min(numbers[0], 8000.0), std::min(numbers[1], 8000.0)};
    }
    return {1280, 800};
}

} // namespace quorvel
