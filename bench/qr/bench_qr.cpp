// Reading QR codes from camera frames: one 1280x720 frame with a code on a noisy picture, and
// one without any code. The camera examines at most four frames a second, so a decode has a
// budget of 250 ms; the ratio of the two tells what finding nothing costs against finding one.

#include "Features/Pairing/Views/QRCode.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

QImage noisyFrame()
{
    QImage frame(1280, 720, QImage::Format_RGB32);
    QRandomGenerator noise(11);
    for (int y = 0; y < frame.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            const int v = 80 + int(noise.bounded(100));
            line[x] = qRgb(v, v, v);
        }
    }
    return frame;
}

QImage frameWithCode()
{
    QImage frame = noisyFrame();
    const auto code = quorvel::qrCodeImage(QStringLiteral("quorvel://pair?v=1&id=standin-0123456789ab&n=Studio&k=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA&s=abcdefghijklmnopqrstuv&p=7788&h=192.168.1.20"));
    QPainter p(&frame);
    p.translate(760, 380);
    p.rotate(12);
    p.drawImage(QRect(-150, -150, 300, 300), *code);
    return frame;
}

void decodeWithCode(benchmark::State &state)
{
    const QImage frame = frameWithCode();
    for (auto _ : state)
        benchmark::DoNotOptimize(quorvel::qrTexts(frame));
    state.SetLabel(quorvel::qrTexts(frame).isEmpty() ? "code NOT found" : "code found");
}

void decodeWithoutCode(benchmark::State &state)
{
    const QImage frame = noisyFrame();
    for (auto _ : state)
        benchmark::DoNotOptimize(quorvel::qrTexts(frame));
}

BENCHMARK(decodeWithCode)->Unit(benchmark::kMillisecond);
BENCHMARK(decodeWithoutCode)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
