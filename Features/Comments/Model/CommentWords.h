#pragma once

// The texts and choices the comment views derive from the records: names as shown, which
// comments are new, the reply count, where on a board a thread is, which plan passages are
// gone, and the comments button's counts and words.

#include "Protocol/CommentRecords.h"
#include "Protocol/PublishingRecords.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace quorvel::CommentWords {

// The author's name less white space other than line breaks at both ends; "Owner" or
// "Someone" when nothing is left.
QString displayName(const CommentAuthor &author);
// "Resolved by " and who: the resolver's shown name, or "someone" when nobody is recorded.
QString resolvedBy(const CommentThread &thread);
// Whether the comment at `index` of the thread carries the "New" mark: a reviewer's comment
// among the last `unread` ones.
bool isNew(const CommentThread &thread, std::size_t index);
// "1 reply", "4 replies"; empty for a thread of fewer than 2 comments.
QString replyCount(const CommentThread &thread);
// When a comment was written, in full words relative to `now` ("3 hours ago", "yesterday").
QString age(const QDateTime &at, const QDateTime &now);

// A board thread's place: its revision, else its file without the last extension, then
// " · " and the element's label when it has one. None for other anchors.
std::optional<QString> place(const CommentThread &thread);
// A passage thread whose quote the plan's text no longer holds; never without a text.
bool isOutdated(const CommentThread &thread, const std::optional<QString> &planText);
// Outdated threads first, each part in list order; unchanged without a plan text.
std::vector<CommentThread> ordered(const std::vector<CommentThread> &threads, const std::optional<QString> &planText);

// The comments button's figures: open comments (of unresolved threads) from the loaded
// threads, else from the link's own counts.
qint64 openComments(const std::vector<CommentThread> *threads, const PublishedLink &link);
QString buttonHelp(bool shown, qint64 unread);
QString buttonAccessibleName(qint64 open, qint64 unread);

} // namespace quorvel::CommentWords
