// The assembled application's start with the desktop's keyring, consent given: a private
// session bus with gnome-keyring's Secret Service and a keyring prompter of the test's own that
// counts each password prompt and answers none, as a person who has not looked up yet. With no
// default collection (a fresh keyring folder) the start reaches the window and pairs, and the
// pairing's saves keep the token in the 0600 file, with no prompt; with this computer's token in
// the keychain and the collection then locked, the start still reaches the window within a few
// seconds, with no prompt, pairing again. GDBus and libsecret keep the first session bus of a
// process, so each case runs in a process of its own: the test runs itself once per case.

#include "../application/ApplicationPeers.h"
#include "GnomeKeyring.h"
#include "KeyringPrompter.h"
#include "CaseInChild.h"
#include "PrivateBus.h"
#include "TestApplication.h"

#include "App/Application.h"
#include "App/Runtime.h"
#include "App/ApplicationParts.h"
#include "App/MainWindow.h"
#include "Features/Onboarding/Model/OnboardingSettings.h"
#include "Features/Pairing/Model/PairingStore.h"
#include "Features/System/Model/SettingsStore.h"
#include "Link/MacLink.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QJsonObject fileRecord(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

QJsonObject sessionRecord()
{
    return {{QStringLiteral("id"), QStringLiteral("s1")}, {QStringLiteral("name"), QStringLiteral("s1")},
            {QStringLiteral("agent"), QStringLiteral("claude")}, {QStringLiteral("cwd"), QStringLiteral("/home/ada/s1")},
            {QStringLiteral("status"), QStringLiteral("idle")}, {QStringLiteral("statusSince"), QStringLiteral("now-1m")},
            {QStringLiteral("lastLine"), QString()}, {QStringLiteral("createdAt"), QStringLiteral("now-1h")}};
}

} // namespace

class KeyringCases : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    PrivateBus m_bus;
    std::unique_ptr<KeyringPrompter> m_prompter;
    GnomeKeyring m_keyring;
    std::unique_ptr<StandinProcess> m_service;
    std::optional<Application::Environment> m_environment;
    std::unique_ptr<Application> m_state;
    std::unique_ptr<AppWindows> m_app;

    QString pairingPath() const { return m_environment->folder + QStringLiteral("/pairing.json"); }

    void launch()
    {
        SettingsStore::standard()->setBool(settings::onboarded.key(), true);
        installApplicationParts();
        m_state = std::make_unique<Application>(*m_environment);
        m_app = std::make_unique<AppWindows>(m_state.get());
        m_app->mainWindow()->show();
        m_app->launch();
    }
    // The window shows this computer's sessions.
    bool reachedTheWindow() const
    {
        MacLink *link = m_state->links().localLink();
        return m_state->runtime().phase().isReady() && link && link->isConnected() && link->sessions().size() == 1
            && m_app->mainWindow()->isVisible();
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())
            QSKIP("gnome-keyring is not installed (scripts/setup.sh installs it)");
        QVERIFY(m_dir.isValid());
        ui::loadFonts();
        QVERIFY(m_bus.start(m_dir.filePath(QStringLiteral("bus")), false));
        m_prompter = std::make_unique<KeyringPrompter>(m_bus.address());
        QVERIFY(m_prompter->start());
        const QJsonObject script {{QStringLiteral("daemon"), QJsonObject {{QStringLiteral("id"), QStringLiteral("standin-app")},
                                                                          {QStringLiteral("name"), QStringLiteral("Desk")}}},
                                  {QStringLiteral("tokens"), QJsonArray {QStringLiteral("dev-token")}},
                                  {QStringLiteral("sessions"), QJsonArray {QJsonObject {{QStringLiteral("session"),
                                                                                         sessionRecord()}}}}};
        QDir().mkpath(m_dir.filePath(QStringLiteral("run")));
        m_environment = startStandinFor(m_dir.filePath(QStringLiteral("run")), QStringLiteral("0.2.0"), script, m_service);
        QVERIFY(m_environment);
        QDir().mkpath(m_environment->folder);
    }
    void cleanupTestCase()
    {
        m_app.reset();
        if (m_state)
            QVERIFY(endApplication(m_state));
        m_service.reset();
        m_keyring.stop();
        m_prompter.reset();
        m_bus.stop();
    }

    // A fresh keyring folder: no default collection, which a store would make by asking for its
    // password. The start pairs and its saves keep the token in the file.
    void noDefaultCollection()
    {
        QVERIFY(m_keyring.start(false));
        launch();
        QTRY_VERIFY_WITH_TIMEOUT(reachedTheWindow(), 15000);
        // The welcome saves the pairing once more.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pairingPath()) && PairingStore::pendingSaves() == 0, 10000);
        QTest::qWait(1500);
        QTRY_COMPARE(PairingStore::pendingSaves(), 0);
        QVERIFY2(m_prompter->prompts.isEmpty(), qPrintable(m_prompter->prompts.join(u' ')));
        QVERIFY(!fileRecord(pairingPath()).value(QLatin1String("token")).toString().isEmpty());
        QCOMPARE(modeOf(pairingPath()), mode_t(0600));
    }

    // This computer's token in the keychain, the collection then locked: reading it would ask to
    // unlock. The start goes on within a few seconds, pairing again, and asks nothing.
    void lockedCollection()
    {
        QVERIFY(m_keyring.start(true));
        PairingStore store {pairingPath()};
        store.save(m_service->standin().record(QStringLiteral("standin-app"), QStringLiteral("Desk")));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pairingPath()) && PairingStore::pendingSaves() == 0, 10000);
        QVERIFY2(!fileRecord(pairingPath()).contains(QLatin1String("token")), "the token went to the unlocked keychain");
        QVERIFY(m_keyring.lock());
        QTRY_VERIFY(m_keyring.isLocked());

        launch();
        QTRY_VERIFY_WITH_TIMEOUT(reachedTheWindow(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(PairingStore::pendingSaves() == 0 && fileRecord(pairingPath()).contains(QLatin1String("token")), 10000);
        QTest::qWait(1500);
        QVERIFY2(m_prompter->prompts.isEmpty(), qPrintable(m_prompter->prompts.join(u' ')));
        QCOMPARE(modeOf(pairingPath()), mode_t(0600));
    }
};

// Runs each case of KeyringCases in a child process of its own.
class TestKeyringStart : public QObject {
    Q_OBJECT

    static void runCase(const char *name) { test::runCaseInChild("QUORVEL_KEYRING_CASE", "KeyringCases", name); }

private slots:
    void noDefaultCollection() { runCase("noDefaultCollection"); }
    void lockedCollection() { runCase("lockedCollection"); }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("QUORVEL_KEYRING_CASE")) {
        // Keyrings, settings and files of this case's own, made before anything reads them.
        QTemporaryDir home;
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            qputenv(name, (home.path() + QLatin1Char('/') + QString::fromLatin1(name)).toUtf8());
        QApplication app(argc, argv);
        KeyringCases cases;
        return QTest::qExec(&cases, argc, argv);
    }
    QCoreApplication app(argc, argv);
    TestKeyringStart driver;
    return QTest::qExec(&driver, argc, argv);
}

#include "test_keyring_start.moc"
