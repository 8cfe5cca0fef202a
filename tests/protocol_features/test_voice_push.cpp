/*
 * Checks the values used for voice and push: a small JSON type, voice events and commands, the
 * provider and model tables, the endpoint rule, and the records for tokens and registrations. The
 * first part works on values built in code and compares text, equality and lookups. The later part
 * decodes JSON texts, checks the fields and encodes the result again, with most of the attention
 * on keys that may be absent and words that must be known. No state passes between tests, so their
 * order does not matter.
 */
#include "FeatureTestHelpers.h"
#include "Protocol/PushRecords.h"
#include "Protocol/VoiceRecords.h"

#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

// Each slot builds its own values; the pairs ending in _data supply rows to the test they are
// named after.
class TestVoicePush : public QObject {
    Q_OBJECT
private slots:
    // ---- VoiceJSON -------------------------------------------------------------------------

    void writesText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Numbers are doubles, but a whole one is written without a decimal point: 3.0 gives 3,
        // and 2.5 stays 2.5.
        QTest::newRow("whole number") << VoiceJSON(3.0).text() << "3";
        QTest::newRow("fraction") << VoiceJSON(2.5).text() << "2.5";
        QTest::newRow("negative") << VoiceJSON(-7).text() << "-7";
        // Keys come out sorted whatever the order they were given in, so equal objects give equal
        // text.
        QTest::newRow("sorted keys") << VoiceJSON::object({{"b", 1}, {"a", 2}}).text() << "{\"a\":2,\"b\":1}";
        // The slash is not escaped as \/, although JSON would allow it.
        QTest::newRow("slash") << VoiceJSON("a/b").text() << "\"a/b\"";
        QTest::newRow("lone string") << VoiceJSON("hi").text() << "\"hi\"";
        QTest::newRow("null") << VoiceJSON::null().text() << "null";
        QTest::newRow("bool") << VoiceJSON(true).text() << "true";
        QTest::newRow("nested") << VoiceJSON::object({{"tools", VoiceJSON::array({1, "x", VoiceJSON::null()})}}).text()
                                << "{\"tools\":[1,\"x\",null]}";
    }
    void writesText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    void largeWholeNumbersAreFloating()
    {
        // Below 10^15 an integer; at or above, whatever the serialiser writes for a double,
        // which must read back as the same value.
        QCOMPARE(VoiceJSON(999999999999999.0).text(), QStringLiteral("999999999999999"));
        // QJsonValue reports isDouble for any number, integers included, so this shows only that
        // the value is still a number and not a string.
        QVERIFY(VoiceJSON(999999999999999.0).toJson().isDouble());
        const double big = 1e15;
        // The spelling of 1e15 is deliberately not compared; only the value read back has to
        // match.
        const auto back = VoiceJSON::parse(VoiceJSON(big).text());
        QVERIFY(back);
        QCOMPARE(*back->numberValue(), big);
    }

    // A bare scalar is a valid document here, not only an object or array. Text that is empty, cut
    // short or holds more than one value gives no result.
    void parses()
    {
        QCOMPARE(VoiceJSON::parse("true"), std::optional<VoiceJSON>(VoiceJSON(true)));
        QCOMPARE(VoiceJSON::parse("1"), std::optional<VoiceJSON>(VoiceJSON(1)));
        // A number and a boolean stay different types even where C++ would convert between them.
        QVERIFY(!(*VoiceJSON::parse("1") == VoiceJSON(true)));
        const auto one = VoiceJSON::parse("1.0");
        QCOMPARE(*one, VoiceJSON(1));
        QCOMPARE(one->text(), QStringLiteral("1"));
        QVERIFY(VoiceJSON::parse("null")->isNull());
        QVERIFY(!VoiceJSON::parse(""));
        QVERIFY(!VoiceJSON::parse("{"));
        QVERIFY(!VoiceJSON::parse("1,2"));
        // A parser that puts brackets around the text to get a scalar accepted would see [1] [2]
        // here and [1,2] in the check before, so both must be refused explicitly.
        QVERIFY(!VoiceJSON::parse("1] [2"));
        const auto o = VoiceJSON::parse(QString::fromUtf8(jq("{'a':{'b':2},'list':[1,'x']}")));
        QVERIFY(o);
        QCOMPARE(o->member("a").member("b"), VoiceJSON(2));
        QCOMPARE(o->member("list").arrayValue()->size(), size_t(2));
    }

    // A lookup on something that is not an object, or for a key that is not there, gives null.
    // Lookups can therefore be chained without checking each step.
    void memberLookups()
    {
        QVERIFY(VoiceJSON::array({1}).member("a").isNull());
        QVERIFY(VoiceJSON("text").member("a").isNull());
        QVERIFY(VoiceJSON::object({{"b", 1}}).member("a").isNull());
        QVERIFY(VoiceJSON::object({{"b", 1}}).member("a").member("c").isNull());
    }

    // Equality goes by type and content: 1 equals 1.0, but true does not equal 1.
    void structuralEquality()
    {
        QCOMPARE(VoiceJSON(1), VoiceJSON(1.0));
        QVERIFY(!(VoiceJSON(true) == VoiceJSON(1)));
        // Order counts in an array but not among the keys of an object.
        QVERIFY(!(VoiceJSON::array({1, 2}) == VoiceJSON::array({2, 1})));
        QCOMPARE(VoiceJSON::object({{"a", 1}, {"b", 2}}), VoiceJSON::object({{"b", 2}, {"a", 1}}));
        // NaN differs from itself, as with plain doubles, so a value containing it does not equal
        // its own copy.
        QVERIFY(!(VoiceJSON(std::nan("")) == VoiceJSON(std::nan(""))));
    }

    // ---- events, commands, providers -------------------------------------------------------

    void eventsAndCommandsCompareByCase()
    {
        const VoiceEvent heard = VoiceEvent::Heard {"i1", "hello", true};
        VoiceEvent copy = heard;
        QCOMPARE(copy, heard);
        // Heard and Said are given the same three values here, so only the case can make them
        // unequal.
        QVERIFY(!(heard == VoiceEvent(VoiceEvent::Said {"i1", "hello", true})));
        // as gives a pointer to the named case; it is dereferenced straight away because the case
        // was set just above.
        QVERIFY(heard.as<VoiceEvent::Heard>()->isFinal);
        const VoiceEvent done = VoiceEvent::ResponseDone {true, VoiceUsage {1, 2, 0, 1, 3, 4}, {VoiceToolCall {"c1", "open", "{}"}}};
        QCOMPARE(done.as<VoiceEvent::ResponseDone>()->calls.front().arguments, QStringLiteral("{}"));
        // A tool call built without arguments holds an empty JSON object and not an empty string,
        // so its arguments can still be parsed as JSON.
        QCOMPARE(VoiceToolCall {}.arguments, QStringLiteral("{}"));
        const VoiceCommand respond = VoiceCommand::Respond {};
        QVERIFY(!(respond == VoiceCommand(VoiceCommand::ClearInput {})));
        QVERIFY(VoiceCommand(VoiceCommand::Truncate {"i", 1200}).as<VoiceCommand::Truncate>()->heardMs == 1200);
    }

    // Fixes the order of the lists, the raw words and the labels. Raw words must match exactly,
    // case included, while labels are only for display.
    void providersAndModels()
    {
        QCOMPARE(VoiceProviders::allCases(), (std::vector<VoiceProvider> {VoiceProvider::openAI, VoiceProvider::gemini}));
        QCOMPARE(VoiceProviders::rawValue(VoiceProvider::openAI), QStringLiteral("openai"));
        QCOMPARE(VoiceProviders::label(VoiceProvider::gemini), QStringLiteral("Gemini"));
        QCOMPARE(VoiceProviders::models(VoiceProvider::openAI), (std::vector<VoiceModel> {VoiceModel::full, VoiceModel::mini}));
        QCOMPARE(VoiceProviders::models(VoiceProvider::gemini), (std::vector<VoiceModel> {VoiceModel::geminiLive}));
        QVERIFY(VoiceModels::fromRaw("gpt-realtime-2.1-mini") == VoiceModel::mini);
        QVERIFY(!VoiceModels::fromRaw("GPT-REALTIME-2.1-MINI"));
        QVERIFY(!VoiceProviders::fromRaw("OpenAI"));
        QCOMPARE(VoiceModels::label(VoiceModel::mini), QStringLiteral("2.1 mini"));
        QCOMPARE(VoiceModels::label(VoiceModel::geminiLive), QStringLiteral("Gemini 3.8 Live"));
        QCOMPARE(VoiceModels::rawValue(VoiceModel::geminiLive), QStringLiteral("gemini-3.8-live"));
        // This is the reverse of the models lookup, so the two must agree: the model is listed
        // under gemini above and leads back to it here.
        QVERIFY(VoiceModels::provider(VoiceModel::geminiLive) == VoiceProvider::gemini);
        // Three in all: two models of the first provider and one of the second.
        QCOMPARE(VoiceModels::allCases().size(), size_t(3));
    }

    void endpointCheck_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("wss provider host") << "wss://api.voice.example/v1/realtime?model=x" << true;
        QTest::newRow("ws provider host") << "ws://api.voice.example/v1/realtime" << false;
        QTest::newRow("ws localhost with port") << "ws://localhost:8123/rt" << true;
        QTest::newRow("wss loopback") << "wss://127.0.0.1/rt" << true;
        // QUrl lowers the case of scheme and host when it parses, so capitals make no difference.
        QTest::newRow("capitals") << "WS://LOCALHOST:9/rt" << true;
        QTest::newRow("capital provider host") << "WSS://API.VOICE.EXAMPLE/rt" << true;
        QTest::newRow("http localhost") << "http://localhost/rt" << false;
        QTest::newRow("ipv6 loopback") << "ws://[::1]:9/rt" << false;
        QTest::newRow("no host") << "wss:///rt" << false;
        QTest::newRow("other host") << "wss://evil.example/rt" << false;
        // The host is compared as a whole. This one begins with the allowed name, so a prefix test
        // would wrongly let it through.
        QTest::newRow("lookalike host") << "wss://api.voice.example.evil.example/rt" << false;
        QTest::newRow("other loopback address") << "ws://127.0.0.2/rt" << false;
    }
    void endpointCheck()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(VoiceProviders::isAllowedEndpoint(QUrl(url), {QStringLiteral("api.voice.example")}), allowed);
    }

    // ---- provider info and tokens ----------------------------------------------------------

    void providerInfo()
    {
        const auto p = decodeJson<VoiceProviderInfo>("{'id':'openai','name':'OpenAI','uses':['talk'],'key':'sk-...demo'}");
        QCOMPARE(p.uses, (std::vector<QString> {"talk"}));
        QCOMPARE(p.key, std::optional<QString>(QStringLiteral("sk-...demo")));
        QCOMPARE(roundTrip(p), p);
        const auto noKey = decodeJson<VoiceProviderInfo>("{'id':'gemini','name':'Google','uses':[]}");
        QVERIFY(!noKey.key);
        QVERIFY(!encodeObject(noKey).contains(QStringLiteral("key")));
        QVERIFY(!decodes<VoiceProviderInfo>("{'id':'gemini','name':'Google'}"));
        QVERIFY(!decodes<VoiceProviderInfo>("{'id':'gemini','name':'Google','uses':[1]}"));
    }

    // The token text and a readable expiry are required; once may be missing, which counts as
    // false.
    void voiceToken()
    {
        const auto t = decodeJson<VoiceToken>("{'type':'voice.token','id':'v_1','provider':'openai','use':'talk','token':'ek_1',"
                                              "'expiresAt':'2025-06-01T09:31:05Z'}");
        QVERIFY(!t.isOnce());
        QCOMPARE(t.expiresAt, utc(2025, 6, 1, 9, 31, 5));
        // A fraction of a single digit is accepted in the date, so the parser must not insist on
        // three.
        QVERIFY(decodeJson<VoiceToken>("{'id':'v_1','provider':'openai','use':'talk','token':'ek_1','expiresAt':'2025-06-01T09:31:05.5Z',"
                                       "'once':true}")
                    .isOnce());
        QVERIFY(!decodes<VoiceToken>("{'id':'v_1','provider':'openai','use':'talk','expiresAt':'2025-06-01T09:31:05Z'}"));
        QVERIFY(!decodes<VoiceToken>("{'id':'v_1','provider':'openai','use':'talk','token':'ek','expiresAt':'soon'}"));
        QCOMPARE(roundTrip(t), t);
        // An absent once is not written back as false, so the encoded token has the same keys as
        // the one received, apart from type.
        QVERIFY(!encodeObject(t).contains(QStringLiteral("once")));
    }

    // ---- push registrations ----------------------------------------------------------------

    void pushStateForms()
    {
        const auto none = decodeJson<PushState>("{'type':'push.state','registered':true,'delivery':'gateway','events':[]}");
        QVERIFY(none.registered);
        QVERIFY(none.events.empty());
        QVERIFY(none.delivery == PushState::Delivery::gateway);
        // One unknown word fails the whole state: 'answer' is good here, yet it is not kept
        // without 'later'.
        QVERIFY(!decodes<PushState>("{'registered':true,'delivery':'gateway','events':['answer','later']}"));
        QVERIFY(!decodes<PushState>("{'registered':true,'delivery':'direct','events':[]}"));
        QVERIFY(!decodes<PushState>("{'registered':true,'delivery':'gateway'}"));
        QVERIFY(!decodes<PushState>("{'registered':true,'delivery':'gateway','events':null}"));
        const auto two = decodeJson<PushState>("{'registered':false,'delivery':'off','events':['stopped','answer'],'extra':1}");
        // Events keep the order in which they arrived; they are not sorted.
        QCOMPARE(two.events, (std::vector<WaitingFor> {WaitingFor::stopped, WaitingFor::answer}));
    }

    // Uses the same delivery words as the push state but has no events. The type key is accepted
    // on reading and is not written by the record itself.
    void boardStateForms()
    {
        const auto s = decodeJson<BoardRegistrationState>("{'type':'board.state','delivery':'off','registered':false}");
        QVERIFY(!s.registered);
        QVERIFY(s.delivery == PushState::Delivery::off);
        QVERIFY(!decodes<BoardRegistrationState>("{'delivery':'off'}"));
        QCOMPARE(encodeText(s), QByteArray("{\"delivery\":\"off\",\"registered\":false}"));
    }

    // A registration has no optional keys, so what it writes has the same set of keys whatever the
    // values are.
    void registrationsWriteEveryKey()
    {
        // The fields are filled by position and several neighbours are strings, so a swap would
        // still compile. The different values let the exact text reveal it.
        const PushRegistration r {QStringLiteral("apns"), QStringLiteral("dev"), PushEnvironment::sandbox, QStringLiteral("topic"),
            QStringLiteral("k"), {WaitingFor::done, WaitingFor::stopped}};
        QCOMPARE(encodeText(r),
            QByteArray("{\"deviceToken\":\"dev\",\"environment\":\"sandbox\",\"events\":[\"done\",\"stopped\"],\"key\":\"k\","
                       "\"provider\":\"apns\",\"topic\":\"topic\"}"));
        QCOMPARE(roundTrip(r), r);
        const PushRegistration empty {QString(), QString(), PushEnvironment::production, QString(), QString(), {}};
        // Null strings and an empty event list are still written, giving all six keys.
        QCOMPARE(encodeObject(empty).size(), 6);
        const BoardRegistration b {QStringLiteral("apns"), QStringLiteral("pt"), PushEnvironment::production, QStringLiteral("t")};
        // QJsonObject returns its keys sorted, so the expected list is alphabetical and not in
        // member order.
        QCOMPARE(encodeObject(b).keys(), (QStringList {"environment", "provider", "pushToken", "topic"}));
        QCOMPARE(roundTrip(b), b);
        // The environment is limited to known words; 'staging' is not replaced by a default.
        QVERIFY(!decodes<BoardRegistration>("{'provider':'apns','pushToken':'pt','environment':'staging','topic':'t'}"));
    }
};

// A core application is enough, since nothing here draws or needs a display.
QTEST_GUILESS_MAIN(TestVoicePush)
#include "test_voice_push.moc"
