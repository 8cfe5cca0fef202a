// The shared sheet on a real X server: a click from xdotool on its window beside it closes it
// and reaches nothing under it; a click inside it is its own; Escape closes it; while an
// application-modal window runs the backdrop click does nothing to the sheet.

#include "UI/Controls/Sheet.h"
#include "tests/support/Xvfb.h"

#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace quorvel;

namespace {

// The server is built on the first call and shared from then on, so the environment set up before
// the application exists and the one handed to xdotool belong to the same display.
test::Xvfb &server()
{
    static test::Xvfb xvfb;
    return xvfb;
}

// Sends a real pointer click through the X server, so the server's window stacking and grabs take
// part in deciding who receives it. True means only that xdotool exited cleanly; the application
// may not have handled the click yet, so callers wait afterwards.
bool click(const QPoint &global)
{
    QProcess p;
    p.setProcessEnvironment(server().environment());
    p.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                                        QStringLiteral("click"), QStringLiteral("1")});
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

struct Window {
    QWidget window;
    // Must stay declared after window, which is its parent and deletes it.
    QPushButton *under = new QPushButton(QStringLiteral("Under"), &window);
    int pressed = 0;

    Window()
    {
        auto *layout = new QVBoxLayout(&window);
        // Without margins the button fills the window, so the point (20, 20) used by the tests
        // lies on it.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(under);
        under->setMinimumSize(900, 700);
        QObject::connect(under, &QPushButton::pressed, [this] { ++pressed; });
        window.move(40, 40);
        window.show();
    }
};

} // namespace

class TestSheet : public QObject {
    Q_OBJECT

public:
    // QTEST_MAIN calls this before it creates the application, while the choice of display can
    // still change. A failed start can't be reported here; initTestCase does that.
    static void initMain()
    {
        if (server().start())
            server().useInThisProcess();
    }

private slots:
    void initTestCase()
    {
        if (server().display().isEmpty())
            QFAIL("Xvfb did not start");
    }

    void backdropClickClosesAndIsSwallowed()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        // Without a sheet the click reaches the button: the test's clicks do arrive.
        QVERIFY(click(w.window.mapToGlobal(QPoint(20, 20))));
        QTRY_COMPARE(w.pressed, 1);

        auto *sheet = new ui::Sheet(&w.window);
        sheet->resize(300, 200);
        QPointer<QPushButton> inside = new QPushButton(QStringLiteral("Inside"), sheet);
        inside->resize(300, 200);
        int insidePressed = 0;
        connect(inside, &QPushButton::pressed, [&] { ++insidePressed; });
        QSignalSpy backdrop(sheet, &ui::Sheet::backdropClicked);
        sheet->present();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));

        QVERIFY(click(sheet->mapToGlobal(QPoint(150, 100))));
        QTRY_COMPARE(insidePressed, 1);
        QVERIFY(sheet->isVisible());

        QVERIFY(click(w.window.mapToGlobal(QPoint(20, 20))));
        QTRY_VERIFY(!sheet->isVisible());
        QCOMPARE(backdrop.size(), 1);
        // The count is already 1, so a polling check would pass at once. The fixed wait gives a
        // click that leaked through time to raise it to 2.
        QTest::qWait(200);
        QCOMPARE(w.pressed, 1);
        delete sheet;
    }

    void escapeCloses()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        ui::Sheet sheet(&w.window);
        sheet.resize(300, 200);
        sheet.present();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        // Delivered inside the process and handled before the call returns, so the next check
        // needs no wait.
        QTest::keyClick(&sheet, Qt::Key_Escape);
        QVERIFY(!sheet.isVisible());
    }

    void applicationModalWindowLeavesTheSheet()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        ui::Sheet sheet(&w.window);
        sheet.resize(300, 200);
        sheet.present();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Busy"), QStringLiteral("An application-modal window"));
        box.setWindowModality(Qt::ApplicationModal);
        // Clear of the click: the window starts at x 40 and is at least 900 wide, so it ends near
        // 940, and the click lands near (60, 60).
        box.move(1200, 700);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY(click(w.window.mapToGlobal(QPoint(20, 20))));
        // The sheet is visible before the click too, so only a wait can reveal a late close.
        QTest::qWait(300);
        QVERIFY(sheet.isVisible());
        box.close();
    }
};

QTEST_MAIN(TestSheet)
#include "test_sheet.moc"
