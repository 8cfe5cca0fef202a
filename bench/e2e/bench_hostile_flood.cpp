// A service that sends faster than the window takes its frames: the assembled window against
// the stand-in (offscreen), one session's live terminal shown, and each of the stand-in's floods
// (/test/flood) sent at it as fast as the socket takes them: frames of an unknown type of
// 270,000 bytes, activity frames of 3 MB (4 MB messages once sealed) for a session never listed,
// 90 KB of dense colour terminal output into the shown terminal, and prompts for sessions never
// listed; then the floods of the socket itself, from a hostile peer in front of the stand-in
// (tests/flood/HostilePeer.h): pings whose pongs are never read, pongs nobody asked for, and a
// backlog of 3 MB activity frames, then a refused token, then the close. Reported per flood: how
// much the window's peak resident memory grew over what it held before, the connection's
// largest backlog, what was sent, how long the sender waited on a full socket, the rate the
// window took the frames at (sent bytes over the time from the start to the last frame taken),
// the longest the main thread worked without answering, and whether the link stayed up (for
// the refusal: whether it was taken, and how many hellos with the refused token followed). Then some of
// the frame kinds of the flood test (tests/flood/FloodFrames.h), each at the largest size a
// message may have, the frames that could pile up distinct: all of them with --all. Each flood in
// a process of its own.
//
//   bench_hostile_flood [--seconds S] [--all]
//   bench_hostile_flood --case noise|big|term|prompts|pings|pongs|refuse|"frames:<row>" --seconds S     one run

#include "tests/flood/FloodFrames.h"
#include "tests/flood/FloodWindow.h"
#include "tests/flood/SocketFloodWindow.h"
#include "StallWatch.h"
#include "UI/Typography.h"

#include "App/ProcessStart.h"
#include "Protocol/DaemonInfo.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

namespace {

struct Flood {
    const char *kind;
    int frameBytes;
    const char *what;
};

const Flood floods[] = {
    {"noise", 270000, "270,000-byte frames, unknown type"},
    {"big", 3000000, "3 MB activity frames (4 MB sealed)"},
    {"term", 90000, "90 KB dense colour terminal output"},
    {"prompts", 300, "prompts for unlisted sessions"},
    // The socket's own floods, from the hostile peer (no frame size of their own).
    {"pings", 0, "pings, their pongs never read"},
    {"pongs", 0, "pongs nobody asked for"},
    {"refuse", 0, "backlog, refused token, close"},
};

// The frame kinds run by default: those whose entries pile up, and the one-frame costs.
const char *const frameRows[] = {
    "activity, shown", "activity, shown, many entries", "activity, unlisted", "prompt, shown", "prompt, unlisted",
    "talk.entry, new each time", "groups of one-letter names", "screen, unlisted", "session.updated, shown", "comments",
};
constexpr int kFrameBytes = 3000000;

int runCase(int argc, char **argv, const QString &kind, double seconds)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toLocal8Bit());
    QDir(home.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home.path() + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", (home.path() + QStringLiteral("/run")).toLocal8Bit());
    // A session bus that leads nowhere: no keychain, no prompter.
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + home.path() + QStringLiteral("/no-session-bus")).toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QUORVEL_STANDIN", QUORVEL_STANDIN_PATH);
    // As the application's own start settles the process, its allocator among it.
    quorvel::prepareApplicationProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    quorvel::ui::loadFonts();
    int frameBytes = -1;
    for (const Flood &f : floods)
        if (kind == QLatin1String(f.kind))
            frameBytes = f.frameBytes;
    if (frameBytes == 0) {
        quorvel::test::SocketFloodWindow window;
        if (!window.open(home.path())) {
            std::fprintf(stderr, "the window, the stand-in or the peer did not come up\n");
            return 1;
        }
        const auto r = window.flood(kind, int(seconds));
        if (!r.failure.isEmpty()) {
            std::fprintf(stderr, "the flood did not run to its end: %s\n", qPrintable(r.failure));
            return 1;
        }
        const bool up = kind == QLatin1String("refuse") ? r.refused && r.refusedTokenSent == 0 : r.stayedConnected && r.inStep;
        std::printf("result %s %lld %lld %lld %lld %lld %lld %d %.0f %d\n", qPrintable(kind), r.peakKiB - r.beforeKiB, 0LL, r.frames, r.bytes,
                    r.waitedMs, 0LL, up ? 1 : 0, r.lateMs, r.refusedTokenSent);
        std::fflush(stdout);
        window.close();
        return 0;
    }
    QJsonObject more;
    QString floodKind = kind;
    if (kind.startsWith(QLatin1String("frames:"))) {
        for (const quorvel::test::Row &row : quorvel::test::floodFrames())
            if (row.name == kind.mid(7)) {
                more = {{QStringLiteral("template"), row.frame}, {QStringLiteral("pad"), row.pad}};
                frameBytes = kFrameBytes;
            }
        floodKind = QStringLiteral("frames");
    }
    quorvel::test::FloodWindow window;
    if (frameBytes < 0 || !window.open(home.path())) {
        std::fprintf(stderr, "the window or the stand-in did not come up\n");
        return 1;
    }
    if (QString frame = more.value(QLatin1String("template")).toString(); frame.contains(QLatin1String("@daemon"))) {
        QJsonObject daemon = quorvel::wire::Coding<quorvel::DaemonInfo>::encode(*window.link()->connectionState().daemon).toObject();
        daemon.insert(QStringLiteral("pad"), QStringLiteral("%pad"));
        more.insert(QStringLiteral("template"), frame.replace(QLatin1String("@daemon"), QString::fromUtf8(QJsonDocument(daemon).toJson(QJsonDocument::Compact))));
    }
    ::test::StallWatch watch;
    watch.start();
    const auto result = window.flood(floodKind, frameBytes, seconds, home.path() + QStringLiteral("/term.bytes"), more);
    watch.stop();
    if (!result) {
        std::fprintf(stderr, "the flood did not run to its end\n");
        return 1;
    }
    // One line: kind, KiB grown, backlog bytes, frames, bytes sent, ms waited, ms taken, still
    // connected, the longest ms the main thread worked without answering, hellos with a refused
    // token.
    std::printf("result - %lld %lld %lld %lld %lld %lld %d %.0f 0\n", result->peakKiB - result->beforeKiB, result->backlogPeak, result->frames,
                result->bytes, result->waitedMs, result->takenMs, result->stayedConnected ? 1 : 0, double(watch.longestBusyMs()));
    std::fflush(stdout);
    window.close();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (const auto peer = quorvel::test::runAsHostilePeer(argc, argv))
        return *peer;
    double seconds = 5;
    QString kind;
    bool all = false;
    for (int i = 1; i < argc; ++i)
        all = all || qstrcmp(argv[i], "--all") == 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--seconds") == 0)
            seconds = std::max(1.0, atof(argv[i + 1]));
        else if (qstrcmp(argv[i], "--case") == 0)
            kind = QString::fromLocal8Bit(argv[i + 1]);
    }
    if (!kind.isEmpty())
        return runCase(argc, argv, kind, seconds);

    QCoreApplication parent(argc, argv);
    int status = 0;
    std::printf("%-40s %10s %12s %8s %10s %10s %10s %5s %8s\n", "flood", "peak +MiB", "backlog MiB", "frames", "sent MB", "waited ms",
                "taken MB/s", "up", "late ms");
    std::vector<std::pair<QString, QString>> cases;
    for (const Flood &f : floods)
        cases.emplace_back(QString::fromLatin1(f.kind), QString::fromLatin1(f.what));
    if (all)
        for (const quorvel::test::Row &row : quorvel::test::floodFrames())
            cases.emplace_back(QStringLiteral("frames:") + row.name, row.name);
    else
        for (const char *row : frameRows)
            cases.emplace_back(QStringLiteral("frames:") + QLatin1String(row), QString::fromLatin1(row));
    for (const auto &[kind, what] : cases) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--case"), kind, QStringLiteral("--seconds"), QString::number(seconds)});
        if (!child.waitForFinished(600000) || child.exitCode() != 0)
            status = 1;
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> v = line.split(' ');
            if (v.size() < 11 || v[0] != "result")
                continue;
            const double taken = v[7].toDouble();
            // For the refusal, "up" says the refusal was taken and the token never sent again.
            const QByteArray up = v[8] == "1" ? QByteArray("yes") : v[10] != "0" ? "no, " + v[10] + " hellos" : QByteArray("no");
            std::printf("%-40s %10.1f %12.2f %8lld %10.1f %10lld %10.1f %5s %8.0f\n", qPrintable(what.left(40)), v[2].toDouble() / 1024.0,
                        v[3].toDouble() / 1048576.0, v[4].toLongLong(), v[5].toDouble() / 1e6, v[6].toLongLong(),
                        taken > 0 ? v[5].toDouble() / 1e3 / taken : 0.0, up.constData(), v[9].toDouble());
        }
        std::fflush(stdout);
    }
    return status;
}
