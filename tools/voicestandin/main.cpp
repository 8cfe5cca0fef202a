// quorvel-voice-standin: the realtime voice providers' stand-in on loopback, for the tests and
// for trying the command center's conversation without a provider.

#include "VoiceStandin.h"
#include "VoiceTokens.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>

#include <cstdio>

using namespace quorvel::standin;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in for the realtime voice providers, on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("WebSocket port (0: a free one)."), QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption control(QStringLiteral("control-port"), QStringLiteral("Port of the /test/ hooks (0: a free one)."), QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption secret(QStringLiteral("token-secret"), QStringLiteral("File of the secret shared with quorvel-standin."), QStringLiteral("file"));
    const QCommandLineOption audio(QStringLiteral("reply-audio"), QStringLiteral("Raw 16-bit mono 24 kHz PCM sent as every reply."), QStringLiteral("file"));
    const QCommandLineOption script(QStringLiteral("script"), QStringLiteral("JSON: heard, said, usage and toolCalls."), QStringLiteral("file"));
    const QCommandLineOption pace(QStringLiteral("pace-ms"), QStringLiteral("Milliseconds between 100 ms reply chunks."), QStringLiteral("ms"), QStringLiteral("100"));
    const QCommandLineOption level(QStringLiteral("speech-level"), QStringLiteral("RMS of a 20 ms frame that counts as speech."), QStringLiteral("rms"), QStringLiteral("600"));
    parser.addOptions({port, control, secret, audio, script, pace, level});
    // Ends the process itself for --help or an unknown option, so the code below sees only options
    // that parsed.
    parser.process(app);

    // Only prints and yields the exit code; each caller must return its result to stop.
    const auto fail = [](const QString &message) {
        std::fprintf(stderr, "quorvel-voice-standin: %s\n", qPrintable(message));
        return 2;
    };
    if (!parser.isSet(secret))
        return fail(QStringLiteral("--token-secret is required"));
    VoiceStandinOptions options;
    // Text that isn't a number reads as 0, which asks for a free port like the default does.
    options.port = quint16(parser.value(port).toUInt());
    options.controlPort = quint16(parser.value(control).toUInt());
    // At least 1 ms: 0, a negative number or unreadable text all become 1.
    options.paceMs = qMax(1, parser.value(pace).toInt());
    options.speechLevel = parser.value(level).toDouble();
    QString error;
    // May create the secret file, which then remains even if a later step fails.
    const auto key = loadVoiceSecret(parser.value(secret), &error);
    if (!key)
        return fail(error);
    options.secret = *key;
    if (parser.isSet(audio)) {
        QFile f(parser.value(audio));
        if (!f.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1").arg(f.fileName()));
        options.replyAudio = f.readAll();
    } else {
        // One second of silence: 24000 samples of two bytes are 48000 bytes, or ten 100 ms chunks
        // of 4800. At the default pace they take about a second, at --pace-ms 10 about a tenth of
        // that.
        options.replyAudio = QByteArray(24000 * 2, '\0');
    }
    if (parser.isSet(script)) {
        QFile f(parser.value(script));
        if (!f.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1").arg(f.fileName()));
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &parseError);
        // Broken JSON gives a null document, which isn't an object either, so this one test covers
        // both bad syntax and a valid file holding an array.
        if (!doc.isObject())
            return fail(QStringLiteral("%1 is not a JSON object: %2").arg(f.fileName(), parseError.errorString()));
        options.script = doc.object();
    }
    // The options are moved from here on, so read nothing from them below.
    VoiceStandin standin(std::move(options));
    if (!standin.listen(&error))
        return fail(error);
    // Printed after listen, since a port requested as 0 has its real number only then. A caller
    // can read this line to learn where to connect.
    std::printf("{\"port\":%u,\"controlPort\":%u}\n", standin.port(), standin.controlPort());
    std::fflush(stdout);
    return app.exec();
}
