// The application's own files are this user's alone whatever the umask: the settings file
// (which holds the prompt history) 0600 in a 0700 folder, also when an older one was 0644;
// run.json, keymap.json and the copy of the icon the notices name the same; the highlight
// pictures' cache folder 0700 with 0600 pictures, and no cache at all rather than one in the
// shared temporary folder.

#include "Features/Highlights/Model/HighlightCache.h"
#include "Features/Keyboard/Model/Keymap.h"
#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/System/Model/AppIconFile.h"
#include "Features/System/Model/RunLog.h"
#include "Features/System/Model/SettingsStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace quorvel;

namespace {

int modeOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

QByteArray jpeg()
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

} // namespace

class TestSystemPrivateFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ::umask(022); }

    // The application's own store, written as the application writes it: a value set and
    // left for the store to write on its own, then written out at quitting.
    void theSettingsFileIsPrivate()
    {
        SettingsStore *store = SettingsStore::standard();
        const QString path = store->path();
        QVERIFY2(path.startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)), qPrintable(path));
        store->setValue(QStringLiteral("promptHistory/s1"), QStringList {QStringLiteral("the secret prompt")});
        QTRY_VERIFY(QFile(path).size() > 0);
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(modeOf(QFileInfo(path).absolutePath()), 0700);
        store->setValue(QStringLiteral("promptHistory/s2"), QStringList {QStringLiteral("another")});
        store->sync();
        QVERIFY(QFile(path).size() > 0);
        QCOMPARE(modeOf(path), 0600);
    }

    void anOlderOpenSettingsFileBecomesPrivate()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Quorvel"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7755)));
        const QString path = folder + QStringLiteral("/Quorvel.conf");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[General]\nx=1\n");
        }
        QCOMPARE(modeOf(path), 0644);
        SettingsStore store(path);
        store.setValue(QStringLiteral("y"), 2);
        store.sync();
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(store.value(QStringLiteral("x")).toInt(), 1);
    }

    void runJsonIsPrivate()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("state/run.json"));
        RunLogStore(path).write(RunLog {});
        QVERIFY(QFile::exists(path));
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(modeOf(QFileInfo(path).absolutePath()), 0700);
    }

    void theKeymapIsPrivate()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quorvel/keymap.json"));
        KeymapSettings keymap(KeymapCatalog::standard(), path);
        keymap.restoreAllDefaults();
        QVERIFY(QFile::exists(path));
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(modeOf(QFileInfo(path).absolutePath()), 0700);
    }

    // An older copy left 0644 is written again privately.
    void theIconCopyIsPrivate()
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/icons");
        QVERIFY(QDir().mkpath(folder));
        {
            QFile older(folder + QStringLiteral("/quorvel-desktop.png"));
            QVERIFY(older.open(QIODevice::WriteOnly));
            older.write("an older picture");
        }
        const QString path = appIconFile();
        QCOMPARE(path, folder + QStringLiteral("/quorvel-desktop.png"));
        QVERIFY(QFile(path).size() > 100);
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(modeOf(folder), 0700);
    }

    void theHighlightCacheIsPrivate()
    {
        const HighlightCache cache;
        QVERIFY2(cache.folder().startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)), qPrintable(cache.folder()));
        cache.store(jpeg(), QStringLiteral("h1"));
        QVERIFY(cache.data(QStringLiteral("h1")));
        QCOMPARE(modeOf(cache.folder()), 0700);
        QCOMPARE(modeOf(cache.path(QStringLiteral("h1"))), 0600);
    }

    // Without a cache folder nothing is kept, and nothing goes to the temporary folder.
    void noCacheFolderKeepsNothing()
    {
        const QStringList before = QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        const HighlightCache cache {QString()};
        cache.store(jpeg(), QStringLiteral("h2"));
        QVERIFY(!cache.data(QStringLiteral("h2")));
        QVERIFY(cache.path(QStringLiteral("h2")).isEmpty());
        QCOMPARE(QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
        QVERIFY(!QFile::exists(QDir::current().filePath(QStringLiteral("h2.jpg"))));
    }
};

QTEST_GUILESS_MAIN(TestSystemPrivateFiles)
#include "test_system_private_files.moc"
