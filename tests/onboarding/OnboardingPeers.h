#pragma once

// The stand-ins a walk-through test starts: the release feed with its archive, a Homebrew
// that installs from it, and the environment the installer and the relay switch run in.

#include "App/Application.h"
#include "Features/Onboarding/Model/HelperInstaller.h"
#include "Features/System/Model/SettingsStore.h"
#include "tests/support/Standin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTest>

#include <QCoro/QCoroTask>

#include <csignal>
#include <sys/prctl.h>

namespace quorvel::test {

inline QString sourceRoot() { return QStringLiteral(QUORVEL_SOURCE_ROOT); }

// Runs a coroutine to its end on this thread's event loop.
inline void awaitTask(QCoro::Task<> task)
{
    bool done = false;
    [](QCoro::Task<> t, bool &d) -> QCoro::Task<> {
        co_await std::move(t);
        d = true;
    }(std::move(task), done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// An application state's environment for one case: no settings left from an earlier case,
// a folder of its own, a watcher that looks often, the service on the given ports.
inline Application::Environment freshEnvironment(const QString &folder, quint16 ws, quint16 control)
{
    for (const QString &key : SettingsStore::standard()->keys())
        SettingsStore::standard()->remove(key);
    Application::Environment environment = Application::Environment::standard();
    environment.folder = folder;
    QDir().mkpath(folder);
    environment.underTest = true;
    environment.watchPeriod = std::chrono::milliseconds(100);
    environment.daemon.port = ws;
    environment.daemon.controlPort = control;
    return environment;
}

// A test hook of the stand-in service: a JSON POST on its control port, awaited.
inline void post(QNetworkAccessManager &net, quint16 port, const QString &path, const QByteArray &body)
{
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = net.post(request, body);
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
    reply->deleteLater();
}

// The texts a view shows.
inline QStringList texts(QWidget *w)
{
    QStringList out;
    for (auto *l : w->findChildren<QLabel *>())
        if (l->isVisibleTo(w) && !l->text().isEmpty())
            out << l->text();
    return out;
}

class ReleaseFeed {
public:
    // `folder` gets the archive and the Homebrew prefix.
    bool start(const QString &folder, bool tamper, QStringList extra = {})
    {
        m_folder = folder;
        const QString archive = folder + QStringLiteral("/quorvel.tar.gz");
        if (QProcess::execute(QStringLiteral("tar"), {QStringLiteral("czf"), archive, QStringLiteral("-C"),
                                                      sourceRoot() + QStringLiteral("/tools/homebrew/archive"), QStringLiteral("bin")})
            != 0)
            return false;
        m_process = std::make_unique<QProcess>();
        m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        QStringList args {sourceRoot() + QStringLiteral("/tools/homebrew/release_feed.py"), QStringLiteral("--archive"), archive};
        if (tamper)
            args << QStringLiteral("--tamper");
        args << extra;
        m_process->start(QStringLiteral("/usr/bin/python3"), args);
        if (!m_process->waitForStarted(5000) || !m_process->waitForReadyRead(10000))
            return false;
        const QByteArray line = m_process->readLine().trimmed();
        m_port = line.startsWith("listening ") ? line.mid(10).toInt() : 0;
        // The Homebrew stand-in, at the one place the installer is told to look.
        QDir().mkpath(folder + QStringLiteral("/linuxbrew/bin"));
        QFile::remove(brew());
        QFile::copy(sourceRoot() + QStringLiteral("/tools/homebrew/brew"), brew());
        QFile(brew()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        HelperInstaller::homebrewPlaces() = {brew()};
        return m_port != 0;
    }
    ~ReleaseFeed() { stop(); }
    void stop()
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
        m_process.reset();
    }
    QString brew() const { return m_folder + QStringLiteral("/linuxbrew/bin/brew"); }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    int port() const { return m_port; }

private:
    QString m_folder;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
};

// The service the archive's tool starts, stopped by the id it wrote down.
inline void stopStartedService(const QString &pidFile)
{
    QFile f(pidFile);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const qint64 pid = f.readAll().trimmed().toLongLong();
    if (pid > 0)
        ::kill(pid_t(pid), SIGKILL);
    QFile::remove(pidFile);
}

} // namespace quorvel::test
