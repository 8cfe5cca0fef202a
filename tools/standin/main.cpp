// quorvel-standin: a small stand-in for the background service, on loopback only, for the
// tests and for trying the application without the real service.

#include "Script.h"
#include "ServiceChannel.h"
#include "StandinService.h"
#include "WorkTrees.h"
#include "tools/voicestandin/VoiceTokens.h"

#include "Connection/Crypto.h"
#include "Protocol/WireCoding.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <cstdio>

using namespace quorvel::standin;

namespace {

// The identity file holds the 32-byte X25519 private key as one line of standard base64.
std::optional<Identity> loadOrCreateIdentity(const QString &path, QString *error)
{
    // An existing file is read, and a missing one is created with a new key. With no path the key
    // lives in memory, so the identity differs on each run. The public key is not stored but
    // derived at the end in all three cases.
    Identity identity;
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read the key file %1: %2").arg(path, file.errorString());
            return std::nullopt;
        }
        const auto key = quorvel::wire::parseBase64(QString::fromLatin1(file.readAll().trimmed()));
        // The length is checked after decoding, so valid base64 of the wrong size is refused too.
        // A damaged file stops the start instead of being overwritten, since a new key would
        // silently be a new identity.
        if (!key || key->size() != quorvel::crypto::kX25519KeySize) {
            *error = QStringLiteral("the key file %1 does not hold a base64 X25519 private key").arg(path);
            return std::nullopt;
        }
        identity.privateKey = *key;
    } else {
        identity.privateKey = quorvel::crypto::x25519GeneratePrivateKey();
        if (!path.isEmpty()) {
            const QString folder = QFileInfo(path).absolutePath();
            // A failure here shows up as a failed open below, which reports the path and the
            // reason.
            QDir().mkpath(folder);
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly)) {
                *error = QStringLiteral("cannot create the key file %1: %2").arg(path, file.errorString());
                return std::nullopt;
            }
            // Narrowed before the private key is written, so that the bytes are owner-only from
            // the start.
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            file.write(identity.privateKey.toBase64() + '\n');
            // Until this succeeds nothing exists under the final name, so an interrupted first
            // start leaves no half-written key to trip over next time.
            if (!file.commit()) {
                *error = QStringLiteral("cannot write the key file %1").arg(path);
                return std::nullopt;
            }
        }
    }
    const auto publicKey = quorvel::crypto::x25519PublicKey(identity.privateKey);
    if (!publicKey) {
        *error = QStringLiteral("cannot derive the public key");
        return std::nullopt;
    }
    identity.publicKey = *publicKey;
    return identity;
}

// On failure the target keeps its value. "65535" is accepted; "70000", "-1" and "ws" are refused.
// Zero passes because it asks the system for a free port.
bool readPort(const QString &text, quint16 *port)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value > 65535)
        return false;
    *port = quint16(value);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to exist before the parser processes its arguments and before sockets and timers are
    // made.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-standin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in for the Quorvel background service, on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption wsPort(QStringLiteral("ws-port"), QStringLiteral("WebSocket and /health port (0 picks a free one)."), QStringLiteral("port"), QStringLiteral("7788"));
    const QCommandLineOption controlPort(QStringLiteral("control-port"), QStringLiteral("Control interface port (0 picks a free one)."), QStringLiteral("port"), QStringLiteral("7789"));
    const QCommandLineOption script(QStringLiteral("script"), QStringLiteral("JSON file with the scripted sessions."), QStringLiteral("file"));
    const QCommandLineOption keyFile(QStringLiteral("key-file"), QStringLiteral("The service's X25519 identity; created when missing."), QStringLiteral("file"));
    // An ordinary option with a value, which the service reports as its own version; it is not
    // Qt's built-in version option, which prints and exits.
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("The version the service reports."), QStringLiteral("version"), QStringLiteral("0.1.10"));
    const QCommandLineOption stateDir(QStringLiteral("state-dir"), QStringLiteral("Folder for pairings kept between runs."), QStringLiteral("folder"));
    const QCommandLineOption noWelcome(QStringLiteral("no-welcome"), QStringLiteral("Never answer a hello (a service that hangs)."));
    const QCommandLineOption noPong(QStringLiteral("no-pong"), QStringLiteral("Never answer a ping (a service that stopped answering)."));
    const QCommandLineOption noRestart(QStringLiteral("no-restart"), QStringLiteral("Refuse restarts with cannot_restart (a service started by hand)."));
    const QCommandLineOption sharePort(QStringLiteral("share-port"), QStringLiteral("Port of the share-link pages (0 picks a free one)."), QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption foldersHome(QStringLiteral("folders-home"), QStringLiteral("The folder that \"~\" lists (default: the home folder)."), QStringLiteral("folder"));
    // Has no default, unlike the other ports: leaving it out means no relay at all, while 0 means
    // a relay on a free port.
    const QCommandLineOption relayPort(QStringLiteral("relay-port"), QStringLiteral("Also serve the relay's connect path on this port (0 picks a free one)."), QStringLiteral("port"));
    const QCommandLineOption noSealed(QStringLiteral("no-sealed"), QStringLiteral("Offer no sealed channel (an older service)."));
    const QCommandLineOption voiceSecret(QStringLiteral("voice-secret"), QStringLiteral("Secret shared with quorvel-voice-standin; created when missing."), QStringLiteral("file"));
    const QCommandLineOption voiceSeconds(QStringLiteral("voice-token-seconds"), QStringLiteral("Lifetime of a voice token."), QStringLiteral("seconds"), QStringLiteral("600"));
    const QCommandLineOption voiceOnce(QStringLiteral("voice-token-once"), QStringLiteral("Voice tokens are good for one connection."));
    const QCommandLineOption diffLines(QStringLiteral("diff-line-limit"), QStringLiteral("Diffs longer than this many lines are sent as too long."), QStringLiteral("lines"), QStringLiteral("50000"));
    parser.addOptions({ wsPort, controlPort, script, keyFile, version, stateDir, noWelcome, noPong, noRestart, sharePort, foldersHome, relayPort, noSealed, voiceSecret, voiceSeconds, voiceOnce });
    parser.addOption(diffLines);
    const QCommandLineOption without(QStringLiteral("without"), QStringLiteral("Leave this feature number out of the welcome (repeatable)."), QStringLiteral("name"));
    parser.addOption(without);
    const QCommandLineOption agentPace(QStringLiteral("agent-pace-ms"), QStringLiteral("Milliseconds of one step of a created session's scripted agent."), QStringLiteral("ms"), QStringLiteral("900"));
    parser.addOption(agentPace);
    const QCommandLineOption with(QStringLiteral("with"), QStringLiteral("Put this feature number in the welcome as 1 (repeatable)."), QStringLiteral("name"));
    parser.addOption(with);
    // For --help or an unknown option this prints and ends the program itself, so the code below
    // sees only options declared above. All of them must therefore be added before this call.
    parser.process(app);

    Options options;
    // Exit status 2 stands for arguments or files that cannot be used; status 1 is kept for a
    // failure to listen.
    if (!readPort(parser.value(wsPort), &options.wsPort) || !readPort(parser.value(controlPort), &options.controlPort)
        || !readPort(parser.value(sharePort), &options.sharePort)) {
        std::fprintf(stderr, "quorvel-standin: ports are numbers from 0 to 65535\n");
        return 2;
    }
    // Set only when the option was given, because port 0 is a real request and could not also mean
    // "no relay".
    if (parser.isSet(relayPort)) {
        quint16 port = 0;
        if (!readPort(parser.value(relayPort), &port)) {
            std::fprintf(stderr, "quorvel-standin: ports are numbers from 0 to 65535\n");
            return 2;
        }
        options.relayPort = port;
    }
    options.version = parser.value(version);
    options.stateDir = parser.value(stateDir);
    options.welcome = !parser.isSet(noWelcome);
    options.pong = !parser.isSet(noPong);
    options.restarts = !parser.isSet(noRestart);
    options.foldersHome = parser.value(foldersHome);
    options.sealed = !parser.isSet(noSealed);
    options.voiceTokenSeconds = parser.value(voiceSeconds).toInt();
    options.voiceTokenOnce = parser.isSet(voiceOnce);
    // Text that is not a number reads as 0, so it becomes a limit of 1, as do 0 and negative
    // numbers.
    options.diffLineLimit = std::max(1, parser.value(diffLines).toInt());
    // Both options may be repeated; values() returns every occurrence, where value() would give
    // just the last.
    options.without = parser.values(without);
    options.with = parser.values(with);
    // Kept between 1 ms and one minute: "0" becomes 1 and "90000" becomes 60000.
    options.agentPaceMs = std::clamp(parser.value(agentPace).toInt(), 1, 60000);

    Script loaded;
    // Lives until main returns, because destroying it deletes a temporary work folder that the
    // script's sessions point into. Being declared before the service, it is also destroyed after
    // it.
    WorkTreeFolder workTrees;
    if (parser.isSet(script)) {
        const QString path = parser.value(script);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "quorvel-standin: cannot read %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
            return 2;
        }
        QByteArray bytes = file.readAll();
        // The sample's git work trees are made first, so that the sessions can name them.
        if (QJsonDocument doc = QJsonDocument::fromJson(bytes); doc.isObject() && doc.object().contains(QLatin1String("workTrees"))) {
            // A changed copy, written back to bytes below because parseScript takes text. Input
            // that is not a JSON object skips this block and reaches parseScript untouched.
            QJsonObject top = doc.object();
            // This may be the first step to touch the state folder: creating the work trees
            // beneath it creates the folder too when it is missing.
            const QString made = makeWorkTrees(top, options.stateDir, workTrees);
            if (!made.isEmpty()) {
                std::fprintf(stderr, "quorvel-standin: %s\n", qPrintable(made));
                return 2;
            }
            bytes = QJsonDocument(top).toJson(QJsonDocument::Compact);
        }
        ScriptLoad load = parseScript(bytes);
        // A script that cannot be loaded ends the program, while warnings are printed with the
        // file's name and the start goes on.
        if (!load.script) {
            std::fprintf(stderr, "quorvel-standin: %s\n", qPrintable(load.error));
            return 2;
        }
        for (const QString &warning : load.warnings)
            std::fprintf(stderr, "quorvel-standin: %s: %s\n", qPrintable(path), qPrintable(warning));
        loaded = std::move(*load.script);
    }

    QString error;
    if (!options.stateDir.isEmpty()) {
        // Pairing tokens and the private key live here: the owner's eyes only.
        QDir().mkpath(options.stateDir);
        // Applied on every start, so a folder that already existed, or that the work trees have
        // just created, is narrowed as well.
        QFile::setPermissions(options.stateDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString keyPath = parser.value(keyFile);
    // A path given on the command line wins over the state folder. With neither, the path stays
    // empty and loadOrCreateIdentity saves nothing.
    if (keyPath.isEmpty() && !options.stateDir.isEmpty())
        keyPath = QDir(options.stateDir).filePath(QStringLiteral("identity.key"));
    auto identity = loadOrCreateIdentity(keyPath, &error);
    if (!identity) {
        std::fprintf(stderr, "quorvel-standin: %s\n", qPrintable(error));
        return 2;
    }

    QString secretPath = parser.value(voiceSecret);
    if (secretPath.isEmpty() && !options.stateDir.isEmpty())
        secretPath = QDir(options.stateDir).filePath(QStringLiteral("voice-secret"));
    if (!secretPath.isEmpty()) {
        const auto secret = loadVoiceSecret(secretPath, &error);
        if (!secret) {
            std::fprintf(stderr, "quorvel-standin: %s\n", qPrintable(error));
            return 2;
        }
        options.voiceSecret = *secret;
    } else {
        options.voiceSecret = QUuid::createUuid().toByteArray() + QUuid::createUuid().toByteArray();
    }

    // Options, script, identity and voice secret must all be complete by this point.
    StandinService service(options, std::move(loaded), *identity);
    if (!service.listen(&error)) {
        std::fprintf(stderr, "quorvel-standin: %s\n", qPrintable(error));
        return 1;
    }
    // Read from the service after it has started to listen, because a port given as 0 gets its
    // real number only then.
    QJsonObject listening { { QStringLiteral("wsPort"), service.wsPort() }, { QStringLiteral("controlPort"), service.controlPort() },
                            { QStringLiteral("sharePort"), service.sharePort() } };
    if (service.relayPort())
        listening.insert(QLatin1String("relayPort"), service.relayPort());
    // One line of JSON on standard output. Errors and warnings go to standard error, so a test can
    // take the first output line as the ports.
    const QByteArray ports = QJsonDocument(listening).toJson(QJsonDocument::Compact);
    std::fprintf(stdout, "%s\n", ports.constData());
    // Output into a pipe is buffered and exec does not return while the service runs; without the
    // flush a waiting test would not see the ports.
    std::fflush(stdout);
    return app.exec();
}
