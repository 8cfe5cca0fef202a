#pragma once

// Thin wrappers over libcrypto's EVP interfaces for the primitives the sealed channel and the
// relay token use. Keys, nonces and outputs are raw bytes; nothing of OpenSSL leaks out.
// Every function is stateless and may run on any thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <variant>

namespace quorvel::crypto {

inline constexpr qsizetype kX25519KeySize = 32;
inline constexpr qsizetype kChaChaPolyKeySize = 32;
inline constexpr qsizetype kChaChaPolyNonceSize = 12;
inline constexpr qsizetype kChaChaPolyTagSize = 16;
inline constexpr qsizetype kSha256Size = 32;

// What the library said when an operation could not be carried out.
struct CipherError {
    QString description;
    bool operator==(const CipherError &) const = default;
};

// Bytes from the system's secure random source; empty only if that source fails.
QByteArray randomBytes(qsizetype count);

// Compares in time that depends only on the lengths.
bool constantTimeEqual(QByteArrayView a, QByteArrayView b);

// ---- X25519 (RFC 7748) ---------------------------------------------------------------------

// A fresh random private key, 32 raw bytes (clamping happens inside the scalar multiplication).
QByteArray x25519GeneratePrivateKey();
// The raw public key of a raw private key; nothing when the private key is not 32 bytes.
std::optional<QByteArray> x25519PublicKey(QByteArrayView privateKey);
// The shared secret of a private key and a peer's raw public key. Refused (nothing) when
// either key has the wrong size or the result is all zeros, i.e. the peer sent a point of
// small order, which would make the secret known to anyone.
std::optional<QByteArray> x25519(QByteArrayView privateKey, QByteArrayView peerPublicKey);

// ---- HKDF-SHA256 (RFC 5869) ----------------------------------------------------------------

// Extract and expand; nothing when length is not between 1 and 255 * 32.
std::optional<QByteArray> hkdfSha256(QByteArrayView inputKeyMaterial, QByteArrayView salt,
                                     QByteArrayView info, qsizetype length);

// ---- HMAC-SHA256 ---------------------------------------------------------------------------

QByteArray hmacSha256(QByteArrayView key, QByteArrayView message);

// ---- ChaCha20-Poly1305 (RFC 8439) ----------------------------------------------------------

// Ciphertext followed by the 16-byte tag, or the library's error (wrong key or nonce size
// included).
std::variant<QByteArray, CipherError> chachaPolySeal(QByteArrayView key, QByteArrayView nonce,
                                                     QByteArrayView plaintext,
                                                     QByteArrayView aad = {});
// The plaintext of ciphertext-plus-tag; nothing when sizes are wrong or the tag does not verify.
std::optional<QByteArray> chachaPolyOpen(QByteArrayView key, QByteArrayView nonce,
                                         QByteArrayView sealed, QByteArrayView aad = {});

} // namespace quorvel::crypto
