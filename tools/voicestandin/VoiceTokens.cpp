/*
 * Turns voice token claims into signed text and back, and keeps the secret both directions need.
 * Minting writes the claims as compact JSON, encodes them as base64url and appends a MAC of that
 * encoded text; reading recomputes the MAC over the received text and decodes the claims once the
 * two agree. A token can therefore be read only with the secret it was minted with, which is why
 * the secret is loaded from a file or created there on first use. Nothing here remembers tokens.
 */
#include "VoiceTokens.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSaveFile>

namespace quorvel::standin {

namespace {

// Neither this alphabet nor the dropped '=' padding can produce a dot, so the dots in a token only
// ever separate its parts.
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// Signs the encoded claims, not the JSON, so checking a token never depends on key order or
// spacing.
QByteArray mac(const QByteArray &secret, const QByteArray &claims)
{
    return QMessageAuthenticationCode::hash(claims, secret, QCryptographicHash::Sha256).toBase64(kBase64Url);
}

} // namespace

std::optional<QByteArray> loadVoiceSecret(const QString &path, QString *error)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray secret = file.readAll().trimmed();
        // A short secret is an error and the file stays as it is.
        if (secret.size() >= 16)
            return secret;
        *error = QStringLiteral("the token secret in %1 is shorter than 16 characters").arg(path);
        return std::nullopt;
    }
    QByteArray secret(32, Qt::Uninitialized);
    // Fills the 32 bytes as eight 32-bit words. Base64 makes them 44 characters, which pass the
    // minimum of 16 on the next load.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(secret.data()), secret.size() / 4);
    secret = secret.toBase64();
    // QSaveFile doesn't create directories; if this fails, the open below reports it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot create the token secret %1: %2").arg(path, out.errorString());
        return std::nullopt;
    }
    // Restricts the file to its owner before the secret is written into it.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(secret + '\n');
    // A failed write also surfaces here, because QSaveFile then refuses to commit. The added
    // newline is trimmed on reading, so later loads return this same value.
    if (!out.commit()) {
        *error = QStringLiteral("cannot write the token secret %1").arg(path);
        return std::nullopt;
    }
    return secret;
}

QString mintVoiceToken(const QByteArray &secret, const VoiceTokenClaims &claims)
{
    const QByteArray body = QJsonDocument(QJsonObject {
                                              {QStringLiteral("p"), claims.provider},
                                              {QStringLiteral("exp"), claims.expiresAt.toMSecsSinceEpoch()},
                                              {QStringLiteral("once"), claims.once},
                                              {QStringLiteral("n"), claims.nonce},
                                          })
                                .toJson(QJsonDocument::Compact)
                                .toBase64(kBase64Url);
    return QString::fromLatin1("qvt." + body + '.' + mac(secret, body));
}

// Expiry and single use aren't judged here: an expired token still yields its claims, and the
// caller has to look at expiresAt and once.
std::optional<VoiceTokenClaims> readVoiceToken(const QByteArray &secret, const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3 || parts[0] != QLatin1String("qvt"))
        return std::nullopt;
    const QByteArray body = parts[1].toLatin1();
    if (mac(secret, body) != parts[2].toLatin1())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(body, QByteArray::Base64UrlEncoding);
    if (!decoded)
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(*decoded).object();
    VoiceTokenClaims claims;
    claims.provider = o.value(QLatin1String("p")).toString();
    // Milliseconds since 1970 are far below 2^53, so the double holds them exactly.
    claims.expiresAt = QDateTime::fromMSecsSinceEpoch(qint64(o.value(QLatin1String("exp")).toDouble()), Qt::UTC);
    claims.once = o.value(QLatin1String("once")).toBool();
    claims.nonce = o.value(QLatin1String("n")).toString();
    return claims;
}

} // namespace quorvel::standin
