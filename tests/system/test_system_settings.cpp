// The settings store over a file as a later run finds it, written here by hand: the file keeps
// every value as text, and the store gives numbers back as numbers to the getter that asks for
// one, Bools to the one that asks for a Bool and lists (a list of one is written as its text)
// to the one that asks for a list, while every other value reads as it stands.

#include "Features/System/Model/SettingsStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <optional>

using namespace quorvel;

// Checks the typed getters of SettingsStore over one file written by hand and one that the store
// fills itself. initTestCase() writes the first file once; the tests that use it open a store of
// their own and only read, so their order doesn't matter. Where a value is no finite number, the
// number getter has to give an empty optional, which a caller can tell from a stored 0. The
// expected numbers travel through Qt Test's data columns, which is why the optional type is made
// known to Qt's meta-type system.
Q_DECLARE_METATYPE(std::optional<double>)

class TestSystemSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // The folder belongs to the test object, so this path stays good for the whole run and is gone
    // after it.
    QString file() const { return m_dir.filePath(QStringLiteral("Quorvel.conf")); }

private slots:
    void initTestCase()
    {
        // The file is closed as this function returns, so the text is on disk before a test opens
        // a store over it.
        QFile conf(file());
        QVERIFY(conf.open(QIODevice::WriteOnly));
        // Keys under [General] carry no group prefix in Qt's INI format, so the tests ask for
        // plain "fraction". In the same format an unquoted comma makes a list, and @Invalid()
        // stands for a value that is not valid.
        conf.write("[General]\n"
                   "quorvel.mac.pairingPause.notifiedAt=1767261600123\n"
                   "exponent=1.5e+12\n"
                   "fraction=0.85\n"
                   "negative=-3\n"
                   "quoted=\"7\"\n"
                   "word=true\n"
                   "off=false\n"
                   "mixed=12abc\n"
                   "empty=\n"
                   "notANumber=nan\n"
                   "infinite=inf\n"
                   "list=1, 2\n"
                   "quorvel.mac.promptHistory=only one\n"
                   "none=@Invalid()\n");
    }

    void numbersFromTheFile_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<std::optional<double>>("number");
        // The number needs 41 bits and a double holds whole numbers exactly up to 53, so no
        // millisecond may be lost: the optionals are compared exactly.
        QTest::newRow("milliseconds") << QStringLiteral("quorvel.mac.pairingPause.notifiedAt") << std::optional<double>(1767261600123.0);
        QTest::newRow("exponent") << QStringLiteral("exponent") << std::optional<double>(1.5e12);
        QTest::newRow("fraction") << QStringLiteral("fraction") << std::optional<double>(0.85);
        QTest::newRow("negative") << QStringLiteral("negative") << std::optional<double>(-3);
        // The quotes are the file format's own and are gone before the getter sees the text.
        QTest::newRow("quoted digits") << QStringLiteral("quoted") << std::optional<double>(7);
        QTest::newRow("a Bool's word") << QStringLiteral("word") << std::optional<double>();
        // The whole text has to be a number; the leading 12 is not taken on its own.
        QTest::newRow("digits and letters") << QStringLiteral("mixed") << std::optional<double>();
        QTest::newRow("empty") << QStringLiteral("empty") << std::optional<double>();
        // Qt's text conversion accepts "nan" and "inf" as doubles, so a successful conversion
        // alone is not enough for these two rows: the result must be finite as well.
        QTest::newRow("not a number") << QStringLiteral("notANumber") << std::optional<double>();
        QTest::newRow("infinite") << QStringLiteral("infinite") << std::optional<double>();
        QTest::newRow("a list") << QStringLiteral("list") << std::optional<double>();
        QTest::newRow("absent") << QStringLiteral("nothing") << std::optional<double>();
    }
    void numbersFromTheFile()
    {
        QFETCH(QString, key);
        QFETCH(std::optional<double>, number);
        SettingsStore store(file());
        QCOMPARE(store.numberValue(key), number);
    }

    void otherValuesReadAsTheyStand()
    {
        SettingsStore store(file());
        QCOMPARE(store.boolValue(QStringLiteral("word"), false), true);
        QCOMPARE(store.boolValue(QStringLiteral("off"), true), false);
        QCOMPARE(store.boolValue(QStringLiteral("fraction"), true), true);
        QCOMPARE(store.stringList(QStringLiteral("quorvel.mac.promptHistory")), std::optional<QStringList>(QStringList {QStringLiteral("only one")}));
        QCOMPARE(store.stringList(QStringLiteral("list")), std::optional<QStringList>(QStringList {QStringLiteral("1"), QStringLiteral("2")}));
        // A value that is not valid and a key that is absent both give no list at all, which
        // differs from an empty list.
        QCOMPARE(store.stringList(QStringLiteral("none")), std::optional<QStringList>());
        QCOMPARE(store.stringList(QStringLiteral("nothing")), std::optional<QStringList>());
        // A number kept as text stays text for the readers of texts.
        const QVariant text = store.value(QStringLiteral("quorvel.mac.pairingPause.notifiedAt"));
        QCOMPARE(text.typeId(), int(QMetaType::QString));
        QCOMPARE(text.toString(), QStringLiteral("1767261600123"));
    }

    void numbersWrittenInThisRun()
    {
        // A second file keeps these writes away from the one the other tests read.
        SettingsStore store(m_dir.filePath(QStringLiteral("written.conf")));
        store.setValue(QStringLiteral("double"), 1767261600123.0);
        store.setValue(QStringLiteral("int"), 12);
        store.setValue(QStringLiteral("bool"), true);
        store.setValue(QStringLiteral("nan"), std::numeric_limits<double>::quiet_NaN());
        QCOMPARE(store.numberValue(QStringLiteral("double")), std::optional<double>(1767261600123.0));
        QCOMPARE(store.numberValue(QStringLiteral("int")), std::optional<double>(12));
        // A Bool does not count as 1 here, whether it was set as a Bool or stands in a file as
        // "true".
        QCOMPARE(store.numberValue(QStringLiteral("bool")), std::optional<double>());
        QCOMPARE(store.numberValue(QStringLiteral("nan")), std::optional<double>());
    }
};

QTEST_GUILESS_MAIN(TestSystemSettings)
#include "test_system_settings.moc"
