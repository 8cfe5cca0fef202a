/*
 * Holds two independent locks against idle sleep, one taken over the session bus and one over the
 * system bus, and reads as on while either is held. The constructor and toggle() work out the
 * state from what is actually held after take() or release(), not from what was asked for. A
 * toggle then stores that result and signals a change. The bus calls block the calling thread.
 */
#include "Features/System/Model/KeepAwake.h"

#include "Features/System/Model/SettingsStore.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QPointer>

namespace quorvel {

namespace {

const QString kReason = QStringLiteral("Quorvel is keeping this computer awake");
constexpr int kCallTimeoutMs = 3000;
QPointer<KeepAwake> g_instance;

} // namespace

QDBusUnixFileDescriptor takeIdleInhibitor(const QDBusConnection &system, const QString &reason)
{
    if (!system.isConnected())
        return {};
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                                       QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("idle") << QStringLiteral("Quorvel") << reason << QStringLiteral("block");
    const QDBusReply<QDBusUnixFileDescriptor> reply = QDBusConnection(system).call(call, QDBus::Block, kCallTimeoutMs);
    // An error reply and a reply with a bad descriptor both end as the invalid descriptor that
    // isValid() tells apart.
    return reply.isValid() && reply.value().isValid() ? reply.value() : QDBusUnixFileDescriptor();
}

KeepAwake::KeepAwake(SettingsStore *settings, QDBusConnection session, QDBusConnection system, QObject *parent)
    : QObject(parent), m_settings(settings), m_session(std::move(session)), m_system(std::move(system))
{
    if (m_settings && settings::keepAwake.value(m_settings)) {
        take();
        // The setting stays as it is when nothing could be taken now: the next launch tries again.
        m_isOn = m_cookie || m_idle.isValid();
    }
}

// Leaves the stored setting alone, so a quit while on is taken up again at the next launch.
KeepAwake::~KeepAwake() { release(); }

KeepAwake *KeepAwake::instance() { return g_instance.data(); }

void KeepAwake::setInstance(KeepAwake *keepAwake) { g_instance = keepAwake; }

void KeepAwake::toggle()
{
    if (m_isOn)
        release();
    else
        take();
    // If both calls fail while switching on, this is false: the setting is stored as false and no
    // signal goes out. One success out of two is enough for true.
    const bool on = m_cookie || m_idle.isValid();
    if (m_settings)
        settings::keepAwake.set(on, m_settings);
    if (on != m_isOn) {
        m_isOn = on;
        emit isOnChanged();
    }
}

// Asks only for what is not held yet, so a repeated call can't overwrite a cookie that still has
// to be given back. Each call waits at most 3000 ms, so two silent services can hold the caller
// for about 6 seconds.
void KeepAwake::take()
{
    if (!m_cookie && m_session.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                                           QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                           QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Inhibit"));
        call << QStringLiteral("Quorvel") << kReason;
        const QDBusReply<uint> reply = m_session.call(call, QDBus::Block, kCallTimeoutMs);
        if (reply.isValid())
            m_cookie = reply.value();
    }
    if (!m_idle.isValid())
        m_idle = takeIdleInhibitor(m_system, kReason);
}

void KeepAwake::release()
{
    // The optional is tested, not the number in it, so a cookie of 0 is given back too.
    if (m_cookie && m_session.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                                           QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                           QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("UnInhibit"));
        call << *m_cookie;
        m_session.call(call, QDBus::Block, kCallTimeoutMs);
    }
    // Dropped whether or not UnInhibit was answered, so the next take() asks anew.
    m_cookie.reset();
    // Closing our copy of the descriptor is what ends logind's inhibitor.
    m_idle = QDBusUnixFileDescriptor();
}

QString KeepAwake::title() const
{
    return m_isOn ? QStringLiteral("Let Computer Sleep") : QStringLiteral("Keep Computer Awake");
}

QString KeepAwake::helpText() const
{
    return m_isOn ? QStringLiteral("Keeping this computer and its displays awake. Click to let them sleep.")
                  : QStringLiteral("Keep this computer and its displays awake");
}

} // namespace quorvel
