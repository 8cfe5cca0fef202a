#pragma once

// A private PulseAudio server for one test: a null sink (whose monitor carries what was
// played) and a pipe source fed from a file, on a socket of its own. Started and stopped by
// its process id; the server lives only as long as the test.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <memory>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace quorvel::test {

class PrivatePulse {
public:
    explicit PrivatePulse(QString folder) : m_folder(std::move(folder)) {}
    ~PrivatePulse() { stop(); }

    static bool isInstalled() { return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty(); }

    // `sourceRate` is the pipe source's rate; the sink runs at 48 kHz. `extra` holds further
    // lines of the server's script (more sources or sinks).
    bool start(int sourceRate = 16000, const QString &extra = {})
    {
        QDir().mkpath(m_folder);
        QFile config(m_folder + QStringLiteral("/pulse.pa"));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write(QStringLiteral("load-module module-native-protocol-unix socket=%1 auth-anonymous=1\n"
                                    "load-module module-null-sink sink_name=out rate=48000 channels=2\n"
                                    "load-module module-pipe-source source_name=mic file=%2 format=s16le rate=%3 channels=1\n"
                                    "set-default-source mic\nset-default-sink out\n")
                         .arg(socket(), fifo())
                         .arg(sourceRate)
                         .toUtf8()
            + extra.toUtf8());
        config.close();
        m_process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_folder);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_folder);
        m_process->setProcessEnvironment(env);
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process->start(QStringLiteral("pulseaudio"), {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                                                           QStringLiteral("--exit-idle-time=-1"), QStringLiteral("-F"), config.fileName()});
        if (!m_process->waitForStarted(5000))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            if (QFile::exists(socket()) && QFile::exists(fifo()))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    void stop()
    {
        if (!m_process)
            return;
        m_process->kill();
        m_process->waitForFinished(5000);
        m_process.reset();
    }

    QString server() const { return QStringLiteral("unix:") + socket(); }
    QString socket() const { return m_folder + QStringLiteral("/native"); }
    QString fifo() const { return m_folder + QStringLiteral("/mic.fifo"); }
    const QString &folder() const { return m_folder; }

    // Writes 16-bit mono PCM at `rate` into the pipe source, a tenth of a second every
    // `stepMs`; gives up rather than block when the source is not being read. True when all
    // of it went in.
    bool feed(const QByteArray &pcm, int rate, int stepMs = 100) const
    {
        const int fd = ::open(QFile::encodeName(fifo()).constData(), O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        const qsizetype step = rate / 10 * 2;
        qsizetype at = 0;
        QElapsedTimer clock;
        clock.start();
        while (at < pcm.size() && clock.elapsed() < 30000) {
            const ssize_t n = ::write(fd, pcm.constData() + at, size_t(std::min(step, pcm.size() - at)));
            if (n > 0)
                at += n;
            QEventLoop loop;
            QTimer::singleShot(stepMs, &loop, &QEventLoop::quit);
            loop.exec();
        }
        ::close(fd);
        return at == pcm.size();
    }
    // Runs pactl against this server; true when it succeeded, with what it printed in `output`.
    bool pactl(const QStringList &args, QByteArray *output = nullptr) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), server());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("pactl"), args);
        const bool ran = p.waitForFinished(10000) && p.exitCode() == 0;
        if (output)
            *output = p.readAllStandardOutput();
        return ran;
    }
    // How many recording streams the server has open: a microphone in use.
    int recordings() const
    {
        QByteArray listed;
        if (!pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")}, &listed))
            return -1;
        return int(listed.trimmed().isEmpty() ? 0 : listed.trimmed().count('\n') + 1);
    }

private:
    QString m_folder;
    std::unique_ptr<QProcess> m_process;
};

} // namespace quorvel::test
