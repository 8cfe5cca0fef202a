#include "Standin.h"

#include "Connection/Crypto.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::test {

namespace {

// The kernel's range for ports it picks itself: bind(0) and the local end of every connect().
std::pair<int, int> ephemeralPorts()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> bounds = range.readAll().simplified().split(' ');
        bool lowOk = false, highOk = false;
        if (bounds.size() == 2) {
            const int low = bounds[0].toInt(&lowOk), high = bounds[1].toInt(&highOk);
            if (lowOk && highOk && 0 < low && low <= high && high <= 65535)
                return {low, high};
        }
    }
    return {32768, 60999};
}

// Ports handed out by this process: their lock files, held open until it ends and removed then.
// Where they come from is read once: outside the kernel's own range.
struct HeldPorts {
    std::mutex mutex;
    int first = 0;
    int count = 0;
    QByteArray folder;
    std::vector<std::pair<int, QByteArray>> held;
};

HeldPorts &heldPorts()
{
    static HeldPorts *ports = [] {
        auto *p = new HeldPorts;
        const auto [low, high] = ephemeralPorts();
        p->first = low > 11024 ? low - 10000 : high + 1;
        p->count = low > 11024 ? 10000 : 65535 - high;
        // The test's own temporary folder (TMPDIR, set before main), which its children share.
        p->folder = QFile::encodeName(QDir::tempPath() + QStringLiteral("/quorvel-test-ports"));
        ::mkdir(p->folder.constData(), 01777);
        // Before the test's own check of its temporary folder, which was registered first.
        std::atexit([] {
            HeldPorts &h = heldPorts();
            for (const auto &[fd, path] : h.held) {
                ::unlink(path.constData());
                ::close(fd);
            }
            ::rmdir(h.folder.constData());
        });
        return p;
    }();
    return *ports;
}

} // namespace

quint16 freePort()
{
    // Handed out from outside the kernel's own range, where neither bind(0) nor a connect()'s
    // own end takes a port, and held by a lock on its file until this process ends: a peer the
    // test starts on it later finds it free. The folder is the test's own (its children share
    // it), so a test and the runs of its cases it starts are never handed one port twice; other
    // tests have a network of their own.
    HeldPorts &ports = heldPorts();
    std::lock_guard guard(ports.mutex);
    const int start = int(QRandomGenerator::global()->bounded(quint32(std::max(1, ports.count))));
    for (int i = 0; i < ports.count; ++i) {
        const int port = ports.first + (start + i) % ports.count;
        const QByteArray path = ports.folder + '/' + QByteArray::number(port);
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            continue;
        // A file its holder removed as it ended, between this open and the lock, holds nothing.
        struct stat opened {}, named {};
        QTcpServer probe;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &opened) != 0 || ::stat(path.constData(), &named) != 0
            || opened.st_ino != named.st_ino || !probe.listen(QHostAddress::LocalHost, quint16(port))) {
            ::close(fd);
            continue;
        }
        ports.held.emplace_back(fd, path);
        return quint16(port);
    }
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QJsonObject serviceScript(QJsonObject daemon, const QJsonArray &sessions)
{
    if (!daemon.contains(QLatin1String("name")))
        daemon.insert(QLatin1String("name"), QStringLiteral("Studio"));
    if (!daemon.contains(QLatin1String("id")))
        daemon.insert(QLatin1String("id"), QStringLiteral("studio"));
    QJsonArray scripted;
    for (const QJsonValue &s : sessions)
        scripted.append(QJsonObject {{QStringLiteral("session"), s}});
    return {{QStringLiteral("daemon"), daemon}, {QStringLiteral("tokens"), QJsonArray {QStringLiteral("dev-token")}},
            {QStringLiteral("sessions"), scripted}};
}

Standin::Standin(QString folder) : m_folder(std::move(folder))
{
    m_privateKey = crypto::x25519GeneratePrivateKey();
    m_publicKey = *crypto::x25519PublicKey(m_privateKey);
    QFile key(keyPath());
    if (key.open(QIODevice::WriteOnly))
        key.write(m_privateKey.toBase64() + '\n');
}

Standin::~Standin() { stop(); }

bool Standin::start(const Setup &setup)
{
    stop();
    QFile script(m_folder + QStringLiteral("/script.json"));
    if (!script.open(QIODevice::WriteOnly))
        return false;
    script.write(setup.script);
    script.close();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->setReadChannel(QProcess::StandardOutput);
    QStringList args { QStringLiteral("--ws-port"), QString::number(setup.wsPort), QStringLiteral("--control-port"), QString::number(setup.controlPort),
                       QStringLiteral("--script"), script.fileName(), QStringLiteral("--key-file"), keyPath(),
                       QStringLiteral("--state-dir"), m_folder + QStringLiteral("/state") };
    args << setup.extraArgs;
    // A test that crashes takes its stand-in with it, rather than leaving it running.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process->start(QString::fromLocal8Bit(qgetenv("QUORVEL_STANDIN")), args);
    if (!m_process->waitForStarted(5000))
        return false;
    const QJsonObject ports = readPortsLine(*m_process);
    m_wsPort = quint16(ports.value(QLatin1String("wsPort")).toInt());
    m_controlPort = quint16(ports.value(QLatin1String("controlPort")).toInt());
    m_relayPort = quint16(ports.value(QLatin1String("relayPort")).toInt());
    if (m_wsPort == 0) {
        // Said here, since the test only learns that the start failed.
        qWarning("The stand-in did not say its ports (%s, exit code %d): %s", m_process->state() == QProcess::Running ? "running" : "ended",
                 m_process->state() == QProcess::Running ? 0 : m_process->exitCode(), qPrintable(errors().trimmed()));
        return false;
    }
    return true;
}

void Standin::kill() { stopPeer(m_process); }

PairedDaemon Standin::record(const QString &id, const QString &name) const
{
    PairedDaemon d;
    d.id = id;
    d.name = name;
    d.host = QStringLiteral("127.0.0.1");
    d.port = m_wsPort;
    d.token = QStringLiteral("dev-token");
    d.key = publicKeyBase64();
    d.e2e = true;
    return d;
}

QString Standin::errors() const { return m_process ? QString::fromLocal8Bit(m_process->readAllStandardError()) : QString(); }

qint64 Standin::pid() const { return m_process ? m_process->processId() : 0; }

} // namespace quorvel::test
