// Tokens in the desktop keychain: a private session bus with gnome-keyring's Secret Service
// on it (unlocked with a password on standard input), one without any Secret Service, and one
// whose collection is locked. Only with a working keychain do the files lose their tokens.
// GDBus and libsecret keep the first session bus and service of a process, so each case runs
// in a process of its own: the test runs itself once per case.

#include "GnomeKeyring.h"
#include "CaseInChild.h"
#include "PrivateBus.h"
#include "TestSupport.h"
#include "tests/localsvc/Await.h"

#include "Connection/SecretStore.h"
#include "Features/Pairing/Model/ComputerStore.h"
#include "Features/Pairing/Model/PairingStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace quorvel;

namespace {

RemoteComputer computer(const QString &id)
{
    RemoteComputer c;
    c.daemon.id = id;
    c.daemon.name = id;
    c.daemon.host = QStringLiteral("10.0.0.9");
    c.daemon.port = 7788;
    c.daemon.token = QStringLiteral("secret-token-") + id;
    c.ink = ComputerTile::Ink::clay;
    return c;
}

QJsonArray fileArray(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(f.readAll()).array();
}

bool fileHoldsToken(const QString &path, const QString &token)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll().contains(token.toUtf8());
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

QString secretToolLookup(const QString &key)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("server"), QString::fromLatin1(SecretStore::kService),
                                               QStringLiteral("user"), key});
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

} // namespace

class SecretCases : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QTemporaryDir m_busDir;
    test::PrivateBus m_bus;
    QString path() const { return m_dir->path() + QStringLiteral("/Quorvel/computers.json"); }

private slots:
    // One bus for the process, without activation.
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())
            QSKIP("gnome-keyring is not installed (scripts/setup.sh installs it)");
        QVERIFY(m_busDir.isValid());
        QVERIFY(m_bus.start(m_busDir.path(), false));
    }
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_dir.reset(); }
    void cleanupTestCase() { m_bus.stop(); }

    void noSecretService()
    {
        ComputerStore store {path()};
        store.save({computer(QStringLiteral("studio"))});
        QTRY_VERIFY(QFile::exists(path()));
        QVERIFY(fileHoldsToken(path(), QStringLiteral("secret-token-studio")));
        QCOMPARE(modeOf(path()), mode_t(0600));
        // A service that answers later takes the token at the next save.
        test::GnomeKeyring keyring;
        QVERIFY(keyring.start(true));
        store.save({computer(QStringLiteral("studio")), computer(QStringLiteral("box"))});
        QTRY_VERIFY(!fileHoldsToken(path(), QStringLiteral("secret-token-studio")));
        QVERIFY(!fileHoldsToken(path(), QStringLiteral("secret-token-box")));
        QCOMPARE(fileArray(path()).size(), 2);
    }

    void lockedCollection()
    {
        test::GnomeKeyring keyring;
        QVERIFY(keyring.start(false));
        ComputerStore store {path()};
        store.save({computer(QStringLiteral("studio"))});
        QTRY_VERIFY(QFile::exists(path()));
        QVERIFY(fileHoldsToken(path(), QStringLiteral("secret-token-studio")));
        QCOMPARE(modeOf(path()), mode_t(0600));
    }

    void tokensGoToTheKeychain()
    {
        test::GnomeKeyring keyring;
        QVERIFY(keyring.start(true));
        ComputerStore store {path()};
        store.save({computer(QStringLiteral("studio"))});
        QTRY_VERIFY(QFile::exists(path()));
        const QJsonObject daemon = fileArray(path())[0].toObject().value(QLatin1String("daemon")).toObject();
        QVERIFY(!daemon.contains(QLatin1String("token")));
        QCOMPARE(daemon.value(QLatin1String("id")).toString(), QStringLiteral("studio"));
        QVERIFY(!fileHoldsToken(path(), QStringLiteral("secret-token-studio")));
        QCOMPARE(secretToolLookup(SecretStore::computerKey(QStringLiteral("studio"))), QStringLiteral("secret-token-studio"));
        // A later start reads the record without its token, and the token from the keychain.
        ComputerStore again {path()};
        const auto loaded = again.load();
        QCOMPARE(loaded.size(), size_t(1));
        QVERIFY(loaded[0].daemon.token.isEmpty());
        QCOMPARE(test::await(again.readToken(QStringLiteral("studio"))), std::optional<QString>(QStringLiteral("secret-token-studio")));
        // Removing the computer removes its token as well.
        again.save({});
        QTRY_VERIFY(!QFile::exists(path()));
        QTRY_COMPARE(secretToolLookup(SecretStore::computerKey(QStringLiteral("studio"))), QString());

        // This computer's own pairing.
        PairingStore pairing {m_dir->path() + QStringLiteral("/Quorvel/pairing.json")};
        PairedDaemon own = computer(QStringLiteral("here")).daemon;
        pairing.save(own);
        QTRY_VERIFY(QFile::exists(pairing.url));
        QTRY_VERIFY(!fileHoldsToken(pairing.url, own.token));
        QCOMPARE(test::await(pairing.loadWithToken()), std::optional<PairedDaemon>(own));
    }

    void unreadableTokenKeepsTheRecord()
    {
        // Written while a keychain held the token; read when none answers.
        {
            test::GnomeKeyring keyring;
            QVERIFY(keyring.start(true));
            ComputerStore store {path()};
            store.save({computer(QStringLiteral("studio"))});
            QTRY_VERIFY(QFile::exists(path()));
            QTRY_VERIFY(!fileHoldsToken(path(), QStringLiteral("secret-token-studio")));
        }
        const QJsonArray before = fileArray(path());
        ComputerStore store {path()};
        auto loaded = store.load();
        QCOMPARE(test::await(store.readToken(QStringLiteral("studio"))), std::optional<QString>());
        // A save of the list as it stands writes the record back as it was.
        RemoteComputer other = computer(QStringLiteral("box"));
        loaded.push_back(other);
        store.save(loaded);
        QTRY_COMPARE(fileArray(path()).size(), 2);
        QCOMPARE(fileArray(path())[0], before[0]);
        // PairingStore: no token, no record, so this computer pairs again.
        PairingStore pairing {m_dir->path() + QStringLiteral("/Quorvel/pairing.json")};
        QFile f(pairing.url);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(test::jq("{'id':'here','name':'Here','host':'127.0.0.1','port':7788}"));
        f.close();
        QCOMPARE(test::await(pairing.loadWithToken()), std::optional<PairedDaemon>());
    }
};

// Runs each case of SecretCases in a child process of its own.
class TestPairingSecrets : public QObject {
    Q_OBJECT

    static void runCase(const char *name) { test::runCaseInChild("QUORVEL_SECRETS_CASE", "SecretCases", name); }

private slots:
    void noSecretService() { runCase("noSecretService"); }
    void lockedCollection() { runCase("lockedCollection"); }
    void tokensGoToTheKeychain() { runCase("tokensGoToTheKeychain"); }
    void unreadableTokenKeepsTheRecord() { runCase("unreadableTokenKeepsTheRecord"); }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("QUORVEL_SECRETS_CASE")) {
        SecretCases cases;
        return QTest::qExec(&cases, argc, argv);
    }
    TestPairingSecrets driver;
    return QTest::qExec(&driver, argc, argv);
}

#include "test_pairing_secrets.moc"
