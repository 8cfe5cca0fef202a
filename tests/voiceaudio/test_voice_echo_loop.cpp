// The echo of the reply through the sound server: the microphone is a remap of the sink's
// monitor, so it hears everything the conversation plays.

#include "Features/Voice/Engine/VoiceAudio.h"
#include "tests/voiceaudio/SinkMonitor.h"
#include "tests/voicedictation/PrivatePulse.h"
#include "tests/voicesocket/VoiceStandinProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

class TestVoiceEchoLoop : public QObject {
    Q_OBJECT

    AudioRig m_rig;

private slots:
    void initTestCase()
    {
        m_rig.start(48000, QStringLiteral("load-module module-remap-source source_name=loop master=out.monitor\n"
                                          "set-default-source loop\n"));
        if (QTest::currentTestFailed() || !m_rig.standin)
            return;
        // Else Qt Multimedia still takes the pipe source for the default, which gives nothing.
        QVERIFY(m_rig.pulse->pactl({QStringLiteral("unload-module"), QStringLiteral("module-pipe-source")}));
        QCOMPARE(QMediaDevices::defaultAudioInput().id(), QByteArray("loop"));
    }
    void cleanupTestCase() { m_rig.stop(); }

    // The microphone hears the reply played to nobody: cancelled, its echo sets off no speech at
    // the provider and the reply plays to its end; uncancelled, it does.
    void theEchoOfAReplySetsOffNoSpeech_data()
    {
        QTest::addColumn<bool>("cancelling");
        QTest::newRow("cancelled") << true;
        QTest::newRow("not cancelled") << false;
    }
    void theEchoOfAReplySetsOffNoSpeech()
    {
        QFETCH(bool, cancelling);
        StandinReply r;
        r.audio.setEchoCancellation(cancelling);
        r.start(*m_rig.standin, m_rig.endpoints, true, false);
        r.sendMicrophone();
        const auto received = [&] { return m_rig.standin->control("GET", QStringLiteral("/test/received")); };
        // The microphone is heard before the reply begins, so its echo cannot go unheard.
        const int before = received().value("audioMs").toInt();
        QTRY_VERIFY_WITH_TIMEOUT(received().value("audioMs").toInt() >= before + 300, 20000);
        m_rig.standin->control("POST", QStringLiteral("/test/reply"));
        if (cancelling) {
            QTRY_VERIFY_WITH_TIMEOUT(r.done && r.audio.pendingFrames() == 0, 20000);
            // The echo's tail has come through the loop too.
            const int heardMs = received().value("audioMs").toInt();
            QTRY_VERIFY_WITH_TIMEOUT(received().value("audioMs").toInt() >= heardMs + 1000, 20000);
            const QJsonObject got = received();
            QVERIFY2(got.value("speech").toArray().isEmpty(), QJsonDocument(got.value("speech").toArray()).toJson().constData());
            QVERIFY(got.value("replies").toArray().at(0).toObject().value("completed").toBool());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!received().value("speech").toArray().isEmpty(), 20000);
        }
        r.audio.stop();
        r.socket->stop();
    }
};

QTEST_GUILESS_MAIN(TestVoiceEchoLoop)
#include "test_voice_echo_loop.moc"
