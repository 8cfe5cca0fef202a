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
std::atomic<bool> g_reduceMotion{false};

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");
const QString kInterfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString kTextScaleKey = QStringLiteral("text-scaling-factor");
const QString kAnimationsKey = QStringLiteral("enable-animations");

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

bool EffectiveAppearance::reducesMotion()
{
    return g_reduceMotion.load(std::memory_order_relaxed);
}

void EffectiveAppearance::setReducesMotion(bool reduce)
{
    if (g_reduceMotion.exchange(reduce) == reduce)
        return;
    emit reduceMotionChanged(reduce);
}

void EffectiveAppearance::apply()
{
    const ColorScheme next = m_chosen.value_or(m_desktop);
    if (g_scheme.exchange(int(next)) == int(next))
        return;
    if (m_installsPalette && qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::setPalette(applicationPalette(next));
    emit schemeChanged(next);
    repaintAll();
}

void EffectiveAppearance::installApplicationPalette()
{
    m_installsPalette = true;
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::setPalette(applicationPalette(current()));
}

QPalette EffectiveAppearance::applicationPalette(ColorScheme s)
{
    QPalette p;
    const auto set = [&p](QPalette::ColorRole role, const QColor &c) {
        p.setColor(QPalette::All, role, c);
    };
    set(QPalette::Window, Palette::background.resolve(s));
    set(QPalette::WindowText, Palette::ink.resolve(s));
    set(QPalette::Base, Palette::surface.resolve(s));
    set(QPalette::AlternateBase, Palette::sunken.resolve(s));
    set(QPalette::Text, Palette::ink.resolve(s));
    set(QPalette::PlaceholderText, Palette::inkFaint.resolve(s));
    set(QPalette::Button, Palette::raised.resolve(s));
    set(QPalette::ButtonText, Palette::ink.resolve(s));
    set(QPalette::BrightText, Palette::white.color());
    set(QPalette::ToolTipBase, Palette::raised.resolve(s));
    set(QPalette::ToolTipText, Palette::ink.resolve(s));
    set(QPalette::Highlight, Palette::blueWash.resolve(s));
    set(QPalette::HighlightedText, Palette::ink.resolve(s));
    set(QPalette::Link, Palette::blue.color());
    set(QPalette::LinkVisited, Palette::blue.color());
    set(QPalette::Light, Palette::surface.resolve(s));
    set(QPalette::Midlight, Palette::line.resolve(s));
    set(QPalette::Mid, Palette::lineStrong.resolve(s));
    set(QPalette::Dark, Palette::lineBold.resolve(s));
    set(QPalette::Shadow, Palette::black.opacity(0.45));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, Palette::inkDisabled.resolve(s));
    return p;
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
    read(kInterfaceGroup, kAnimationsKey);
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
    } else if (group == kInterfaceGroup && key == kAnimationsKey) {
        if (v.metaType() == QMetaType::fromType<bool>())
            setReducesMotion(!v.toBool());
    }
}

} // namespace quorvel::ui
