/*
 * Each operation checks its sizes first, holds its library objects in owning pointers, runs the
 * library steps as one short-circuit chain and returns either complete output or its failure
 * value. Apart from the cipher handle, which is kept for the life of the process, nothing is
 * carried from one call to the next. After a failed library call the error queue of the thread is
 * emptied, so an old error cannot be taken for the cause of a later one; sealing alone turns that
 * queue into text for its caller.
 */
#include "Connection/Crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

namespace quorvel::crypto {

namespace {

// libcrypto treats a null pointer with length 0 differently from an empty buffer in places;
// hand it a real address for empty inputs.
const unsigned char kEmpty[1] = {0};

// Fetched once: the implicit fetch behind EVP_chacha20_poly1305() on every message costs about
// as much as opening a small one.
const EVP_CIPHER *chachaPoly()
{
    // Initialised once even when several threads arrive together, and never freed. A failed fetch
    // is remembered as null, and calls then use the built-in cipher.
    static EVP_CIPHER *const fetched = EVP_CIPHER_fetch(nullptr, "ChaCha20-Poly1305", nullptr);
    return fetched ? fetched : EVP_chacha20_poly1305();
}

// The pointer is borrowed, so the view's data must outlive the library call. Callers pass the
// view's own size beside it, so the byte behind kEmpty never counts as input.
const unsigned char *bytes(QByteArrayView v)
{
    return v.isEmpty() ? kEmpty : reinterpret_cast<const unsigned char *>(v.data());
}

// These deleters let every early return below release what was already made; unique_ptr does not
// call them for null.
struct PkeyFree {
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX *p) const { EVP_PKEY_CTX_free(p); }
};
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX *p) const { EVP_CIPHER_CTX_free(p); }
};
struct KdfFree {
    void operator()(EVP_KDF *p) const { EVP_KDF_free(p); }
};
struct KdfCtxFree {
    void operator()(EVP_KDF_CTX *p) const { EVP_KDF_CTX_free(p); }
};
struct MacFree {
    void operator()(EVP_MAC *p) const { EVP_MAC_free(p); }
};
struct MacCtxFree {
    void operator()(EVP_MAC_CTX *p) const { EVP_MAC_CTX_free(p); }
};

using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// The newest queued library error as text, clearing the queue.
QString takeLibraryError(const char *fallback)
{
    unsigned long code = 0;
    unsigned long last = 0;
    // The queue yields its oldest entry first, so the last code read is the newest.
    while ((code = ERR_get_error()) != 0)
        last = code;
    if (last == 0)
        return QString::fromLatin1(fallback);
    // The library cuts the text to the buffer's size and still terminates it.
    char buffer[256];
    ERR_error_string_n(last, buffer, sizeof buffer);
    return QString::fromLatin1(buffer);
}

} // namespace

QByteArray randomBytes(qsizetype count)
{
    // A count of zero skips the random source and gives an empty array, which here is no failure.
    QByteArray out(count, Qt::Uninitialized);
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), int(count)) != 1) {
        ERR_clear_error();
        return {};
    }
    return out;
}

bool constantTimeEqual(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    // An empty view may hold a null pointer, which must not reach the comparison.
    if (a.isEmpty())
        return true;
    return CRYPTO_memcmp(a.data(), b.data(), size_t(a.size())) == 0;
}

// ---- X25519 --------------------------------------------------------------------------------

QByteArray x25519GeneratePrivateKey()
{
    // Any 32 bytes serve as an X25519 private key, so nothing is drawn again. If the random source
    // fails the result is empty, and the size checks in x25519PublicKey and x25519 refuse it.
    return randomBytes(kX25519KeySize);
}

std::optional<QByteArray> x25519PublicKey(QByteArrayView privateKey)
{
    if (privateKey.size() != kX25519KeySize)
        return std::nullopt;
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, bytes(privateKey), size_t(privateKey.size())));
    if (!key) {
        ERR_clear_error();
        return std::nullopt;
    }
    QByteArray out(kX25519KeySize, Qt::Uninitialized);
    // Goes in as the room in the buffer and comes back as the bytes written, hence the second
    // check against the key size.
    size_t length = size_t(out.size());
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char *>(out.data()), &length) != 1
        || length != size_t(kX25519KeySize)) {
        ERR_clear_error();
        return std::nullopt;
    }
    return out;
}

std::optional<QByteArray> x25519(QByteArrayView privateKey, QByteArrayView peerPublicKey)
{
    if (privateKey.size() != kX25519KeySize || peerPublicKey.size() != kX25519KeySize)
        return std::nullopt;
    Pkey own(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, bytes(privateKey), size_t(privateKey.size())));
    Pkey peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, bytes(peerPublicKey), size_t(peerPublicKey.size())));
    if (!own || !peer) {
        ERR_clear_error();
        return std::nullopt;
    }
    PkeyCtx ctx(EVP_PKEY_CTX_new(own.get(), nullptr));
    QByteArray out(kX25519KeySize, Qt::Uninitialized);
    size_t length = size_t(out.size());
    // The library itself refuses an all-zero result; the check below keeps that promise even
    // if a provider does not.
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) != 1
        || EVP_PKEY_derive(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &length) != 1
        || length != size_t(kX25519KeySize)) {
        ERR_clear_error();
        return std::nullopt;
    }
    // Compared without an early exit, because a result that is not zero is the shared secret.
    if (constantTimeEqual(out, QByteArray(kX25519KeySize, '\0')))
        return std::nullopt;
    return out;
}

// ---- HKDF ----------------------------------------------------------------------------------

std::optional<QByteArray> hkdfSha256(QByteArrayView inputKeyMaterial, QByteArrayView salt,
                                     QByteArrayView info, qsizetype length)
{
    // HKDF numbers its 32-byte blocks with a single byte, from 1 to 255, so 8160 bytes are
    // accepted and 8161 are refused.
    if (length < 1 || length > 255 * kSha256Size)
        return std::nullopt;
    std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_HKDF, nullptr));
    if (!kdf) {
        ERR_clear_error();
        return std::nullopt;
    }
    std::unique_ptr<EVP_KDF_CTX, KdfCtxFree> ctx(EVP_KDF_CTX_new(kdf.get()));
    if (!ctx) {
        ERR_clear_error();
        return std::nullopt;
    }
    char digest[] = "SHA256";
    // Four values and the end mark. The entries point at the digest name and the caller's bytes
    // without copying them, so all of these must live until the derivation is done.
    OSSL_PARAM params[5];
    int n = 0;
    params[n++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
    // The cast only satisfies the parameter's type; the derivation reads these bytes and does not
    // change them.
    params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<unsigned char *>(bytes(inputKeyMaterial)), size_t(inputKeyMaterial.size()));
    // An absent salt is, by the RFC, a string of zeros of hash length: the same HMAC key as
    // an empty one.
    params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<unsigned char *>(bytes(salt)), size_t(salt.size()));
    params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<unsigned char *>(bytes(info)), size_t(info.size()));
    // The library walks the array up to this mark; without it, it would read on past the last
    // value.
    params[n] = OSSL_PARAM_construct_end();
    QByteArray out(length, Qt::Uninitialized);
    if (EVP_KDF_derive(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), size_t(length), params) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    return out;
}

// ---- HMAC ----------------------------------------------------------------------------------

QByteArray hmacSha256(QByteArrayView key, QByteArrayView message)
{
    std::unique_ptr<EVP_MAC, MacFree> mac(EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_HMAC, nullptr));
    if (!mac) {
        ERR_clear_error();
        return {};
    }
    std::unique_ptr<EVP_MAC_CTX, MacCtxFree> ctx(EVP_MAC_CTX_new(mac.get()));
    char digest[] = "SHA256";
    OSSL_PARAM params[2] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_end(),
    };
    QByteArray out(kSha256Size, Qt::Uninitialized);
    size_t length = 0;
    // An empty key still goes in as a real address, since a null key tells the library that no new
    // key is being given.
    if (!ctx || EVP_MAC_init(ctx.get(), bytes(key), size_t(key.size()), params) != 1
        || EVP_MAC_update(ctx.get(), bytes(message), size_t(message.size())) != 1
        || EVP_MAC_final(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &length, size_t(out.size())) != 1
        || length != size_t(kSha256Size)) {
        ERR_clear_error();
        return {};
    }
    return out;
}

// ---- ChaCha20-Poly1305 ---------------------------------------------------------------------

std::variant<QByteArray, CipherError> chachaPolySeal(QByteArrayView key, QByteArrayView nonce,
                                                     QByteArrayView plaintext, QByteArrayView aad)
{
    // The library takes key and nonce as bare pointers without lengths, so a short one would be
    // read past its end if it were not refused here.
    if (key.size() != kChaChaPolyKeySize)
        return CipherError {QStringLiteral("ChaCha20-Poly1305 needs a 32-byte key")};
    // A nonce must not be used twice with the same key; keeping to that is up to the caller.
    if (nonce.size() != kChaChaPolyNonceSize)
        return CipherError {QStringLiteral("ChaCha20-Poly1305 needs a 12-byte nonce")};
    // The library counts in int. Taking the tag off the limit, instead of adding it to the size,
    // keeps the test itself from overflowing.
    if (plaintext.size() > INT_MAX - kChaChaPolyTagSize || aad.size() > INT_MAX)
        return CipherError {QStringLiteral("message too long")};

    CipherCtx ctx(EVP_CIPHER_CTX_new());
    // The tag sits right behind the ciphertext: 100 bytes of plaintext give 116, with the tag at
    // offset 100.
    QByteArray out(plaintext.size() + kChaChaPolyTagSize, Qt::Uninitialized);
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    int written = 0;
    int tail = 0;
    // The additional data goes in first, with no output buffer, so it is authenticated but not
    // encrypted. It also sets written: with 20 bytes of it and no plaintext, o + written would
    // point beyond the 16-byte buffer, hence the 0 in the final step. The tag can be fetched only
    // after that step.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), chachaPoly(), nullptr, bytes(key), bytes(nonce)) != 1
        || (!aad.isEmpty() && EVP_EncryptUpdate(ctx.get(), nullptr, &written, bytes(aad), int(aad.size())) != 1)
        || (!plaintext.isEmpty() && EVP_EncryptUpdate(ctx.get(), o, &written, bytes(plaintext), int(plaintext.size())) != 1)
        || EVP_EncryptFinal_ex(ctx.get(), o + (plaintext.isEmpty() ? 0 : written), &tail) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, int(kChaChaPolyTagSize), o + plaintext.size()) != 1)
        return CipherError {takeLibraryError("ChaCha20-Poly1305 sealing failed")};
    return out;
}

std::optional<QByteArray> chachaPolyOpen(QByteArrayView key, QByteArrayView nonce,
                                         QByteArrayView sealed, QByteArrayView aad)
{
    // Exactly 16 bytes are accepted: the tag of an empty message.
    if (key.size() != kChaChaPolyKeySize || nonce.size() != kChaChaPolyNonceSize
        || sealed.size() < kChaChaPolyTagSize || sealed.size() > INT_MAX || aad.size() > INT_MAX)
        return std::nullopt;
    const QByteArrayView ciphertext = sealed.first(sealed.size() - kChaChaPolyTagSize);
    // Copied because the library takes the tag through a pointer to non-const.
    QByteArray tag = sealed.last(kChaChaPolyTagSize).toByteArray();

    CipherCtx ctx(EVP_CIPHER_CTX_new());
    QByteArray out(ciphertext.size(), Qt::Uninitialized);
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    int written = 0;
    int tail = 0;
    // The final step gets a buffer of its own, so it writes nothing to out, which has no room
    // beyond the ciphertext's length.
    unsigned char finalBlock[16];
    // The update already puts plaintext into out before anything is verified; only the final step
    // compares the tag, which must be set before it.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), chachaPoly(), nullptr, bytes(key), bytes(nonce)) != 1
        || (!aad.isEmpty() && EVP_DecryptUpdate(ctx.get(), nullptr, &written, bytes(aad), int(aad.size())) != 1)
        || (!ciphertext.isEmpty() && EVP_DecryptUpdate(ctx.get(), o, &written, bytes(ciphertext), int(ciphertext.size())) != 1)
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, int(kChaChaPolyTagSize), tag.data()) != 1
        || EVP_DecryptFinal_ex(ctx.get(), finalBlock, &tail) != 1) {
        ERR_clear_error();
        // Never hand out plaintext that did not verify.
        OPENSSL_cleanse(out.data(), size_t(out.size()));
        return std::nullopt;
    }
    // For an empty message this is an empty array inside the optional, so callers must test the
    // optional and not the array's size.
    return out;
}

} // namespace quorvel::crypto
