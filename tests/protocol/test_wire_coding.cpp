/*
 * Fixes how dates, base64 text, numbers and whole objects are read and written on the JSON wire,
 * and how JSONValue converts and compares. Small records carry one date or one byte array under a
 * key through wireDecoder and wireEncoder, which also gives decode errors a path to report. Output
 * is compared byte for byte, so key order, spacing and the count of fraction digits are part of
 * what is tested. The slots share no state and can run alone or in any order.
 */
#include "Protocol/JSONValue.h"
#include "Protocol/WireCoding.h"

#include <QJsonDocument>
#include "TestSupport.h"

#include <QtTest>

using namespace quorvel;
using namespace quorvel::wire;
using quorvel::test::jq;

namespace {
// The least a record needs here: a static decode taking an ObjectReader and a const encode filling
// an ObjectWriter. The tests spell out the key 'at' in their JSON and in the expected coding path,
// so it must change in step with them.
struct Stamp {
    QDateTime at;
    static Stamp decode(const ObjectReader &r) { return {r.required<QDateTime>(QLatin1StringView("at"))}; }
    void encode(ObjectWriter &w) const { w.put(QLatin1StringView("at"), at); }
};
struct Blob {
    QByteArray data;
    static Blob decode(const ObjectReader &r) { return {r.required<QByteArray>(QLatin1StringView("data"))}; }
    void encode(ObjectWriter &w) const { w.put(QLatin1StringView("data"), data); }
};
// Gives the expected instant in UTC, so results don't depend on the time zone of the machine.
// Parts aren't checked: an impossible date would yield an invalid QDateTime.
QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}
} // namespace

// QtTest runs each private slot as a test. A slot ending in _data only fills the table for the
// slot of the same name, which then runs once per row.
class TestWireCoding : public QObject {
    Q_OBJECT
private slots:
    void readsDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("milliseconds") << "2025-06-01T09:30:05.250Z" << utc(2025, 6, 1, 9, 30, 5, 250);
        QTest::newRow("no fraction") << "2025-06-01T09:30:05Z" << utc(2025, 6, 1, 9, 30, 5, 0);
        QTest::newRow("offset") << "2025-06-01T11:30:05+02:00" << utc(2025, 6, 1, 9, 30, 5, 0);
        // Going to UTC subtracts the offset, so 07:00 at -02:30 is 09:30. The fraction .5 is half
        // a second, 500 ms and not 5.
        QTest::newRow("negative offset with fraction") << "2025-06-01T07:00:00.5-02:30" << utc(2025, 6, 1, 9, 30, 0, 500);
        QTest::newRow("microseconds") << "2025-06-01T09:30:05.123456Z" << utc(2025, 6, 1, 9, 30, 5, 123);
        QTest::newRow("leap day") << "2024-02-29T00:00:00Z" << utc(2024, 2, 29, 0, 0, 0, 0);
    }
    void readsDates()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const QByteArray json = "{\"at\":\"" + text.toUtf8() + "\"}";
        const Stamp s = wireDecoder.decode<Stamp>(json);
        // Compares instants only, so the zone that the decoded QDateTime carries is left open.
        QCOMPARE(s.at.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
    }

    void writesDates_data()
    {
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QString>("text");
        QTest::newRow("milliseconds") << utc(2025, 6, 1, 9, 30, 5, 250) << "2025-06-01T09:30:05.250Z";
        QTest::newRow("padded") << utc(987, 1, 2, 3, 4, 5, 6) << "0987-01-02T03:04:05.006Z";
        QTest::newRow("last moment of a year") << utc(2024, 12, 31, 23, 59, 59, 999) << "2024-12-31T23:59:59.999Z";
        // 7200 is the offset in seconds: 11:30:05 becomes 09:30:05, and .000 is written even
        // though the time has no milliseconds.
        QTest::newRow("offset, written in UTC") << QDateTime(QDate(2025, 6, 1), QTime(11, 30, 5), Qt::OffsetFromUTC, 7200)
                                                << "2025-06-01T09:30:05.000Z";
    }
    void writesDates()
    {
        QFETCH(QDateTime, at);
        QFETCH(QString, text);
        QCOMPARE(formatDate(at), text);
        QCOMPARE(wireEncoder.encode(Stamp {at}), QByteArray("{\"at\":\"") + text.toUtf8() + "\"}");
    }

    void refusesDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("space separator") << "2025-06-01 09:30:05Z";
        QTest::newRow("empty") << "";
        QTest::newRow("no zone") << "2025-06-01T09:30:05";
        QTest::newRow("bad month") << "2025-13-01T09:30:05Z";
        // Well formed but not on the calendar. It must not roll over to March 2, nor may hour 24
        // in the next row become midnight of June 2.
        QTest::newRow("feb 30") << "2025-02-30T09:30:05Z";
        QTest::newRow("hour 24") << "2025-06-01T24:00:00Z";
        QTest::newRow("empty fraction") << "2025-06-01T09:30:05.Z";
        QTest::newRow("trailing text") << "2025-06-01T09:30:05Zx";
        QTest::newRow("date only") << "2025-06-01";
    }
    void refusesDates()
    {
        QFETCH(QString, text);
        const QByteArray json = "{\"at\":\"" + text.toUtf8() + "\"}";
        try {
            wireDecoder.decode<Stamp>(json);
            QFAIL("decoded a bad date");
        } catch (const DecodeError &e) {
            QCOMPARE(e.kind(), DecodeErrorKind::dataCorrupted);
            // The message quotes the refused text unchanged, so the row with empty text expects
            // "bad date " with its trailing space.
            QCOMPARE(e.description(), QStringLiteral("bad date ") + text);
            QCOMPARE(e.codingPath(), QStringLiteral("at"));
        }
    }

    void writesDatesWithMilliseconds()
    {
        const Stamp s {utc(2025, 6, 1, 9, 30, 5, 250)};
        QCOMPARE(wireEncoder.encode(s), jq("{'at':'2025-06-01T09:30:05.250Z'}"));
        // Local times are written in UTC.
        const Stamp local {QDateTime(QDate(2025, 6, 1), QTime(11, 30, 5, 7), QTimeZone(7200))};
        QCOMPARE(wireEncoder.encode(local), jq("{'at':'2025-06-01T09:30:05.007Z'}"));
        // Round trip keeps milliseconds, finer parts are gone.
        const Stamp back = wireDecoder.decode<Stamp>(jq("{'at':'2025-06-01T09:30:05.123999Z'}"));
        // Cut off, not rounded: rounding .123999 would give .124.
        QCOMPARE(wireEncoder.encode(back), jq("{'at':'2025-06-01T09:30:05.123Z'}"));
    }

    void encoderIsCompactSortedAndKeepsSlashes()
    {
        ObjectWriter w;
        w.put(QLatin1StringView("type"), QStringLiteral("ping"));
        w.put(QLatin1StringView("t"), 12.5);
        QCOMPARE(serialize(w.object()), jq("{'t':12.5,'type':'ping'}"));

        ObjectWriter nested;
        nested.put(QLatin1StringView("zeta"), QStringLiteral("a/b//c"));
        ObjectWriter inner;
        inner.put(QLatin1StringView("b"), 1);
        inner.put(QLatin1StringView("a"), true);
        nested.putRaw(QLatin1StringView("alpha"), inner.object());
        // 2^53 + 1, the first whole number a double can't hold. A detour through double would
        // write 9007199254740992, so integers need a path of their own.
        nested.put(QLatin1StringView("n"), qint64(9007199254740993LL));
        QCOMPARE(serialize(nested.object()),
                 jq("{'alpha':{'a':true,'b':1},'n':9007199254740993,'zeta':'a/b//c'}"));
    }

    void encoderRefusesNonFiniteNumbers()
    {
        // JSON has no notation for NaN or infinity, so encoding throws instead of writing some
        // substitute.
        QVERIFY_THROWS_EXCEPTION(EncodeError, Coding<double>::encode(qQNaN()));
        QVERIFY_THROWS_EXCEPTION(EncodeError, Coding<double>::encode(qInf()));
    }

    void base64_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << "" << true << QByteArray();
        QTest::newRow("padded 2") << "YQ==" << true << QByteArray("a");
        QTest::newRow("padded 1") << "YWI=" << true << QByteArray("ab");
        QTest::newRow("full") << "YWJj" << true << QByteArray("abc");
        // The characters stand for 62, 63, 62, 63. Their six-bit groups 111110 111111 111110
        // 111111 regroup into the bytes fb ff bf.
        QTest::newRow("plus slash") << "+/+/" << true << QByteArray::fromHex("fbffbf");
        // From here on the rows must be refused: nothing is skipped or repaired, and the bytes
        // column isn't looked at.
        QTest::newRow("unpadded") << "YQ" << false << QByteArray();
        QTest::newRow("url alphabet") << "-_-_" << false << QByteArray();
        QTest::newRow("whitespace") << "YW Jj" << false << QByteArray();
        QTest::newRow("newline") << "YWJj\n" << false << QByteArray();
        QTest::newRow("pad in middle") << "YQ==YWJj" << false << QByteArray();
        QTest::newRow("three pads") << "Y===" << false << QByteArray();
    }
    void base64()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QByteArray, bytes);
        const auto got = parseBase64(text);
        QCOMPARE(got.has_value(), valid);
        if (valid)
            QCOMPARE(*got, bytes);
        // Lets Qt escape the text: the array prints as ["..."], and cutting two characters from
        // each end leaves the escaped body. Pasted in unescaped, the newline row would be invalid
        // JSON and its failure would say nothing about base64.
        const QByteArray json = "{\"data\":\"" + QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact).mid(2).chopped(2) + "\"}";
        if (valid) {
            QCOMPARE(wireDecoder.decode<Blob>(json).data, bytes);
        } else {
            QVERIFY_THROWS_EXCEPTION(DecodeError, wireDecoder.decode<Blob>(json));
        }
    }

    // Long texts are read 32 characters at a time where the processor can: every length and
    // every character, in a block and in the tail after the blocks, as the plain reading does.
    // The writing, for every length and every group of bytes, as Qt's.
    void base64LongTexts()
    {
        QByteArray bytes(3000, Qt::Uninitialized);
        // The shifted index keeps the pattern from repeating every 256 bytes, as i * 131 + 7 alone
        // would once cut down to a char.
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 131 + 7) ^ (i >> 3));
        // Takes every length from 0 to 200, then 597, 994 and so on up to 2979. The consecutive
        // lengths cover every remainder of a three-byte group and of a block.
        for (qsizetype n = 0; n <= 3000; n += n < 200 ? 1 : 397) {
            const QByteArray raw = bytes.first(n), text = raw.toBase64();
            QCOMPARE(parseBase64(QByteArrayView(text)), std::optional(raw));
            QCOMPARE(parseBase64(QString::fromLatin1(text)), std::optional(raw));
            QCOMPARE(formatBase64(raw), text);
        }
        // Written as Qt writes it, for every value of each half of a group of three bytes.
        QByteArray groups;
        for (uint32_t v = 0; v < 4096; ++v) {
            // The upper 12 bits count up while the lower 12 count down, so 4096 groups show each
            // half all its values without trying all pairs. For v = 1 the group is 0x001ffe,
            // appended as 00, 1f, fe.
            const uint32_t group = v << 12 | (4095 - v);
            groups += char(group >> 16);
            groups += char(group >> 8);
            groups += char(group);
        }
        QCOMPARE(formatBase64(groups), groups.toBase64());
        const QByteArray raw = bytes.first(99); // 132 characters: four blocks and a tail, or no blocks
        const QByteArray text = raw.toBase64();
        const QByteArray alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        QList<char16_t> units;
        for (char16_t u = 0; u < 256; ++u)
            units << u;
        // Units wider than a byte. Some end in the code of a valid character, such as 0x141 and
        // 0x8041 in 0x41, 'A', so a reader that narrowed to 8 bits before checking would wrongly
        // accept them.
        units << 0x100 << 0x141 << 0x2b2b << 0x7f30 << 0x8041 << 0xff2f << 0xffff;
        // With 32 characters to a block, 31 and 32 lie on either side of a border, while 128 and
        // 131 fall in the tail of four.
        for (const qsizetype at : {0, 17, 31, 32, 63, 64, 95, 127, 128, 131}) {
            for (const char16_t u : units) {
                // '=' only as the last character, where it pads.
                const bool inAlphabet = u < 256 && (alphabet.contains(char(u)) || (u == '=' && at == text.size() - 1));
                QString wide = QString::fromLatin1(text);
                wide[at] = QChar(u);
                const auto got = parseBase64(wide);
                QVERIFY2(got.has_value() == inAlphabet, qPrintable(QStringLiteral("unit %1 at %2").arg(int(u)).arg(at)));
                // With '=' in the last place the text holds 98 bytes instead of 99, so the
                // expected bytes come from Qt's decoder and not from raw.
                if (inAlphabet)
                    QCOMPARE(*got, QByteArray::fromBase64(wide.toLatin1()));
                if (u < 256) {
                    QByteArray narrow = text;
                    narrow[at] = char(u);
                    QCOMPARE(parseBase64(QByteArrayView(narrow)), got);
                }
            }
        }
    }

    void readerSemantics()
    {
        const QJsonObject o = parseObject(jq("{'s':'x','n':null,'i':3,'f':3.5,'b':true,'big':3.0}"));
        Path root;
        ObjectReader r(o, root);
        QCOMPARE(r.required<QString>(QLatin1StringView("s")), QStringLiteral("x"));
        QCOMPARE(r.optional<QString>(QLatin1StringView("n")), std::nullopt);
        QCOMPARE(r.optional<QString>(QLatin1StringView("missing")), std::nullopt);
        QCOMPARE(r.required<qint64>(QLatin1StringView("i")), 3);
        QCOMPARE(r.required<qint64>(QLatin1StringView("big")), 3);
        QCOMPARE(r.required<double>(QLatin1StringView("i")), 3.0);
        // The lookups differ in what they forgive: required nothing, optional a missing key or
        // null, while lenient turns a value of the wrong kind into nothing. 3.0 passes as a qint64
        // above, 3.5 doesn't.
        QCOMPARE(r.lenient<qint64>(QLatin1StringView("f")), std::nullopt);
        QCOMPARE(r.lenient<bool>(QLatin1StringView("i")), std::nullopt); // 1 is not a flag
        QCOMPARE(r.required<bool>(QLatin1StringView("b")), true);
        try {
            r.required<QString>(QLatin1StringView("missing"));
            QFAIL("no error");
        } catch (const DecodeError &e) {
            QCOMPARE(e.kind(), DecodeErrorKind::keyNotFound);
        }
        try {
            r.required<QString>(QLatin1StringView("n"));
            QFAIL("no error");
        } catch (const DecodeError &e) {
            QCOMPARE(e.kind(), DecodeErrorKind::valueNotFound);
        }
        // optional with a value of the wrong kind still fails
        QVERIFY_THROWS_EXCEPTION(DecodeError, r.optional<QString>(QLatin1StringView("i")));
        QVERIFY_THROWS_EXCEPTION(DecodeError, r.required<qint64>(QLatin1StringView("f")));
    }

    void notAnObjectIsAnError_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Being valid JSON isn't enough, the top level must be an object. Truncated and empty
        // input raise the same exception type.
        QTest::newRow("array") << QByteArray("[1,2]");
        QTest::newRow("garbage") << QByteArray("{\"type\":");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("string") << QByteArray("\"x\"");
    }
    void notAnObjectIsAnError()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(DecodeError, parseObject(bytes));
    }

    void jsonValueFromAny()
    {
        const QJsonDocument doc = QJsonDocument::fromJson(jq("[true,1,null,'s',[{'a':[1,{'b':null}]}]]"));
        const QJsonArray a = doc.array();
        QCOMPARE(JSONValue::fromAny(a[0]), JSONValue::fromBool(true));
        QVERIFY(!(JSONValue::fromAny(a[0]) == JSONValue::fromNumber(1)));
        QCOMPARE(JSONValue::fromAny(a[1]), JSONValue::fromNumber(1.0));
        QCOMPARE(JSONValue::fromAny(a[2]), JSONValue::null());
        QCOMPARE(JSONValue::fromAny(a[3]), JSONValue::fromString(QStringLiteral("s")));
        const JSONValue nested = JSONValue::fromAny(a[4]);
        const JSONValue expected = JSONValue::fromArray({JSONValue::fromObject(
            {{QStringLiteral("a"), JSONValue::fromArray({JSONValue::fromNumber(1), JSONValue::fromObject({{QStringLiteral("b"), JSONValue::null()}})})}})});
        QCOMPARE(nested, expected);
        QCOMPARE(serialize(nested.anyValue()), jq("[{'a':[1,{'b':null}]}]"));
        // Qt returns Undefined for a missing key or index, and it is folded into null here.
        QCOMPARE(JSONValue::fromAny(QJsonValue(QJsonValue::Undefined)), JSONValue::null());
    }

    void jsonValueEquality()
    {
        JSONValue::Object o1, o2;
        o1.emplace(QStringLiteral("x"), JSONValue::fromNumber(1));
        o1.emplace(QStringLiteral("y"), JSONValue::fromString(QStringLiteral("a")));
        o2.emplace(QStringLiteral("y"), JSONValue::fromString(QStringLiteral("a")));
        o2.emplace(QStringLiteral("x"), JSONValue::fromNumber(1));
        QCOMPARE(JSONValue::fromObject(o1), JSONValue::fromObject(o2));
        const JSONValue a1 = JSONValue::fromArray({JSONValue::fromNumber(1), JSONValue::fromNumber(2)});
        const JSONValue a2 = JSONValue::fromArray({JSONValue::fromNumber(2), JSONValue::fromNumber(1)});
        QVERIFY(!(a1 == a2));
        const JSONValue nan = JSONValue::fromNumber(qQNaN());
        // Floating-point rules apply, so a value holding NaN differs even from itself. Comparing
        // with == can't show that such a value is unchanged.
        QVERIFY(!(nan == nan));
        QVERIFY(!(JSONValue::null() == JSONValue::fromBool(false)));
    }
};

// Runs under a QCoreApplication, so no display is needed. The .moc include must stay below the
// class, because the generated code needs its full definition.
QTEST_GUILESS_MAIN(TestWireCoding)
#include "test_wire_coding.moc"
