// Stand-in idle inhibitors, for tests on private buses: with --session it owns
// org.freedesktop.ScreenSaver on the session bus (Inhibit gives a cookie, UnInhibit takes it
// back); with --system it owns org.freedesktop.login1 on the system bus (Inhibit gives one end
// of a socket pair and watches the other for the caller's close). Each event is one JSON line
// on stdout; "ready" comes once every name asked for is owned.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void tell(const QJsonObject &event)
{
    std::printf("%s\n", QJsonDocument(event).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

class ScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public slots:
    uint Inhibit(const QString &application, const QString &reason)
    {
        const uint cookie = ++m_next;
        tell({{"event", "inhibit"}, {"cookie", int(cookie)}, {"application", application}, {"reason", reason}});
        return cookie;
    }
    void UnInhibit(uint cookie) { tell({{"event", "uninhibit"}, {"cookie", int(cookie)}}); }

private:
    uint m_next = 0;
};

class Login1 : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why, const QString &mode)
    {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            return {};
        const int id = ++m_next;
        tell({{"event", "login1.inhibit"}, {"id", id}, {"what", what}, {"who", who}, {"why", why}, {"mode", mode}});
        // Our end reads end-of-file once every copy of the caller's end is closed.
        auto *watch = new QSocketNotifier(pair[0], QSocketNotifier::Read, this);
        connect(watch, &QSocketNotifier::activated, this, [watch, id, fd = pair[0]] {
            char byte;
            if (::read(fd, &byte, 1) > 0)
                return;
            tell({{"event", "login1.released"}, {"id", id}});
            watch->deleteLater();
            ::close(fd);
        });
        QDBusUnixFileDescriptor given(pair[1]); // keeps a duplicate
        ::close(pair[1]);
        return given;
    }

private:
    int m_next = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    ScreenSaver screenSaver;
    Login1 login1;
    if (arguments.contains(QStringLiteral("--session"))) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver, QDBusConnection::ExportAllSlots)
            || !bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver"))) {
            std::fprintf(stderr, "quorvel-inhibitor: cannot own org.freedesktop.ScreenSaver on the session bus\n");
            return 1;
        }
    }
    if (arguments.contains(QStringLiteral("--system"))) {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &login1, QDBusConnection::ExportAllSlots)
            || !bus.registerService(QStringLiteral("org.freedesktop.login1"))) {
            std::fprintf(stderr, "quorvel-inhibitor: cannot own org.freedesktop.login1 on the system bus\n");
            return 1;
        }
    }
    tell({{"event", "ready"}});
    return app.exec();
}

#include "main.moc"
