#pragma once

// The running application with one idle session, and its first web page: what the tests of the
// web engine's start share. They link nothing of the engine, as the application does not: it
// comes with the first page, and its views are found by their class's name.

#include "../shell/RunningApp.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"
#include "tests/support/WindowManager.h"

#include <utility>

namespace quorvel::test {

// The engine's views (QWebEngineView) in a window.
inline QList<QWidget *> webViews(QWidget *window)
{
    QList<QWidget *> views;
    for (QWidget *w : window->findChildren<QWidget *>())
        if (w->inherits("QWebEngineView"))
            views << w;
    return views;
}

// Starts it with session "a" of group "g" selected; its main window, exposed, or none.
inline MainWindow *startWithOneSession(RunningApp &running)
{
    if (!running.start({standinSession(QStringLiteral("a"), QStringLiteral("idle"), QStringLiteral("g"))}))
        return nullptr;
    MainWindow *window = running.window();
    if (!QTest::qWaitForWindowExposed(window))
        return nullptr;
    running.state()->selection().setSelection(QStringLiteral("a"));
    return window;
}

// Waits until the window shows and has settled where the window manager put it (its frame the
// same twice 0.2 s apart); true with that frame in `frame`.
inline bool settledFrame(WindowManager &desktop, quint32 window, QRect *frame)
{
    if (!waitUntil([&] { return desktop.xwininfo(window).viewable; }))
        return false;
    QRect before = desktop.xwininfo(window).frame;
    const bool settled = waitUntil([&] {
        QTest::qWait(200);
        const QRect now = desktop.xwininfo(window).frame;
        return std::exchange(before, now) == now;
    });
    *frame = before;
    return settled;
}

// Opens `url` in a browser tab of group "g" in the main toolbox; its view once it shows, or none.
inline QWidget *openFirstPage(RunningApp &running, const QUrl &url)
{
    running.state()->toolbox()->newBrowser(QStringLiteral("g"), std::nullopt, url);
    if (!running.state()->toolbox()->isMainToolboxOpen())
        running.state()->toolbox()->toggleToolbox();
    QWidget *view = nullptr;
    waitUntil([&] {
        for (QWidget *v : webViews(running.window()))
            if (v->isVisible())
                view = v;
        return view != nullptr;
    }, 20000);
    return view;
}

} // namespace quorvel::test
