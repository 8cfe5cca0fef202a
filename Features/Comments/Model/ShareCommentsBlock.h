#pragma once

// The share-comments block that carries queued reviewer threads into a prompt, and the short
// texts the chip, the column and the notifications derive from a thread.
//
// Reviewers' words come from anyone with the link, so every comment is one line: a reviewer's
// name and every text stand between double quotes, escaped as attribute values are, with every
// line break written as a space. Only the owner's label, You, stands unquoted.

#include "Features/Comments/Model/QueuedShareComment.h"
#include "Protocol/CommentRecords.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace quorvel {

// "&", the double quote, "<" and ">" as entities; LF, CR, U+2028 and U+2029 as a space.
QString escapeShareValue(const QString &value);
// Trims spaces and tabs, not line breaks, from both ends.
QString trimmedBlanks(const QString &text);
// A name with no "/" or "\\", not empty, "." or "..".
bool isPlainFileName(const QString &name);
// "just now", "5 min ago", "3 h ago", "yesterday", or the locale's abbreviated date.
QString commentTimeWords(const QDateTime &at, const QDateTime &now);
// The 1-based line of a board file's text on which the element stands.
std::optional<qint64> elementLine(const std::optional<CommentElement> &element, const QString &boardText);
// The block of the items, `lines` by thread id; empty for no item.
QString shareCommentsBlock(const std::vector<QueuedShareComment> &items, const std::map<QString, qint64> &lines,
                           const QDateTime &now);

// A canvas revision label at the start of a text (r3-home.html gives R3), or none.
std::optional<QString> revisionRef(const QString &text);
// A board file's place: its revision label, else the name without its last extension.
QString boardPlace(const QString &file);
QString commentPlace(const CommentAnchor &anchor);
struct ShareCommentWords {
    QString who;
    QString place;
    QString quote;
    bool operator==(const ShareCommentWords &) const = default;
};
ShareCommentWords shareCommentWords(const CommentThread &thread);

} // namespace quorvel
