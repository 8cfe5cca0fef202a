#pragma once

// A desktop for tests of real X11 windows: a private Xvfb, the openbox window manager and the
// trayer system tray on it, each started here and stopped by its process id; readers of window
// properties through xprop and xwininfo; pointer and key input through xdotool. The test
// process itself joins the display with `useInThisProcess()` before QApplication exists.

#include "TestSupport.h"
#include "Xvfb.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel::test {

// One child program on the display, killed with its process when the test ends.
class DisplayChild {
public:
    bool start(const QString &display, const QStringList &command)
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::setenv("DISPLAY", display.toLatin1().constData(), 1);
            std::vector<QByteArray> args;
            for (const QString &a : command)
                args.push_back(a.toLocal8Bit());
            std::vector<char *> argv;
            for (QByteArray &a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        m_pid = pid;
        return pid > 0;
    }
    bool running() const { return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }
    void stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }
    ~DisplayChild() { stop(); }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};

struct WindowInfo {
    QRect frame; // absolute, as xwininfo reports it
    bool viewable = false;
};

class WindowManager {
public:
    ~WindowManager() { stop(); }

    // Xvfb and openbox; false when either did not come up.
    bool start(const QString &screen = QStringLiteral("1600x1000x24"))
    {
        if (!m_x.start(screen))
            return false;
        m_c = xcb_connect(m_x.display().toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(m_c))
            return false;
        // openbox reads its configuration from the home; give it an empty one of the test's.
        if (!m_openbox.start(m_x.display(), {QStringLiteral("openbox"), QStringLiteral("--sm-disable")}))
            return false;
        if (!waitUntil([this] { return rootWindowProperty("_NET_SUPPORTING_WM_CHECK") != 0; }))
            return false;
        // openbox names itself before it manages windows, and drops the map requests that come
        // while it starts; it is ready once a probe of ours gets framed, mapped again until then.
        const xcb_window_t probe = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, probe, root(), 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        bool framed = false;
        for (int attempt = 0; attempt < 60 && !framed; ++attempt) {
            xcb_unmap_window(m_c, probe);
            xcb_map_window(m_c, probe);
            xcb_flush(m_c);
            framed = waitUntil([&] { return parentOf(probe) != root(); }, 500);
        }
        xcb_destroy_window(m_c, probe);
        xcb_flush(m_c);
        return framed;
    }

    // The system tray; true once it owns the tray selection.
    bool startTray()
    {
        if (!m_trayer.start(m_x.display(), {QStringLiteral("trayer"), QStringLiteral("--edge"), QStringLiteral("top"),
                                            QStringLiteral("--align"), QStringLiteral("right"), QStringLiteral("--widthtype"),
                                            QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("24")}))
            return false;
        return waitUntil([this] { return selectionOwner("_NET_SYSTEM_TRAY_S0") != 0; });
    }

    // The window manager held, reading nothing sent to it until it is let go, as a loaded one
    // comes late to what it is sent.
    bool holdWindowManager(bool held) const
    {
        return m_openbox.pid() > 0 && ::kill(m_openbox.pid(), held ? SIGSTOP : SIGCONT) == 0;
    }

    void stop()
    {
        m_trayer.stop();
        holdWindowManager(false);
        m_openbox.stop();
        if (m_c)
            xcb_disconnect(m_c);
        m_c = nullptr;
        m_x.stop();
    }

    const Xvfb &server() const { return m_x; }
    QString display() const { return m_x.display(); }
    void useInThisProcess() const { m_x.useInThisProcess(); }
    bool xdotool(const QStringList &args) const { return m_x.xdotool(args); }

    // Pointer and keys, through XTEST as a person's input would arrive.
    bool click(const QPoint &at, int button = 1) const
    {
        return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                        QString::number(button)});
    }
    bool key(const QString &combo) const { return xdotool({QStringLiteral("key"), combo}); }
    bool drag(const QPoint &from, const QPoint &to) const
    {
        return xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                        QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
                        QString::number((from.x() + to.x()) / 2), QString::number((from.y() + to.y()) / 2),
                        QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y()),
                        QStringLiteral("mouseup"), QStringLiteral("1")});
    }

    // The output of one X tool against this display.
    QString run(const QString &program, const QStringList &args) const
    {
        QProcess tool;
        tool.setProcessEnvironment(m_x.environment());
        tool.start(program, args);
        if (!tool.waitForFinished(10000))
            return {};
        return QString::fromUtf8(tool.readAllStandardOutput());
    }
    // `xprop -id <window> <property>`: the line it prints.
    QString xprop(quint32 window, const QString &property) const
    {
        return run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), property}).trimmed();
    }
    QString rootXprop(const QString &property) const
    {
        return run(QStringLiteral("xprop"), {QStringLiteral("-root"), property}).trimmed();
    }
    // The atoms of _NET_WM_STATE as xprop lists them.
    QStringList netWmState(quint32 window) const
    {
        const QString line = xprop(window, QStringLiteral("_NET_WM_STATE"));
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            return {};
        QStringList atoms = line.mid(eq + 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (QString &a : atoms)
            a = a.trimmed();
        return atoms;
    }
    // A CARDINAL or WINDOW property's first number as xprop prints it; none when absent.
    std::optional<quint32> xpropNumber(quint32 window, const QString &property) const
    {
        const QString line = xprop(window, property);
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("[=#]\\s*(0x[0-9a-fA-F]+|\\d+)")).match(line);
        if (!m.hasMatch())
            return std::nullopt;
        bool ok = false;
        const quint32 value = m.captured(1).toUInt(&ok, 0);
        return ok ? std::optional<quint32>(value) : std::nullopt;
    }
    WindowInfo xwininfo(quint32 window) const
    {
        const QString text = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
        auto field = [&](const char *name) {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(name))).match(text);
            return m.hasMatch() ? m.captured(1).toInt() : 0;
        };
        WindowInfo info;
        info.frame = QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
        info.viewable = text.contains(QStringLiteral("IsViewable"));
        return info;
    }
    // The window the window manager says is active; 0 for none.
    quint32 activeWindow() const { return rootWindowProperty("_NET_ACTIVE_WINDOW"); }
    // The window that has the keyboard, straight from the server.
    quint32 inputFocus() const
    {
        xcb_get_input_focus_reply_t *reply = xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr);
        const quint32 w = reply ? reply->focus : 0;
        std::free(reply);
        return w;
    }
    // The window's parent: the tray's (or the manager's frame) once it is embedded or framed.
    quint32 parentOf(quint32 window) const
    {
        xcb_query_tree_reply_t *reply = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, window), nullptr);
        const quint32 parent = reply ? reply->parent : 0;
        std::free(reply);
        return parent;
    }
    // Embedded in another client's window (the tray's) and mapped there. Until the tray maps
    // it, the window can stand where the tray first put it, off its final place.
    bool isEmbedded(quint32 window) const
    {
        const quint32 parent = parentOf(window);
        return parent != 0 && parent != root() && xwininfo(window).viewable;
    }
    quint32 root() const { return xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root; }
    // Top-level client windows whose WM_CLASS names `className` (xmessage: "Xmessage").
    quint32 clientWithClass(const QString &className) const
    {
        const QString list = rootXprop(QStringLiteral("_NET_CLIENT_LIST"));
        const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
        for (auto it = id.globalMatch(list); it.hasNext();) {
            const quint32 w = it.next().captured(0).toUInt(nullptr, 16);
            if (xprop(w, QStringLiteral("WM_CLASS")).contains(QLatin1Char('"') + className + QLatin1Char('"')))
                return w;
        }
        return 0;
    }

    // A time stamp of the server that is "now": the time of a property change on a window of our own.
    quint32 serverTime() const
    {
        const xcb_window_t w = xcb_generate_id(m_c);
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_c, 0, w, root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                          XCB_CW_EVENT_MASK, &mask);
        xcb_change_property(m_c, XCB_PROP_MODE_APPEND, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
        xcb_flush(m_c);
        quint32 time = 0;
        while (xcb_generic_event_t *event = xcb_wait_for_event(m_c)) {
            const bool found = (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY;
            if (found)
                time = reinterpret_cast<xcb_property_notify_event_t *>(event)->time;
            std::free(event);
            if (found)
                break;
        }
        xcb_destroy_window(m_c, w);
        xcb_flush(m_c);
        return time;
    }

private:
    xcb_atom_t atom(const char *name) const
    {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
        std::free(reply);
        return a;
    }
    quint32 rootWindowProperty(const char *name) const
    {
        xcb_get_property_reply_t *reply =
            xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, root(), atom(name), XCB_ATOM_ANY, 0, 1), nullptr);
        quint32 value = 0;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
            std::memcpy(&value, xcb_get_property_value(reply), 4);
        std::free(reply);
        return value;
    }
    quint32 selectionOwner(const char *name) const
    {
        xcb_get_selection_owner_reply_t *reply =
            xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, atom(name)), nullptr);
        const quint32 owner = reply ? reply->owner : 0;
        std::free(reply);
        return owner;
    }

    Xvfb m_x;
    DisplayChild m_openbox;
    DisplayChild m_trayer;
    xcb_connection_t *m_c = nullptr;
};

// A test's main: the desktop (and the tray when asked) up before the application, `desktop`
// pointing at it while the test runs.
template <typename Test, typename App>
int runOnDesktop(int argc, char **argv, WindowManager *&desktop, bool withTray = false)
{
    WindowManager wm;
    if (!wm.start() || (withTray && !wm.startTray()))
        qFatal("Xvfb, openbox or trayer did not start");
    wm.useInThisProcess();
    desktop = &wm;
    App app(argc, argv);
    Test test;
    const int failures = QTest::qExec(&test, argc, argv);
    desktop = nullptr;
    return failures;
}

} // namespace quorvel::test
