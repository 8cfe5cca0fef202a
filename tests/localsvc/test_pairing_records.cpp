#include "Protocol/PairingRecords.h"
#include "Protocol/SetupRecords.h"

#include "TestSupport.h"

#include <QJsonDocument>
#include <QtTest>

using namespace quorvel;
using quorvel::test::jq;
using Problem = PairingOffer::Problem;
using Failure = PairingClient::Failure;

// Allows Problem as a table column; it must be declared at global scope before the table below
// uses it.
Q_DECLARE_METATYPE(PairingOffer::Problem)

namespace {

// 32 bytes 0x00..0x1f in base64url without padding, and its standard form.
const char *kKeyUrl = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8";
// Base64 text comes in groups of four, so the 43 characters above need one = to reach 44. This is
// the form a parsed offer holds, whichever form the link carried.
const char *kKeyStd = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
// Exactly 22 characters, the length the parser demands. It includes _ and -, the two characters
// that set base64url apart from standard base64.
const char *kSecret = "abcdefghij_KLMNOPQ-123";

// The query is appended as it stands, so callers write percent escapes themselves.
QString link(const QString &query)
{
    return QStringLiteral("quorvel://pair?") + query;
}

// Builds the baseline offer. The extra text lands after the last field, so it must start with &;
// repeating a name there tests which of the two values counts.
QString valid(const QString &extra = {})
{
    // The extra text is added after arg() has run. Put in earlier, an escape such as %2F would be
    // taken for the place marker %2 and filled with the secret.
    return link(QStringLiteral("v=1&id=svc-1&n=Studio&k=%1&s=%2&p=7788").arg(kKeyUrl, kSecret) + extra);
}

// Throws wire::DecodeError on a bad record, so a direct call suits fixtures that must decode;
// decodes() below serves those that may not.
template <class T>
T decode(const char *fixture)
{
    return wire::wireDecoder.decode<T>(jq(fixture));
}

template <class T>
bool decodes(const char *fixture)
{
    // Only decoding errors become false. Another kind of exception passes through and fails the
    // test instead of looking like an expected refusal.
    try {
        decode<T>(fixture);
        return true;
    } catch (const wire::DecodeError &) {
        return false;
    }
}

} // namespace

class TestPairingRecords : public QObject {
    Q_OBJECT
private slots:
    void parsesOffer()
    {
        // The leading space and trailing line break must be trimmed, as pasted text often has
        // them. The relay address is percent-escaped and has to come out decoded.
        const auto parsed = PairingOffer::parse(QStringLiteral(" ") + valid("&h=192.0.2.10,studio.local&r=https%3A%2F%2Frelay.example%2Fbase&ri=r-9") + "\n");
        QVERIFY(std::holds_alternative<PairingOffer>(parsed));
        const PairingOffer offer = std::get<PairingOffer>(parsed);
        QCOMPARE(offer.id, QString("svc-1"));
        QCOMPARE(offer.name, QString("Studio"));
        QCOMPARE(offer.key, QString(kKeyStd));
        QCOMPARE(offer.secret, QString(kSecret));
        QCOMPARE(offer.port, 7788);
        QCOMPARE(offer.hosts, (QStringList {"192.0.2.10", "studio.local"}));
        // Stops the test here if there is no relay, before the optional is dereferenced.
        QVERIFY(offer.relay);
        QCOMPARE(offer.relay->url, QString("https://relay.example/base"));
        QCOMPARE(offer.relay->id, QString("r-9"));
    }

    void offerFields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<PairingOffer::Problem>("problem");

        const auto ok = Problem::notAnOffer; // unused when parses
        // The prefix is matched without regard to case, but field names are not: the "capital V"
        // row counts as having no version.
        QTest::newRow("prefix in upper case") << QString(valid()).replace("quorvel://pair?", "QUORVEL://PAIR?") << true << ok;
        QTest::newRow("other path") << "quorvel://open?v=1" << false << Problem::notAnOffer;
        QTest::newRow("web address") << "https://example.com/pair?v=1" << false << Problem::notAnOffer;
        // The prefix alone already makes the text an offer, so the complaint is about the missing
        // version and not about the kind of link.
        QTest::newRow("bare prefix") << link("") << false << Problem::unknownVersion;
        QTest::newRow("no v") << link(QStringLiteral("id=a&n=b&k=%1&s=%2&p=1").arg(kKeyUrl, kSecret)) << false << Problem::unknownVersion;
        QTest::newRow("v 2") << QString(valid()).replace("v=1", "v=2") << false << Problem::unknownVersion;
        // The version has to be written exactly as 1; an equal number in another spelling is
        // refused.
        QTest::newRow("v 01") << QString(valid()).replace("v=1", "v=01") << false << Problem::unknownVersion;
        QTest::newRow("capital V") << QString(valid()).replace("v=1", "V=1") << false << Problem::unknownVersion;
        // The version is judged before the other fields, so an offer from a different version is
        // reported as such even when its id is empty.
        QTest::newRow("unknown version wins over bad fields") << link("v=3&id=") << false << Problem::unknownVersion;
        QTest::newRow("empty id") << QString(valid()).replace("id=svc-1", "id=") << false << Problem::badOffer;
        QTest::newRow("no n") << QString(valid()).replace("&n=Studio", "") << false << Problem::badOffer;
        QTest::newRow("key standard with padding") << QString(valid()).replace(kKeyUrl, QString(kKeyStd).replace("=", "%3D")) << true << ok;
        // 42 characters carry 31 bytes, and the 44 in the next row carry 33. Both are readable
        // base64, so it is the size of the key that fails.
        QTest::newRow("key 31 bytes") << QString(valid()).replace(kKeyUrl, "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg") << false << Problem::badOffer;
        QTest::newRow("key 33 bytes") << QString(valid()).replace(kKeyUrl, "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8g") << false << Problem::badOffer;
        // 43 + 2 = 45 characters, which is eleven groups of four and one left over. A single
        // character holds 6 bits, too few for a byte.
        QTest::newRow("key length 1 mod 4") << QString(valid()).replace(kKeyUrl, QString(kKeyUrl) + "AA") << false << Problem::badOffer;
        QTest::newRow("secret 21") << QString(valid()).replace(kSecret, QString(kSecret).left(21)) << false << Problem::badOffer;
        QTest::newRow("secret 23") << QString(valid()).replace(kSecret, QString(kSecret) + "x") << false << Problem::badOffer;
        // %3D decodes to one character, so the secret still has 22 and just the character itself
        // is at fault. The rows below work the same way.
        QTest::newRow("secret with =") << QString(valid()).replace(kSecret, QString(kSecret).left(21) + "%3D") << false << Problem::badOffer;
        QTest::newRow("secret with +") << QString(valid()).replace(kSecret, QString(kSecret).left(21) + "+") << false << Problem::badOffer;
        QTest::newRow("secret with /") << QString(valid()).replace(kSecret, QString(kSecret).left(21) + "%2F") << false << Problem::badOffer;
        QTest::newRow("secret with space") << QString(valid()).replace(kSecret, QString(kSecret).left(21) + "%20") << false << Problem::badOffer;
        // The escape decodes to a single letter outside ASCII, so a check for letters in the
        // Unicode sense would wrongly let it pass.
        QTest::newRow("secret non-ASCII letter") << QString(valid()).replace(kSecret, QString(kSecret).left(21) + "%C3%A9") << false << Problem::badOffer;
        // Ports run from 1 to 65535. This row and the next sit just outside the range; the rows
        // for 1 and 65535 sit on its ends.
        QTest::newRow("port 0") << QString(valid()).replace("p=7788", "p=0") << false << Problem::badOffer;
        QTest::newRow("port 65536") << QString(valid()).replace("p=7788", "p=65536") << false << Problem::badOffer;
        QTest::newRow("port decimal") << QString(valid()).replace("p=7788", "p=77.8") << false << Problem::badOffer;
        QTest::newRow("port empty") << QString(valid()).replace("p=7788", "p=") << false << Problem::badOffer;
        QTest::newRow("port letters") << QString(valid()).replace("p=7788", "p=77a") << false << Problem::badOffer;
        QTest::newRow("port negative") << QString(valid()).replace("p=7788", "p=-5") << false << Problem::badOffer;
        QTest::newRow("port 1") << QString(valid()).replace("p=7788", "p=1") << true << ok;
        QTest::newRow("port 65535") << QString(valid()).replace("p=7788", "p=65535") << true << ok;
        // A leading plus is accepted as part of the number, whereas a leading space is not.
        QTest::newRow("port with plus") << QString(valid()).replace("p=7788", "p=+80") << true << ok;
        QTest::newRow("port with space") << QString(valid()).replace("p=7788", "p=%2080") << false << Problem::badOffer;
        // The unreadable piece is dropped, which leaves the offer without an id; that absence is
        // what makes it bad.
        QTest::newRow("id with invalid escape is ignored") << QString(valid()).replace("id=svc-1", "id=%zz") << false << Problem::badOffer;
        QTest::newRow("id with invalid UTF-8 is ignored") << QString(valid()).replace("id=svc-1", "id=%C3") << false << Problem::badOffer;
        // Gives "&&junk&=x&p=7788": an empty piece, one without =, and one with an empty name. All
        // three are passed over and the port is still found.
        QTest::newRow("pieces without = and empty names") << QString(valid()).replace("&p=", "&&junk&=x&p=") << true << ok;
    }
    void offerFields()
    {
        QFETCH(QString, text);
        QFETCH(bool, parses);
        QFETCH(PairingOffer::Problem, problem);
        const auto parsed = PairingOffer::parse(text);
        // Must come before std::get, which throws if the variant holds the other type.
        QCOMPARE(std::holds_alternative<PairingOffer>(parsed), parses);
        if (!parses)
            QCOMPARE(std::get<Problem>(parsed), problem);
    }

    void offerDetails()
    {
        // For links that must parse: std::get throws if the result is a Problem.
        auto offer = [](const QString &text) { return std::get<PairingOffer>(PairingOffer::parse(text)); };

        QCOMPARE(offer(valid()).key, QString(kKeyStd));
        // Unusable hosts are dropped without failing the offer: here an empty one, next one
        // containing a space. In the third list, five hosts are cut to the first four.
        QCOMPARE(offer(valid("&h=a,,b")).hosts, (QStringList {"a", "b"}));
        QCOMPARE(offer(valid("&h=a,b%20c,d")).hosts, (QStringList {"a", "d"}));
        QCOMPARE(offer(valid("&h=1,2,3,4,5")).hosts, (QStringList {"1", "2", "3", "4"}));
        QCOMPARE(offer(valid()).hosts, QStringList {});
        // A relay needs both its address and a non-empty id. With either half lacking, the offer
        // still parses but has no relay.
        QCOMPARE(offer(valid("&r=https://relay.example")).relay, std::nullopt);
        QCOMPARE(offer(valid("&r=https://relay.example&ri=")).relay, std::nullopt);
        // The last readable value of a repeated field wins. An unreadable later one, as in the
        // next line, does not erase the earlier value.
        QCOMPARE(offer(valid("&id=later")).id, QString("later"));
        QCOMPARE(offer(valid("&id=%zz")).id, QString("svc-1"));
        // Fields are split at their first =, so an escaped or a plain = in the value survives. A
        // plus stays a plus and does not become a space.
        QCOMPARE(offer(valid("&n=a%3Db")).name, QString("a=b"));
        QCOMPARE(offer(valid("&n=a+b")).name, QString("a+b"));
        QCOMPARE(offer(valid("&n=x=y")).name, QString("x=y"));
    }

    void pairedDaemonJson()
    {
        const auto d = decode<PairedDaemon>("{'id':'a','name':'Studio','host':'127.0.0.1','port':7788,'token':'t',"
                                            "'key':'K','relay':{'url':'https://r','id':'x'},'e2e':true,'os':'linux','extra':1}");
        QCOMPARE(d.port, 7788);
        QCOMPARE(d.key, std::optional<QString>("K"));
        QCOMPARE(d.relay, std::optional<RelayInfo>(RelayInfo {"https://r", "x"}));
        QCOMPARE(d.e2e, std::optional<bool>(true));
        QCOMPARE(d.os, std::optional<QString>("linux"));

        // An explicit null in an optional field means the same as leaving the field out.
        const auto nulls = decode<PairedDaemon>("{'id':'a','name':'n','host':'h','port':1,'token':'t','relay':null,'key':null}");
        QCOMPARE(nulls.relay, std::nullopt);
        QCOMPARE(nulls.key, std::nullopt);
        // The port is required and, as the next line shows, must be a whole number: 1.5 is
        // refused, not rounded.
        QVERIFY(!decodes<PairedDaemon>("{'id':'a','name':'n','host':'h','token':'t'}"));
        QVERIFY(!decodes<PairedDaemon>("{'id':'a','name':'n','host':'h','port':1.5,'token':'t'}"));

        PairedDaemon plain {"a", "n", "h", 1, "t"};
        // Optional fields without a value are left out of the JSON instead of being written as
        // null. QJsonObject returns its keys sorted, hence the alphabetical list.
        QCOMPARE(QJsonDocument::fromJson(wire::wireEncoder.encode(plain)).object().keys(),
                 (QStringList {"host", "id", "name", "port", "token"}));
    }

    void pausedPairing()
    {
        const auto onlyStrikes = decode<PausedPairing::Status>("{'strikes':2}");
        QCOMPARE(onlyStrikes.strikes, 2);
        QCOMPARE(onlyStrikes.pausedUntil, std::nullopt);
        QCOMPARE(onlyStrikes.lastStrike, std::nullopt);
        QVERIFY(!decodes<PausedPairing::Status>("{'pausedUntil':5}"));

        const char *full = "{'strikes':1,'pausedUntil':90000,'lastStrike':{'strike':1,'at':1000,'pausedUntil':90000,'route':'relay','tries':5}}";
        const auto status = decode<PausedPairing::Status>(full);
        QCOMPARE(status.pausedUntil, std::optional<double>(90000));
        QVERIFY(status.lastStrike);
        QCOMPARE(status.lastStrike->tries, 5);
        QCOMPARE(status.lastStrike->route, QString("relay"));

        for (const char *missing : {"strike", "at", "pausedUntil", "route", "tries"}) {
            // Starts from a complete strike and takes out one field per round, so the failure can
            // come from that field alone. Although lastStrike is optional, an incomplete one must
            // fail and not be read as absent.
            QJsonObject strike = QJsonDocument::fromJson(jq("{'strike':1,'at':1000,'pausedUntil':90000,'route':'lan','tries':5}")).object();
            strike.remove(QString::fromLatin1(missing));
            QJsonObject o {{"strikes", 1}, {"lastStrike", strike}};
            bool failed = false;
            // decodes() takes single-quoted fixture text, while this JSON is built as an object,
            // so the exception is caught here.
            try {
                wire::wireDecoder.decode<PausedPairing::Status>(QJsonDocument(o).toJson());
            } catch (const wire::DecodeError &) {
                failed = true;
            }
            QVERIFY2(failed, missing);
        }

        const auto other = decode<PausedPairing::Status>(
            "{'strikes':1,'pausedUntil':90000,'lastStrike':{'strike':1,'at':1000,'pausedUntil':90000,'route':'relay','tries':6}}");
        // The two differ only in tries, 5 against 6, so equality has to reach into the nested
        // strike.
        QVERIFY(!(status == other));

        const auto refusal = decode<PausedPairing::Refusal>("{'error':'paused','pausedUntil':90000}");
        QCOMPARE(refusal.error, QString("paused"));
        // Times arrive as milliseconds since the epoch: 90000 ms is 90 seconds.
        QCOMPARE(instantFromMilliseconds(refusal.pausedUntil), QDateTime::fromSecsSinceEpoch(90, Qt::UTC));
        QVERIFY(!decodes<PausedPairing::Refusal>("{'error':'paused'}"));
    }

    void phoneCode()
    {
        const auto code = decode<PhonePairing::Code>("{'offer':'quorvel://pair?v=1','typed':'0123456789','expiresAt':1700000000000,'x':1}");
        // The code is text, so its leading zero is kept.
        QCOMPARE(code.typed, QString("0123456789"));
        QCOMPARE(code.expiresAt, 1700000000000.0);
        QVERIFY(!decodes<PhonePairing::Code>("{'offer':'o','typed':'1'}"));
    }

    void agentSetup()
    {
        const auto answer = decode<AgentSetup::Answer>(
            "{'agents':[{'kind':'claude','name':'Claude Code','installed':true,'install':'i','signIn':'s'},"
            "{'kind':'codex','name':'Codex','installed':false,'signedIn':null,'install':'i2','signIn':'s2'},"
            "{'kind':'shell','name':'Shell','installed':true,'signedIn':false,'install':'','signIn':''}],'other':1}");
        QCOMPARE(answer.agents.size(), size_t(3));
        // Unknown is kept apart from signed out: a missing or null signedIn gives no value, while
        // false stays false.
        QCOMPARE(answer.agents[0].signedIn, std::nullopt);
        QCOMPARE(answer.agents[1].signedIn, std::nullopt);
        QCOMPARE(answer.agents[2].signedIn, std::optional<bool>(false));
        QVERIFY(decode<AgentSetup::Answer>("{'agents':[]}").agents.empty());
        // One bad entry fails the whole answer.
        QVERIFY(!decodes<AgentSetup::Answer>("{'agents':[{'kind':'claude','name':'C','installed':true,'install':'i','signIn':'s'},"
                                             "{'kind':'codex','name':'Codex','installed':true,'signIn':'s'}]}"));
        // A value of the wrong type is an error even in an optional field; it does not count as
        // unknown.
        QVERIFY(!decodes<AgentSetup::Answer>("{'agents':[{'kind':'c','name':'C','installed':true,'signedIn':'yes','install':'i','signIn':'s'}]}"));
        // An empty list of agents is a valid answer, but the list itself must be there.
        QVERIFY(!decodes<AgentSetup::Answer>("{}"));
    }

    void cliStatus()
    {
        const auto status = decode<CLIUpdate::Status>(
            "{'version':'0.1.12','update':{'installed':'0.1.12','latest':'0.1.13','method':'npm','restarts':true,"
            "'install':{'state':'failed','version':'0.1.13','error':'No network.','retryAt':'later','command':'sudo x'}},"
            "'pairingPause':{'strikes':0},'relayLink':{'state':'online'}}");
        QCOMPARE(status.version, QString("0.1.12"));
        QVERIFY(status.update && status.update->install);
        QCOMPARE(status.update->install->state, QString("failed"));
        QCOMPARE(status.update->install->retryAt, std::optional<QString>("later"));
        QCOMPARE(status.update->restarts, std::optional<bool>(true));
        QVERIFY(status.pairingPause);

        QVERIFY(decodes<CLIUpdate::Status>("{'version':'1','update':null}"));
        // The version is required. The three lines after this one show that a malformed optional
        // part also fails the whole status.
        QVERIFY(!decodes<CLIUpdate::Status>("{'update':{}}"));
        QVERIFY(!decodes<CLIUpdate::Status>("{'version':'1','update':{'install':{'state':'installing'}}}"));
        QVERIFY(!decodes<CLIUpdate::Status>("{'version':'1','update':{'restarts':'yes'}}"));
        QVERIFY(!decodes<CLIUpdate::Status>("{'version':'1','pairingPause':{}}"));
    }

    void failureSentences_data()
    {
        // The column holds a position counted from 1 in the array built by the test, so Failure
        // needs no metatype. Rows and array must keep the same order.
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("unreachable") << 1 << "Could not reach the device: no answer within 10 seconds";
        QTest::newRow("unreachable, empty reason") << 2 << "Could not reach the device: ";
        QTest::newRow("invalid code") << 3 << "That code is wrong or has expired. Run `quorvel pair` again.";
        QTest::newRow("too many") << 4 << "Too many tries. Run `quorvel pair` for a fresh code.";
        QTest::newRow("bad response") << 5 << "The device answered something unexpected.";
        QTest::newRow("key mismatch") << 6 << "The device that answered is not the one that showed the code. Nothing was paired.";
        QTest::newRow("update needed") << 7 << "This device and this app do not speak the same version. Update Quorvel on both.";
    }
    void failureSentences()
    {
        QFETCH(int, which);
        QFETCH(QString, sentence);
        const Failure failures[] = {Failure::unreachable(Failure::noAnswerWithin(10)), Failure::unreachable(""),
                                    Failure::invalidCode(), Failure::tooManyAttempts(), Failure::badResponse(),
                                    Failure::keyMismatch(), Failure::updateNeeded()};
        QCOMPARE(failures[which - 1].description(), sentence);
        // what() must carry the same sentence as description(), encoded as UTF-8.
        QCOMPARE(QString::fromUtf8(failures[which - 1].what()), sentence);
    }

    void pausedSentenceAndEquality()
    {
        // The sentence contains a formatted time, so the locale is fixed to get "3:45 PM" on any
        // machine. This sets the default for the whole process from here on.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Built in local time because the sentence shows local time; 15:45 then reads 3:45 PM in
        // whatever zone the test runs.
        const QDateTime until = QDateTime(QDate(2026, 1, 2), QTime(15, 45), Qt::LocalTime);
        QCOMPARE(Failure::paused(until).description(),
                 QString("Pairing is paused after too many wrong codes. Try again at 3:45 PM, with a new code."));
        QVERIFY(Failure::paused(until) == Failure::paused(until));
        // One second later still reads as 3:45 PM, so equality must compare the instants and not
        // the sentences.
        QVERIFY(!(Failure::paused(until) == Failure::paused(until.addSecs(1))));
        QVERIFY(!(Failure::unreachable("a") == Failure::unreachable("b")));
        QVERIFY(Failure::keyMismatch() == Failure::keyMismatch());
        QVERIFY(!(Failure::keyMismatch() == Failure::badResponse()));
    }
};

// No window is needed, so a main with just a QCoreApplication runs the slots.
QTEST_GUILESS_MAIN(TestPairingRecords)
#include "test_pairing_records.moc"
