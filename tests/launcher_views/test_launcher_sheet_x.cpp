// The New Session sheet on a real X server that the test starts: a click from xdotool on the
// main window beside the sheet closes it and reaches nothing under it.

#include "ViewHost.h"
#include "tests/launcher_model/LauncherPeers.h"
#include "Features/Launcher/Views/NewSessionSheet.h"
#include "UI/Controls/Sheet.h"
#include "Xvfb.h"

#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace quorvel;
using namespace quorvel::test;

namespace {

Xvfb &server()
{
    // Built on the first call, which comes from initMain(), and shared with the test, so the
    // server lives until the process exits.
    static Xvfb xvfb;
    return xvfb;
}

} // namespace

class TestLauncherSheetX : public QObject {
    Q_OBJECT

public:
    // QTEST_MAIN calls this before it creates the application object, so the environment is in
    // place when Qt picks its display. A failed start is not reported here; the test's first check
    // does that.
    static void initMain()
    {
        if (server().start())
            server().useInThisProcess();
    }

private slots:
    void clickBesideClosesAndReachesNothing()
    {
        QVERIFY2(!server().display().isEmpty(), "Xvfb did not start");
        LauncherService service;
        service.makeFolders({"app"});
        QVERIFY(service.start());
        ManualClock clock;
        std::unique_ptr<MacLink> link = connectLink(service, &clock);
        QVERIFY(link);
        QTemporaryDir dir;
        ViewHost host(link.get(), dir.filePath(QStringLiteral("x.conf")), service.standin().controlPort());

        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *under = new QPushButton(QStringLiteral("Under"), &window);
        under->setMinimumSize(1000, 800);
        layout->addWidget(under);
        int pressed = 0;
        // Counts presses rather than clicks, so a press with no matching release on the button
        // would still show.
        connect(under, &QPushButton::pressed, [&] { ++pressed; });
        window.move(20, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        ui::Sheet sheet(&window);
        auto *sheetLayout = new QVBoxLayout(&sheet);
        sheetLayout->setContentsMargins(0, 0, 0, 0);
        sheetLayout->addWidget(new NewSessionSheet(&host, &sheet));
        QObject::connect(&sheet, &QDialog::finished, &host, &ViewHost::closeNewSession);
        sheet.present();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));

        // With no margins and a button at least 1000 by 800, window point (10, 780) lies on the
        // button near its lower left corner.
        const QPoint beside = window.mapToGlobal(QPoint(10, 780));
        // If the sheet covered this point, the click would land inside it and prove nothing.
        QVERIFY(!sheet.geometry().contains(beside));
        QProcess xdotool;
        xdotool.setProcessEnvironment(server().environment());
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(beside.x()), QString::number(beside.y()),
                                                  QStringLiteral("click"), QStringLiteral("1")});
        // Also false when xdotool cannot be started. The click is handled in the event loop that
        // the next check runs.
        QVERIFY(xdotool.waitForFinished(10000));
        QTRY_VERIFY(!sheet.isVisible());
        QCOMPARE(host.closed, 1);
        // Leaves time for a late press to reach the button before the count is compared with zero.
        QTest::qWait(200);
        QCOMPARE(pressed, 0);
    }
};

QTEST_MAIN(TestLauncherSheetX)
#include "test_launcher_sheet_x.moc"
