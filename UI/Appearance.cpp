#include "UI/Appearance.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QWidget>

#include <atomic>
#include <cmath>

namespace quorvel::ui {

namespace {

std::atomic<int> g_scheme{int(ColorScheme::light)};
std::atomic<double> g_textScale{1.0};

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");
const QString kInterfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString kTextScaleKey = QStringLiteral("text-scaling-factor");

// Settings.Read answers a variant wrapped in a variant; unwrap every level.
QVariant unwrap(QVariant v)
{
    while (v.canConvert<QDBusVariant>() && v.metaType() == QMetaType::fromType<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}

} // namespace

EffectiveAppearance &EffectiveAppearance::instance()
{
    static EffectiveAppearance *appearance = new EffectiveAppearance;
    return *appearance;
}

EffectiveAppearance::EffectiveAppearance() = default;

ColorScheme EffectiveAppearance::current()
{
    return ColorScheme(g_scheme.load(std::memory_order_relaxed));
}

qreal EffectiveAppearance::currentTextScale()
{
    return g_textScale.load(std::memory_order_relaxed);
}

void EffectiveAppearance::setChosenScheme(std::optional<ColorScheme> scheme)
{
    m_chosen = scheme;
    apply();
}

void EffectiveAppearance::setDesktopScheme(ColorScheme scheme)
{
    m_desktop = scheme;
    apply();
}

void EffectiveAppearance::setTextScale(qreal factor)
{
    if (!std::isfinite(factor) || factor <= 0)
        return;
    if (g_textScale.exchange(factor) == factor)
        return;
    emit textScaleChanged(factor);
    repaintAll();
}

void EffectiveAppearance::apply()
{
    const ColorScheme next = m_chosen.value_or(m_desktop);
    if (g_scheme.exchange(int(next)) == int(next))
        return;
    emit schemeChanged(next);
    repaintAll();
}

void EffectiveAppearance::repaintAll()
{
    // Colours are resolved while painting, so a repaint is all a view needs.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    const auto widgets = QApplication::allWidgets();
    for (QWidget *w : widgets)
        w->update();
}

void EffectiveAppearance::followDesktop()
{
    if (m_following)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    m_following = true;
    // QtDBus finds the slot's parameter types by name, so the variant type must be known.
    qRegisterMetaType<QDBusVariant>();
    bus.connect(kPortalService, kPortalPath, kPortalInterface, QStringLiteral("SettingChanged"),
                this, SLOT(onPortalSettingChanged(QString,QString,QDBusVariant)));

    const auto read = [this, &bus](const QString &group, const QString &key) {
        QDBusMessage msg = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                          kPortalInterface, QStringLiteral("Read"));
        msg << group << key;
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(msg), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, group, key](QDBusPendingCallWatcher *w) {
                    w->deleteLater();
                    QDBusPendingReply<QDBusVariant> reply = *w;
                    if (reply.isError())
                        return;
                    onPortalSettingChanged(group, key, reply.value());
                });
    };
    read(kAppearanceGroup, kColorSchemeKey);
    read(kInterfaceGroup, kTextScaleKey);
}

void EffectiveAppearance::onPortalSettingChanged(const QString &group, const QString &key,
                                                 const QDBusVariant &value)
{
    const QVariant v = unwrap(value.variant());
    if (group == kAppearanceGroup && key == kColorSchemeKey) {
        // 1 prefers dark; 0 (no preference) and 2 (prefers light) are the light look.
        bool ok = false;
        const uint preference = v.toUInt(&ok);
        if (ok)
            setDesktopScheme(preference == 1 ? ColorScheme::dark : ColorScheme::light);
    } else if (group == kInterfaceGroup && key == kTextScaleKey) {
        bool ok = false;
        const double factor = v.toDouble(&ok);
        if (ok)
            setTextScale(factor);
    }
}

} // namespace quorvel::ui
