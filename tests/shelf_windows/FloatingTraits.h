#pragma once

// The traits every floating shelf window shows the window manager, read back from the X server.

#include "WindowManager.h"

#include <QtTest>

namespace quorvel::test {

// Sticky: on every desktop; the state itself too where the window manager keeps it (openbox
// says "all desktops" with _NET_WM_DESKTOP alone and lists no sticky state).
inline bool sticky(const WindowManager &desktop, quint32 id)
{
    const bool stateKept = desktop.rootXprop(QStringLiteral("_NET_SUPPORTED")).contains(QStringLiteral("_NET_WM_STATE_STICKY"));
    return desktop.xpropNumber(id, QStringLiteral("_NET_WM_DESKTOP")) == std::optional<quint32>(0xFFFFFFFFu)
        && (!stateKept || desktop.netWmState(id).contains(QStringLiteral("_NET_WM_STATE_STICKY")));
}

// Above others, sticky, out of the taskbar and pager, taking no input and without the focus.
inline void checkFloating(const WindowManager &desktop, quint32 id)
{
    QVERIFY(waitUntil([&] { return desktop.netWmState(id).contains(QStringLiteral("_NET_WM_STATE_ABOVE")); }));
    QVERIFY(waitUntil([&] { return sticky(desktop, id); }));
    const QStringList state = desktop.netWmState(id);
    QVERIFY2(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(state.join(u' ')));
    QVERIFY(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER")));
    QVERIFY(desktop.xprop(id, QStringLiteral("WM_HINTS")).contains(QStringLiteral("False")));
    QVERIFY(desktop.activeWindow() != id);
    QVERIFY(desktop.inputFocus() != id);
}

} // namespace quorvel::test
