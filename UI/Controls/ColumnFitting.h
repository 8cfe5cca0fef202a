#pragma once

// How wide the columns of a table are when their natural widths do not fit the room: the
// columns at or under a fair share keep their width, the wider ones give way in proportion
// to their natural widths.

#include <QList>

namespace quorvel::ui {

QList<qreal> fitColumnWidths(const QList<qreal> &natural, qreal room);

} // namespace quorvel::ui
