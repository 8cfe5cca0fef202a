// The web engine waits for the first page: the running application against the stand-in, linked
// as the application is (nothing of the engine), has neither mapped the engine's libraries nor
// started an engine process of its own until a browser tab is opened; then the engine's part is
// opened and the tab's page is drawn. A canvas opened beside the tab then shows its page without
// a second engine process: the first canvas shares the tabs' renderer.

#include "App/ProcessStart.h"
#include "FirstPage.h"
#include "tests/browser/PageServer.h"
#include "tests/support/PictureProbe.h"
#include "tests/support/WindowManager.h"

#include "App/CanvasController.h"
#include "Features/Browser/Views/WebEngineStart.h"
#include "Features/Canvas/Views/CanvasPage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The engine's helper processes this process has started (their parent is this process).
int engineChildren()
{
    int found = 0;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QByteArray name = line.mid(open + 1, close - open - 1);
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        // The kernel keeps 15 characters of a program's name.
        if (rest.value(1) == self.toLatin1() && QByteArray("QtWebEngineProcess").startsWith(name))
            ++found;
    }
    return found;
}

// The engine's libraries and its part that this process has mapped, by file name.
QStringList mappedEngine()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no /proc/self/maps)")};
    QStringList found;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QString file = QString::fromLocal8Bit(line.mid(line.lastIndexOf('/') + 1));
        for (const char *name : {"libQt6WebEngineCore.so", "libQt6WebEngineWidgets.so", "libQt6WebChannel.so", "libQt6Quick.so",
                                 "libquorvel-web-engine.so"})
            if (file.startsWith(QLatin1String(name)) && !found.contains(file))
                found << file;
    }
    return found;
}

} // namespace

class TestWebEngineLazyApp : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void theEngineComesWithTheFirstTabAndACanvasSharesItsProcess()
    {
        if (webEngine::problem())
            QSKIP(qPrintable(*webEngine::problem()));
        PageServer pages;
        pages.page(QStringLiteral("/green"), "<!doctype html><title>Green</title><body style=\"margin:0;background:#10b060\"></body>");
        RunningApp running(m_dir.path());
        MainWindow *window = startWithOneSession(running);
        QVERIFY(window);
        // Up, showing its session, and settled: the engine is neither mapped nor running.
        QTest::qWait(1500);
        QCOMPARE(mappedEngine(), QStringList());
        QCOMPARE(engineChildren(), 0);
        QVERIFY(webViews(window).isEmpty());
        QVERIFY(!webEngine::isOpen());

        QWidget *view = openFirstPage(running, QUrl(pages.url(QStringLiteral("/green"))));
        QVERIFY(view);
        QVERIFY(webEngine::isOpen());
        QVERIFY(mappedEngine().filter(QStringLiteral("libQt6WebEngineCore.so")).size() == 1);
        QTRY_VERIFY_WITH_TIMEOUT(engineChildren() > 0, 20000);
        // The page's own colour, in the middle of what the tab shows.
        const QColor green(0x10, 0xb0, 0x60);
        QTRY_VERIFY_WITH_TIMEOUT(colourDistance(view->grab().toImage().pixelColor(view->width() / 2, view->height() / 2), green) < 8,
                                 20000);
        QCOMPARE(engineChildren(), 1);

        // A canvas of the same group in front of the tab: its page loads through the canvas
        // scheme and shows, and the tab's helper draws it.
        QVERIFY(running.state()->canvases()->addCanvas(QStringLiteral("g")));
        QWidget *canvasView = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (QWidget *v : webViews(window))
                    if (v != view && v->isVisible())
                        canvasView = v;
                return canvasView != nullptr;
            }(),
            20000);
        QTRY_COMPARE_WITH_TIMEOUT(canvasView->property("title").toString(), QStringLiteral("Canvas"), 20000);
        QTest::qWait(1000);
        QCOMPARE(engineChildren(), 1);
    }
};

int main(int argc, char **argv)
{
    // A tab a previous run left open would start the engine with the window: begin from none.
    if (const QString config = qEnvironmentVariable("XDG_CONFIG_HOME"); !config.isEmpty())
        QFile::remove(config + QStringLiteral("/Quorvel/Quorvel.conf"));
    prepareApplicationProcess();
    QApplication app(argc, argv);
    TestWebEngineLazyApp test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_web_engine_lazy_app.moc"
