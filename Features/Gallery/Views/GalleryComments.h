#pragma once

// The gallery's "Comments" section: comment thread rows closed, open, resolved and outdated,
// the share-comment chip in the field and in the feed, and the unread-count badge, all on
// the demo comment data measured from `now`. Replies and resolutions go through the demo
// link's comments client, as in the comments column; every other action does nothing.

#include "Features/Gallery/Views/ComponentSample.h"
#include "Protocol/CommentRecords.h"

#include <QDateTime>
#include <QPointer>

#include <vector>

namespace quorvel {

class MacLink;

// The share token under which the demo comment data files its threads.
QString galleryCommentsToken(const QDateTime &now);
// The demo data's threads for that token on the two sample boards; empty when it has none.
std::vector<CommentThread> galleryCommentThreads(const QDateTime &now);
// The thread about a plan passage, made on the spot.
CommentThread galleryPassageThread(const QDateTime &now);
// The two reviewers of the demo comment data, in the order they first comment.
std::vector<CommentAuthor> galleryCommentReviewers(const QDateTime &now);

ComponentSection *makeGalleryComments(const QDateTime &now, MacLink *link, QWidget *parent);
// The same over a given thread list, so a list without some threads can be drawn.
ComponentSection *makeGalleryComments(const QDateTime &now, MacLink *link, const std::vector<CommentThread> &threads, QWidget *parent);

} // namespace quorvel
