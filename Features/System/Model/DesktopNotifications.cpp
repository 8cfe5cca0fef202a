/*
 * Sends notices to the notification server over D-Bus and takes in what the server signals back.
 * Both directions meet in m_ids: an entry is added when the reply to Notify arrives, read to
 * replace a notice or to route a click, and removed when the notice closes. Sending is
 * asynchronous, so serverId knows a notice only after the event loop has delivered its reply,
 * while the question about body markup blocks until it is answered or times out.
 */
#include "Features/System/Model/DesktopNotifications.h"
#include "Features/System/Model/AppIconFile.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QGuiApplication>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

namespace quorvel {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// Short: a hung server costs one notice, not the main thread.
constexpr int kCallTimeoutMs = 3000;

} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus))
{
    // The SLOT strings have to name the slots' parameter types exactly; a mismatch shows only at
    // run time, as a connect that returns false.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
}

bool DesktopNotifications::bodyMarkup()
{
    // Asked once a server answers; until then text is escaped, which is safe either way for
    // a server that reads markup and costs only entities on one that does not.
    if (m_bodyMarkup)
        return *m_bodyMarkup;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    const QDBusReply<QStringList> reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
    // A failed call is not remembered, so the next notice asks again and a server that starts
    // later still gets its say.
    if (!reply.isValid())
        return true;
    m_bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
    return *m_bodyMarkup;
}

void DesktopNotifications::show(const QString &identifier, const QString &title, const QString &body)
{
    if (!m_bus.isConnected())
        return;
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName().isEmpty()
                                                     ? QStringLiteral("quorvel-desktop")
                                                     : QGuiApplication::desktopFileName());
    hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QString icon = appIconFile();
    // An id of 0 asks for a new notice. If the reply for an identifier was 17, the next show with
    // it sends 17 and the server replaces that notice. The -1 at the end leaves the expiry to the
    // server.
    call << QStringLiteral("Quorvel") << m_ids.value(identifier, 0u) << (icon.isEmpty() ? QString() : QUrl::fromLocalFile(icon).toString()) << title
         << (bodyMarkup() ? body.toHtmlEscaped() : body)
         << QStringList {QStringLiteral("default"), QStringLiteral("Open")} << hints << -1;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
    // The identifier is captured by copy, because the reply comes after show has returned. An
    // invalid reply leaves the map as it was.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, identifier](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<uint> reply = *finished;
        if (reply.isValid())
            m_ids.insert(identifier, reply.value());
    });
}

std::optional<uint> DesktopNotifications::serverId(const QString &identifier) const
{
    const auto found = m_ids.constFind(identifier);
    return found == m_ids.cend() ? std::nullopt : std::optional(*found);
}

void DesktopNotifications::onActionInvoked(uint id, const QString &action)
{
    if (action != QLatin1String("default"))
        return;
    // The signal carries only the server's id, so the map is searched by value; an id that is not
    // in it is ignored.
    for (auto it = m_ids.cbegin(); it != m_ids.cend(); ++it)
        if (it.value() == id) {
            emit activated(it.key());
            return;
        }
}

void DesktopNotifications::onClosed(uint id, uint)
{
    for (auto it = m_ids.begin(); it != m_ids.end(); ++it)
        if (it.value() == id) {
            m_ids.erase(it);
            return;
        }
}

} // namespace quorvel
