// The crypto wrappers against the Wycheproof vectors, read at run time. Every case of every
// group must give its expected result: valid ones the exact output, invalid ones a refusal
// or a mismatch, acceptable ones (X25519) either the exact output or, for the all-zero shared
// secret, a refusal.

#include "Connection/Crypto.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <utility>

using namespace quorvel;

namespace {

QJsonObject loadVectors(const char *name)
{
    QFile file(QStringLiteral(QUORVEL_SHARED_DIR "/testdata/wycheproof/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QByteArray hex(const QJsonObject &test, const char *key)
{
    return QByteArray::fromHex(test.value(QLatin1String(key)).toString().toLatin1());
}

QStringList flags(const QJsonObject &test)
{
    QStringList out;
    for (const QJsonValue &f : test.value(QLatin1String("flags")).toArray())
        out << f.toString();
    return out;
}

// Calls check(group, test) for every test and counts them, so that an empty or unread file
// fails instead of passing vacuously.
template <class F>
int forEachTest(const QJsonObject &file, F check)
{
    int seen = 0;
    for (const QJsonValue &g : file.value(QLatin1String("testGroups")).toArray()) {
        const QJsonObject group = g.toObject();
        for (const QJsonValue &t : group.value(QLatin1String("tests")).toArray()) {
            check(group, t.toObject());
            ++seen;
        }
    }
    return seen;
}

QString caseName(const QJsonObject &test)
{
    return QStringLiteral("tcId %1 (%2)").arg(test.value(QLatin1String("tcId")).toInt()).arg(test.value(QLatin1String("comment")).toString());
}

} // namespace

class CryptoVectors : public QObject {
    Q_OBJECT

private:
    QStringList m_failures;

    void fail(const QJsonObject &test, const QString &why) { m_failures << caseName(test) + QStringLiteral(": ") + why; }

    void reportFailures()
    {
        const QStringList failures = std::exchange(m_failures, {});
        for (const QString &f : failures)
            qWarning().noquote() << f;
        QVERIFY2(failures.isEmpty(), qPrintable(failures.value(0)));
    }

private slots:
    void init() { m_failures.clear(); }

    void x25519()
    {
        const QJsonObject file = loadVectors("x25519_test.json");
        const int seen = forEachTest(file, [&](const QJsonObject &, const QJsonObject &test) {
            const QString result = test.value(QLatin1String("result")).toString();
            const QByteArray priv = hex(test, "private");
            const QByteArray pub = hex(test, "public");
            const QByteArray expected = hex(test, "shared");
            const auto shared = crypto::x25519(priv, pub);
            const bool zeroShared = flags(test).contains(QLatin1String("ZeroSharedSecret"));
            if (result == QLatin1String("valid")) {
                if (!shared)
                    fail(test, QStringLiteral("valid case refused"));
                else if (*shared != expected)
                    fail(test, QStringLiteral("wrong shared secret ") + QString::fromLatin1(shared->toHex()));
            } else if (result == QLatin1String("acceptable")) {
                // A small-order point gives an all-zero secret, which is refused; every other
                // acceptable point (twist, non-canonical) must give the exact secret.
                if (zeroShared) {
                    if (shared)
                        fail(test, QStringLiteral("all-zero shared secret accepted"));
                } else if (!shared) {
                    fail(test, QStringLiteral("acceptable case refused"));
                } else if (*shared != expected) {
                    fail(test, QStringLiteral("wrong shared secret ") + QString::fromLatin1(shared->toHex()));
                }
            } else if (shared && *shared == expected) {
                fail(test, QStringLiteral("invalid case accepted"));
            }
        });
        QVERIFY(seen > 0);
        QCOMPARE(seen, file.value(QLatin1String("numberOfTests")).toInt());
        reportFailures();
    }

    void x25519PublicKeys()
    {
        // RFC 7748 section 6.1: Alice's and Bob's key pairs and their common secret.
        const QByteArray alice = QByteArray::fromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
        const QByteArray bob = QByteArray::fromHex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
        QCOMPARE(crypto::x25519PublicKey(alice)->toHex(), QByteArray("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"));
        QCOMPARE(crypto::x25519PublicKey(bob)->toHex(), QByteArray("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f"));
        QCOMPARE(crypto::x25519(alice, *crypto::x25519PublicKey(bob))->toHex(),
                 QByteArray("4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742"));
        QVERIFY(!crypto::x25519PublicKey(alice.left(31)));
        QVERIFY(!crypto::x25519(alice, QByteArray(33, 9)));

        const QByteArray fresh = crypto::x25519GeneratePrivateKey();
        QCOMPARE(fresh.size(), 32);
        QVERIFY(fresh != crypto::x25519GeneratePrivateKey());
    }

    void hkdf()
    {
        const QJsonObject file = loadVectors("hkdf_sha256_test.json");
        const int seen = forEachTest(file, [&](const QJsonObject &, const QJsonObject &test) {
            const QString result = test.value(QLatin1String("result")).toString();
            const auto okm = crypto::hkdfSha256(hex(test, "ikm"), hex(test, "salt"), hex(test, "info"),
                                                test.value(QLatin1String("size")).toInt());
            const QByteArray expected = hex(test, "okm");
            if (result == QLatin1String("valid")) {
                if (!okm)
                    fail(test, QStringLiteral("valid case refused"));
                else if (*okm != expected)
                    fail(test, QStringLiteral("wrong output"));
            } else if (okm) {
                fail(test, QStringLiteral("invalid case gave output"));
            }
        });
        QCOMPARE(seen, file.value(QLatin1String("numberOfTests")).toInt());
        reportFailures();
    }

    void hmac()
    {
        const QJsonObject file = loadVectors("hmac_sha256_test.json");
        const int seen = forEachTest(file, [&](const QJsonObject &group, const QJsonObject &test) {
            const QString result = test.value(QLatin1String("result")).toString();
            const int tagBytes = group.value(QLatin1String("tagSize")).toInt() / 8;
            const QByteArray mac = crypto::hmacSha256(hex(test, "key"), hex(test, "msg"));
            if (mac.size() != 32) {
                fail(test, QStringLiteral("no MAC computed"));
                return;
            }
            const bool matches = crypto::constantTimeEqual(mac.left(tagBytes), hex(test, "tag"));
            if (result == QLatin1String("valid") && !matches)
                fail(test, QStringLiteral("tag mismatch: ") + QString::fromLatin1(mac.toHex()));
            else if (result != QLatin1String("valid") && matches)
                fail(test, QStringLiteral("modified tag verified"));
        });
        QCOMPARE(seen, file.value(QLatin1String("numberOfTests")).toInt());
        reportFailures();
    }

    void chachaPoly()
    {
        const QJsonObject file = loadVectors("chacha20_poly1305_test.json");
        const int seen = forEachTest(file, [&](const QJsonObject &, const QJsonObject &test) {
            const QString result = test.value(QLatin1String("result")).toString();
            const QByteArray key = hex(test, "key");
            const QByteArray iv = hex(test, "iv");
            const QByteArray aad = hex(test, "aad");
            const QByteArray msg = hex(test, "msg");
            const QByteArray sealedExpected = hex(test, "ct") + hex(test, "tag");

            const auto sealed = crypto::chachaPolySeal(key, iv, msg, aad);
            const auto *sealedBytes = std::get_if<QByteArray>(&sealed);
            const auto opened = crypto::chachaPolyOpen(key, iv, sealedExpected, aad);
            if (result == QLatin1String("valid")) {
                if (!sealedBytes)
                    fail(test, QStringLiteral("seal failed: ") + std::get<crypto::CipherError>(sealed).description);
                else if (*sealedBytes != sealedExpected)
                    fail(test, QStringLiteral("wrong ciphertext or tag"));
                if (!opened)
                    fail(test, QStringLiteral("valid case did not open"));
                else if (*opened != msg)
                    fail(test, QStringLiteral("opened to the wrong plaintext"));
            } else {
                // A modified tag must not open; a wrong nonce size must be refused both ways.
                if (opened)
                    fail(test, QStringLiteral("invalid case opened"));
                if (iv.size() != 12 && sealedBytes)
                    fail(test, QStringLiteral("sealed with a nonce of the wrong size"));
            }
        });
        QCOMPARE(seen, file.value(QLatin1String("numberOfTests")).toInt());
        reportFailures();
    }
};

QTEST_GUILESS_MAIN(CryptoVectors)
#include "test_crypto_vectors.moc"
