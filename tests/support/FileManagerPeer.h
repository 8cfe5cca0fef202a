#pragma once

// The desktop's file manager on a test's private bus: it owns org.freedesktop.FileManager1 and
// records the addresses each ShowItems call asks it to show, until it is stopped.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>

namespace quorvel::test {

class FileManagerPeer : public QDBusVirtualObject {
public:
    explicit FileManagerPeer(const QString &busAddress)
        : m_bus(QDBusConnection::connectToBus(busAddress, QStringLiteral("file-manager")))
    {
    }
    ~FileManagerPeer() override
    {
        stop();
        QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    }

    bool start()
    {
        return m_bus.isConnected() && m_bus.registerVirtualObject(path(), this)
            && m_bus.registerService(name());
    }
    // Leaves the bus with nobody answering for the file manager.
    void stop()
    {
        m_bus.unregisterService(name());
        m_bus.unregisterObject(path());
    }

    QStringList shown;

    QString introspect(const QString &) const override
    {
        return QStringLiteral("<interface name=\"org.freedesktop.FileManager1\"><method name=\"ShowItems\">"
                              "<arg type=\"as\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/></method></interface>");
    }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() != QLatin1String("ShowItems") || message.interface() != name())
            return false;
        shown << message.arguments().value(0).toStringList();
        connection.send(message.createReply());
        return true;
    }

private:
    static QString name() { return QStringLiteral("org.freedesktop.FileManager1"); }
    static QString path() { return QStringLiteral("/org/freedesktop/FileManager1"); }

    QDBusConnection m_bus;
};

} // namespace quorvel::test
