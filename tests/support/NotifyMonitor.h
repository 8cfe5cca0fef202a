#pragma once

// What dbus-monitor printed of the Notify calls on a private session bus: the tests of the
// desktop notifications read what reached the notification server through it.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

namespace quorvel::test {

// One Notify call as dbus-monitor printed it: the top-level arguments in order.
struct NotifyCall {
    uint replaces = 0;
    QString summary;
    QString body;
    QStringList actions;
    QString desktopEntry;
};

// dbus-monitor prints a string argument as `string "…"`, with newlines inside it kept.
inline QList<NotifyCall> parseMonitor(const QString &text)
{
    QList<NotifyCall> calls;
    const QStringList blocks = text.split(QStringLiteral("method call "));
    for (const QString &block : blocks) {
        if (!block.contains(QStringLiteral("member=Notify")))
            continue;
        QStringList lines = block.split(u'\n');
        lines.removeFirst();
        QStringList strings;
        NotifyCall call;
        bool inString = false, inHints = false;
        QString current;
        for (const QString &line : lines) {
            if (inString) {
                current += u'\n' + line;
                if (line.endsWith(u'"')) {
                    inString = false;
                    strings << current.chopped(1);
                }
                continue;
            }
            const QString trimmed = line.trimmed();
            if (line.startsWith(QStringLiteral("   uint32 ")))
                call.replaces = trimmed.mid(7).toUInt();
            if (trimmed.startsWith(QStringLiteral("string \"desktop-entry\"")))
                inHints = true;
            const int quote = line.indexOf(QStringLiteral("string \""));
            if (quote < 0)
                continue;
            const QString value = line.mid(quote + 8);
            if (inHints && line.contains(QStringLiteral("variant"))) {
                call.desktopEntry = value.chopped(1);
                inHints = false;
            } else if (line.startsWith(QStringLiteral("   string "))) {
                if (value.endsWith(u'"') && value.size() >= 1)
                    strings << value.chopped(1);
                else {
                    inString = true;
                    current = value;
                }
            } else if (line.startsWith(QStringLiteral("      string ")) && call.actions.size() < 2 && strings.size() >= 4) {
                call.actions << value.chopped(1);
            }
        }
        // Application name, icon, summary, body; the replaced id is no string.
        if (strings.size() >= 4) {
            call.summary = strings[2];
            call.body = strings[3];
            calls << call;
        }
    }
    return calls;
}

// dunst with its packaged configuration (no rule of the person's) on a private session bus, and
// dbus-monitor printing the Notify calls that reach it; both stopped by their process ids.
class NotificationServer {
public:
    NotificationServer() = default;
    NotificationServer(const NotificationServer &) = delete;
    NotificationServer &operator=(const NotificationServer &) = delete;
    ~NotificationServer() { stop(); }

    // True once dunst owns the notification service on the session bus and dbus-monitor has
    // become a monitor.
    bool start(const QString &display, const QString &busAddress)
    {
        m_bus = busAddress;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        for (QProcess *process : {&m_dunst, &m_monitor}) {
            process->setProcessEnvironment(env);
            process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        }
        m_dunst.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_dunst.start(QStringLiteral("dunst"), {QStringLiteral("-config"), QStringLiteral("/etc/xdg/dunst/dunstrc")});
        if (!m_dunst.waitForStarted(10000))
            return false;
        if (!QTest::qWaitFor([] {
                return QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")).value();
            }, 20000))
            return false;
        m_monitor.start(QStringLiteral("dbus-monitor"),
                        {QStringLiteral("--address"), busAddress,
                         QStringLiteral("type='method_call',interface='org.freedesktop.Notifications',member='Notify'")});
        // Its first output is its own signal of having become a monitor.
        return m_monitor.waitForStarted(10000) && m_monitor.waitForReadyRead(10000);
    }

    // Every Notify call seen so far.
    QList<NotifyCall> calls()
    {
        m_monitored += QString::fromUtf8(m_monitor.readAllStandardOutput());
        return parseMonitor(m_monitored);
    }

    QString dunstctl(const QStringList &arguments) const
    {
        QProcess ctl;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus);
        ctl.setProcessEnvironment(env);
        ctl.start(QStringLiteral("dunstctl"), arguments);
        ctl.waitForFinished(10000);
        return QString::fromUtf8(ctl.readAllStandardOutput()).trimmed();
    }

    void stop()
    {
        for (QProcess *process : {&m_dunst, &m_monitor}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            ::kill(pid_t(process->processId()), SIGKILL);
            process->waitForFinished(5000);
        }
    }

private:
    QProcess m_dunst;
    QProcess m_monitor;
    QString m_monitored;
    QString m_bus;
};

} // namespace quorvel::test
