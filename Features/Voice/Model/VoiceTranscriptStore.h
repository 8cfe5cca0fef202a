#pragma once

// The spoken conversations' transcripts by day, in Quorvel/Talk in the application's folder.

#include <QString>

namespace quorvel {

struct VoiceTranscriptStore {
    QString folder;
};

} // namespace quorvel
