#pragma once

// The sealed channel between this application and one background service.
//
// Two plain hellos carry one fresh ephemeral X25519 key each way; both sides then derive one
// ChaCha20-Poly1305 key per direction from two agreements (ephemeral x service static,
// ephemeral x service ephemeral) with HKDF-SHA256. Each later message is one base64 text of
// ciphertext and tag; its nonce is never sent but follows from a per-direction counter, so a
// message that is replayed, dropped or reordered does not open.
//
// These are plain values without input or output: the caller writes and reads the socket and
// stores the updated session back after every seal and open. Seals and opens of one session
// must happen in the order the messages are written and read.

#include "Connection/Crypto.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

namespace quorvel {

// Protocol constants shared with the service.
inline constexpr char kE2EInfoLabel[] = "quorvel-e2e-v1";  // HKDF info, 14 bytes
inline constexpr char kE2ENoncePrefix[] = "QVE2";          // first 4 nonce bytes
inline constexpr int kE2EVersion = 1;

class E2ESession {
public:
    enum class Failure {
        badHandshake, // the service's hello is unusable, or no keys derive from it
        openFailed,   // a received text does not open
    };

    template <class T>
    using Result = std::variant<T, Failure>;

    // A pending handshake: this side's ephemeral key and the service's long-term key.
    class Handshake {
    public:
        // Reads the service's key from its standard base64 text (exactly 32 raw bytes) and pairs
        // it with a fresh random ephemeral key. Nothing when the text is not such a key.
        static std::optional<Handshake> make(QStringView daemonKey);
        // The same with a given ephemeral private key (32 bytes).
        static std::optional<Handshake> make(const QByteArray &ephemeralPrivateKey, QStringView daemonKey);
        static std::optional<Handshake> make(const QByteArray &ephemeralPrivateKey, const QByteArray &daemonStatic);

        const QByteArray &ephemeralPublicKey() const { return m_ephemeralPublic; }
        const QByteArray &daemonStatic() const { return m_daemonStatic; }

        // The end-to-end hello to write, unsealed, as the socket's first message.
        QString hello() const;
        // Takes the service's answer to the hello and derives the session from it.
        Result<E2ESession> acceptHello(QStringView text) const;
        // Derives the session from the service's ephemeral public key (32 raw bytes).
        Result<E2ESession> derive(const QByteArray &daemonEphemeral) const;

    private:
        Handshake() = default;
        QByteArray m_ephemeral;
        QByteArray m_ephemeralPublic;
        QByteArray m_daemonStatic;
    };

    // The service's side builds its session from the same 64 derived bytes with the halves
    // swapped; tests do the same.
    E2ESession(QByteArray sealKey, QByteArray openKey, quint64 sent = 0, quint64 received = 0);

    // The 12-byte nonce of a message: the prefix, then the counter big-endian.
    static QByteArray nonce(quint64 counter);

    // Seals one frame's UTF-8 text. On success `sent` grows by one; on the cipher's error it
    // stays as it was.
    std::variant<QString, crypto::CipherError> seal(QByteArrayView utf8);
    std::variant<QString, crypto::CipherError> seal(const QString &text) { return seal(QByteArrayView(text.toUtf8())); }

    // Opens one sealed text into the frame's text. On failure `received` stays as it was, so
    // the next text is tried against the same counter.
    Result<QString> open(QStringView sealedText);
    // The same, answering the frame's text as the UTF-8 bytes it was sealed from (checked to be
    // valid UTF-8), for a reader that decodes bytes.
    Result<QByteArray> openUtf8(QStringView sealedText);
    // The same, for a sealed text as the socket's bytes.
    Result<QByteArray> openUtf8(QByteArrayView sealedText);

    const QByteArray &sealKey() const { return m_sealKey; }
    const QByteArray &openKey() const { return m_openKey; }
    quint64 sent() const { return m_sent; }
    quint64 received() const { return m_received; }

private:
    Result<QByteArray> openSealed(const std::optional<QByteArray> &bytes);

    QByteArray m_sealKey;
    QByteArray m_openKey;
    quint64 m_sent = 0;
    quint64 m_received = 0;
};

} // namespace quorvel
