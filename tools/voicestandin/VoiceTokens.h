#pragma once

// The short-lived provider tokens the stand-in service mints and the voice stand-in takes.
// Both programs read one secret; a token is its claims and their HMAC-SHA256 under it:
//   "qvt." base64url(claims JSON) "." base64url(mac)

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace quorvel::standin {

struct VoiceTokenClaims {
    QString provider;
    QDateTime expiresAt;
    bool once = false;
    QString nonce;
};

// The secret's file holds it as one line; a missing file is made with a new random secret.
std::optional<QByteArray> loadVoiceSecret(const QString &path, QString *error);

QString mintVoiceToken(const QByteArray &secret, const VoiceTokenClaims &claims);
// The claims of a token made with this secret; none for anything else.
std::optional<VoiceTokenClaims> readVoiceToken(const QByteArray &secret, const QString &token);

} // namespace quorvel::standin
