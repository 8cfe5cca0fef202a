/*
 * Reads the revision number that opens a board's file name: "R12b.html" gives 12, "R12345.html"
 * gives nullopt.
 */
#include "Features/Canvas/Model/Canvas.h"

#include <QRegularExpression>

namespace quorvel {

std::optional<int> boardRevision(const QString &file)
{
    static const QRegularExpression re(QStringLiteral("^R(\\d{1,4})[a-z]?(?=[ ._\\-\u00B7]|$)"));
    const auto m = re.match(file);
    return m.hasMatch() ? std::optional(m.captured(1).toInt()) : std::nullopt;
}

} // namespace quorvel
