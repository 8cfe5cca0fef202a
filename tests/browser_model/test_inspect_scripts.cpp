// The inspect scripts: both files come with the build, are read once, and the pick text is the
// file, a line feed and the call with the three colours; the colour texts.

#include "Features/Browser/Model/InspectScripts.h"

#include <QTest>

using namespace quorvel;

class TestInspectScripts : public QObject {
    Q_OBJECT
private slots:
    void textsAreReadOnce()
    {
        const auto &a = InspectScripts::texts();
        const auto &b = InspectScripts::texts();
        QVERIFY(a.available);
        QVERIFY(a.pick.contains("__quorvelInspect"));
        QVERIFY(a.framework.contains("__quorvelInspectFramework"));
        QCOMPARE(&a, &b);
        QCOMPARE(InspectScripts::reads(), 1);
    }
    void pickScript()
    {
        const QString pick = InspectScripts::texts().pick;
        const QString script = InspectScripts::inspectPickScript(InspectScripts::ink(), InspectScripts::wash(), InspectScripts::onInk(), pick);
        QCOMPARE(script, pick + "\nreturn await window.__quorvelInspect.pick({ ink: \"#F0B341\", wash: \"rgba(240,179,65,0.12)\", onInk: \"#0F1113\" });");
    }
    void colours_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<double>("alpha");
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("rgba");
        QTest::newRow("gold") << QColor(0xF0, 0xB3, 0x41) << 0.12 << "#F0B341" << "rgba(240,179,65,0.12)";
        QTest::newRow("near black") << QColor(0x0F, 0x11, 0x13) << 1.0 << "#0F1113" << "rgba(15,17,19,1.0)";
        QTest::newRow("half") << QColor::fromRgbF(0.5f, 0.0f, 0.0f) << 0.5 << "#800000" << "rgba(128,0,0,0.5)";
        QTest::newRow("out of range") << QColor::fromRgbF(1.5f, -0.2f, 1.0f) << 1.0 << "#FF00FF" << "rgba(255,0,255,1.0)";
    }
    void colours()
    {
        QFETCH(QColor, colour);
        QFETCH(double, alpha);
        QFETCH(QString, hex);
        QFETCH(QString, rgba);
        const auto c = InspectScripts::components(colour);
        QCOMPARE(InspectScripts::hex(c), hex);
        QCOMPARE(InspectScripts::rgba(c, alpha), rgba);
    }
};

QTEST_GUILESS_MAIN(TestInspectScripts)
#include "test_inspect_scripts.moc"
