/*
 * Feeds the echo canceller synthetic noise, with no sound device, and compares energy before and
 * after. Each round hands over the played chunk first and then the microphone chunk of the same
 * length. One canceller serves both halves of the test, so the second starts from what it adapted
 * to in the first.
 */
#include "Features/Voice/Engine/VoiceEchoCanceller.h"

#include <QRandomGenerator>
#include <QtEndian>
#include <QtTest>

#include <cmath>

using namespace quorvel;

namespace {

// 2400 samples of two bytes, which is 100 ms at 24 kHz. A level of 0.3 keeps the samples within
// about 9830 either way.
QByteArray noiseChunk(QRandomGenerator &random, double level)
{
    QByteArray out(4800, '\0');
    for (int i = 0; i < 2400; ++i)
        qToLittleEndian(qint16((random.generateDouble() * 2 - 1) * level * 32767), out.data() + 2 * i);
    return out;
}

QByteArray scaled(const QByteArray &pcm, double factor)
{
    QByteArray out(pcm.size(), '\0');
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
        qToLittleEndian(qint16(qFromLittleEndian<qint16>(pcm.constData() + i) * factor), out.data() + i);
    return out;
}

} // namespace

class TestVoiceEcho : public QObject {
    Q_OBJECT
private slots:
    // The echo of what was played is taken out of the microphone; what the owner says while
    // nothing plays goes through.
    void theEchoOfTheReplyIsTakenOut()
    {
        VoiceEchoCanceller canceller;
        QVERIFY(canceller.isAvailable());
        // The microphone chunk is made from the very chunk just played, so the echo has no lag.
        canceller.setDelay(0);
        // A fixed seed gives the same noise on every run.
        QRandomGenerator random(3);
        double in = 0;
        double out = 0;
        for (int i = 0; i < 80; ++i) {
            const QByteArray reply = noiseChunk(random, 0.3);
            canceller.played(reply);
            const QByteArray mic = scaled(reply, 0.5);
            const QByteArray cleaned = canceller.captured(mic);
            // The first 40 rounds are left out of the sums to give the filter time to adapt.
            if (i >= 40) {
                in += voiceEnergy(mic);
                out += voiceEnergy(cleaned);
            }
        }
        // More than 10 dB means that less than a tenth of the echo's energy is left.
        QVERIFY2(10 * std::log10(in / out) > 10, qPrintable(QString::number(10 * std::log10(in / out))));

        // Nothing played: the owner's voice keeps most of its energy.
        double spoken = 0;
        double kept = 0;
        for (int i = 0; i < 20; ++i) {
            // Silence is still handed over as played audio, so both streams advance by the same
            // length.
            canceller.played(QByteArray(4800, '\0'));
            const QByteArray voice = noiseChunk(random, 0.3);
            const QByteArray cleaned = canceller.captured(voice);
            if (i >= 10) {
                spoken += voiceEnergy(voice);
                kept += voiceEnergy(cleaned);
            }
        }
        // A quarter of the energy is half the amplitude.
        QVERIFY2(kept > spoken * 0.25, qPrintable(QString::number(kept / spoken)));
    }
};

QTEST_GUILESS_MAIN(TestVoiceEcho)
#include "test_voice_echo.moc"
