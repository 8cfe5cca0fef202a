// The folder watch on real folders: each kind of change inside a watched folder is told, also
// for a folder that did not exist when the watch began, and a change outside it is not.

#include "Features/System/Model/FolderWatch.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

namespace {

bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

class TestSystemFolderWatch : public QObject {
    Q_OBJECT

private slots:
    void changesInsideAreTold_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("told");
        QTest::newRow("a file made") << "make" << true;
        QTest::newRow("a file written in place") << "write" << true;
        QTest::newRow("a file replaced by a rename") << "replace" << true;
        QTest::newRow("a file removed") << "remove" << true;
        QTest::newRow("a file made beside the folder") << "beside" << false;
    }
    void changesInsideAreTold()
    {
        QFETCH(QString, change);
        QFETCH(bool, told);
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/boards");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(write(folder + QStringLiteral("/R1 a.html"), "one"));
        FolderWatch watch;
        watch.setFolders({folder});
        QSignalSpy changed(&watch, &FolderWatch::changed);
        if (change == QLatin1String("make"))
            QVERIFY(write(folder + QStringLiteral("/R2 b.html"), "two"));
        else if (change == QLatin1String("write"))
            QVERIFY(write(folder + QStringLiteral("/R1 a.html"), "one, again"));
        else if (change == QLatin1String("replace")) {
            QVERIFY(write(dir.path() + QStringLiteral("/new.html"), "new"));
            QVERIFY(::rename(qPrintable(dir.path() + QStringLiteral("/new.html")), qPrintable(folder + QStringLiteral("/R1 a.html"))) == 0);
        } else if (change == QLatin1String("remove"))
            QVERIFY(QFile::remove(folder + QStringLiteral("/R1 a.html")));
        else
            QVERIFY(write(dir.path() + QStringLiteral("/notes.txt"), "beside"));
        if (told) {
            QVERIFY(changed.wait(5000));
            // However many notifications came, one signal for the turn.
            QTest::qWait(50);
            QCOMPARE(changed.count(), 1);
        } else {
            QVERIFY(!changed.wait(300));
        }
        // Whatever it is now, each file in the folder is watched for writes in place.
        for (const QString &name : QDir(folder).entryList(QDir::Files))
            QVERIFY2(watch.watchedPaths().contains(folder + QLatin1Char('/') + name), qPrintable(name));
    }

    void aFolderMadeLaterIsWatchedOnceItIsThere()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/project/.quorvel/canvas");
        FolderWatch watch;
        watch.setFolders({folder});
        QCOMPARE(watch.watchedPaths(), QStringList {dir.path()});
        QSignalSpy changed(&watch, &FolderWatch::changed);
        // Made a step at a time, as the folders of a new canvas are.
        QVERIFY(QDir().mkdir(dir.path() + QStringLiteral("/project")));
        QVERIFY(changed.wait(5000));
        QCOMPARE(watch.watchedPaths(), QStringList {dir.path() + QStringLiteral("/project")});
        QVERIFY(QDir().mkpath(folder));
        QTRY_VERIFY(watch.watchedPaths().contains(folder));
        changed.clear();
        QVERIFY(write(folder + QStringLiteral("/R1 a.html"), "one"));
        QVERIFY(changed.wait(5000));
        QTRY_VERIFY(watch.watchedPaths().contains(folder + QStringLiteral("/R1 a.html")));
        // No folders: nothing is watched.
        watch.setFolders({});
        QCOMPARE(watch.watchedPaths(), QStringList());
    }
};

QTEST_MAIN(TestSystemFolderWatch)
#include "test_system_folder_watch.moc"
