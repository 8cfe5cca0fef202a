// Where the computer has no graphics device, pages are drawn in software and the OpenGL driver
// (Mesa's software renderer with LLVM, some 50 MiB) is never loaded: the running application
// on a private X server under openbox, against the stand-in, has neither mapped the driver nor
// made a shared OpenGL context, before a browser tab is opened nor once the page's own pixels
// reach the screen; and the main window is neither moved, nor unmapped, nor made anew on the
// way (the X server's own record of the window, watched through a connection of the test's own).

#include "App/ProcessStart.h"
#include "FirstPage.h"
#include "tests/browser/PageServer.h"
#include "tests/support/PictureProbe.h"
#include "tests/support/WindowManager.h"

#include "Features/Browser/Views/WebEngineStart.h"

#include <QApplication>
#include <QFile>
#include <QOpenGLContext>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace quorvel;
using namespace quorvel::test;

namespace {

WindowManager *desktop = nullptr;

// The OpenGL driver's libraries this process has mapped, by file name.
QStringList mappedDriver()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no /proc/self/maps)")};
    QStringList found;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QString file = QString::fromLocal8Bit(line.mid(line.lastIndexOf('/') + 1));
        for (const char *name : {"swrast_dri.so", "libLLVM", "libGLX_mesa.so"})
            if (file.startsWith(QLatin1String(name)) && !found.contains(file))
                found << file;
    }
    return found;
}

// What the X server tells of one window from the moment it is watched: unmapped, destroyed, or
// moved or resized (its frame, the window manager's parent of it, watched as well).
class WindowWatch {
public:
    WindowWatch(const QString &display, xcb_window_t client)
        : m_c(xcb_connect(display.toLatin1().constData(), nullptr))
    {
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, client, XCB_CW_EVENT_MASK, &mask);
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, client), nullptr);
        if (tree) {
            xcb_change_window_attributes(m_c, tree->parent, XCB_CW_EVENT_MASK, &mask);
            std::free(tree);
        }
        xcb_flush(m_c);
    }
    ~WindowWatch() { xcb_disconnect(m_c); }

    // Each event since the last call, by what it says.
    QStringList events()
    {
        QStringList said;
        while (xcb_generic_event_t *e = xcb_poll_for_event(m_c)) {
            switch (e->response_type & 0x7f) {
            case XCB_UNMAP_NOTIFY:
                said << QStringLiteral("unmapped");
                break;
            case XCB_DESTROY_NOTIFY:
                said << QStringLiteral("destroyed");
                break;
            case XCB_REPARENT_NOTIFY:
                said << QStringLiteral("reparented");
                break;
            case XCB_CONFIGURE_NOTIFY: {
                const auto *c = reinterpret_cast<xcb_configure_notify_event_t *>(e);
                said << QStringLiteral("configured %1,%2 %3x%4").arg(c->x).arg(c->y).arg(c->width).arg(c->height);
                break;
            }
            default:
                break;
            }
            std::free(e);
        }
        return said;
    }

private:
    xcb_connection_t *m_c;
};

} // namespace

class TestGlDriverLazyApp : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void theFirstPageDrawsWithoutTheDriver()
    {
        if (webEngine::problem())
            QSKIP(qPrintable(*webEngine::problem()));
        if (!webEngine::noGraphicsDevice())
            QSKIP("This computer has a graphics device: its driver loads with the application object.");
        PageServer pages;
        pages.page(QStringLiteral("/green"), "<!doctype html><title>Green</title><body style=\"margin:0;background:#10b060\"></body>");
        RunningApp running(m_dir.path());
        MainWindow *window = startWithOneSession(running);
        QVERIFY(window);
        const quint32 id = quint32(window->winId());
        QRect before;
        QVERIFY(settledFrame(*desktop, id, &before));
        QVERIFY(!QOpenGLContext::globalShareContext());
        QVERIFY2(mappedDriver().isEmpty(), qPrintable(mappedDriver().join(u' ')));

        WindowWatch watch(desktop->display(), id);
        QWidget *view = openFirstPage(running, QUrl(pages.url(QStringLiteral("/green"))));
        QVERIFY(view);
        // The page's colour in the middle of the tab, as the X server shows the window.
        const QColor green(0x10, 0xb0, 0x60);
        const QPoint middle = view->mapTo(window, view->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(
            colourDistance(window->screen()->grabWindow(id).toImage().pixelColor(middle * window->devicePixelRatio()), green) < 8,
            20000);
        QVERIFY(!QOpenGLContext::globalShareContext() || !QOpenGLContext::globalShareContext()->isValid());
        QVERIFY2(mappedDriver().isEmpty(), qPrintable(mappedDriver().join(u' ')));

        QTest::qWait(500);
        QCOMPARE(quint32(window->winId()), id);
        QVERIFY(desktop->xwininfo(id).viewable);
        QCOMPARE(desktop->xwininfo(id).frame, before);
        QCOMPARE(watch.events(), QStringList());
    }
};

int main(int argc, char **argv)
{
    // A tab a previous run left open would start the engine with the window: begin from none.
    if (const QString config = qEnvironmentVariable("XDG_CONFIG_HOME"); !config.isEmpty())
        QFile::remove(config + QStringLiteral("/Quorvel/Quorvel.conf"));
    prepareApplicationProcess();
    return runOnDesktop<TestGlDriverLazyApp, QApplication>(argc, argv, desktop, false);
}

#include "test_gl_driver_lazy_app.moc"
