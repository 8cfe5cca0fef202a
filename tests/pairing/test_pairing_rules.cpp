// The rules of pairing that need no peer: the ten-digit code and its check digits (against
// vectors that Python's own hmac makes while the test runs), the ranking of a race's
// failures, the routes of an offer, and the texts of failures, problems, pauses and strikes.

#include "TestSupport.h"

#include "Connection/Pairing.h"
#include "Connection/RelayAccess.h"
#include "Protocol/PairingRecords.h"
#include "Protocol/WireCoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>

using namespace quorvel;
using PairingClient::Failure;
using FailureKind = PairingClient::Failure::Kind;

namespace {

// Gives the same 32 bytes for the same seed, so a failing vector can be repeated. Byte i is seed *
// 37 + i * 11 modulo 256: seed 5 starts with 185, 196, 207. Neighbouring seeds differ in every
// byte.
QByteArray keyBytes(int seed)
{
    QByteArray key(32, 0);
    for (int i = 0; i < 32; ++i)
        key[i] = char((seed * 37 + i * 11) & 0xff);
    return key;
}

// The check of each (six digits, key) pair as an independent implementation computes it.
QStringList pythonChecks(const QList<std::pair<QString, QByteArray>> &cases)
{
    // The keys travel as base64 because JSON cannot hold raw bytes; the script decodes them again
    // before use.
    QJsonArray input;
    for (const auto &[six, key] : cases)
        input.append(QJsonArray {six, QString::fromLatin1(key.toBase64())});
    QProcess python;
    // The six digits are the HMAC key, and the fixed prefix followed by the raw public key is the
    // message. The first four bytes of the SHA-256 result, read big-endian, are taken modulo 10000
    // and padded to four digits: a value of 123456 gives 3456, and 42 gives 0042.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, json, hmac, hashlib, base64\n"
                                 "for six, key in json.load(sys.stdin):\n"
                                 "    mac = hmac.new(six.encode(), b'quorvel-pair-check-v1' + base64.b64decode(key), hashlib.sha256).digest()\n"
                                 "    print('%04d' % (int.from_bytes(mac[:4], 'big') % 10000))\n")});
    python.write(QJsonDocument(input).toJson());
    // json.load reads until the end of its input. If the channel stayed open, the script would
    // never print and the wait below would run out.
    python.closeWriteChannel();
    python.waitForFinished(20000);
    // The output ends with a newline, which would otherwise add an empty last entry. If Python
    // cannot run, the list comes back empty, and the size comparison in checkCodeMatchesPython
    // reports it.
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// A fixed base in UTC, so no expectation depends on the real time. The JSON rows use the same base
// in milliseconds: 1800000060000 is at(60).
QDateTime at(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(1800000000 + seconds, Qt::UTC); }

} // namespace

// Data columns and QFETCH carry their values through QMetaType. The macro has to stand outside any
// namespace, hence the full names.
Q_DECLARE_METATYPE(std::vector<quorvel::PairingClient::Failure>)
Q_DECLARE_METATYPE(quorvel::PairingClient::Failure)
Q_DECLARE_METATYPE(quorvel::PhonePairing::State)
Q_DECLARE_METATYPE(std::optional<quorvel::PausedPairing::Strike>)

class TestPairingRules : public QObject {
    Q_OBJECT

private slots:
    void checkCodeMatchesPython()
    {
        QList<std::pair<QString, QByteArray>> cases;
        // Spreads the codes over the six-digit range and keeps them padded: i = 0 gives 000013, i
        // = 1 gives 007932, and i = 127 gives 1005726, which wraps to 005726. Each code gets a key
        // of its own.
        for (int i = 0; i < 200; ++i)
            cases.append({QStringLiteral("%1").arg((i * 7919 + 13) % 1000000, 6, 10, QLatin1Char('0')), keyBytes(i)});
        const QStringList expected = pythonChecks(cases);
        // Must come before the loop, which reads expected[i] for every case.
        QCOMPARE(expected.size(), cases.size());
        // About one check in ten starts with a zero. The vectors are the same in every run, so
        // this flag guards against a change to them that would quietly drop the padding case.
        bool sawLeadingZero = false;
        for (int i = 0; i < cases.size(); ++i) {
            QCOMPARE(pairCheckCode(cases[i].first, cases[i].second), expected[i]);
            const QString typed = cases[i].first + expected[i];
            const QString key = QString::fromLatin1(cases[i].second.toBase64());
            // A verified code comes back as its six digits alone, without the check. The key goes
            // in as base64 here, while pairCheckCode takes the raw bytes.
            QCOMPARE(verifiedPairCode(typed, key), PairCodeCheck::ok(cases[i].first));
            // A check of 0427 turned into a number is 427, which leaves 6 + 3 = 9 digits. That has
            // to read as incomplete, not as a mismatch.
            if (expected[i].startsWith(u'0')) {
                sawLeadingZero = true;
                // Only the padded form verifies: without its zero the code is nine digits.
                QCOMPARE(verifiedPairCode(cases[i].first + QString::number(expected[i].toInt()), key).kind,
                         PairCodeCheck::Kind::incomplete);
            }
        }
        QVERIFY2(sawLeadingZero, "the vectors hold a check below 1000");
    }

    void verification_data()
    {
        // A mismatch needs ten proper digits and a usable key; anything short of that is
        // incomplete, even when the fault lies in the key.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("kind");
        const QByteArray key = keyBytes(5);
        const QString good = QStringLiteral("123456") + pairCheckCode(QStringLiteral("123456"), key);
        const QString b64 = QString::fromLatin1(key.toBase64());
        const int ok = int(PairCodeCheck::Kind::ok), mismatch = int(PairCodeCheck::Kind::mismatch),
                  incomplete = int(PairCodeCheck::Kind::incomplete);
        QString lastChanged = good;
        // One step on, with 9 turning into 0, so the digit is sure to differ while the code stays
        // well formed.
        lastChanged[9] = QChar(u'0' + (lastChanged[9].unicode() - u'0' + 1) % 10);
        QString fullWidth = good;
        // U+FF11 is the full-width form of the 1 that stands here, and U+0663 below is an
        // Arabic-Indic three. Unicode counts both as digits, so a test such as QChar::isDigit
        // would let them in; only ASCII 0 to 9 may pass.
        fullWidth[0] = QChar(0xFF11);
        QString arabicIndic = good;
        arabicIndic[3] = QChar(0x0663);
        QTest::newRow("good") << good << b64 << ok;
        QTest::newRow("last digit changed") << lastChanged << b64 << mismatch;
        // The code is right for seed 5 but is checked against the key of seed 6, as when the
        // digits were read off a different computer.
        QTest::newRow("another computer's key") << good << QString::fromLatin1(keyBytes(6).toBase64()) << mismatch;
        QTest::newRow("nine digits") << good.left(9) << b64 << incomplete;
        QTest::newRow("eleven digits") << good + u'1' << b64 << incomplete;
        // 3 + 1 + 6 characters make ten again, so the length is right and the space itself must
        // cause the refusal. The dash and leading-space rows are built the same way.
        QTest::newRow("space between groups") << good.left(3) + u' ' + good.mid(3, 6) << b64 << incomplete;
        QTest::newRow("dash") << good.left(5) + u'-' + good.mid(6) << b64 << incomplete;
        QTest::newRow("full-width digit") << fullWidth << b64 << incomplete;
        QTest::newRow("Arabic-Indic digit") << arabicIndic << b64 << incomplete;
        QTest::newRow("leading space kept") << u' ' + good.left(9) << b64 << incomplete;
        QTest::newRow("key not base64") << good << QStringLiteral("not*base64") << incomplete;
        // Valid base64 of the wrong length: a key must have exactly 32 bytes and is neither padded
        // nor cut.
        QTest::newRow("key of 31 bytes") << good << QString::fromLatin1(key.left(31).toBase64()) << incomplete;
        QTest::newRow("key of 33 bytes") << good << QString::fromLatin1((key + 'x').toBase64()) << incomplete;
        // Qt's fromBase64 skips foreign characters by default and would still arrive at the right
        // key here, so this row demands strict decoding.
        QTest::newRow("key with white space") << good << b64.left(8) + u' ' + b64.mid(8) << incomplete;
    }
    void verification()
    {
        QFETCH(QString, typed);
        QFETCH(QString, key);
        QFETCH(int, kind);
        QCOMPARE(int(verifiedPairCode(typed, key).kind), kind);
    }

    void raceRanking_data()
    {
        // Where the kinds differ, the failure to report stands last in the list, so simply
        // returning the first one would not pass. Between equal kinds the earlier one wins, as the
        // last row shows.
        QTest::addColumn<std::vector<Failure>>("failures");
        QTest::addColumn<Failure>("reported");
        const Failure pause = Failure::paused(at(60));
        // A race without any failure to rank still has to report something.
        QTest::newRow("none") << std::vector<Failure> {} << Failure::unreachable(QStringLiteral("no answer"));
        QTest::newRow("unreachable, invalid code")
            << std::vector<Failure> {Failure::unreachable(QStringLiteral("a")), Failure::invalidCode()} << Failure::invalidCode();
        QTest::newRow("key mismatch, paused") << std::vector<Failure> {pause, Failure::keyMismatch()} << Failure::keyMismatch();
        QTest::newRow("paused over too many") << std::vector<Failure> {Failure::tooManyAttempts(), pause} << pause;
        QTest::newRow("update over bad answer")
            << std::vector<Failure> {Failure::badResponse(), Failure::updateNeeded()} << Failure::updateNeeded();
        QTest::newRow("bad answer over unreachable")
            << std::vector<Failure> {Failure::unreachable(QStringLiteral("a")), Failure::badResponse()} << Failure::badResponse();
        QTest::newRow("first unreachable wins")
            << std::vector<Failure> {Failure::unreachable(QStringLiteral("first")), Failure::unreachable(QStringLiteral("second"))}
            << Failure::unreachable(QStringLiteral("first"));
    }
    void raceRanking()
    {
        QFETCH(std::vector<Failure>, failures);
        QFETCH(Failure, reported);
        QCOMPARE(SealedPairingClient::rankedFailure(failures), reported);
    }

    void offerRoutes()
    {
        PairingOffer offer;
        offer.id = QStringLiteral("svc");
        offer.secret = QStringLiteral("abcdefghijklmnopqrstuv");
        offer.port = 7788;
        // The hosts carry no port of their own; both share offer.port. The IPv6 address goes
        // through as it is, without brackets.
        offer.hosts = {QStringLiteral("10.0.0.2"), QStringLiteral("fe80::1")};
        offer.relay = RelayInfo {QStringLiteral("https://relay.example/"), QStringLiteral("svc-relay")};
        using Route = SealedPairingClient::Route;
        // Local routes come first, in the order of the offer, and the relay comes last with a
        // token derived from the offer's secret.
        const std::vector<Route> expected {Route::lan(Endpoint {QStringLiteral("10.0.0.2"), 7788}),
                                           Route::lan(Endpoint {QStringLiteral("fe80::1"), 7788}),
                                           Route::relay(*offer.relay, relayAccessToken(offer.secret))};
        QVERIFY(routes(offer) == expected);
        // With no hosts and no relay the list is empty and not an error; it is up to the caller to
        // report that there is no way through.
        offer.hosts.clear();
        offer.relay.reset();
        QVERIFY(routes(offer).empty());
    }

    void failureTexts_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("text");
        // An empty reason is not replaced by another text, so the sentence ends with the colon and
        // a space.
        QTest::newRow("unreachable, empty reason") << Failure::unreachable(QString()) << QStringLiteral("Could not reach the device: ");
        QTest::newRow("invalid code") << Failure::invalidCode()
                                      << QStringLiteral("That code is wrong or has expired. Run `quorvel pair` again.");
        QTest::newRow("too many") << Failure::tooManyAttempts() << QStringLiteral("Too many tries. Run `quorvel pair` for a fresh code.");
    }
    void failureTexts()
    {
        QFETCH(Failure, failure);
        QFETCH(QString, text);
        QCOMPARE(failure.description(), text);
    }

    void problemTexts()
    {
        using P = RemotePairing::Problem;
        // of() turns what went wrong in reading a link into the problem shown to the user: an
        // unknown version becomes newerLink, and a damaged offer becomes badLink.
        QCOMPARE(P::of(PairingOffer::Problem::notAnOffer).description(),
                 QStringLiteral("That is not a Quorvel pairing link. It starts with quorvel://pair"));
        QCOMPARE(P::of(PairingOffer::Problem::unknownVersion), P(P::Kind::newerLink));
        QCOMPARE(P::of(PairingOffer::Problem::badOffer), P(P::Kind::badLink));
        // U+2011 is a hyphen that does not break, so it looks like a plain one but compares as
        // different.
        QCOMPARE(P(P::Kind::notFound).description(),
                 QStringLiteral("It is no longer on this Wi\u2011Fi. Check that Quorvel runs there, or use its QR code."));
        QCOMPARE(P(P::Kind::thisMac).description(), QStringLiteral("That is this computer. Its sessions are already here."));
        QCOMPARE(P(P::Kind::incomplete).description(), QStringLiteral("Type all 10 digits of the code it shows."));
    }

    void countdown_data()
    {
        // Part of a second counts as a whole one, so 0:00 appears only once the time is up; a
        // negative value also gives 0:00. The rounding comes before the choice of form: 3599.5
        // becomes 3600 and so reads 1:00:00, not 60:00. Hours do not turn into days.
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << QStringLiteral("0:00");
        QTest::newRow("negative") << -5.0 << QStringLiteral("0:00");
        QTest::newRow("0.2") << 0.2 << QStringLiteral("0:01");
        QTest::newRow("30") << 30.0 << QStringLiteral("0:30");
        QTest::newRow("59.2") << 59.2 << QStringLiteral("1:00");
        QTest::newRow("125") << 125.0 << QStringLiteral("2:05");
        QTest::newRow("4:59") << 299.0 << QStringLiteral("4:59");
        QTest::newRow("3599.5") << 3599.5 << QStringLiteral("1:00:00");
        QTest::newRow("3725") << 3725.0 << QStringLiteral("1:02:05");
        QTest::newRow("an hour and five seconds") << 3605.0 << QStringLiteral("1:00:05");
        QTest::newRow("a day") << 86400.0 << QStringLiteral("24:00:00");
    }
    void countdown()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(pauseCountdownText(seconds), text);
    }

    void pauseSentence()
    {
        // The end of the pause comes first and the present second, so 30 seconds are left here. In
        // the second call the end lies ten seconds back, and the countdown stays at 0:00.
        QCOMPARE(pausedPairingSentence(QStringLiteral("Studio"), at(30), at(0)),
                 QStringLiteral("Studio has paused pairing after too many wrong codes. Try again in 0:30, with a new code."));
        QCOMPARE(pausedPairingSentence(QStringLiteral("Studio"), at(0), at(10)),
                 QStringLiteral("Studio has paused pairing after too many wrong codes. Try again in 0:00, with a new code."));
    }

    void remaining_data()
    {
        // The milliseconds are how far the end lies after the present. They are rounded up to
        // whole seconds like the countdown: 59200 gives 60 seconds, or 1:00. A code that has
        // passed its time gives 0:00.
        QTest::addColumn<qint64>("milliseconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("60 s") << qint64(60000) << QStringLiteral("1:00");
        QTest::newRow("59.2 s") << qint64(59200) << QStringLiteral("1:00");
        QTest::newRow("0.4 s") << qint64(400) << QStringLiteral("0:01");
        QTest::newRow("102 s") << qint64(102000) << QStringLiteral("1:42");
        QTest::newRow("605 s") << qint64(605000) << QStringLiteral("10:05");
        QTest::newRow("passed") << qint64(-3000) << QStringLiteral("0:00");
    }
    void remaining()
    {
        QFETCH(qint64, milliseconds);
        QFETCH(QString, text);
        QCOMPARE(PhonePairing::remainingText(at(0).addMSecs(milliseconds), at(0)), text);
    }

    void grouping_data()
    {
        // Groups of three, three and four. A space appears only once a digit follows it, so six
        // digits end without one and a fourth digit brings the first.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("grouped");
        QTest::newRow("ten") << QStringLiteral("1234567890") << QStringLiteral("123 456 7890");
        QTest::newRow("two") << QStringLiteral("12") << QStringLiteral("12");
        QTest::newRow("four") << QStringLiteral("1234") << QStringLiteral("123 4");
        QTest::newRow("six") << QStringLiteral("123456") << QStringLiteral("123 456");
        QTest::newRow("empty") << QString() << QString();
    }
    void grouping()
    {
        QFETCH(QString, typed);
        QFETCH(QString, grouped);
        QCOMPARE(PhonePairing::groupedDigits(typed), grouped);
    }

    void phoneStates_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<PhonePairing::State>("state");
        using S = PhonePairing::State;
        // A missing name falls back to "your phone", and a missing route counts as not being the
        // relay.
        QTest::newRow("paired, nothing else") << test::jq("{'state':'paired'}") << S::paired(QStringLiteral("your phone"), false);
        QTest::newRow("paired over the relay") << test::jq("{'state':'paired','phone':'Pixel','route':'relay'}")
                                               << S::paired(QStringLiteral("Pixel"), true);
        // Routes are compared exactly, so "Relay" is not the relay. States are too: "Waiting"
        // further down ends as noCode.
        QTest::newRow("route Relay") << test::jq("{'state':'paired','route':'Relay'}") << S::paired(QStringLiteral("your phone"), false);
        QTest::newRow("route lan") << test::jq("{'state':'paired','route':'lan'}") << S::paired(QStringLiteral("your phone"), false);
        // A pause whose end is not given cannot be counted down, so it is treated as no code at
        // all.
        QTest::newRow("paused without end") << test::jq("{'state':'paused'}") << S::noCode();
        QTest::newRow("paused") << test::jq("{'state':'paused','pausedUntil':1800000060000}") << S::paused(at(60));
        QTest::newRow("Waiting") << test::jq("{'state':'Waiting'}") << S::noCode();
        // A null phone has to decode like an absent one and must not make the whole answer fail.
        QTest::newRow("waiting") << test::jq("{'state':'waiting','phone':null}") << S::waiting();
        QTest::newRow("expired") << test::jq("{'state':'expired'}") << S::expired();
        QTest::newRow("none") << test::jq("{'state':'none'}") << S::noCode();
    }
    void phoneStates()
    {
        QFETCH(QByteArray, answer);
        QFETCH(PhonePairing::State, state);
        // The answer goes through two steps, as in use: the decoder fills the raw record, then
        // from() judges its words. An odd word must therefore pass the decoder and be dealt with
        // by from().
        QCOMPARE(PhonePairing::State::from(wire::wireDecoder.decode<PhonePairing::StateAnswer>(QByteArrayView(answer))), state);
    }

    void pauseLength_data()
    {
        // Rounded to the nearest minute, halves upwards, and never below one minute. 3569999 ms is
        // just under 59.5 minutes and gives 59, while 3570000 rounds to 60 and so moves on to
        // hours. Those are rounded the same way: 89 minutes give 1 hour, 90 minutes give 2.
        QTest::addColumn<double>("milliseconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("29 999") << 29999.0 << QStringLiteral("1 minute");
        QTest::newRow("30 000") << 30000.0 << QStringLiteral("1 minute");
        QTest::newRow("2.5 minutes") << 150000.0 << QStringLiteral("3 minutes");
        QTest::newRow("3 569 999") << 3569999.0 << QStringLiteral("59 minutes");
        QTest::newRow("59.5 minutes") << 3570000.0 << QStringLiteral("1 hour");
        QTest::newRow("89 minutes") << 5340000.0 << QStringLiteral("1 hour");
        QTest::newRow("90 minutes") << 5400000.0 << QStringLiteral("2 hours");
        QTest::newRow("a day") << 86400000.0 << QStringLiteral("24 hours");
        QTest::newRow("negative") << -1000.0 << QStringLiteral("1 minute");
    }
    void pauseLength()
    {
        QFETCH(double, milliseconds);
        QFETCH(QString, text);
        // Only the distance between the two times counts. Whole milliseconds of this size are
        // exact in a double, so the base does not shift the rounding limits.
        QCOMPARE(PausedPairing::pauseDurationText(1.0e12, 1.0e12 + milliseconds), text);
    }

    void strikes_data()
    {
        QTest::addColumn<std::optional<PausedPairing::Strike>>("strike");
        QTest::addColumn<QString>("text");
        // The strike number is 2 and the tries are 5; keeping them different shows that the
        // sentence counts the tries. The time is 15 hours after the base, in milliseconds.
        PausedPairing::Strike strike {2, 1800000000000.0 + 15 * 3600 * 1000.0, 0, QStringLiteral("relay"), 5};
        QTest::newRow("none") << std::optional<PausedPairing::Strike>() << QStringLiteral("Too many wrong codes were typed.");
        // The expected time is formatted with the same locale and zone as in strikes(), since the
        // short form comes from Qt's locale data and its spacing may vary.
        const QString time = QLocale(QLocale::English, QLocale::UnitedStates)
                                 .toString(QDateTime::fromMSecsSinceEpoch(qint64(strike.at), Qt::UTC).time(), QLocale::ShortFormat);
        QTest::newRow("relay") << std::optional(strike) << QStringLiteral("Someone typed 5 wrong codes, through the relay at ") + time + u'.';
        strike.route = QStringLiteral("Relay");
        // Only the exact word "relay" names the relay; any other spelling, or an empty route,
        // reads as the Wi-Fi.
        QTest::newRow("Relay") << std::optional(strike) << QStringLiteral("Someone typed 5 wrong codes, on the Wi\u2011Fi at ") + time + u'.';
        strike.route = QString();
        QTest::newRow("empty route") << std::optional(strike) << QStringLiteral("Someone typed 5 wrong codes, on the Wi\u2011Fi at ") + time + u'.';
    }
    void strikes()
    {
        QFETCH(std::optional<PausedPairing::Strike>, strike);
        QFETCH(QString, text);
        QCOMPARE(PausedPairing::strikeText(strike, QTimeZone::utc(), QLocale(QLocale::English, QLocale::UnitedStates)), text);
    }

    void pauseRecords()
    {
        using PausedPairing::Status;
        // The count of strikes is the one field that must be there. The end of the pause and the
        // last strike may be missing and then stay empty.
        const auto onlyStrikes = wire::wireDecoder.decode<Status>(QByteArrayView(test::jq("{'strikes':3}")));
        QCOMPARE(onlyStrikes.strikes, 3);
        QVERIFY(!onlyStrikes.pausedUntil && !onlyStrikes.lastStrike);
        QVERIFY_THROWS_EXCEPTION(wire::DecodeError, wire::wireDecoder.decode<Status>(QByteArrayView(test::jq("{'pausedUntil':1}"))));
        // A last strike may be left out, but one that is given must be whole: here it lacks its
        // tries, and the entire record is refused.
        QVERIFY_THROWS_EXCEPTION(wire::DecodeError,
                                 wire::wireDecoder.decode<Status>(QByteArrayView(test::jq(
                                     "{'strikes':1,'lastStrike':{'strike':1,'at':1,'pausedUntil':2,'route':'relay'}}"))));
        // The two records differ only in the tries of their last strike, 5 against 6, so the
        // comparison has to reach into the nested strike to tell them apart.
        const auto a = wire::wireDecoder.decode<Status>(QByteArrayView(
            test::jq("{'strikes':1,'lastStrike':{'strike':1,'at':1,'pausedUntil':2,'route':'relay','tries':5}}")));
        const auto b = wire::wireDecoder.decode<Status>(QByteArrayView(
            test::jq("{'strikes':1,'lastStrike':{'strike':1,'at':1,'pausedUntil':2,'route':'relay','tries':6}}")));
        QVERIFY(!(a == b));
    }
};

QTEST_GUILESS_MAIN(TestPairingRules)
#include "test_pairing_rules.moc"
