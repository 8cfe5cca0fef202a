// The crypto wrappers against the Wycheproof vectors kept in tests/e2e/wycheproof, read at run
// time. Every case of every group must give its expected result: valid ones the exact output,
// invalid ones a refusal or a mismatch, acceptable ones (X25519) either the exact output or,
// for the all-zero shared secret, a refusal.

#include "Connection/Crypto.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

using namespace quorvel;

namespace {

// QUORVEL_VECTOR_DIR points the cases at another folder; only this test's own check that
// missing and empty files fail uses it.
QString vectorPath(const char *name)
{
    // The fallback applies only when the variable is not set at all; set to an empty string, it
    // gives paths directly under "/". QUORVEL_SOURCE_DIR has to be a string literal, since it is
    // joined to the rest of the path by literal concatenation.
    const QString folder = qEnvironmentVariable("QUORVEL_VECTOR_DIR", QStringLiteral(QUORVEL_SOURCE_DIR "/tests/e2e/wycheproof"));
    return folder + u'/' + QLatin1String(name);
}

// Decodes one hex field of a case. An absent field and an empty one both give an empty array, and
// fromHex skips characters that are not hex digits, so a misspelled key is not reported here and
// shows only as a wrong result later.
QByteArray hex(const QJsonObject &test, const char *key)
{
    return QByteArray::fromHex(test.value(QLatin1String(key)).toString().toLatin1());
}

// A case without flags gives an empty list, so callers can ask contains() without checking first.
QStringList flags(const QJsonObject &test)
{
    QStringList out;
    for (const QJsonValue &f : test.value(QLatin1String("flags")).toArray())
        out << f.toString();
    return out;
}

// Calls check once for each case, in file order, and returns how many it called. The enclosing
// group is passed along because some parameters stand there and not in the case, such as the tag
// size hmac() reads. A document without "testGroups" gives 0, which checkVectors turns into a
// failure.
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

// The comment is inserted last, so a percent sign followed by a digit inside it is never taken for
// a place marker.
QString caseName(const QJsonObject &test)
{
    return QStringLiteral("tcId %1 (%2)").arg(test.value(QLatin1String("tcId")).toInt()).arg(test.value(QLatin1String("comment")).toString());
}

} // namespace

// The checks run inside lambdas, where a QVERIFY would return from the lambda only and let the
// loop run on. They therefore record problems through fail(), and checkVectors turns the collected
// list into one verdict after the last case.
class CryptoVectors : public QObject {
    Q_OBJECT

private:
    // Problems of the running test function, one line each. Filled by fail() and emptied by both
    // reportFailures() and init().
    QStringList m_failures;

    void fail(const QJsonObject &test, const QString &why) { m_failures << caseName(test) + QStringLiteral(": ") + why; }

    // Runs check(group, test) on every case of one vector file. A file that cannot be read,
    // holds no case or fewer cases than it announces fails rather than passing vacuously.
    template <class F>
    void checkVectors(const char *name, F check)
    {
        QFile file(vectorPath(name));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(QStringLiteral("cannot read ") + file.fileName()));
        // Text that is not JSON gives a null document and so an empty object. It needs no check of
        // its own, because the count below is then 0.
        const QJsonObject vectors = QJsonDocument::fromJson(file.readAll()).object();
        const int seen = forEachTest(vectors, check);
        // This has to be checked apart from the announced number: in an empty file that number
        // also reads as 0, and comparing 0 with 0 would pass.
        QVERIFY2(seen > 0, qPrintable(QStringLiteral("no case in ") + file.fileName()));
        // Catches a file whose groups or cases were cut or are nested differently from what
        // forEachTest walks.
        QCOMPARE(seen, vectors.value(QLatin1String("numberOfTests")).toInt());
        reportFailures();
    }

    void reportFailures()
    {
        // The list is emptied before QVERIFY2 can return, so no failure is carried into a later
        // call.
        const QStringList failures = std::exchange(m_failures, {});
        for (const QString &f : failures)
            qWarning().noquote() << f;
        // All failures have been printed as warnings; the verdict itself quotes the first.
        // value(0) gives an empty string for an empty list, where at(0) would not be allowed.
        QVERIFY2(failures.isEmpty(), qPrintable(failures.value(0)));
    }

private slots:
    // QTest runs this before each test function and each data row. It also drops what was recorded
    // when checkVectors returned early at the count comparison and never reached reportFailures().
    void init() { m_failures.clear(); }

    void x25519()
    {
        checkVectors("x25519_test.json", [&](const QJsonObject &, const QJsonObject &test) {
            const QString result = test.value(QLatin1String("result")).toString();
            const QByteArray priv = hex(test, "private");
            const QByteArray pub = hex(test, "public");
            const QByteArray expected = hex(test, "shared");
            const auto shared = crypto::x25519(priv, pub);
            // Within the acceptable cases this flag alone decides whether a refusal or the exact
            // secret is expected.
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
                // An invalid case passes if it is refused, and also if it gives some other secret.
                // Only reproducing the listed secret counts as accepting it.
                fail(test, QStringLiteral("invalid case accepted"));
            }
        });
    }

    void x25519PublicKeys()
    {
        // RFC 7748 section 6.1: Alice's and Bob's key pairs and their common secret.
        const QByteArray alice = QByteArray::fromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
        const QByteArray bob = QByteArray::fromHex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
        QCOMPARE(crypto::x25519PublicKey(alice)->toHex(), QByteArray("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"));
        QCOMPARE(crypto::x25519PublicKey(bob)->toHex(), QByteArray("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f"));
        // Uses the public key derived here and not a constant, so derivation and agreement are
        // checked to fit together.
        QCOMPARE(crypto::x25519(alice, *crypto::x25519PublicKey(bob))->toHex(),
                 QByteArray("4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742"));
        // Both inputs must be exactly 32 bytes: a private key one byte short and a public key one
        // byte long are refused and neither padded nor cut.
        QVERIFY(!crypto::x25519PublicKey(alice.left(31)));
        QVERIFY(!crypto::x25519(alice, QByteArray(33, 9)));

        const QByteArray fresh = crypto::x25519GeneratePrivateKey();
        QCOMPARE(fresh.size(), 32);
        // Two calls must differ; 32 random bytes repeat with a chance of 1 in 2^256, so a constant
        // or reseeded generator is what would fail here.
        QVERIFY(fresh != crypto::x25519GeneratePrivateKey());
    }

    void hkdf()
    {
        checkVectors("hkdf_sha256_test.json", [&](const QJsonObject &, const QJsonObject &test) {
            const QString result = test.value(QLatin1String("result")).toString();
            // "size" is the wanted output length in bytes. HKDF with SHA-256 can give at most 255
            // * 32 = 8160, so a length may be refused even when the other inputs are fine.
            const auto okm = crypto::hkdfSha256(hex(test, "ikm"), hex(test, "salt"), hex(test, "info"),
                                                test.value(QLatin1String("size")).toInt());
            const QByteArray expected = hex(test, "okm");
            if (result == QLatin1String("valid")) {
                if (!okm)
                    fail(test, QStringLiteral("valid case refused"));
                else if (*okm != expected)
                    fail(test, QStringLiteral("wrong output"));
            } else if (okm) {
                // Stricter than x25519(): any output at all fails an invalid case, whatever its
                // bytes are.
                fail(test, QStringLiteral("invalid case gave output"));
            }
        });
    }

    void hmac()
    {
        checkVectors("hmac_sha256_test.json", [&](const QJsonObject &group, const QJsonObject &test) {
            const QString result = test.value(QLatin1String("result")).toString();
            // The group gives the tag size in bits: 128 means that the first 16 of the 32 MAC
            // bytes are compared, 256 that all are.
            const int tagBytes = group.value(QLatin1String("tagSize")).toInt() / 8;
            const QByteArray mac = crypto::hmacSha256(hex(test, "key"), hex(test, "msg"));
            // Without this check an empty MAC would match no tag, and every case with a modified
            // tag would pass without anything being computed. The return leaves only the lambda,
            // so the next case still runs.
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
    }

    void chachaPoly()
    {
        checkVectors("chacha20_poly1305_test.json", [&](const QJsonObject &, const QJsonObject &test) {
            const QString result = test.value(QLatin1String("result")).toString();
            const QByteArray key = hex(test, "key");
            const QByteArray iv = hex(test, "iv");
            const QByteArray aad = hex(test, "aad");
            const QByteArray msg = hex(test, "msg");
            // The wrapper returns one buffer with the tag after the ciphertext, while the vectors
            // keep the two apart.
            const QByteArray sealedExpected = hex(test, "ct") + hex(test, "tag");

            const auto sealed = crypto::chachaPolySeal(key, iv, msg, aad);
            const auto *sealedBytes = std::get_if<QByteArray>(&sealed);
            // Opens the bytes from the vector and not the ones just sealed, so a mistake shared by
            // sealing and opening cannot cancel itself out.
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
                // With a 12-byte nonce, sealing may well succeed for an invalid case, since there
                // the fault lies in the listed tag. Only a wrong nonce size has to stop sealing
                // too.
                if (iv.size() != 12 && sealedBytes)
                    fail(test, QStringLiteral("sealed with a nonce of the wrong size"));
            }
        });
    }

    // Every vector case fails, each on its own, when its file is missing or empty: this
    // program runs them again against a folder without usable files.
    void missingOrEmptyFilesFail_data()
    {
        QTest::addColumn<bool>("emptyFiles");
        QTest::newRow("missing") << false;
        QTest::newRow("empty") << true;
    }

    void missingOrEmptyFilesFail()
    {
        QFETCH(bool, emptyFiles);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // QTest runs only the functions named on its command line. This function must stay out of
        // the list, or each child process would start another one.
        const QStringList cases {"x25519", "hkdf", "hmac", "chachaPoly"};
        if (emptyFiles)
            for (const char *name : {"x25519_test.json", "hkdf_sha256_test.json", "hmac_sha256_test.json", "chacha20_poly1305_test.json"}) {
                // Opening for writing creates the file, and it is closed with 0 bytes at the end
                // of the pass. In the "missing" row the folder simply stays empty.
                QFile file(folder.filePath(QLatin1String(name)));
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUORVEL_VECTOR_DIR"), folder.path());
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(), cases);
        // Also false if the child could not be started, so the output below comes from a finished
        // run.
        QVERIFY(run.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(run.readAll());
        for (const QString &name : cases)
            QVERIFY2(output.contains(QStringLiteral("FAIL!  : CryptoVectors::%1()").arg(name)), qPrintable(output));
        // A QTest program exits with its number of failed tests, here 4. Together with the four
        // names found above, this shows that nothing else failed.
        QCOMPARE(run.exitCode(), int(cases.size()));
    }
};

// The guiless main still creates a QCoreApplication, which applicationFilePath() needs to find
// this program.
QTEST_GUILESS_MAIN(CryptoVectors)
#include "test_crypto_vectors.moc"
