/*
 * Performs the service's half of the key exchange and then seals and opens messages. accept()
 * derives two keys, one for each direction, and returns the channel together with the hello the
 * client needs to derive the same ones. From then on each direction counts its messages, and the
 * count forms the nonce, so messages must be opened in the order they were sealed.
 */
#include "ServiceChannel.h"

#include "Connection/Crypto.h"
#include "Protocol/WireCoding.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

namespace quorvel::standin {

namespace {
// Twelve bytes: the four-byte prefix and the counter, most significant byte first. Counter 1 ends
// in seven zero bytes and 01.
QByteArray nonceFor(quint64 counter)
{
    QByteArray nonce(kNoncePrefix, 4);
    char be[8];
    qToBigEndian(counter, be);
    nonce.append(be, 8);
    return nonce;
}
} // namespace

bool looksLikeChannelHello(const QByteArray &text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    return doc.isObject() && doc.object().contains(QLatin1String("e2e")) && !doc.object().contains(QLatin1String("type"));
}

std::optional<ServiceChannel::Accepted> ServiceChannel::accept(const QByteArray &clientHello, const Identity &identity)
{
    const QJsonDocument doc = QJsonDocument::fromJson(clientHello);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    const QJsonValue version = o.value(QLatin1String("e2e"));
    if (!version.isDouble() || version.toDouble() != 1.0)
        return std::nullopt;
    const auto clientKey = wire::parseBase64(o.value(QLatin1String("e")).toString());
    if (!clientKey || clientKey->size() != crypto::kX25519KeySize)
        return std::nullopt;

    // Made anew for each connection, so the derived keys differ between connections of one client.
    const QByteArray ephemeral = crypto::x25519GeneratePrivateKey();
    const auto ephemeralPublic = crypto::x25519PublicKey(ephemeral);
    const auto first = crypto::x25519(identity.privateKey, *clientKey);
    const auto second = crypto::x25519(ephemeral, *clientKey);
    if (!ephemeralPublic || !first || !second)
        return std::nullopt;
    // The order of the three keys is part of the protocol; another order gives other keys.
    const QByteArray salt = *clientKey + identity.publicKey + *ephemeralPublic;
    // 14 is the label's length without its closing zero. The 64 bytes are split into two keys of
    // 32.
    const auto okm = crypto::hkdfSha256(*first + *second, salt, QByteArrayView(kChannelInfo, 14), 64);
    if (!okm)
        return std::nullopt;

    Accepted accepted;
    accepted.channel.m_openKey = okm->left(32);
    accepted.channel.m_sealKey = okm->mid(32, 32);
    QJsonObject hello;
    hello.insert(QLatin1String("e2e"), 1);
    hello.insert(QLatin1String("e"), QString::fromLatin1(ephemeralPublic->toBase64()));
    accepted.helloText = wire::serialize(hello);
    return accepted;
}

QByteArray ServiceChannel::seal(const QByteArray &text)
{
    auto sealed = crypto::chachaPolySeal(m_sealKey, nonceFor(m_sent), text);
    if (!std::holds_alternative<QByteArray>(sealed))
        return {};
    // Advanced only after a success, so a failed call uses up no nonce.
    ++m_sent;
    return wire::formatBase64(std::get<QByteArray>(sealed));
}

std::optional<QByteArray> ServiceChannel::open(const QByteArray &sealedText)
{
    const auto bytes = wire::parseBase64(QString::fromLatin1(sealedText));
    if (!bytes || bytes->size() < crypto::kChaChaPolyTagSize)
        return std::nullopt;
    auto plain = crypto::chachaPolyOpen(m_openKey, nonceFor(m_received), *bytes);
    if (!plain)
        return std::nullopt;
    ++m_received;
    return plain;
}

QByteArray pairCheckDigits(const QByteArray &sixDigits, const QByteArray &publicKey)
{
    const QByteArray mac = crypto::hmacSha256(sixDigits, QByteArray(kPairCheckLabel, 21) + publicKey);
    // The first four bytes as a number, reduced to four digits: 1230045 gives 45, written "0045".
    const quint32 n = qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(mac.constData()));
    return QByteArray::number(n % 10000).rightJustified(4, '0');
}

} // namespace quorvel::standin
