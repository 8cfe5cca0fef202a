/*
 * Runs the client's half of the key exchange, then seals and opens texts with the two keys it
 * yields. The make overloads narrow a base64 key down to raw bytes, hello() gives the text to
 * send, and acceptHello() passes the key in the answer to derive(), which builds the session. From
 * then on seal() advances m_sent and the open functions advance m_received, each counter feeding
 * nonce(). A failed seal or open leaves its counter where it was, so the two sides stay in step.
 */
#include "Connection/E2ESession.h"

#include "Protocol/WireCoding.h"
#include "Protocol/WireRecords.h"

#include <QStringDecoder>

namespace quorvel {

namespace {

constexpr qsizetype kDerivedSize = 64;

// The length comes from qstrlen, so the terminating zero stays out of the HKDF info and the nonce
// prefix; counting it would change the derived keys and make the nonce 13 bytes long.
QByteArrayView label(const char *text)
{
    return QByteArrayView(text, qsizetype(qstrlen(text)));
}

std::optional<QByteArray> rawKey(QStringView base64)
{
    auto bytes = wire::parseBase64(base64);
    if (!bytes || bytes->size() != crypto::kX25519KeySize)
        return std::nullopt;
    return bytes;
}

// Strict UTF-8: a byte-order mark is kept as a character, any malformed sequence fails.
std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    // The conversion runs when the result is assigned to a QString, so hasError() means something
    // only after this line. Stateless turns a sequence cut off at the end into an error instead of
    // state kept for a next call.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

// ---- handshake -----------------------------------------------------------------------------

std::optional<E2ESession::Handshake> E2ESession::Handshake::make(QStringView daemonKey)
{
    const QByteArray ephemeral = crypto::x25519GeneratePrivateKey();
    if (ephemeral.isEmpty())
        return std::nullopt;
    return make(ephemeral, daemonKey);
}

std::optional<E2ESession::Handshake> E2ESession::Handshake::make(const QByteArray &ephemeralPrivateKey, QStringView daemonKey)
{
    const auto daemonStatic = rawKey(daemonKey);
    if (!daemonStatic)
        return std::nullopt;
    return make(ephemeralPrivateKey, *daemonStatic);
}

std::optional<E2ESession::Handshake> E2ESession::Handshake::make(const QByteArray &ephemeralPrivateKey, const QByteArray &daemonStatic)
{
    if (daemonStatic.size() != crypto::kX25519KeySize)
        return std::nullopt;
    auto publicKey = crypto::x25519PublicKey(ephemeralPrivateKey);
    if (!publicKey)
        return std::nullopt;
    Handshake h;
    h.m_ephemeral = ephemeralPrivateKey;
    h.m_ephemeralPublic = std::move(*publicKey);
    h.m_daemonStatic = daemonStatic;
    return h;
}

QString E2ESession::Handshake::hello() const
{
    E2EHello hello;
    hello.e2e = kE2EVersion;
    hello.e = QString::fromLatin1(m_ephemeralPublic.toBase64());
    return QString::fromUtf8(wire::wireEncoder.encode(hello));
}

E2ESession::Result<E2ESession> E2ESession::Handshake::acceptHello(QStringView text) const
{
    E2EHello answer;
    try {
        answer = wire::wireDecoder.decode<E2EHello>(QByteArrayView(text.toUtf8()));
    } catch (const wire::DecodeError &) {
        return Failure::badHandshake;
    }
    if (answer.e2e != kE2EVersion)
        return Failure::badHandshake;
    const auto daemonEphemeral = rawKey(answer.e);
    if (!daemonEphemeral)
        return Failure::badHandshake;
    return derive(*daemonEphemeral);
}

E2ESession::Result<E2ESession> E2ESession::Handshake::derive(const QByteArray &daemonEphemeral) const
{
    if (daemonEphemeral.size() != crypto::kX25519KeySize)
        return Failure::badHandshake;
    const auto withStatic = crypto::x25519(m_ephemeral, m_daemonStatic);
    const auto withEphemeral = crypto::x25519(m_ephemeral, daemonEphemeral);
    if (!withStatic || !withEphemeral)
        return Failure::badHandshake;
    // The order of the salt's three keys, and of the two secrets joined below, is part of the
    // protocol: if the service joined them differently, its keys would differ and no message would
    // open.
    const QByteArray salt = m_ephemeralPublic + m_daemonStatic + daemonEphemeral;
    const auto keys = crypto::hkdfSha256(*withStatic + *withEphemeral, salt, label(kE2EInfoLabel), kDerivedSize);
    if (!keys)
        return Failure::badHandshake;
    // Bytes 0 to 31 seal and bytes 32 to 63 open, so kDerivedSize must stay at 64.
    return E2ESession(keys->first(32), keys->sliced(32, 32));
}

// ---- session -------------------------------------------------------------------------------

E2ESession::E2ESession(QByteArray sealKey, QByteArray openKey, quint64 sent, quint64 received)
    : m_sealKey(std::move(sealKey)), m_openKey(std::move(openKey)), m_sent(sent), m_received(received)
{
}

QByteArray E2ESession::nonce(quint64 counter)
{
    // Counter 258 (0x0102) gives the four prefix bytes, six zero bytes, then 01 02.
    QByteArray out = label(kE2ENoncePrefix).toByteArray();
    for (int shift = 56; shift >= 0; shift -= 8)
        out.append(char((counter >> shift) & 0xff));
    return out;
}

std::variant<QString, crypto::CipherError> E2ESession::seal(QByteArrayView utf8)
{
    auto sealed = crypto::chachaPolySeal(m_sealKey, nonce(m_sent), utf8);
    if (auto *error = std::get_if<crypto::CipherError>(&sealed))
        return *error;
    // Counting each sealed message gives the next one a fresh nonce; ChaCha20-Poly1305 loses its
    // protection when two messages share a key and a nonce.
    ++m_sent;
    return QString::fromLatin1(wire::formatBase64(std::get<QByteArray>(sealed)));
}

E2ESession::Result<QByteArray> E2ESession::openUtf8(QStringView sealedText)
{
    return openSealed(wire::parseBase64(sealedText));
}

E2ESession::Result<QByteArray> E2ESession::openUtf8(QByteArrayView sealedText)
{
    return openSealed(wire::parseBase64(sealedText));
}

E2ESession::Result<QByteArray> E2ESession::openSealed(const std::optional<QByteArray> &bytes)
{
    // A text of exactly the tag's size passes this check, since that is what an empty message
    // seals to.
    if (!bytes || bytes->size() < crypto::kChaChaPolyTagSize)
        return Failure::openFailed;
    auto plain = crypto::chachaPolyOpen(m_openKey, nonce(m_received), *bytes);
    // Bytes that authenticate but are not valid UTF-8 fail here too, before the counter moves.
    if (!plain || !QByteArrayView(*plain).isValidUtf8())
        return Failure::openFailed;
    ++m_received;
    return std::move(*plain);
}

E2ESession::Result<QString> E2ESession::open(QStringView sealedText)
{
    auto plain = openUtf8(sealedText);
    if (auto *bytes = std::get_if<QByteArray>(&plain)) {
        auto text = strictUtf8(*bytes);
        if (text)
            return std::move(*text);
        // Valid UTF-8 always converts; the counter stays where the failure found it.
        --m_received;
    }
    return Failure::openFailed;
}

} // namespace quorvel
