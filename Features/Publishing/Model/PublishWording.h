#pragma once

// The short texts the publishing views show for links, boards and dates. Pure functions: the
// current time is always passed in, so each text depends on its arguments only.

#include "Protocol/PublishingRecords.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel::PublishWording {

inline const QString separator = QStringLiteral(" \u00b7 ");

// "1 board", else the number and " boards".
QString boardCount(qint64 n);
// "Published" with a link, "Publish" without.
QString title(const std::optional<PublishedLink> &link);
// A link's title as a list of links shows it: a canvas link whose title another canvas of the
// list shares says which canvas it is ("web-shop · Canvas 2").
QString shownTitle(const PublishedLink &link, const std::vector<PublishedLink> &all);
// The board summary of a canvas before it is published, from its board file names.
QString boards(const QStringList &files, PublishScope scope);
QString ago(const QDateTime &date, const QDateTime &now);
QString status(const PublishedLink &link, const QDateTime &now);
QString expiry(const QDateTime &expires, const QDateTime &now);
QString scopeLine(const PublishedLink &link, const QDateTime &now);
// The project folder of a canvas folder: the path before its last ".quorvel" component.
QString projectPath(const QString &canvasFolder);

// The revision number a board's file name starts with ("R2-a.html" is 2), if any.
std::optional<int> boardRevision(const QString &file);
// The address as shown: without "https://" and "http://".
QString shownAddress(const QUrl &url);
// Only web addresses are handed to the desktop to open.
bool isOpenable(const QUrl &url);
// The state word and whether a link's page can be opened.
QString stateWord(PublishState state);
bool opens(const PublishedLink &link);

} // namespace quorvel::PublishWording
