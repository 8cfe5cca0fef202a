#pragma once

// A sent prompt's text read back into what the person typed and what the composer appended:
// attached image and file lists, picked passages and elements, the design canvas, the
// canvas-marks count and the share-comments summary. Reading never fails: text that holds
// no recognised part comes back trimmed with every other field empty.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace quorvel {

// A picked page element as read back from a sent prompt.
struct SentElement {
    QString name;
    QString context; // the whole block, opening and closing tags included
    std::optional<QString> screenshot;
    bool operator==(const SentElement &) const = default;
};

// A passage picked from a web page.
struct SentQuote {
    QString text;
    QString url;
    QString title;

    // The page's host without "www.", or the address as written when it has none.
    QString source() const;
    // The first line with text, at most 60 characters.
    QString excerpt() const;

    bool operator==(const SentQuote &) const = default;
};

struct ShareCommentsSummary {
    qsizetype count = 0;
    QString name;
    bool operator==(const ShareCommentsSummary &) const = default;
};

struct SentPrompt {
    QString text;
    QStringList imagePaths;
    QStringList filePaths;
    std::vector<SentElement> elements;
    std::vector<SentQuote> quotes;
    std::optional<QString> canvas;
    std::optional<QString> canvasName;
    std::optional<qint64> annotations;
    std::optional<ShareCommentsSummary> shareComments;

    static SentPrompt parse(const QString &sent);

    // The first share-comments block cut out of a prompt: the rest, the thread count and
    // the reviewers' names. None when there is no complete block.
    struct ShareCut {
        QString rest;
        ShareCommentsSummary summary;
    };
    static std::optional<ShareCut> shareCommentsSummary(const QString &text);

    bool hasAttachments() const;
    bool operator==(const SentPrompt &) const = default;
};

} // namespace quorvel
