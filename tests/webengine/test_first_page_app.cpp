// The first web page of the running application on a private X server under openbox, against
// the stand-in service: making it keeps the main window where it stands and as the same
// native window (the X server's own record of both), so the window neither jumps nor blinks.
// The X server here draws OpenGL in software: the window is then drawn without OpenGL, before
// and after the first page, and the page's own pixels still reach the screen.

#include "App/ProcessStart.h"
#include "FirstPage.h"
#include "WindowManager.h"
#include "tests/browser/PageServer.h"
#include "tests/support/PictureProbe.h"

#include "Features/Browser/Views/WebEngineStart.h"
#include "Features/Canvas/Views/CanvasPage.h"

#include <QApplication>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

WindowManager *desktop = nullptr;

} // namespace

class TestFirstPageApp : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void theWindowStaysWhereItIs()
    {
        if (webEngine::problem())
            QSKIP(qPrintable(*webEngine::problem()));
        RunningApp running(m_dir.path());
        MainWindow *window = startWithOneSession(running);
        QVERIFY(window);
        const quint32 id = quint32(window->winId());
        QRect before;
        QVERIFY(settledFrame(*desktop, id, &before));

        // The first page: a browser tab in the group's toolbox.
        QWidget *view = openFirstPage(running, QUrl(QStringLiteral("about:blank")));
        QVERIFY(view);
        QTest::qWait(1000);
        QCOMPARE(quint32(window->winId()), id);
        QVERIFY(desktop->xwininfo(id).viewable);
        QCOMPARE(desktop->xwininfo(id).frame, before);
    }

    void inSoftwareThePageIsDrawnWithoutOpenGl()
    {
        if (webEngine::problem())
            QSKIP(qPrintable(*webEngine::problem()));
        // Xvfb offers Mesa's software OpenGL only.
        QVERIFY(webEngine::softwareGraphics());
        PageServer pages;
        pages.page(QStringLiteral("/green"), "<!doctype html><title>Green</title><body style=\"margin:0;background:#10b060\"></body>");
        RunningApp running(m_dir.path());
        MainWindow *window = startWithOneSession(running);
        QVERIFY(window);
        const quint32 id = quint32(window->winId());
        // Flushed as a plain picture: no quick widget, no OpenGL surface.
        QVERIFY(window->findChildren<QQuickWidget *>().isEmpty());
        QCOMPARE(window->windowHandle()->surfaceType(), QSurface::RasterSurface);

        QWidget *view = openFirstPage(running, QUrl(pages.url(QStringLiteral("/green"))));
        QVERIFY(view);
        QCOMPARE(QQuickWindow::sceneGraphBackend(), QStringLiteral("software"));
        // The page's colour in the middle of the tab, as the X server shows the window.
        const QColor green(0x10, 0xb0, 0x60);
        const QPoint middle = view->mapTo(window, view->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(
            colourDistance(window->screen()->grabWindow(id).toImage().pixelColor(middle * window->devicePixelRatio()), green) < 8,
            20000);
        QCOMPARE(quint32(window->winId()), id);
        QCOMPARE(window->windowHandle()->surfaceType(), QSurface::RasterSurface);
    }
};

int main(int argc, char **argv)
{
    prepareApplicationProcess();
    return runOnDesktop<TestFirstPageApp, QApplication>(argc, argv, desktop, false);
}

#include "test_first_page_app.moc"
