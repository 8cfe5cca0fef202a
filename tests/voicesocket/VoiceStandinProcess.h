#pragma once

// The voice providers' stand-in as a child process of a test, killed by its id with the test.

#include "tests/support/PeerProcess.h"
#include "tools/voicestandin/VoiceTokens.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <memory>

#include <csignal>
#include <sys/prctl.h>

namespace quorvel::test {

class VoiceStandinProcess {
public:
    struct Setup {
        QStringList extraArgs;
        QJsonObject script;
    };

    // `secretPath` is shared with the stand-in service when a test runs both.
    explicit VoiceStandinProcess(QString folder, QString secretPath = {})
        : m_folder(std::move(folder)), m_secretPath(secretPath.isEmpty() ? m_folder + QStringLiteral("/voice-secret") : secretPath)
    {
        QString error;
        m_secret = standin::loadVoiceSecret(m_secretPath, &error).value_or(QByteArray());
    }
    ~VoiceStandinProcess() { stop(); }

    bool start(const Setup &setup = {})
    {
        stop();
        QStringList args {QStringLiteral("--token-secret"), m_secretPath};
        if (!setup.script.isEmpty()) {
            QFile script(m_folder + QStringLiteral("/voice-script.json"));
            if (!script.open(QIODevice::WriteOnly))
                return false;
            script.write(QJsonDocument(setup.script).toJson());
            args << QStringLiteral("--script") << script.fileName();
        }
        args << setup.extraArgs;
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::SeparateChannels);
        m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process->start(QStringLiteral(QUORVEL_VOICE_STANDIN), args);
        if (!m_process->waitForStarted(5000))
            return false;
        const QJsonObject ports = readPortsLine(*m_process);
        m_port = quint16(ports.value(QLatin1String("port")).toInt());
        m_controlPort = quint16(ports.value(QLatin1String("controlPort")).toInt());
        return m_port != 0;
    }

    // False once the stand-in has ended by itself (a crash shows here, not as a time-out).
    bool isRunning() const { return m_process && m_process->state() == QProcess::Running; }

    void stop() { stopPeer(m_process); }

    // One request to the /test/ hooks, waited for (at most ten seconds).
    QJsonObject control(const QByteArray &method, const QString &path, const QJsonObject &body = {}) const
    {
        return controlRequest(m_controlPort, method, path, body).body;
    }

    // A token as the stand-in service mints it.
    QString token(const QString &provider, bool once = false, int seconds = 600) const
    {
        return standin::mintVoiceToken(m_secret, {provider, QDateTime::currentDateTimeUtc().addSecs(seconds), once,
                                                     QString::number(++m_minted)});
    }

    QString base() const { return QStringLiteral("ws://127.0.0.1:%1").arg(m_port); }
    quint16 port() const { return m_port; }

private:
    QString m_folder;
    QString m_secretPath;
    QByteArray m_secret;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    quint16 m_controlPort = 0;
    mutable int m_minted = 0;
};

} // namespace quorvel::test
