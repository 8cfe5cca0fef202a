#pragma once

// What the row of a sent prompt shows of its parts: the chips in their order, whether the
// chip and image rows are there, and the words that name each thumbnail and file card.

#include "Features/Composer/Model/SentPrompt.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace quorvel::SentAttachments {

// Largest side a sent image's thumbnail is decoded at: twice the 280-point box.
inline constexpr int kThumbnailPixels = 560;

struct Chip {
    enum class Kind { canvas, annotations, shareComments, element, quote };
    Kind kind;
    int index = 0;   // position in its list, for elements and quotes
    QString name;    // the canvas's name ("Canvas" when absent), or the reviewers' names
    qint64 count = 0; // marks or comment threads
};

std::vector<Chip> chips(const SentPrompt &prompt);
inline bool showsChipRow(const SentPrompt &p) { return !chips(p).empty(); }
inline bool showsImageRow(const SentPrompt &p) { return !p.imagePaths.isEmpty(); }

QString imageLabel(const QString &path);
QString fileLabel(const QString &path);

// The labelled lines of a picked-element block, in their order: each line with a colon that
// is neither a tag line nor the screenshot line, split at its first colon.
struct DetailRow {
    QString key;
    QString value;
    bool operator==(const DetailRow &) const = default;
};
std::vector<DetailRow> elementDetailRows(const QString &block);

// What a thumbnail or screenshot shows when its path names a file on the session's own
// computer, not on this one.
inline const QString kNotHere = QStringLiteral("Not on this computer");

} // namespace quorvel::SentAttachments
