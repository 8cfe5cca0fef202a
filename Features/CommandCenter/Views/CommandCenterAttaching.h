#pragma once

// Files and images the person hands the spoken command center for the next prompt: an image
// is encoded to fit (a PNG under 2 MiB as it is, else the largest JPEG that fits) off the
// main thread, with a small thumbnail; any other file goes by its path on this computer.

#include "Features/Voice/Model/VoiceAttachment.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <variant>

namespace quorvel {

struct CommandCenterAttaching {
    struct Problem {
        QString id;
        QString name;
        QString message;
        bool operator==(const Problem &) const = default;
    };
    using Result = std::variant<VoiceAttachment, Problem>;

    static constexpr int kThumbnailPixels = 160;
    // The largest image file read to be encoded; what is sent is far smaller.
    static constexpr qint64 kMaxImageFileBytes = 64 * 1024 * 1024;

    static QCoro::Task<Result> attachment(QUrl url);
    static QCoro::Task<Result> attachment(QByteArray data, QString name);
    // A file goes by its path unless its extension names an image type.
    static bool goesByPath(const QString &path);
    static QString cardDetail(const VoiceAttachment &attachment, bool isUploading);
    static QString summary(qsizetype count);
};

} // namespace quorvel
