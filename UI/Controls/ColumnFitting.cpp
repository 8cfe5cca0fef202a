/*
 * Shrinks column widths to a given room by setting aside, pass after pass, the columns that fit an
 * equal share, then scaling the rest.
 */
#include "UI/Controls/ColumnFitting.h"

namespace quorvel::ui {

QList<qreal> fitColumnWidths(const QList<qreal> &natural, qreal room)
{
    qreal sum = 0;
    for (qreal w : natural)
        sum += w;
    // A room that is not a number compares as "not less", so it changes nothing either.
    if (natural.isEmpty() || !(room < sum))
        return natural;

    QList<qreal> result = natural;
    QList<int> open;
    for (int i = 0; i < natural.size(); ++i)
        open.append(i);
    qreal remaining = room <= 0 ? 0 : room;
    qreal share = 0;
    // Widths 50, 200, 400 in a room of 350: the share is about 117, so 50 stays and 300 remains.
    // The next share, 150, fits neither column, so they get 300 * 200 / 600 = 100 and 200.
    while (true) {
        share = remaining / qreal(open.size());
        QList<int> wide;
        bool anySmall = false;
        for (int i : std::as_const(open)) {
            if (natural[i] <= share) {
                anySmall = true;
                remaining -= natural[i];
            } else {
                wide.append(i);
            }
        }
        if (!anySmall)
            break;
        open = wide;
        if (open.isEmpty())
            return result;
    }
    qreal total = 0;
    for (int i : std::as_const(open))
        total += natural[i];
    for (int i : std::as_const(open))
        result[i] = total > 0 ? remaining * natural[i] / total : share;
    return result;
}

} // namespace quorvel::ui
