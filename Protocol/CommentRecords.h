#pragma once

// Comment threads that reviewers leave on a published canvas or plan, and the small texts
// the comment views derive from them.

#include "Protocol/WireCoding.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace quorvel {

struct CommentAuthor {
    QString id;
    QString name;
    bool owner = false;

    static CommentAuthor decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const CommentAuthor &) const = default;
};

struct CommentElement {
    std::optional<QString> selector;
    std::optional<QString> tag;
    std::optional<QString> label;
    std::optional<QString> text;

    static CommentElement decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const CommentElement &) const = default;
};

// What a thread points at: a point on a board, a quoted passage of a plan, or a kind of
// anchor this build does not know.
struct CommentAnchor {
    struct Board {
        QString file;
        double x = 0;
        double y = 0;
        std::optional<CommentElement> element;
        bool operator==(const Board &) const = default;
    };
    struct Passage {
        QString quote;
        std::optional<QString> prefix;
        std::optional<QString> suffix;
        std::optional<qint64> line;
        bool operator==(const Passage &) const = default;
    };
    struct Other {
        bool operator==(const Other &) const = default;
    };

    std::variant<Board, Passage, Other> value = Other {};

    const Board *board() const { return std::get_if<Board>(&value); }
    const Passage *passage() const { return std::get_if<Passage>(&value); }
    bool isOther() const { return std::holds_alternative<Other>(value); }

    static CommentAnchor decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const CommentAnchor &) const = default;
};

struct ThreadComment {
    QString id;
    CommentAuthor author;
    QString text;
    QDateTime at;

    static ThreadComment decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const ThreadComment &) const = default;
};

struct CommentThread {
    QString id;
    CommentAnchor anchor;
    // Oldest first.
    std::vector<ThreadComment> comments;
    bool resolved = false;
    std::optional<CommentAuthor> resolvedBy;
    std::optional<QDateTime> resolvedAt;
    QDateTime updated;
    qint64 unread = 0;

    // Authors who are not the owner, each once, in order of first comment.
    std::vector<CommentAuthor> reviewers() const;
    // "Ann, Bo", "Ann, Bo and 2 more", or the first author when no reviewer commented.
    QString reviewerNames() const;

    static CommentThread decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const CommentThread &) const = default;
};

// The threads of one share link: the payload of the "comments" frame.
struct CommentsList {
    std::optional<QString> id;
    QString token;
    std::vector<CommentThread> threads;
    std::optional<QString> error;

    static CommentsList decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const CommentsList &) const = default;
};

// The comment counts a published link carries.
struct LinkComments {
    qint64 open = 0;
    qint64 unread = 0;

    static LinkComments decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const LinkComments &) const = default;
};

// At most two letters for an author's badge.
QString initials(const QString &name, bool isOwner);

// Where a quoted passage lies in a text, in UTF-16 positions of `text`; matches start and end
// on character (grapheme) boundaries, as the quote's own characters do.
struct PassageRange {
    qsizetype start = 0;
    qsizetype length = 0;
    bool operator==(const PassageRange &) const = default;
};
std::optional<PassageRange> passageRange(const QString &text, const QString &quote, const std::optional<QString> &prefix,
    const std::optional<QString> &suffix, std::optional<qint64> line);

} // namespace quorvel
