#pragma once

// What the owner attached for the next prompt, with the note that tells the model; and the
// model's request to pause or end listening.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace quorvel {

struct VoiceAttachment {
    QString id;
    QString name;
    QString mime;
    // The bytes; empty for a file that goes by its path.
    QByteArray data;
    bool isImage = false;
    std::optional<QByteArray> thumbnail;
    // The file on this computer, for a file that goes by its path.
    std::optional<QString> localPath;
    std::optional<qint64> localBytes;

    static std::optional<QString> noteForModel(const std::vector<VoiceAttachment> &attachments, qsizetype previousCount);
    bool operator==(const VoiceAttachment &) const = default;
};

struct VoiceListening {
    enum class Mode { pause, end };
    Mode mode = Mode::pause;
    qint64 minutes = 5;

    // Mode "pause" when absent, compared in lower case; minutes 5 when absent, else 1 to 30.
    static std::optional<VoiceListening> make(const std::optional<QString> &mode, std::optional<qint64> minutes);
    // "Paused by voice · tap to resume · closes at 14:05".
    static QString pauseNote(const QDateTime &closesAt);
    bool operator==(const VoiceListening &) const = default;
};

} // namespace quorvel
