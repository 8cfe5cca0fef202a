#pragma once

// Web addresses in plain text: in one run of text (an agent's message line), and in the rows of
// a terminal screen, where an address longer than the screen is wide goes on in the next row.
// Positions are in UTF-16 code units.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace quorvel::LinkFinder {

struct Found {
    qsizetype start = 0;
    qsizetype end = 0; // exclusive
    QUrl url;
    bool operator==(const Found &) const = default;
};

struct Piece {
    int row = 0;
    qsizetype start = 0;
    qsizetype end = 0; // exclusive, within the row
    bool operator==(const Piece &) const = default;
};

struct TerminalLink {
    QList<Piece> pieces; // one per row it covers, in row order
    QUrl url;
    bool operator==(const TerminalLink &) const = default;
};

// The addresses of a text, in order, never overlapping.
QList<Found> find(const QString &text);
// The addresses of screen rows; a row exactly `cols` characters wide joins the next when the
// address goes on there. `cols` of 0 or less never joins.
QList<TerminalLink> terminalLinks(const QStringList &rows, int cols);

} // namespace quorvel::LinkFinder
