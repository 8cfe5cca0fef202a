#pragma once

// The service's side of the sealed channel: it answers the client's end-to-end hello with
// its own, derives the same two keys as the client and keeps its own two counters. The
// protocol constants are the service's own copy, so that a mistake in the application's
// copy shows up as a failed handshake instead of agreeing with itself.

#include <QByteArray>

#include <optional>

namespace quorvel::standin {

inline constexpr char kChannelInfo[] = "quorvel-e2e-v1";
inline constexpr char kNoncePrefix[] = "QVE2";
inline constexpr char kPairCheckLabel[] = "quorvel-pair-check-v1";

struct Identity {
    QByteArray privateKey; // 32 raw bytes
    QByteArray publicKey;  // 32 raw bytes
};

class ServiceChannel {
public:
    struct Accepted;
    // Reads the client's hello; nothing when it is not a usable end-to-end hello.
    static std::optional<Accepted> accept(const QByteArray &clientHello, const Identity &identity);

    // Base64 of ciphertext and tag; empty when the cipher fails.
    QByteArray seal(const QByteArray &text);
    // The opened text, or nothing (the counter then stays where it was).
    std::optional<QByteArray> open(const QByteArray &sealedText);

private:
    QByteArray m_sealKey; // bytes 32..63 of the derived output
    QByteArray m_openKey; // bytes 0..31
    quint64 m_sent = 0;
    quint64 m_received = 0;
};

struct ServiceChannel::Accepted {
    ServiceChannel channel;
    QByteArray helloText; // the service's own end-to-end hello
};

// Does this text look like an end-to-end hello (an object with "e2e" and without "type")?
bool looksLikeChannelHello(const QByteArray &text);

// The four check digits of a six-digit code for a service key.
QByteArray pairCheckDigits(const QByteArray &sixDigits, const QByteArray &publicKey);

} // namespace quorvel::standin
