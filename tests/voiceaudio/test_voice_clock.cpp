/*
 * Works out playback and microphone arithmetic by hand, with no sound device. The playback tests
 * queue chunks on the clock and pass in the player's position themselves, so each expected frame
 * count follows from the numbers in the test. A cut or a park books the played frames in the
 * clock, and later positions count from zero again. The resampling tests feed float buffers and
 * compare 16-bit output at 24 kHz. The resampler carries state from one call to the next, so the
 * order of calls within a test matters.
 */
#include "Features/Voice/Model/VoiceMicSink.h"
#include "Features/Voice/Model/VoicePlaybackClock.h"

#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace quorvel;

namespace {

using Clock = VoicePlaybackClock;

// Decodes little-endian 16-bit PCM whatever the byte order of the host.
std::vector<qint16> samplesOf(const QByteArray &pcm)
{
    std::vector<qint16> out(size_t(pcm.size() / 2));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = qFromLittleEndian<qint16>(pcm.constData() + 2 * i);
    return out;
}

// A step of zero gives a constant buffer, which the sink test uses for a known level.
std::vector<float> ramp(int n, float from = 0.0f, float step = 0.001f)
{
    std::vector<float> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        out[size_t(i)] = from + step * float(i);
    return out;
}

} // namespace

class TestVoiceClock : public QObject {
    Q_OBJECT
private slots:
    void heardTimeIsTruncated_data()
    {
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("23 frames") << qint64(23) << qint64(0);
        QTest::newRow("24 frames") << qint64(24) << qint64(1);
        QTest::newRow("47 frames") << qint64(47) << qint64(1);
        QTest::newRow("36000 frames") << qint64(36000) << qint64(1500);
    }
    // At 24 kHz a millisecond is 24 frames and a part of one is dropped: 47 frames are 1 ms, not
    // 2. The last number of the cut is the length of all the audio queued for the item, 48000 / 24
    // = 2000 ms.
    void heardTimeIsTruncated()
    {
        QFETCH(qint64, frames);
        QFETCH(qint64, ms);
        Clock clock;
        clock.append(QStringLiteral("r1"), 0, 48000, 0.5f, 0);
        const auto cuts = clock.cut(frames);
        QCOMPARE(cuts, (std::vector<Clock::Cut> {{QStringLiteral("r1"), ms, 2000}}));
    }

    void oneCutPerItemCoveringBothChunks()
    {
        Clock clock;
        clock.append(QStringLiteral("r1"), 0, 2400, 0.1f, 0);
        clock.append(QStringLiteral("r1"), 1, 2400, 0.2f, 0);
        QCOMPARE(clock.end, qint64(4800));
        QCOMPARE(clock.pendingFrames(1200), qint64(3600));
        // The level is that of the chunk under the position: 1200 lies in the first chunk (0 to
        // 2400), 3000 in the second. The end itself, 4800, is already outside and gives zero.
        QCOMPARE(clock.level(1200), 0.1f);
        QCOMPARE(clock.level(3000), 0.2f);
        QCOMPARE(clock.level(4800), 0.0f);
        const auto cuts = clock.cut(1200);
        // Two chunks of one item give a single cut: 1200 / 24 = 50 ms heard out of 4800 / 24 = 200
        // ms.
        QCOMPARE(cuts, (std::vector<Clock::Cut> {{QStringLiteral("r1"), 50, 200}}));
        QVERIFY(clock.segments.empty());
        // The heard frames move into the running count, so the position after a cut starts again
        // at zero.
        QCOMPARE(clock.playedBefore, qint64(1200));
        QCOMPARE(clock.pendingFrames(0), qint64(0));
    }

    void aChunkAfterTheQueueRanDryStartsAtTheNow()
    {
        Clock clock;
        clock.append(QStringLiteral("r1"), 0, 240, 0, 0);
        clock.append(QStringLiteral("r2"), 1, 240, 0, 1000);
        QCOMPARE(clock.segments.size(), size_t(1));
        // The first chunk ended at 240 but the player is already at 1000. Starting the second at
        // 240 would count it as wholly heard before it played a frame.
        QCOMPARE(clock.segments.front().start, qint64(1000));
        // The item that has played out leaves the queue, yet its heard frames stay on record.
        QCOMPARE(clock.finished.at(QStringLiteral("r1")), qint64(240));
        QCOMPARE(*clock.item(1100), QStringLiteral("r2"));
        QCOMPARE(clock.heardFrames(QStringLiteral("r2"), 1100), qint64(100));
    }

    void pauseAndResumePlayTheRest()
    {
        Clock clock;
        clock.append(QStringLiteral("r1"), 0, 2400, 0.3f, 0);
        clock.append(QStringLiteral("r1"), 1, 2400, 0.3f, 0);
        clock.park(3000);
        QVERIFY(clock.parked);
        QCOMPARE(clock.parked->size(), size_t(1));
        // Position 3000 is past the first chunk and 600 frames into the second, so only the second
        // is kept: offset 600, 2400 - 600 = 1800 frames left, and a start counted from zero.
        QCOMPARE(clock.parked->front(), (Clock::Segment {QStringLiteral("r1"), 1, 600, 0, 1800, 0.3f}));
        QCOMPARE(clock.level(0), 0.0f);
        QCOMPARE(clock.pendingFrames(0), qint64(1800));
        QCOMPARE(*clock.item(0), QStringLiteral("r1"));
        // Arriving while halted: parked.
        clock.append(QStringLiteral("r2"), 2, 480, 0.4f, 0);
        // Tag 0 is gone because its chunk had played to the end before the halt; the tags of
        // parked chunks still count as in use.
        QCOMPARE(clock.tags(), (QSet<qint64> {1, 2}));
        clock.park(99); // already parked: nothing changes
        QCOMPARE(clock.playedBefore, qint64(3000));
        const auto pieces = clock.unpark();
        // Each piece names a chunk by its tag and the frame to go on from: 600 for the interrupted
        // one, 0 for the one that came during the halt.
        QCOMPARE(pieces, (std::vector<Clock::Piece> {{1, 600}, {2, 0}}));
        // The new timeline lays the pieces end to end: 1800 frames left of the first, then 480,
        // which ends at 2280.
        QCOMPARE(clock.segments.back().start, qint64(1800));
        QCOMPARE(clock.end, qint64(2280));
        // Frames heard before the halt still count: 3000 + 900.
        QCOMPARE(clock.heardFrames(QStringLiteral("r1"), 900), qint64(3900));
        QVERIFY(clock.unpark().empty());
    }

    void aCutWhileParkedKeepsParking()
    {
        Clock clock;
        clock.append(QStringLiteral("r1"), 0, 2400, 0, 0);
        clock.park(1200);
        const auto cuts = clock.cut(0);
        QCOMPARE(cuts, (std::vector<Clock::Cut> {{QStringLiteral("r1"), 50, 100}}));
        // The cut empties the parked list but does not end the halt, so the list is there and
        // empty rather than absent.
        QVERIFY(clock.parked);
        QVERIFY(clock.parked->empty());
        QVERIFY(!clock.item(0));
    }

    void samples_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("pcm");
        QTest::newRow("-1") << -1.0f << -32768;
        QTest::newRow("+1") << 1.0f << 32767;
        QTest::newRow("2") << 2.0f << 32767;
        QTest::newRow("-3") << -3.0f << -32768;
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << 0;
        QTest::newRow("half") << 0.5f << 16384; // 16383.5 rounds away from zero
        QTest::newRow("zero") << 0.0f << 0;
    }
    void samples()
    {
        QFETCH(float, value);
        QFETCH(int, pcm);
        QCOMPARE(int(voiceSample(value)), pcm);
    }

    void resamples_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::newRow("48 kHz") << 48000.0 << 1200 << 1200;
        QTest::newRow("16 kHz") << 16000.0 << 3599 << 3600;
        QTest::newRow("24 kHz") << 24000.0 << 2399 << 2400;
    }
    // Both calls use one resampler, since only the first comes up short. At 24 and 16 kHz the
    // first buffer gives one sample less than the rate ratio (2399 for 2400, 3599 for 3600); from
    // then on the counts are exact. At 48 kHz two inputs make one output, with no shortfall.
    void resamples()
    {
        QFETCH(double, rate);
        QFETCH(int, first);
        QFETCH(int, second);
        VoiceResampler r;
        const auto buffer = ramp(2400, -0.5f, 0.0004f);
        QCOMPARE(int(r.process(buffer, rate).size() / 2), first);
        QCOMPARE(int(r.process(buffer, rate).size() / 2), second);
    }

    void passThroughDelaysByOneSample()
    {
        VoiceResampler r;
        const std::vector<float> a {0.1f, 0.2f, 0.3f};
        const std::vector<float> b {0.4f, 0.5f};
        auto s = samplesOf(r.process(a, 24000));
        // The last input sample is held back until the next buffer, which is why 0.3 comes out
        // first in the second call.
        QCOMPARE(s, (std::vector<qint16> {voiceSample(0.1f), voiceSample(0.2f)}));
        s = samplesOf(r.process(b, 24000));
        QCOMPARE(s, (std::vector<qint16> {voiceSample(0.3f), voiceSample(0.4f)}));
    }

    void downSamplingAverages()
    {
        VoiceResampler r;
        const std::vector<float> x {0.2f, 0.4f, 0.6f, 0.8f};
        // Each output is the mean of two inputs: (0.2 + 0.4) / 2 and (0.6 + 0.8) / 2.
        QCOMPARE(samplesOf(r.process(x, 48000)), (std::vector<qint16> {voiceSample(0.3f), voiceSample(0.7f)}));
        // An odd buffer leaves half an output sample for the next.
        QVERIFY(r.process(std::vector<float> {1.0f}, 48000).isEmpty());
        // The held 1.0 and this 0.0 average to 0.5; without the carried half, the sample would be
        // lost at the buffer's edge.
        QCOMPARE(samplesOf(r.process(std::vector<float> {0.0f}, 48000)), (std::vector<qint16> {voiceSample(0.5f)}));
    }

    void aRateChangeResetsTheState()
    {
        VoiceResampler r;
        r.process(std::vector<float> {1.0f}, 48000);
        // One 48 kHz sample is waiting for its partner. The change to 16 kHz must drop it, or old
        // audio would be mixed into the new stream.
        QCOMPARE(r.weight, 1.0);
        r.process(std::vector<float> {0.5f, 0.5f}, 16000);
        QCOMPARE(r.sourceRate, 16000.0);
        QCOMPARE(r.sum, 0.0f);
        QCOMPARE(r.weight, 0.0);
        QVERIFY(r.process({}, 16000).isEmpty());
        // A rate of zero yields no output.
        QVERIFY(r.process(std::vector<float> {0.5f}, 0).isEmpty());
    }

    void theSinkDeliversOnlyWhileLive()
    {
        VoiceMicSink sink;
        QSignalSpy chunks(&sink, &VoiceMicSink::chunk);
        const auto buffer = ramp(2400, 0.25f, 0.0f);
        sink.push(buffer, 48000);
        QCOMPARE(chunks.count(), 0);
        // The level is measured even while the sink is not live; only the delivery of chunks
        // waits.
        QCOMPARE(sink.level(), 0.25f);
        sink.setLive(true);
        sink.push(buffer, 48000);
        QCOMPARE(chunks.count(), 1);
        // 2400 samples at 48 kHz become 1200 at 24 kHz, two bytes each.
        QCOMPARE(chunks.at(0).at(0).toByteArray().size(), 2400);
        std::vector<float> nan(4, std::numeric_limits<float>::quiet_NaN());
        sink.push(nan, 48000);
        // A NaN must not stick in the level, where it would spoil later comparisons.
        QCOMPARE(sink.level(), 0.0f);
        sink.finish();
        sink.push(buffer, 48000);
        QCOMPARE(chunks.count(), 2); // the NaN buffer still yielded silence
        QVERIFY(sink.isFinished());
    }
};

QTEST_GUILESS_MAIN(TestVoiceClock)
#include "test_voice_clock.moc"
