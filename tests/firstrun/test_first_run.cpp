// `bash scripts/run.sh`, exactly as the README gives it, in a home of its own with consent
// given: the set-up finds everything installed, the stand-in comes up, the application pairs
// with it and subscribes to its sessions, and stopping the script stops both.
//
// The application always looks on 127.0.0.1:7788; the test's network namespace of its own
// (tests/support/PrivateNetwork.h, entered by every test) keeps that port free whatever else
// runs on this computer. Where no namespace can be made, runs of this test take turns through
// a lock file.

#include "PrivateNetwork.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

QString commandOf(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
}

// Running, as opposed to gone or a zombie waiting to be reaped.
bool isRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.size() > close + 2 && text.at(close + 2) != 'Z' && text.at(close + 2) != 'X';
}

// Every process under `root`, by command name.
// Every process below `root`, or only its own children: the stand-in runs git now and then,
// and a child caught between its fork and its exec still bears the stand-in's name.
QMultiHash<QString, qint64> descendants(qint64 root, bool childrenOnly = false)
{
    QMultiHash<QString, qint64> found;
    QList<qint64> pending {root};
    while (!pending.isEmpty()) {
        const qint64 pid = pending.takeFirst();
        const QStringList tasks = QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &task : tasks) {
            QFile children(QStringLiteral("/proc/%1/task/%2/children").arg(pid).arg(task));
            if (!children.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &child : children.readAll().split(' ')) {
                bool ok = false;
                const qint64 id = child.trimmed().toLongLong(&ok);
                if (ok) {
                    found.insert(commandOf(id), id);
                    if (!childrenOnly)
                        pending << id;
                }
            }
        }
    }
    return found;
}

void writeScript(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

} // namespace

class FirstRunTest : public QObject {
    Q_OBJECT

    struct Answer {
        int status = 0; // 0: no answer
        QJsonObject body;
    };

    Answer get(quint16 port, const QString &path)
    {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)));
        request.setTransferTimeout(3000);
        QNetworkReply *reply = m_network.get(request);
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        Answer answer {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QJsonDocument::fromJson(reply->readAll()).object()};
        reply->deleteLater();
        return answer;
    }

    QNetworkAccessManager m_network;
    std::unique_ptr<QTemporaryDir> m_home;
    QProcess m_run;
    QList<qint64> m_children;
    int m_lock = -1;

private slots:
    void initTestCase()
    {
        m_network.setProxy(QNetworkProxy::NoProxy);
        if (!quorvel::test::inPrivateNetwork()) {
            qInfo("No private network here: waiting for other runs of this test to end.");
            m_lock = ::open("/tmp/quorvel-first-run.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            QVERIFY(m_lock >= 0);
            QCOMPARE(::flock(m_lock, LOCK_EX), 0);
            QVERIFY2(get(7788, QStringLiteral("/health")).status == 0, "Another service answers on 127.0.0.1:7788.");
        }
    }

    void cleanupTestCase()
    {
        if (m_lock >= 0)
            ::close(m_lock);
    }

    void cleanup()
    {
        // Whatever a failed check left behind, stopped by its process id.
        if (m_run.state() != QProcess::NotRunning) {
            m_children = descendants(m_run.processId()).values();
            ::kill(pid_t(m_run.processId()), SIGKILL);
            m_run.waitForFinished(10000);
        }
        for (qint64 pid : std::as_const(m_children))
            if (isRunning(pid))
                ::kill(pid_t(pid), SIGKILL);
        m_children.clear();
    }

    // The signals a terminal, a session's end or a process manager stop the script with.
    void startsStandinAndAppAndStopsBoth_data()
    {
        QTest::addColumn<int>("stopSignal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void startsStandinAndAppAndStopsBoth()
    {
        QFETCH(int, stopSignal);
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        const QString home = m_home->path();
        const QString shims = home + QStringLiteral("/shims");
        const QString calls = home + QStringLiteral("/installer-calls");
        for (const QString &dir : {QStringLiteral("/.config/Quorvel"), QStringLiteral("/.local/share"), QStringLiteral("/.local/state"),
                                   QStringLiteral("/.cache"), QStringLiteral("/run"), QStringLiteral("/shims")})
            QVERIFY(QDir().mkpath(home + dir));
        QVERIFY(QFile::setPermissions(home + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        {
            QFile settings(home + QStringLiteral("/.config/Quorvel/Quorvel.conf"));
            QVERIFY(settings.open(QIODevice::WriteOnly));
            settings.write("[General]\nquorvel.mac.allowed=true\n");
        }

        // Installers stand in for themselves and fail loudly: with everything installed, the
        // set-up must not call them. `npm ls`, the offline check, goes to the real npm.
        const QByteArray record = "echo \"$(basename \"$0\") $*\" >> '" + calls.toLocal8Bit() + "'\n";
        writeScript(shims + QStringLiteral("/apt-get"), "#!/bin/sh\n" + record + "exit 1\n");
        writeScript(shims + QStringLiteral("/apt"), "#!/bin/sh\n" + record + "exit 1\n");
        writeScript(shims + QStringLiteral("/sudo"), "#!/bin/sh\n" + record + "exit 1\n");
        const QString npm = QStandardPaths::findExecutable(QStringLiteral("npm"));
        if (!npm.isEmpty())
            writeScript(shims + QStringLiteral("/npm"),
                        "#!/bin/sh\nif [ \"$1\" = ls ]; then exec '" + npm.toLocal8Bit() + "' \"$@\"; fi\n" + record + "exit 1\n");

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_SESSION_TYPE"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        env.insert(QStringLiteral("QUORVEL_BUILD_DIR"), QStringLiteral(QUORVEL_BINARY_DIR));
        env.insert(QStringLiteral("PATH"), shims + u':' + env.value(QStringLiteral("PATH")));
        m_run.setProcessEnvironment(env);
        m_run.setWorkingDirectory(QStringLiteral(QUORVEL_SOURCE_DIR));
        m_run.setProcessChannelMode(QProcess::MergedChannels);
        m_run.setStandardOutputFile(home + QStringLiteral("/run.log"));
        // When the test dies, the script hears it and stops what it started.
        m_run.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_run.start(QStringLiteral("bash"), {QStringLiteral("scripts/run.sh")});
        QVERIFY(m_run.waitForStarted(10000));
        // What the script printed and which installers it called, for failure messages.
        const auto log = [&] {
            QFile output(home + QStringLiteral("/run.log"));
            QFile installers(calls);
            QByteArray text = output.open(QIODevice::ReadOnly) ? output.readAll() : QByteArray();
            if (installers.open(QIODevice::ReadOnly))
                text += "\ninstallers called:\n" + installers.readAll();
            return text;
        };

        // The set-up and an up-to-date build come first; a build that has work to do may take
        // minutes on a loaded machine.
        QSet<QString> subscribed;
        QJsonArray frames;
        QElapsedTimer clock;
        clock.start();
        while (subscribed.isEmpty() && m_run.state() == QProcess::Running && clock.elapsed() < 600000) {
            m_run.waitForFinished(500);
            frames = get(7789, QStringLiteral("/test/received")).body.value(QLatin1String("frames")).toArray();
            for (const QJsonValue &frame : std::as_const(frames))
                if (frame[QLatin1String("type")].toString() == QLatin1String("subscribe"))
                    subscribed.insert(frame[QLatin1String("sessionId")].toString());
        }
        QVERIFY2(m_run.state() == QProcess::Running, log().constData());
        QVERIFY2(!subscribed.isEmpty(), log().constData());

        // The stand-in is the script's own, and answers as the sample script's service.
        const QMultiHash<QString, qint64> started = descendants(m_run.processId(), true);
        QCOMPARE(started.values(QStringLiteral("quorvel-standin")).size(), 1);
        QCOMPARE(started.values(QStringLiteral("quorvel-desktop")).size(), 1);
        m_children = {started.value(QStringLiteral("quorvel-standin")), started.value(QStringLiteral("quorvel-desktop"))};
        const Answer health = get(7788, QStringLiteral("/health"));
        QCOMPARE(health.status, 200);
        QCOMPARE(health.body.value(QLatin1String("name")).toString(), QStringLiteral("Stand-in"));

        // Paired: a pairing, then a hello with the token the application stored for this service.
        QStringList types;
        for (const QJsonValue &frame : std::as_const(frames))
            types << frame[QLatin1String("type")].toString();
        QVERIFY2(types.indexOf(QStringLiteral("pair")) >= 0, qPrintable(types.join(u' ')));
        QVERIFY2(types.indexOf(QStringLiteral("hello")) > types.indexOf(QStringLiteral("pair")), qPrintable(types.join(u' ')));
        QFile pairingFile(home + QStringLiteral("/.local/share/Quorvel/pairing.json"));
        QVERIFY(pairingFile.open(QIODevice::ReadOnly));
        const QJsonObject pairing = QJsonDocument::fromJson(pairingFile.readAll()).object();
        QCOMPARE(pairing.value(QLatin1String("id")), health.body.value(QLatin1String("id")));
        QCOMPARE(frames.at(types.lastIndexOf(QStringLiteral("hello")))[QLatin1String("token")], pairing.value(QLatin1String("token")));

        // It shows the sample sessions: what it subscribed to is theirs.
        QFile sample(QStringLiteral(QUORVEL_SOURCE_DIR "/tools/standin/sample-sessions.json"));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        QSet<QString> sampleIds;
        for (const QJsonValue &s : QJsonDocument::fromJson(sample.readAll())[QLatin1String("sessions")].toArray())
            sampleIds.insert(s[QLatin1String("session")][QLatin1String("id")].toString());
        QVERIFY2(sampleIds.contains(subscribed), qPrintable(QStringList(subscribed.values()).join(u' ')));

        // Stopping the script stops both.
        QCOMPARE(::kill(pid_t(m_run.processId()), stopSignal), 0);
        QVERIFY(m_run.waitForFinished(30000));
        for (qint64 pid : std::as_const(m_children))
            QTRY_VERIFY2_WITH_TIMEOUT(!isRunning(pid), qPrintable(QStringLiteral("%1 (%2) still runs").arg(pid).arg(commandOf(pid))), 10000);
        QCOMPARE(get(7788, QStringLiteral("/health")).status, 0);

        QVERIFY2(!QFile::exists(calls), log().constData());
    }
};

QTEST_GUILESS_MAIN(FirstRunTest)

#include "test_first_run.moc"
