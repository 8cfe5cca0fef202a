// A spoken turn end to end without the controller: a voice socket with each provider's wire
// to the voice stand-in, a small loop here carrying out the conversation's effects, the tool
// runner over a real link to the stand-in service. The owner's turn routes and sends a prompt;
// the same calls in a response to a note, or in one that starts 3 s after the owner stopped,
// are refused and nothing reaches the service.

#include "Features/Voice/Engine/VoiceSocket.h"
#include "Features/Voice/Model/GeminiLiveWire.h"
#include "Features/Voice/Model/OpenAIRealtimeWire.h"
#include "Features/Voice/Model/VoiceConversation.h"
#include "Features/Voice/Model/VoiceSettings.h"
#include "ToolPeers.h"
#include "tests/voicesocket/VoiceStandinProcess.h"

#include <QTimer>
#include <QtTest>

#include <cmath>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

namespace {

// Loud then quiet microphone audio: the stand-in hears the owner start and stop.
QByteArray spokenTurn()
{
    QByteArray pcm;
    for (int i = 0; i < 24000 * 2; ++i) {
        const qint16 sample = i < 24000 ? qint16(9000 * std::sin(i * 2 * M_PI * 220 / 24000)) : 0;
        pcm.append(reinterpret_cast<const char *>(&sample), 2);
    }
    return pcm;
}

// Carries out the effects as the controller would: commands to the socket, tool calls one
// after another through the runner, their outputs back to the conversation.
// The tools act on one computer, with nothing attached.
struct OneComputer final : VoiceToolHost {
    explicit OneComputer(MacLink *l) : link(l) {}
    std::vector<MacLink *> toolLinks() const override { return {link}; }
    std::vector<VoiceAttachment> toolAttachments() const override { return {}; }
    bool toolLinkIsThisComputer(const MacLink *) const override { return false; }
    MacLink *link;
};

struct Loop {
    VoiceSocket *socket = nullptr;
    VoiceConversation conversation;
    VoiceToolRunner *runner = nullptr;
    qint64 shiftMs = 0;      // added to every time after the owner stopped (the late case)
    bool shiftAfterStop = false;
    int runs = 0;
    int finishedRuns = 0;
    std::vector<bool> mayActs;

    explicit Loop(VoiceTurnStyle style) : conversation(style) {}

    QDateTime at(const QDateTime &arrived) const { return arrived.addMSecs(shiftMs); }

    void apply(const VoiceConversation::Effects &effects)
    {
        for (const auto &e : effects) {
            if (const auto *s = e.as<VoiceConversation::Effect::Send>())
                socket->send(s->command);
            else if (const auto *r = e.as<VoiceConversation::Effect::Run>())
                run(r->calls, r->mayAct);
        }
    }
    void run(std::vector<VoiceToolCall> calls, bool mayAct)
    {
        ++runs;
        mayActs.push_back(mayAct);
        [](Loop *loop, std::vector<VoiceToolCall> calls, bool mayAct) -> QCoro::Task<> {
            std::vector<VoiceToolOutput> outputs;
            for (const VoiceToolCall &c : calls) {
                const auto o = co_await loop->runner->run(c, mayAct, QDateTime::currentDateTimeUtc());
                outputs.push_back({c.id, c.name, o.output});
            }
            loop->apply(loop->conversation.toolOutputs(outputs, loop->at(QDateTime::currentDateTimeUtc())));
            ++loop->finishedRuns;
        }(this, std::move(calls), mayAct);
    }
    void incoming(const VoiceSocket::Incoming &item)
    {
        const auto *event = std::get_if<VoiceSocket::Event>(&item);
        if (!event)
            return;
        if (event->event.as<VoiceEvent::SpeechStarted>())
            runner->routed.clear();
        apply(conversation.handle(event->event, at(event->at)));
        if (shiftAfterStop && event->event.as<VoiceEvent::SpeechStopped>())
            shiftMs = 3000;
    }
};

} // namespace

class TestVoiceTalkEndToEnd : public QObject {
    Q_OBJECT

    ManualClock m_clock;
    ToolComputer m_studio;
    QTemporaryDir m_voiceDir;
    std::unique_ptr<VoiceStandinProcess> m_voice;
    VoiceEndpoints m_endpoints;
    QTimer m_ticker;

    std::unique_ptr<VoiceWire> wire(const QString &provider) const
    {
        if (provider == QLatin1String("gemini"))
            return std::make_unique<GeminiLiveWire>(VoiceModel::geminiLive, QStringLiteral("Kore"), m_endpoints.gemini());
        return std::make_unique<OpenAIRealtimeWire>(VoiceModel::full, QStringLiteral("marin"), m_endpoints.openAI());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_studio.start("studio", "Studio",
            QJsonArray {QJsonObject {{"session", voiceSession("qv-relay", "relay", "claude", "working", "/home/me/code/relay", {{"title", "Relay fix"}})}}},
            &m_clock));
        m_voice = std::make_unique<VoiceStandinProcess>(m_voiceDir.path());
        VoiceStandinProcess::Setup setup;
        setup.script = QJsonObject {{"heard", "Tell the relay fix to run the tests"}, {"said", "Sent."},
            {"toolCalls", QJsonArray {QJsonObject {{"name", "route_session"}, {"arguments", QJsonObject {{"intent", "the relay fix"}, {"action", "prompt"}}}},
                              QJsonObject {{"name", "send_to_session"}, {"arguments", QJsonObject {{"handle", "relay"}, {"text", "Run the tests"}}}}}}};
        QVERIFY(m_voice->start(setup));
        m_endpoints.base = m_voice->base();
        // The runner's waits move on only once the service has answered the prompt in flight.
        connect(&m_ticker, &QTimer::timeout, this, [this] {
            for (const auto &p : m_studio.link->outbox().prompts)
                if (p.state.kind == OutgoingPrompt::State::Kind::sending)
                    return;
            m_clock.advance(100ms);
        });
        m_ticker.start(5);
    }

    void turn_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("sends");
        for (const char *provider : {"openai", "gemini"}) {
            QTest::addRow("%s, the owner's turn", provider) << provider << "owner" << true;
            QTest::addRow("%s, a response to a note", provider) << provider << "note" << false;
            QTest::addRow("%s, a response 3 s after the owner stopped", provider) << provider << "late" << false;
        }
    }
    void turn()
    {
        QFETCH(QString, provider);
        QFETCH(QString, how);
        QFETCH(bool, sends);
        m_studio.forget();
        m_voice->control("POST", "/test/forget");
        const auto w = wire(provider);
        auto socket = VoiceSocket::create(m_voice->token(provider), *w, m_endpoints);
        QVERIFY(socket);
        OneComputer host {m_studio.link.get()};
        VoiceToolRunner runner(&host, {}, &m_clock);
        Loop loop(w->style());
        loop.socket = socket.get();
        loop.runner = &runner;
        loop.shiftAfterStop = how == QLatin1String("late");
        connect(socket.get(), &VoiceSocket::incoming, this, [&loop](const VoiceSocket::Incoming &i) { loop.incoming(i); });
        socket->start();
        socket->send(VoiceCommand::Configure {QStringLiteral("Be brief."), VoiceToolRunner::toolDefinitions()});
        QVERIFY(QTest::qWaitFor([&] { return loop.conversation.isReady; }, 10000));
        if (how == QLatin1String("note"))
            loop.apply(loop.conversation.note(QStringLiteral("A session changed."), true, QDateTime::currentDateTimeUtc()));
        else
            socket->sendAudio(spokenTurn());
        QVERIFY(QTest::qWaitFor([&] { return loop.finishedRuns == 1; }, 20000));
        QCOMPARE(loop.mayActs, std::vector<bool> {sends});
        // The provider got the outputs, in the order of the calls.
        QJsonArray outputs;
        QVERIFY(QTest::qWaitFor([&] {
            outputs = m_voice->control("GET", "/test/received").value("toolOutputs").toArray();
            return outputs.size() == 2;
        }, 10000));
        QCOMPARE(outputs[0].toObject().value("callId").toString(), QStringLiteral("call_1"));
        QCOMPARE(outputs[1].toObject().value("callId").toString(), QStringLiteral("call_2"));
        // OpenAI carries an output as JSON text, Gemini as the object itself.
        auto outputAt = [&](int i) {
            const QJsonValue v = outputs[i].toObject().value("output");
            return v.isString() ? VoiceJSON::parse(v.toString()).value_or(VoiceJSON::null()) : VoiceJSON::fromJson(v);
        };
        const VoiceJSON route = outputAt(0);
        const VoiceJSON send = outputAt(1);
        const QJsonArray inputs = m_studio.received("input");
        if (sends) {
            QCOMPARE(route.member("decision"), VoiceJSON("route"));
            QCOMPARE(send.member("state"), VoiceJSON("sent"));
            QCOMPARE(inputs.size(), 1);
            QCOMPARE(inputs[0].toObject().value("text").toString(), QStringLiteral("Run the tests"));
        } else {
            QCOMPARE(route.member("error"), VoiceJSON("Nothing is routed for a prompt: the owner did not ask for one in this turn."));
            QVERIFY(send.member("error").stringValue()->startsWith(QStringLiteral("Nothing was sent: the owner did not ask")));
            QTest::qWait(100);
            QCOMPARE(m_studio.received("input").size(), 0);
        }
        socket->stop();
    }
};

QTEST_GUILESS_MAIN(TestVoiceTalkEndToEnd)
#include "test_voice_talk_e2e.moc"
