#include "Features/Voice/Model/VoiceAwake.h"

#include "Features/System/Model/KeepAwake.h"

namespace quorvel {

void VoiceAwake::begin()
{
    if (!m_activity.isValid())
        m_activity = takeIdleInhibitor(m_system, kReason);
}

void VoiceAwake::end()
{
    // Closing the descriptor is what ends logind's inhibitor.
    m_activity = QDBusUnixFileDescriptor();
}

} // namespace quorvel
