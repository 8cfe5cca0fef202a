// One settings store: no QSettings is made anywhere in the application's code but inside
// SettingsStore, so that every choice lands in the one file the whole application reads (and
// that Reset Settings clears). A planted file shows that the scan finds what it looks for.

#include "tests/support/SourceText.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using quorvel::test::codeOnly;

const QStringList kFolders {QStringLiteral("App"), QStringLiteral("Features"), QStringLiteral("Link"), QStringLiteral("Connection"),
                            QStringLiteral("UI"), QStringLiteral("Protocol")};
const QStringList kStore {QStringLiteral("Features/System/Model/SettingsStore.h"), QStringLiteral("Features/System/Model/SettingsStore.cpp")};


// "path:line" of every QSettings named in code under `root` outside the store.
QStringList settingsOutsideTheStore(const QString &root)
{
    static const QRegularExpression word(QStringLiteral("\\bQSettings\\b"));
    QStringList found;
    for (const QString &folder : kFolders) {
        QDirIterator it(root + u'/' + folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = path.mid(root.size() + 1);
            if (kStore.contains(relative))
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString code = codeOnly(QString::fromUtf8(file.readAll()));
            for (auto match = word.globalMatch(code); match.hasNext();) {
                const qsizetype at = match.next().capturedStart();
                found << relative + u':' + QString::number(code.left(at).count(u'\n') + 1);
            }
        }
    }
    found.sort();
    return found;
}

void plant(const QString &root, const QString &relative, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(root + u'/' + relative).absolutePath());
    QFile file(root + u'/' + relative);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class TestOneSettingsStore : public QObject {
    Q_OBJECT

private slots:
    void theScanFindsAPlantedSettingsFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.path();
        plant(root, QStringLiteral("Features/System/Model/SettingsStore.cpp"), "QSettings m_settings(path, QSettings::IniFormat);\n");
        plant(root, QStringLiteral("Features/Voice/Model/Words.cpp"),
              "// QSettings is named in a comment only\nconst char *t = \"QSettings\";\n/* QSettings\n QSettings */\nint QSettingsLike = 0;\n"
              "const int n = 1'000; const char q = '\"';\nconst char *r = R\"x(QSettings \" QSettings)x\";\n");
        plant(root, QStringLiteral("App/Planted.cpp"), "#include <QSettings>\n\nvoid f()\n{\n    QSettings().value(\"x\");\n}\n");
        plant(root, QStringLiteral("Link/Deep/Planted.h"), "class QSettings;\n");
        QCOMPARE(settingsOutsideTheStore(root), (QStringList {QStringLiteral("App/Planted.cpp:1"), QStringLiteral("App/Planted.cpp:5"),
                                                              QStringLiteral("Link/Deep/Planted.h:1")}));
    }

    void noSettingsFileOutsideTheStore()
    {
        const QStringList found = settingsOutsideTheStore(QStringLiteral(QUORVEL_SOURCE_ROOT));
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("QSettings outside SettingsStore: ") + found.join(QStringLiteral(", "))));
        // The scan did look: the store itself names it.
        QFile store(QStringLiteral(QUORVEL_SOURCE_ROOT "/") + kStore.last());
        QVERIFY(store.open(QIODevice::ReadOnly));
        QVERIFY(store.readAll().contains("QSettings"));
    }
};

QTEST_GUILESS_MAIN(TestOneSettingsStore)
#include "test_one_settings_store.moc"
