#pragma once

// The stand-in service as a child process of a test, on ports the test chooses or free ones.

#include "Protocol/PairingRecords.h"
#include "tests/support/PeerProcess.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;

namespace quorvel::test {

// A loopback port nothing listens on, kept for this process until it ends: a peer started on it
// later finds it free.
quint16 freePort();

// A stand-in script: the daemon record ("Studio", id "studio" where it names none), the token
// "dev-token", and each session as a scripted entry.
QJsonObject serviceScript(QJsonObject daemon, const QJsonArray &sessions);

// One run of quorvel-standin. Stopping it kills that one process by its id and waits for it.
class Standin {
public:
    struct Setup {
        QByteArray script = "{}";
        QStringList extraArgs;
        quint16 wsPort = 0;
        quint16 controlPort = 0;
    };

    explicit Standin(QString folder);
    ~Standin();

    bool start(const Setup &setup);

    // SIGKILL: the service vanishes mid-whatever, as a crash or power loss would leave it.
    void kill();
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
    PairedDaemon record(const QString &id, const QString &name) const;

    QString errors() const;
    quint16 wsPort() const { return m_wsPort; }
    quint16 controlPort() const { return m_controlPort; }
    qint64 pid() const;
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
