#pragma once

// The effective appearance (light or dark) and text size that the palette and the type scale
// resolve against. The person's choice overrides the desktop; without a choice the desktop's
// colour-scheme preference (org.freedesktop.portal.Settings) is followed once watching starts.

#include "UI/Palette.h"

#include <QDBusVariant>
#include <QObject>
#include <QPalette>

#include <optional>

namespace quorvel::ui {

class EffectiveAppearance : public QObject {
    Q_OBJECT

public:
    static EffectiveAppearance &instance();

    // The scheme in force; safe to read from any thread.
    static ColorScheme current();
    // The text-size factor of the scalable fonts; 1 at the desktop's default size.
    static qreal currentTextScale();

    ColorScheme scheme() const { return current(); }

    // The person's choice; nothing follows the desktop.
    std::optional<ColorScheme> chosenScheme() const { return m_chosen; }
    void setChosenScheme(std::optional<ColorScheme> scheme);

    ColorScheme desktopScheme() const { return m_desktop; }
    void setDesktopScheme(ColorScheme scheme);

    qreal textScale() const { return currentTextScale(); }

    // Whether motion is to be kept still: the desktop's animations are switched off
    // (org.gnome.desktop.interface enable-animations false). Off without a portal.
    static bool reducesMotion();
    void setReducesMotion(bool reduce);
    // Non-positive or non-finite factors are ignored.
    void setTextScale(qreal factor);

    // Gives the application the palette's colours for the standard widgets now and after every
    // switch (Fusion draws them from QApplication's palette).
    void installApplicationPalette();
    static QPalette applicationPalette(ColorScheme scheme);

    // Reads the desktop's colour-scheme preference and text-scaling factor from the settings
    // portal on the session bus and follows their changes. Without a portal the desktop
    // scheme stays light and the factor 1.
    void followDesktop();

signals:
    void schemeChanged(quorvel::ui::ColorScheme scheme);
    void textScaleChanged(qreal factor);
    void reduceMotionChanged(bool reduce);

private slots:
    void onPortalSettingChanged(const QString &group, const QString &key,
                                const QDBusVariant &value);

private:
    EffectiveAppearance();
    void apply();
    void repaintAll();

    std::optional<ColorScheme> m_chosen;
    ColorScheme m_desktop = ColorScheme::light;
    bool m_following = false;
    bool m_installsPalette = false;
};

} // namespace quorvel::ui
