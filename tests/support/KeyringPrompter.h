#pragma once

// The desktop's keyring prompter on a test's private bus: it owns the names gnome-keyring asks
// to show its password prompts ("Choose password for new keyring", "Unlock Keyring") and counts
// each prompt begun, answering none of them, as a person who has not looked up yet. Until it is
// stopped, a keyring that prompts waits.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QStringList>

namespace quorvel::test {

class KeyringPrompter : public QDBusVirtualObject {
public:
    explicit KeyringPrompter(const QString &busAddress)
        : m_bus(QDBusConnection::connectToBus(busAddress, QStringLiteral("keyring-prompter")))
    {
    }
    ~KeyringPrompter() override
    {
        stop();
        QDBusConnection::disconnectFromBus(QStringLiteral("keyring-prompter"));
    }

    bool start()
    {
        if (!m_bus.isConnected() || !m_bus.registerVirtualObject(path(), this))
            return false;
        for (const QString &name : names())
            if (!m_bus.registerService(name))
                return false;
        return true;
    }
    void stop()
    {
        for (const QString &name : names())
            m_bus.unregisterService(name);
        m_bus.unregisterObject(path());
    }

    // Each prompt the keyring began, by the caller's callback object.
    QStringList prompts;

    QString introspect(const QString &) const override
    {
        return QStringLiteral("<interface name=\"org.gnome.keyring.internal.Prompter\">"
                              "<method name=\"BeginPrompting\"><arg type=\"o\" direction=\"in\"/></method>"
                              "<method name=\"PerformPrompt\"><arg type=\"o\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
                              "<arg type=\"a{sv}\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/></method>"
                              "<method name=\"StopPrompting\"><arg type=\"o\" direction=\"in\"/></method></interface>");
    }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != QLatin1String("org.gnome.keyring.internal.Prompter"))
            return false;
        if (message.member() == QLatin1String("BeginPrompting"))
            prompts << message.arguments().value(0).value<QDBusObjectPath>().path();
        connection.send(message.createReply());
        return true;
    }

private:
    static QStringList names()
    {
        return {QStringLiteral("org.gnome.keyring.SystemPrompter"), QStringLiteral("org.gnome.keyring.PrivatePrompter")};
    }
    static QString path() { return QStringLiteral("/org/gnome/keyring/Prompter"); }

    QDBusConnection m_bus;
};

} // namespace quorvel::test
