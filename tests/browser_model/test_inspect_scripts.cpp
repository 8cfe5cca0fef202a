// The inspect scripts: both files come with the build, are read once, and the pick text is the
// file, a line feed and the call with the three colours; the colour texts; the picked
// element's frame.

#include "Features/Browser/Model/InspectScripts.h"

#include <QJsonDocument>
#include <QTest>

using namespace quorvel;

// Checks that the script texts are shared and read a single time, that the pick call is put
// together from them and the three colours, and that a colour or an element's box becomes the
// right text or rectangle. The colour and frame checks are table driven: Qt Test runs the function
// once per row of its _data partner. Texts are used by more than one check, so the read count has
// to hold whichever of them runs first.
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
        // Equal addresses show that both calls hand out one shared object, not two equal copies.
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
        // 0.5 of 255 is 127.5, which rounds up to 128, or 80 in hex.
        QTest::newRow("half") << QColor::fromRgbF(0.5f, 0.0f, 0.0f) << 0.5 << "#800000" << "rgba(128,0,0,0.5)";
        // Components beyond 0 to 1 are held to the range: 1.5 gives 255 and -0.2 gives 0.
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

    void elementFrame_data()
    {
        QTest::addColumn<QString>("dom");
        QTest::addColumn<QRect>("frame");
        // A null rectangle marks the rows where no frame is expected.
        const QRect none;
        auto row = [](double x, double y, double w, double h, double vw = 800, double vh = 600) {
            return QStringLiteral("{\"x\":%1,\"y\":%2,\"width\":%3,\"height\":%4,\"viewWidth\":%5,\"viewHeight\":%6}")
                .arg(x).arg(y).arg(w).arg(h).arg(vw).arg(vh);
        };
        QTest::newRow("inside") << row(20, 20, 160, 60) << QRect(20, 20, 160, 60);
        // The edges move outward, not the size: 10.4 to 30.6 becomes 10 to 31, so 21 wide; 5.6 to
        // 15.7 becomes 5 to 16, so 11 high.
        QTest::newRow("rounded outward") << row(10.4, 5.6, 20.2, 10.1) << QRect(10, 5, 21, 11);
        // Across, -30 to 70 keeps 0 to 70; down, 580 to 680 keeps 580 to 600.
        QTest::newRow("cut at the view") << row(-30, 580, 100, 100) << QRect(0, 580, 70, 20);
        QTest::newRow("beyond the view") << row(900, 20, 100, 100) << none;
        QTest::newRow("under a point high") << row(10, 10, 50, 0.5) << none;
        QTest::newRow("empty") << row(10, 10, 0, 0) << none;
        QTest::newRow("left of a wide view") << row(-20, 10, 100, 50, 1280, 800) << QRect(0, 10, 80, 50);
        QTest::newRow("below the view") << row(10, 820, 100, 50, 1280, 800) << none;
        // The box ends at -99.5 + 100 = 0.5, so less than one point is left after the cut.
        QTest::newRow("half a point showing") << row(-99.5, 10, 100, 50, 1280, 800) << none;
        QTest::newRow("fractions round outward") << row(10.4, 10, 20.2, 10) << QRect(10, 10, 21, 10);
        QTest::newRow("a string of digits") << QStringLiteral("{\"x\":1,\"y\":1,\"width\":\"10\",\"height\":10,\"viewWidth\":800,\"viewHeight\":600}") << none;
        // QJsonDocument::object() gives an empty object for an array, so this row ends up with
        // every member missing.
        QTest::newRow("not an object") << QStringLiteral("[1,2,3,4,5,6]") << none;
        QTest::newRow("a member missing") << QStringLiteral("{\"x\":1,\"y\":1,\"width\":10,\"height\":10,\"viewWidth\":800}") << none;
        QTest::newRow("not a number") << QStringLiteral("{\"x\":\"1\",\"y\":1,\"width\":10,\"height\":10,\"viewWidth\":800,\"viewHeight\":600}") << none;
    }
    void elementFrame()
    {
        QFETCH(QString, dom);
        QFETCH(QRect, frame);
        // An absent frame is turned into a null rectangle so that it can be compared with the rows
        // that expect none.
        const auto got = InspectScripts::elementFrame(QJsonDocument::fromJson(dom.toUtf8()).object());
        QCOMPARE(got.value_or(QRect()), frame);
    }
};

QTEST_GUILESS_MAIN(TestInspectScripts)
#include "test_inspect_scripts.moc"
