#include "Features/Voice/Engine/VoiceSocket.h"
#include "Features/Voice/Model/GeminiLiveWire.h"
#include "Features/Voice/Model/OpenAIRealtimeWire.h"
#include "VoiceStandinProcess.h"
#include "tests/voicewire/VoiceEventText.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Everything a socket handed its owner, in order.
struct Seen {
    // Arrival order matters: lastReason() looks at the final item alone, and tests index into the
    // list.
    std::vector<VoiceSocket::Incoming> items;

    // The lambda keeps a pointer to this object, so a Seen must stay where it is and outlive the
    // socket's signals. The tests declare it before the socket, which destroys it after. The
    // socket is also the context object, so the connection ends with it.
    void watch(VoiceSocket &socket)
    {
        QObject::connect(&socket, &VoiceSocket::incoming, &socket, [this](const VoiceSocket::Incoming &i) { items.push_back(i); });
    }
    int closedCount() const
    {
        return int(std::count_if(items.begin(), items.end(), [](const auto &i) { return std::holds_alternative<VoiceSocket::Closed>(i); }));
    }
    bool isClosed() const { return closedCount() > 0; }
    // Empty unless the very last item is a close. Comparing it with a sentence therefore also
    // proves that nothing arrived after the close.
    QString lastReason() const
    {
        const auto *c = items.empty() ? nullptr : std::get_if<VoiceSocket::Closed>(&items.back());
        return c ? c->reason : QString();
    }
    // Closes are left out, so an index here matches the same index in `items` only while no close
    // has been recorded.
    QStringList events() const
    {
        QStringList lines;
        for (const auto &i : items)
            if (const auto *e = std::get_if<VoiceSocket::Event>(&i))
                lines << eventText(e->event);
        return lines;
    }
};

// Every provider other than openAI gets the Gemini wire, so a new provider would need its own
// branch here.
std::unique_ptr<VoiceWire> wireFor(VoiceProvider provider, const VoiceEndpoints &endpoints)
{
    if (provider == VoiceProvider::openAI)
        return std::make_unique<OpenAIRealtimeWire>(VoiceModel::full, QStringLiteral("marin"), endpoints.openAI());
    return std::make_unique<GeminiLiveWire>(VoiceModel::geminiLive, QStringLiteral("Kore"), endpoints.gemini());
}

QString providerId(VoiceProvider p)
{
    return VoiceProviders::rawValue(p);
}

} // namespace

class TestVoiceSocket : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<VoiceStandinProcess> m_standin;
    VoiceEndpoints m_endpoints;

    // Returns null when create() turns the endpoint down. The wire lives only until this returns.
    // An empty token means a freshly minted one for the same provider; tests of refusal pass their
    // own.
    std::unique_ptr<VoiceSocket> open(VoiceProvider provider, Seen &seen, const QString &token = {})
    {
        const auto wire = wireFor(provider, m_endpoints);
        auto socket = VoiceSocket::create(token.isEmpty() ? m_standin->token(providerId(provider)) : token, *wire, m_endpoints);
        if (socket) {
            // Watching comes before start(), so that even an event raised during the start is
            // recorded.
            seen.watch(*socket);
            socket->start();
        }
        return socket;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_standin = std::make_unique<VoiceStandinProcess>(m_dir.path());
        QVERIFY(m_standin->start());
        m_endpoints.base = m_standin->base();
    }
    // Destroying the object stops the process, while the folder with its secret still exists.
    void cleanupTestCase() { m_standin.reset(); }
    void init()
    {
        QVERIFY2(m_standin->isRunning(), "the voice stand-in has stopped");
        VoiceTimings::current() = {};
        m_standin->control("POST", QStringLiteral("/test/forget"));
    }

    void endpoints_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("ws to the provider's host") << QStringLiteral("ws://api.openai.com") << false;
        QTest::newRow("wss to the provider's host") << QStringLiteral("wss://api.openai.com") << true;
        // This host begins with the permitted one, so a check by prefix would let it through.
        QTest::newRow("wss to another host") << QStringLiteral("wss://api.openai.com.example.org") << false;
        QTest::newRow("ws to localhost") << QStringLiteral("ws://localhost:9") << true;
        // The upper-case scheme shows that its spelling must not matter.
        QTest::newRow("ws to 127.0.0.1") << QStringLiteral("WS://127.0.0.1:9") << true;
        QTest::newRow("ws to ::1") << QStringLiteral("ws://[::1]:9") << false;
        QTest::newRow("http to localhost") << QStringLiteral("http://localhost:9") << false;
    }
    void endpoints()
    {
        QFETCH(QString, base);
        QFETCH(bool, allowed);
        VoiceEndpoints endpoints;
        endpoints.base = base;
        const auto wire = wireFor(VoiceProvider::openAI, endpoints);
        // A refused endpoint shows as a null pointer. No socket is started here, so the rows
        // naming real hosts open no connection.
        QCOMPARE(bool(VoiceSocket::create(QStringLiteral("t"), *wire, endpoints)), allowed);
    }

    void defaultEndpointsAreTheProviders()
    {
        const VoiceEndpoints endpoints;
        QCOMPARE(endpoints.openAI(), QStringLiteral("wss://api.openai.com/v1/realtime"));
        QVERIFY(endpoints.gemini().startsWith(QStringLiteral("wss://generativelanguage.googleapis.com/ws/")));
    }

    void conversationFlows_data()
    {
        QTest::addColumn<int>("provider");
        QTest::newRow("openai") << int(VoiceProvider::openAI);
        QTest::newRow("gemini") << int(VoiceProvider::gemini);
    }
    void conversationFlows()
    {
        QFETCH(int, provider);
        Seen seen;
        auto socket = open(VoiceProvider(provider), seen);
        QVERIFY(socket);
        // Sent without waiting for "opened": a command given this early must still reach the
        // provider, or "ready" would not come.
        socket->send(VoiceCommand::Configure {QStringLiteral("Be brief."), {}});
        QTRY_VERIFY(seen.events().contains(QStringLiteral("ready")));
        QVERIFY(seen.events().contains(QStringLiteral("opened")));
        // A reply to nobody: the stand-in's second of silence, then the end of the response.
        m_standin->control("POST", QStringLiteral("/test/reply"));
        QTRY_VERIFY(seen.events().join('\n').contains(QStringLiteral("responseDone completed")));
        QVERIFY(seen.events().join('\n').contains(QStringLiteral("said ")));
        const QJsonObject received = m_standin->control("GET", QStringLiteral("/test/received"));
        // The Configure is the one frame expected, so a command sent twice or an unasked extra
        // frame fails here.
        QCOMPARE(received.value("frames").toArray().size(), 1);
        socket->stop();
        // Read without waiting, so stop() has to report the close before it returns.
        QCOMPARE(seen.lastReason(), QStringLiteral("Closed"));
    }

    void stopRightAfterStartClosesOnce()
    {
        Seen seen;
        auto socket = open(VoiceProvider::openAI, seen);
        socket->stop();
        QCOMPARE(seen.closedCount(), 1);
        QCOMPARE(seen.lastReason(), QStringLiteral("Closed"));
        // Whatever the connection does afterwards adds nothing.
        QTest::qWait(300);
        // Counts all items, not just closes, so a late "opened" from the abandoned handshake would
        // fail too.
        QCOMPARE(seen.items.size(), size_t(1));
        socket->send(VoiceCommand::Respond {});
        socket->sendAudio(QByteArray(480, '\0'));
        QTest::qWait(100);
        QCOMPARE(seen.items.size(), size_t(1));
    }

    // The 403 rows differ on purpose: for OpenAI the sentence gives the status, for Google it
    // blames the key, as with 401.
    void refusedHandshakes_data()
    {
        QTest::addColumn<int>("provider");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("sentence");
        const int o = int(VoiceProvider::openAI);
        const int g = int(VoiceProvider::gemini);
        QTest::newRow("openai 401") << o << 401 << QStringLiteral("OpenAI did not accept the API key.");
        QTest::newRow("openai 403") << o << 403 << QStringLiteral("OpenAI answered HTTP 403.");
        QTest::newRow("openai 500") << o << 500 << QStringLiteral("OpenAI answered HTTP 500.");
        QTest::newRow("gemini 401") << g << 401 << QStringLiteral("Google did not accept the API key.");
        QTest::newRow("gemini 403") << g << 403 << QStringLiteral("Google did not accept the API key.");
        QTest::newRow("gemini 500") << g << 500 << QStringLiteral("Google answered HTTP 500.");
    }
    void refusedHandshakes()
    {
        QFETCH(int, provider);
        QFETCH(int, status);
        QFETCH(QString, sentence);
        // The refusal has to be in place before the socket connects.
        m_standin->control("POST", QStringLiteral("/test/refuse"), {{"status", status}});
        Seen seen;
        auto socket = open(VoiceProvider(provider), seen);
        QTRY_VERIFY(seen.isClosed());
        QCOMPARE(seen.lastReason(), sentence);
        // Leaves time for a second close report, which a failed handshake must not produce.
        QTest::qWait(100);
        QCOMPARE(seen.closedCount(), 1);
    }

    void tokensTheServiceDidNotMintAreRefused_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("not a token") << QStringLiteral("sk-not-a-token");
        QTest::newRow("another provider's") << QStringLiteral("gemini");
        QTest::newRow("expired") << QStringLiteral("expired");
    }
    // "gemini" and "expired" are markers, swapped here for minted tokens; the remaining row is
    // sent as written. The expired token ends five seconds before now but names the right
    // provider, so its age is what gets it refused.
    void tokensTheServiceDidNotMintAreRefused()
    {
        QFETCH(QString, token);
        QString t = token;
        if (token == QLatin1String("gemini"))
            t = m_standin->token(QStringLiteral("gemini"));
        else if (token == QLatin1String("expired"))
            t = m_standin->token(QStringLiteral("openai"), false, -5);
        Seen seen;
        auto socket = open(VoiceProvider::openAI, seen, t);
        QTRY_VERIFY(seen.isClosed());
        QCOMPARE(seen.lastReason(), QStringLiteral("OpenAI did not accept the API key."));
    }

    void aOnceTokenOpensOneConnection()
    {
        const QString token = m_standin->token(QStringLiteral("openai"), true);
        Seen first;
        auto a = open(VoiceProvider::openAI, first, token);
        // The first connection must be open before the second tries, or the second might use up
        // the token first.
        QTRY_VERIFY(first.events().contains(QStringLiteral("opened")));
        Seen second;
        auto b = open(VoiceProvider::openAI, second, token);
        QTRY_VERIFY(second.isClosed());
        QCOMPARE(second.lastReason(), QStringLiteral("OpenAI did not accept the API key."));
        a->stop();
    }

    void closesWithTheWiresSentence_data()
    {
        QTest::addColumn<int>("provider");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("sentence");
        const int o = int(VoiceProvider::openAI);
        const int g = int(VoiceProvider::gemini);
        QTest::newRow("gemini reason") << g << QStringLiteral("Quota used up.") << QStringLiteral("Gemini closed the connection: Quota used up.");
        QTest::newRow("gemini key") << g << QStringLiteral("API key expired") << QStringLiteral("Google did not accept the API key.");
        QTest::newRow("openai key") << o << QStringLiteral("invalid_api_key") << QStringLiteral("OpenAI did not accept the API key.");
        QTest::newRow("openai reason") << o << QStringLiteral("bye") << QStringLiteral("The connection was lost.");
        QTest::newRow("gemini no reason") << g << QString() << QStringLiteral("The connection was lost.");
    }
    void closesWithTheWiresSentence()
    {
        QFETCH(int, provider);
        QFETCH(QString, reason);
        QFETCH(QString, sentence);
        Seen seen;
        auto socket = open(VoiceProvider(provider), seen);
        socket->send(VoiceCommand::Configure {});
        QTRY_VERIFY(seen.events().contains(QStringLiteral("ready")));
        // The code is the same in every row, so only the provider and the reason can change the
        // sentence.
        m_standin->control("POST", QStringLiteral("/test/close"), {{"code", 4000}, {"reason", reason}});
        QTRY_VERIFY(seen.isClosed());
        QCOMPARE(seen.lastReason(), sentence);
        QCOMPARE(seen.closedCount(), 1);
    }

    void binaryReadsAsTextAndOneMessageSharesItsTime()
    {
        Seen seen;
        auto socket = open(VoiceProvider::gemini, seen);
        socket->send(VoiceCommand::Configure {});
        QTRY_VERIFY(seen.events().contains(QStringLiteral("ready")));
        // Drops "opened" and "ready", so the counts and indices below start at the pushed frames.
        seen.items.clear();
        const QJsonObject frame {{"serverContent", QJsonObject {{"modelTurn", QJsonObject {{"parts", QJsonArray {QJsonObject {
                                    {"inlineData", QJsonObject {{"data", "AQID"}}}}}}}}, {"turnComplete", true}}}};
        m_standin->control("POST", QStringLiteral("/test/push"), {{"frames", QJsonArray {frame}}, {"binary", true}});
        QTRY_COMPARE(seen.items.size(), size_t(3));
        // One frame becomes three events. The base64 text "AQID" is the bytes 01 02 03, printed as
        // 010203.
        QCOMPARE(seen.events(), (QStringList {"responseStarted", "audio gemini-it-1 010203", "responseDone completed"}));
        const QDateTime at = std::get<VoiceSocket::Event>(seen.items[0]).at;
        for (const auto &i : seen.items)
            QCOMPARE(std::get<VoiceSocket::Event>(i).at, at);
        // The same as a text message.
        m_standin->control("POST", QStringLiteral("/test/push"), {{"frames", QJsonArray {frame}}});
        QTRY_COMPARE(seen.items.size(), size_t(6));
        // Skips the first message's three events. The item number has moved from 1 to 2, so each
        // turn gets its own id.
        QCOMPARE(seen.events().mid(3), (QStringList {"responseStarted", "audio gemini-it-2 010203", "responseDone completed"}));
        socket->stop();
    }

    // While the owner holds the reading back (its reply audio waits to be heard), what the
    // provider sends waits in the socket: nothing reaches the owner, and once it reads again
    // everything comes, in order.
    void aPausedReadWaitsAndThenComesInOrder()
    {
        Seen seen;
        auto socket = open(VoiceProvider::gemini, seen);
        socket->send(VoiceCommand::Configure {});
        QTRY_VERIFY(seen.events().contains(QStringLiteral("ready")));
        seen.items.clear();
        // Pausing comes before the push, so none of the frames can slip through.
        socket->setReadPaused(true);
        QJsonArray frames;
        // Each frame carries 48000 bytes of audio, 64000 characters in base64, so the forty
        // together hold about 2.5 million characters back. Filling each with its own index keeps
        // the payloads distinct.
        for (int i = 0; i < 40; ++i)
            frames.append(QJsonObject {{"serverContent", QJsonObject {{"modelTurn", QJsonObject {{"parts", QJsonArray {QJsonObject {
                                           {"inlineData", QJsonObject {{"data", QString::fromLatin1(QByteArray(48000, char(i)).toBase64())}}}}}}}},
                                                                      {"turnComplete", true}}}});
        m_standin->control("POST", QStringLiteral("/test/push"), {{"frames", frames}});
        QTest::qWait(500);
        QVERIFY(seen.items.empty());
        QVERIFY(!socket->isClosed());
        socket->setReadPaused(false);
        QTRY_COMPARE(seen.items.size(), size_t(3 * 40));
        const QStringList events = seen.events();
        // Each frame gives three events with the audio in the middle: i = 0 reads index 1 for item
        // 1, i = 39 reads index 118 for item 40. The space ending the prefix keeps item 1 from
        // matching item 10.
        for (int i = 0; i < 40; ++i)
            QVERIFY2(events[3 * i + 1].startsWith(QStringLiteral("audio gemini-it-%1 ").arg(i + 1)), qPrintable(events[3 * i + 1]));
        socket->stop();
    }

    void pingsOnItsClockAndNoneAfterTheClose()
    {
        // Set before the socket is opened, so that its clock starts with the short interval.
        VoiceTimings::current().ping = std::chrono::milliseconds(50);
        Seen seen;
        auto socket = open(VoiceProvider::openAI, seen);
        QTRY_VERIFY(socket->pongsReceived() >= 3);
        socket->stop();
        const int sent = socket->pingsSent();
        // Six intervals of 50 ms, long enough for a ping timer left running to show.
        QTest::qWait(300);
        QCOMPARE(socket->pingsSent(), sent);
    }

    void microphoneAudioReachesTheProvider()
    {
        Seen seen;
        auto socket = open(VoiceProvider::openAI, seen);
        QTRY_VERIFY(seen.events().contains(QStringLiteral("opened")));
        for (int i = 0; i < 10; ++i)
            socket->sendAudio(QByteArray(4800, '\0'));
        QTRY_COMPARE(m_standin->control("GET", QStringLiteral("/test/received")).value("audioMs").toInt(), 1000);
        socket->stop();
    }
};

QTEST_GUILESS_MAIN(TestVoiceSocket)
#include "test_voice_socket.moc"
