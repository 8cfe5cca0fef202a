#include "Standin.h"

#include "Connection/Crypto.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>

#include <csignal>
#include <sys/prctl.h>

namespace quorvel::test {

quint16 freePort()
{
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
