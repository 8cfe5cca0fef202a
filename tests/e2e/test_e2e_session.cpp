// The sealed channel as values: nonces, handshake answers, sealing and opening, counters.
// Known answers were computed independently with Python's cryptography package from the
// RFC 7748 key pairs (application ephemeral = Alice, service static = Bob, service ephemeral
// = the bytes 01..20).

#include "Connection/Crypto.h"
#include "Connection/E2ESession.h"
#include "Protocol/WireCoding.h"

#include "TestSupport.h"

#include <QTest>

using namespace quorvel;
using Failure = E2ESession::Failure;


namespace {

// A fixed ephemeral key in place of a random one makes every derived key and sealed text below
// repeatable, so they can be compared with constants.
const QByteArray kAppEphemeral = QByteArray::fromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
const QByteArray kDaemonStaticPrivate = QByteArray::fromHex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
const QByteArray kDaemonEphemeralPrivate = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20");
// The public keys are the base64 form that travels in a hello: 32 bytes give 44 characters, the
// last one a "=".
const QString kAppEphemeralPublic = QStringLiteral("hSDwCYkwp1R0i33ctD73Wg2/Og0mOBr066SpjqqbTmo=");
const QString kDaemonStaticPublic = QStringLiteral("3p7bfXt9wbTTW2HC7OQ1Nz+DQ8hbeGdNrfx+FG+IK08=");
const QString kDaemonEphemeralPublic = QStringLiteral("B6N8vBQgk8i3VdwbEOhstCY3StFqqFPtC9/AsrhtHHw=");
// Named from the application's side: it seals with the first key and opens with the second.
const QByteArray kSealKey = QByteArray::fromHex("d17f122ad9aa02f5439c1fe9a752f8a633f425c795c51e93aea66c89a7c4da15");
const QByteArray kOpenKey = QByteArray::fromHex("346dfa152ed3493fb0a53dbef8b073f8c9e40eff98128259d4b7848456753d0c");

// Uses the overload of make() that takes the ephemeral private key; the one with a single argument
// draws a fresh key.
E2ESession::Handshake fixedHandshake()
{
    auto h = E2ESession::Handshake::make(kAppEphemeral, kDaemonStaticPublic);
    Q_ASSERT(h);
    return *h;
}

// Goes straight to derive() with the raw key and skips the JSON answer, which answers() covers.
// Each call gives a new session with the same keys and both counters at 0, so two of them seal the
// same first text identically.
E2ESession established()
{
    auto result = fixedHandshake().derive(*wire::parseBase64(kDaemonEphemeralPublic));
    Q_ASSERT(std::holds_alternative<E2ESession>(result));
    return std::get<E2ESession>(result);
}

// The service's half: its keys are the application's, swapped.
E2ESession serviceSide()
{
    return E2ESession(kOpenKey, kSealKey);
}

// Takes the session by reference because sealing moves its counter on; the order of these calls
// decides which nonce each text gets.
QString sealed(E2ESession &s, const QByteArray &utf8)
{
    auto r = s.seal(QByteArrayView(utf8));
    Q_ASSERT(std::holds_alternative<QString>(r));
    return std::get<QString>(r);
}

// Gives nothing when the message did open, so a comparison with an expected Failure fails
// normally, where std::get<Failure> would throw.
std::optional<Failure> failureOf(const E2ESession::Result<QString> &r)
{
    if (auto *f = std::get_if<Failure>(&r))
        return *f;
    return std::nullopt;
}

QString helloWith(const char *json)
{
    return QString::fromUtf8(test::jq(json));
}

} // namespace

// Both ends live in this process: established() is the application and serviceSide() the service.
// Tests share only constants and build their own sessions, so they can run alone or in any order.
class E2ESessionTest : public QObject {
    Q_OBJECT

private slots:
    void nonce_data()
    {
        QTest::addColumn<quint64>("counter");
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("0") << quint64(0) << QByteArray::fromHex("0000000000000000");
        QTest::newRow("1") << quint64(1) << QByteArray::fromHex("0000000000000001");
        // 258 is 0x0102, so this row shows the byte order: the most significant byte comes first,
        // giving 01 02 at the end and not 02 01.
        QTest::newRow("258") << quint64(258) << QByteArray::fromHex("0000000000000102");
        // One more than 32 bits can hold; a counter cut to 32 bits would give all zeros here.
        QTest::newRow("2^32") << (quint64(1) << 32) << QByteArray::fromHex("0000000100000000");
        QTest::newRow("max") << ~quint64(0) << QByteArray::fromHex("ffffffffffffffff");
    }
    void nonce()
    {
        QFETCH(quint64, counter);
        QFETCH(QByteArray, tail);
        QCOMPARE(E2ESession::nonce(counter), QByteArray("QVE2") + tail);
        // Four fixed bytes and eight of counter make the 12 bytes ChaCha20-Poly1305 takes as its
        // nonce.
        QCOMPARE(E2ESession::nonce(counter).size(), 12);
    }

    void helloText()
    {
        const auto h = fixedHandshake();
        QCOMPARE(h.ephemeralPublicKey().toBase64(), kAppEphemeralPublic.toLatin1());
        // Sorted keys, no spaces, the "/" in the key not escaped.
        QCOMPARE(h.hello(), QStringLiteral("{\"e\":\"") + kAppEphemeralPublic + QStringLiteral("\",\"e2e\":1}"));

        const auto fresh = E2ESession::Handshake::make(kDaemonStaticPublic);
        QVERIFY(fresh);
        // 44 characters of base64 for the 32-byte key, plus 16 for the JSON around it: 6 before
        // the key and 10 after.
        QCOMPARE(fresh->hello().size(), 16 + 44);
        QVERIFY(fresh->ephemeralPublicKey() != E2ESession::Handshake::make(kDaemonStaticPublic)->ephemeralPublicKey());
    }

    void daemonKeyText_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("builds");
        QTest::newRow("32 bytes") << kDaemonStaticPublic << true;
        QTest::newRow("31 bytes") << QString::fromLatin1(QByteArray(31, 'k').toBase64()) << false;
        QTest::newRow("33 bytes") << QString::fromLatin1(QByteArray(33, 'k').toBase64()) << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("not base64") << QStringLiteral("not a key at all!") << false;
        // Works only because this key contains "+". With a key that has none, the text would stay
        // unchanged and be accepted.
        QTest::newRow("url-safe alphabet") << QString(kDaemonStaticPublic).replace(QLatin1Char('+'), QLatin1Char('-')) << false;
        QTest::newRow("unpadded") << kDaemonStaticPublic.chopped(1) << false;
        // By default QByteArray::fromBase64 skips characters outside the alphabet, so this row and
        // the next one fail if the key is read that way without a stricter check.
        QTest::newRow("trailing newline") << kDaemonStaticPublic + QLatin1Char('\n') << false;
        QTest::newRow("inner space") << kDaemonStaticPublic.left(8) + QLatin1Char(' ') + kDaemonStaticPublic.mid(8) << false;
    }
    void daemonKeyText()
    {
        QFETCH(QString, key);
        QFETCH(bool, builds);
        QCOMPARE(bool(E2ESession::Handshake::make(key)), builds);
    }

    void knownKeys()
    {
        const E2ESession s = established();
        // Compared as hex so that a mismatch prints readable text.
        QCOMPARE(s.sealKey().toHex(), kSealKey.toHex());
        QCOMPARE(s.openKey().toHex(), kOpenKey.toHex());
        QCOMPARE(s.sent(), quint64(0));
        QCOMPARE(s.received(), quint64(0));
    }

    void knownSealedTexts()
    {
        E2ESession app = established();
        // This answer holds only for the first message of a session, since the nonce comes from
        // the counter. The 15 bytes of text and the 16 of tag make 31 bytes, which is 44
        // characters with two "=".
        QCOMPARE(sealed(app, "{\"type\":\"ping\"}"), QStringLiteral("Li8QPinwhMGgTb1kNbUQUMchRiQSfxgSKXROSORb/w=="));
        // The service's first message, sealed with its own counter 0.
        const auto opened = app.open(QStringLiteral("XTxGG2cnLAOOjmuxlVvtsgl2pvXPazEDNwGyzJXU4w=="));
        QCOMPARE(std::get<QString>(opened), QStringLiteral("{\"type\":\"pong\"}"));
        // Only the opened message counts here; the ping sealed above went to sent().
        QCOMPARE(app.received(), quint64(1));
    }

    void answers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("accepted");
        const QString e = kDaemonEphemeralPublic;
        QTest::newRow("hello") << QStringLiteral("{\"e\":\"%1\",\"e2e\":1}").arg(e) << true;
        // Unknown keys are ignored, and the next row shows that key order and spaces do not
        // matter. The version, in contrast, must be the number 1 exactly.
        QTest::newRow("extra key") << QStringLiteral("{\"e\":\"%1\",\"e2e\":1,\"v\":\"x\"}").arg(e) << true;
        QTest::newRow("keys unsorted, spaced") << QStringLiteral("{ \"e2e\": 1, \"e\": \"%1\" }").arg(e) << true;
        QTest::newRow("version 2") << QStringLiteral("{\"e\":\"%1\",\"e2e\":2}").arg(e) << false;
        QTest::newRow("version 0") << QStringLiteral("{\"e\":\"%1\",\"e2e\":0}").arg(e) << false;
        QTest::newRow("version as text") << QStringLiteral("{\"e\":\"%1\",\"e2e\":\"1\"}").arg(e) << false;
        QTest::newRow("version missing") << QStringLiteral("{\"e\":\"%1\"}").arg(e) << false;
        QTest::newRow("key missing") << helloWith("{'e2e':1}") << false;
        QTest::newRow("key null") << helloWith("{'e':null,'e2e':1}") << false;
        QTest::newRow("key a number") << helloWith("{'e':5,'e2e':1}") << false;
        // Valid base64 of the wrong length: these two rows are refused for the byte count, one
        // below and one above 32.
        QTest::newRow("key 31 bytes") << QStringLiteral("{\"e\":\"%1\",\"e2e\":1}").arg(QString::fromLatin1(QByteArray(31, 'a').toBase64())) << false;
        QTest::newRow("key 33 bytes") << QStringLiteral("{\"e\":\"%1\",\"e2e\":1}").arg(QString::fromLatin1(QByteArray(33, 'a').toBase64())) << false;
        QTest::newRow("key not base64") << helloWith("{'e':'***','e2e':1}") << false;
        // The "\\n" reaches the JSON as an escape, so the document is valid and the line break
        // appears only in the decoded key. The refusal therefore has to come from reading the
        // base64.
        QTest::newRow("key with line break") << QStringLiteral("{\"e\":\"%1\\n%2\",\"e2e\":1}").arg(e.left(20), e.mid(20)) << false;
        // This and the next row are ordinary frames from a service that does not answer the
        // handshake; without "e" and "e2e" they must not pass for an answer.
        QTest::newRow("error frame") << helloWith("{'type':'error','code':'unauthorized','message':'no'}") << false;
        QTest::newRow("welcome frame") << helloWith("{'type':'welcome','protocol':1}") << false;
        QTest::newRow("not JSON") << QStringLiteral("hello") << false;
        QTest::newRow("JSON list") << QStringLiteral("[1]") << false;
        QTest::newRow("empty") << QString() << false;
        // A small-order point makes the agreement all zeros, which is refused.
        QTest::newRow("small-order key") << QStringLiteral("{\"e\":\"%1\",\"e2e\":1}").arg(QString::fromLatin1(QByteArray(32, '\0').toBase64())) << false;
    }
    void answers()
    {
        QFETCH(QString, answer);
        QFETCH(bool, accepted);
        const auto result = fixedHandshake().acceptHello(answer);
        if (accepted) {
            QVERIFY(std::holds_alternative<E2ESession>(result));
            // Getting a session is not enough: the known key shows that extra keys or another
            // layout did not change what was derived.
            QCOMPARE(std::get<E2ESession>(result).sealKey(), kSealKey);
        } else {
            QVERIFY(std::holds_alternative<Failure>(result));
            // Every refusal gives the same failure, whether the JSON, the version, the key's form
            // or the agreement was at fault.
            QCOMPARE(std::get<Failure>(result), Failure::badHandshake);
        }
    }

    void smallOrderStaticKeyIsRefused()
    {
        // The counterpart of the "small-order key" row: there the ephemeral key is all zeros, here
        // the static one, so both agreements are covered.
        const auto h = E2ESession::Handshake::make(kAppEphemeral, QString::fromLatin1(QByteArray(32, '\0').toBase64()));
        QVERIFY(h); // it is 32 bytes, so a handshake is built...
        const auto result = h->derive(*wire::parseBase64(kDaemonEphemeralPublic));
        QCOMPARE(std::get<Failure>(result), Failure::badHandshake); // ...but no keys come of it
    }

    void deriveIsRepeatable()
    {
        // derive() works on a const handshake and uses nothing up, so a second call gives the same
        // keys with fresh counters.
        const auto h = fixedHandshake();
        const QByteArray key = *wire::parseBase64(kDaemonEphemeralPublic);
        const auto a = std::get<E2ESession>(h.derive(key));
        const auto b = std::get<E2ESession>(h.derive(key));
        QCOMPARE(a.sealKey(), b.sealKey());
        QCOMPARE(a.openKey(), b.openKey());
        QCOMPARE(b.sent(), quint64(0));
        QCOMPARE(b.received(), quint64(0));
        // With equal keys in both directions, the two sides would use the same key and nonce for
        // different messages, as both count from 0.
        QVERIFY(a.sealKey() != a.openKey());
        // derive() checks the length itself and does not depend on acceptHello() having done so.
        QCOMPARE(std::get<Failure>(h.derive(key.left(31))), Failure::badHandshake);
    }

    void emptyText()
    {
        E2ESession app = established();
        E2ESession service = serviceSide();
        const QString text = sealed(app, QByteArray());
        // No ciphertext, only the 16-byte tag: five groups of three bytes and one left over give 6
        // * 4 = 24 characters ending in "==".
        QCOMPARE(text.size(), 24);
        QVERIFY(text.endsWith(QLatin1String("==")));
        QCOMPARE(text, QStringLiteral("3XF/GgLtf5Uld3kezMKD1g=="));
        QCOMPARE(wire::parseBase64(text)->size(), 16);
        const auto opened = service.open(text);
        // An empty text is a real message and must be told apart from a failure; it also moves the
        // counter on like any other.
        QVERIFY(std::holds_alternative<QString>(opened));
        QVERIFY(std::get<QString>(opened).isEmpty());
        QCOMPARE(service.received(), quint64(1));
    }

    void sameTextTwice()
    {
        E2ESession app = established();
        const QString first = sealed(app, "{\"type\":\"ping\"}");
        const QString second = sealed(app, "{\"type\":\"ping\"}");
        // Equal frames must not look equal on the wire. The counter gives the second one another
        // nonce, so the whole text changes.
        QVERIFY(first != second);
        QCOMPARE(app.sent(), quint64(2));
        // Ciphertext as long as the text, plus the tag.
        QCOMPARE(wire::parseBase64(first)->size(), 15 + 16);
    }

    void replayDoesNotOpen()
    {
        E2ESession app = established();
        E2ESession service = serviceSide();
        const QString text = sealed(app, "{\"type\":\"hello\"}");
        QCOMPARE(std::get<QString>(service.open(text)), QStringLiteral("{\"type\":\"hello\"}"));
        // The text was sealed with nonce(0), but after the first success the service tries
        // nonce(1). Replays are refused by the counter alone, with no list of messages seen.
        QCOMPARE(failureOf(service.open(text)), Failure::openFailed);
        QCOMPARE(service.received(), quint64(1));
    }

    void outOfOrderDoesNotOpen()
    {
        E2ESession app = established();
        E2ESession service = serviceSide();
        const QString first = sealed(app, "one");
        const QString second = sealed(app, "two");
        // Sealed with nonce(1) while the service still expects nonce(0). A failed attempt must not
        // move the counter, or the first message could no longer be opened either.
        QCOMPARE(failureOf(service.open(second)), Failure::openFailed);
        QCOMPARE(service.received(), quint64(0));
        // Nothing was skipped: the first still opens, then the second.
        QCOMPARE(std::get<QString>(service.open(first)), QStringLiteral("one"));
        QCOMPARE(std::get<QString>(service.open(second)), QStringLiteral("two"));
    }

    void unreadableTexts_data()
    {
        QTest::addColumn<QString>("text");
        E2ESession app = established();
        // The first message of a session, which a new service would open. Each row made from it is
        // therefore refused for its change and not for a counter out of step.
        const QString good = sealed(app, "{\"type\":\"ping\"}");
        QByteArray flipped = *wire::parseBase64(good);
        flipped[3] = char(flipped[3] ^ 0x40);
        QByteArray badTag = *wire::parseBase64(good);
        // The tag is the last 16 bytes, so this leaves the ciphertext whole, while the change at
        // index 3 above leaves the tag whole.
        badTag[badTag.size() - 1] = char(badTag[badTag.size() - 1] ^ 0x01);

        QTest::newRow("ciphertext altered") << QString::fromLatin1(flipped.toBase64());
        QTest::newRow("tag altered") << QString::fromLatin1(badTag.toBase64());
        QTest::newRow("truncated") << QString::fromLatin1(wire::parseBase64(good)->chopped(1).toBase64());
        // One byte too short to hold even a tag.
        QTest::newRow("15 bytes") << QString::fromLatin1(QByteArray(15, 'x').toBase64());
        // Just long enough to be the tag of an empty text, so the length passes and the tag has to
        // be checked.
        QTest::newRow("16 wrong bytes") << QString::fromLatin1(QByteArray(16, 'x').toBase64());
        QTest::newRow("empty") << QString();
        // This and the next two rows carry the right bytes in a text that is not strict base64; a
        // lenient decoder would open them.
        QTest::newRow("trailing newline") << good + QLatin1Char('\n');
        QTest::newRow("leading space") << QLatin1Char(' ') + good;
        QTest::newRow("unpadded") << QString(good).remove(QLatin1Char('='));
        QTest::newRow("plain frame") << QString::fromUtf8(test::jq("{'type':'welcome'}"));
    }
    void unreadableTexts()
    {
        QFETCH(QString, text);
        // A new service for each row keeps its counter at 0, where the unaltered message would
        // open.
        E2ESession service = serviceSide();
        QCOMPARE(failureOf(service.open(text)), Failure::openFailed);
        QCOMPARE(service.received(), quint64(0));
    }

    void invalidUtf8DoesNotOpen()
    {
        E2ESession app = established();
        E2ESession service = serviceSide();
        // The bytes ff and fe never occur in UTF-8. The sealing itself is correct, so the refusal
        // comes after the tag has been accepted.
        const QString text = sealed(app, QByteArray("ok \xff\xfe"));
        QCOMPARE(failureOf(service.open(text)), Failure::openFailed);
        // Even then the counter stays, so this pair is out of step: the application has sent 1 and
        // the service received 0.
        QCOMPARE(service.received(), quint64(0));
        // Multi-byte UTF-8 is fine (a fresh pair: the counters above no longer agree).
        E2ESession app2 = established();
        E2ESession service2 = serviceSide();
        const QString text2 = QStringLiteral("gr\u00fc\u00dfe \U0001F600");
        QCOMPARE(std::get<QString>(service2.open(sealed(app2, text2.toUtf8()))), text2);
    }

    void sameCounterSameNonceBothWays()
    {
        E2ESession app = established();
        E2ESession service = serviceSide();
        const QString fromApp = sealed(app, "same");
        const QString fromService = sealed(service, "same");
        // Different keys, so different texts even though both used nonce(0).
        QVERIFY(fromApp != fromService);
        // Opening with the bare cipher shows the format on the wire: base64 of ciphertext and tag,
        // under the direction's key and nonce(0).
        QVERIFY(crypto::chachaPolyOpen(kSealKey, E2ESession::nonce(0), *wire::parseBase64(fromApp)));
        QVERIFY(crypto::chachaPolyOpen(kOpenKey, E2ESession::nonce(0), *wire::parseBase64(fromService)));
        // Both sessions have already sealed once. That they still open with nonce(0) shows that
        // each keeps separate counters for sending and receiving.
        QCOMPARE(std::get<QString>(app.open(fromService)), QStringLiteral("same"));
        QCOMPARE(std::get<QString>(service.open(fromApp)), QStringLiteral("same"));
    }

    void swappedKeysNeverOpen()
    {
        E2ESession app = established();
        E2ESession wrong(kSealKey, kOpenKey); // the service's keys not swapped
        // The first pass tests the keys alone, with both counters at 0. Afterwards the
        // application's counter goes on while the other stays at 0, so the nonces differ too.
        for (int i = 0; i < 3; ++i) {
            const QString text = sealed(app, "frame");
            QCOMPARE(failureOf(wrong.open(text)), Failure::openFailed);
        }
        const QString back = sealed(wrong, "frame");
        QCOMPARE(failureOf(app.open(back)), Failure::openFailed);
    }

    void sealErrorKeepsCounter()
    {
        // The last two arguments are the starting values of the sent and received counters. The
        // 5-byte key makes the cipher fail, as it needs 32, and starting at 7 tells an unchanged
        // counter from one reset to 0.
        E2ESession broken(QByteArray(5, 'k'), kOpenKey, 7, 0);
        const auto r = broken.seal(QByteArrayView("x"));
        // A failure to seal is reported as a CipherError with a description, apart from the
        // Failure values that open() gives.
        QVERIFY(std::holds_alternative<crypto::CipherError>(r));
        QVERIFY(!std::get<crypto::CipherError>(r).description.isEmpty());
        QCOMPARE(broken.sent(), quint64(7));
    }

    void countersAdvanceTogether()
    {
        E2ESession app = established();
        E2ESession service = serviceSide();
        // 300 messages go past 255, so the counter carries into the second-to-last byte of the
        // nonce in both directions.
        for (int i = 0; i < 300; ++i) {
            const QByteArray frame = "{\"n\":" + QByteArray::number(i) + "}";
            // Every message has to be opened before the next is sealed the same way only in the
            // sense of order: the receiver accepts no gaps, so one lost frame would fail all later
            // ones.
            QCOMPARE(std::get<QString>(service.open(sealed(app, frame))), QString::fromLatin1(frame));
            QCOMPARE(std::get<QString>(app.open(sealed(service, frame))), QString::fromLatin1(frame));
        }
        // Each direction counted its own 300 messages; a single counter shared by both would stand
        // at 600.
        QCOMPARE(app.sent(), quint64(300));
        QCOMPARE(app.received(), quint64(300));
    }
};

QTEST_GUILESS_MAIN(E2ESessionTest)
#include "test_e2e_session.moc"
