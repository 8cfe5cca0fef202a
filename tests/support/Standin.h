#pragma once

// The stand-in service as a child process of a test, on ports the test chooses or free ones.

#include "Connection/Crypto.h"
#include "Protocol/PairingRecords.h"
#include "tests/support/PeerProcess.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>

#include <memory>

#include <csignal>
#include <sys/prctl.h>

namespace quorvel::test {

// A loopback port nothing listens on right now.
inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// One run of quorvel-standin. Stopping it kills that one process by its id and waits for it.
class Standin {
public:
    struct Setup {
        QByteArray script = "{}";
        QStringList extraArgs;
        quint16 wsPort = 0;
        quint16 controlPort = 0;
    };

    explicit Standin(QString folder) : m_folder(std::move(folder))
    {
        m_privateKey = crypto::x25519GeneratePrivateKey();
        m_publicKey = *crypto::x25519PublicKey(m_privateKey);
        QFile key(keyPath());
        if (key.open(QIODevice::WriteOnly))
            key.write(m_privateKey.toBase64() + '\n');
    }
    ~Standin() { stop(); }

    bool start(const Setup &setup)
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
        return m_wsPort != 0;
    }

    // SIGKILL: the service vanishes mid-whatever, as a crash or power loss would leave it.
    void kill()
    {
        if (!m_process)
            return;
        if (m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
        m_process.reset();
    }
    void stop() { kill(); }

    using Answer = ControlAnswer;
    // One request to the control port, waited for (at most ten seconds).
    Answer control(const QByteArray &method, const QString &path, const QJsonObject &body = {}) const
    {
        return controlRequest(m_controlPort, method, path, body);
    }
    // The same with the body as JSON text, sent as it is.
    Answer controlText(const QByteArray &method, const QString &path, const QByteArray &json) const
    {
        return controlRequestText(m_controlPort, method, path, json);
    }

    // The pairing record of this run as a paired computer: its WebSocket port, its key, the
    // token the tests' scripts accept, sealed.
    PairedDaemon record(const QString &id, const QString &name) const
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

    QString errors() const { return m_process ? QString::fromLocal8Bit(m_process->readAllStandardError()) : QString(); }
    quint16 wsPort() const { return m_wsPort; }
    quint16 controlPort() const { return m_controlPort; }
    qint64 pid() const { return m_process ? m_process->processId() : 0; }
    // Only with --relay-port among the extra arguments.
    quint16 relayPort() const { return m_relayPort; }
    QString keyPath() const { return m_folder + QStringLiteral("/identity.key"); }
    QString publicKeyBase64() const { return QString::fromLatin1(m_publicKey.toBase64()); }
    const QByteArray &publicKey() const { return m_publicKey; }

private:
    QString m_folder;
    QByteArray m_privateKey;
    QByteArray m_publicKey;
    std::unique_ptr<QProcess> m_process;
    quint16 m_wsPort = 0;
    quint16 m_controlPort = 0;
    quint16 m_relayPort = 0;
};

} // namespace quorvel::test
