/*
 * Builds the request that opens a provider's connection and reads JSON numbers as 64-bit integers.
 */
#include "Features/Voice/Model/VoiceWire.h"

#include "Features/Voice/Model/VoiceWireReading.h"

#include <cmath>
#include <limits>

namespace quorvel {

QNetworkRequest voiceOpeningRequest(const QUrl &url, const QByteArray &authorization)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(60000);
    request.setRawHeader("Authorization", authorization);
    return request;
}

// Cuts toward zero: 2.9 gives 2 and -2.9 gives -2. The range is tested before the cast, which is
// undefined for values that do not fit.
std::optional<qint64> voicewire::whole(const VoiceJSON &v)
{
    const double *d = v.numberValue();
    if (!d || !std::isfinite(*d))
        return std::nullopt;
    const double t = std::trunc(*d);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (t >= 9223372036854775808.0 || t < -9223372036854775808.0)
        return std::nullopt;
    return qint64(t);
}

} // namespace quorvel
