#pragma once

// A provider's key file beside the pairing record ("openai-key", "gemini-key"). The
// application only reads such a file, so that its key can be handed to a service that keeps
// keys; it never writes one.

#include "Protocol/VoiceRecords.h"

#include <QString>

#include <optional>

namespace quorvel {

struct CommandCenterKeyStore {
    QString url;

    // The provider's file in the folder that holds the pairing record.
    static CommandCenterKeyStore keyURL(VoiceProvider provider, const QString &folder);
    static QString fileName(VoiceProvider provider);
    // The cleaned key; none when the file cannot be read or holds no usable key.
    std::optional<QString> readKey() const;
};

} // namespace quorvel
