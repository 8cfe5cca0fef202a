// Dictation's word error rate over 21 sentences spoken by espeak-ng into a private
// PulseAudio's pipe source, through the default audio input, pocketsphinx and Dictation; and
// the recognizer's real-time factor (decoding time over audio time) on the same audio fed
// to it directly. Needs pulseaudio, espeak-ng and sox (scripts/setup.sh).

#include "bench/support/CoreBenchMain.h"
#include "Features/Voice/Engine/SystemSpeech.h"
#include "Features/Voice/Model/Dictation.h"
#include "tests/voicedictation/PrivatePulse.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>


using namespace quorvel;

namespace {

// Speaks each sentence to a WAV file, turns it into raw samples and uses them twice: first
// straight into a recognizer of its own to time the decoding, then through the private sound
// server into Dictation to see which words come out. The heard words are compared with the spoken
// ones by edit distance, and errors, words and seconds are summed over all sentences before the
// ratios are taken. The sentences are lower case, without punctuation and with single spaces,
// because they are split at spaces and compared word for word.
const char *const kSentences[] = {
    "send the tests to the branch", "open the file and read it", "please run the build again",
    "what is the weather today", "the meeting starts at nine", "show me the last error",
    "stop the server now", "add a comment to the code", "the answer is forty two",
    "move the window to the left", "check the logs for warnings", "make the font a little bigger",
    "close all the other tabs", "start a new session here", "the test failed twice",
    "write a short summary", "delete the old branch", "call me when it is done",
    "turn the music down", "we need more time", "the plan looks good to me",
};

// The result is headerless 16-bit mono at 16 kHz, which the byte arithmetic of the caller relies
// on. The two files are overwritten by the next sentence, so the samples are returned in memory.
QByteArray speak(const QString &folder, const QString &sentence)
{
    const QString wav = folder + QStringLiteral("/s.wav");
    const QString raw = folder + QStringLiteral("/s.raw");
    QProcess::execute(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"), QStringLiteral("140"),
                                                       QStringLiteral("-w"), wav, sentence});
    QProcess::execute(QStringLiteral("sox"), {wav, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"), QStringLiteral("1"),
                                                 QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-e"), QStringLiteral("signed"),
                                                 QStringLiteral("-t"), QStringLiteral("raw"), raw});
    QFile f(raw);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Word-level edit distance.
int distance(const QStringList &a, const QStringList &b)
{
    // One row of the usual table is enough: row[j] is the cost of turning the words of a read so
    // far into the first j words of b. For "stop the server now" against "stop server now" it
    // starts as 0 1 2 3 and ends with 1, the dropped word.
    std::vector<int> row(size_t(b.size() + 1));
    for (int j = 0; j <= b.size(); ++j)
        row[size_t(j)] = j;
    for (int i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.size(); ++j) {
            // The old value is saved before it is overwritten, since the next column needs it as
            // its diagonal.
            const int up = row[size_t(j)];
            row[size_t(j)] = std::min({row[size_t(j)] + 1, row[size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    // With b empty this is row[0], the length of a, so a sentence that was not heard at all counts
    // every word as an error.
    return row[size_t(b.size())];
}

// Runs an event loop instead of sleeping, so that timers, signals and queued results are still
// delivered meanwhile.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_DictationWordErrorRate(benchmark::State &state)
{
    QTemporaryDir dir;
    test::PrivatePulse pulse(dir.filePath(QStringLiteral("pulse")));
    if (!test::PrivatePulse::isInstalled() || !pulse.start()) {
        state.SkipWithError("no private PulseAudio");
        return;
    }
    // Set before any capture is made, so that PulseAudio clients in this process connect to the
    // private server.
    qputenv("PULSE_SERVER", pulse.server().toUtf8());
    for (auto _ : state) {
        int errors = 0;
        int words = 0;
        double audioSeconds = 0;
        double decodeSeconds = 0;
        for (const char *sentence : kSentences) {
            const QString said = QString::fromLatin1(sentence);
            const QByteArray audio = speak(dir.path(), said);
            // 16,000 samples a second of two bytes each make 32,000 bytes a second.
            audioSeconds += double(audio.size()) / 32000.0;

            // Real-time factor: the recognizer alone, fed the same audio as fast as it takes it.
            {
                auto recognizer = makePocketsphinxRecognizer();
                bool final = false;
                // Results that are not final leave the flag alone, and once set it stays set.
                recognizer->onResult = [&](qint64, std::optional<QString>, bool isFinal) { final = final || isFinal; };
                QElapsedTimer clock;
                clock.start();
                recognizer->startTask(1);
                // Two bytes make one sample, scaled to -1 up to just under 1: -16384 becomes -0.5.
                std::vector<float> samples(static_cast<size_t>(audio.size() / 2));
                for (size_t i = 0; i < samples.size(); ++i)
                    samples[i] = float(reinterpret_cast<const qint16 *>(audio.constData())[i]) / 32768.0f;
                recognizer->append(samples, 16000);
                recognizer->endAudio();
                // Gives up after 20 seconds; the time waited then still counts as decoding time.
                while (!final && clock.elapsed() < 20000)
                    wait(5);
                decodeSeconds += double(clock.nsecsElapsed()) / 1e9;
            }

            auto *transcriber = new SpeechTranscriber(makePocketsphinxRecognizer(), makeSystemSpeechCapture());
            Dictation dictation(transcriber, nullptr);
            // The dictation becomes the transcriber's parent and deletes it at the end of each
            // sentence.
            transcriber->setParent(&dictation);
            dictation.click(QStringLiteral("bench"));
            // Half a second of silence before the speech and one second after it.
            const QByteArray padded = QByteArray(16000, '\0') + audio + QByteArray(32000, '\0');
            pulse.feed(padded, 16000, 50);
            dictation.now = [] { return 1e9; };
            dictation.click(QStringLiteral("bench"));
            // Waits at most about four seconds; without a text by then, the sentence is scored as
            // empty.
            for (int i = 0; i < 400 && !dictation.spoken().count(QStringLiteral("bench")); ++i)
                wait(10);
            // Skipping empty parts matters for an empty text, which would otherwise split into one
            // empty word.
            const auto heard = dictation.takeSpoken(QStringLiteral("bench")).value_or(QString()).toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QStringList reference = said.split(QLatin1Char(' '));
            errors += distance(reference, heard);
            words += int(reference.size());
        }
        state.counters["sentences"] = double(std::size(kSentences));
        state.counters["word_error_rate"] = double(errors) / double(words);
        state.counters["real_time_factor"] = decodeSeconds / audioSeconds;
    }
}

} // namespace

BENCHMARK(BM_DictationWordErrorRate)->Iterations(1)->Unit(benchmark::kSecond);

QUORVEL_CORE_BENCHMARK_MAIN()
