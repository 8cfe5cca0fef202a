/*
 * Holds the shelf's settings in memory over a SettingsStore. The constructor reads each value once
 * and turns stored names into enum values; each setter writes the store first and then passes the
 * member and its signal to setIfChanged. The store must outlive this object, which keeps a plain
 * pointer to it.
 */
#include "Features/Shelf/Model/ShelfSettings.h"

#include "Protocol/Observation.h"

namespace quorvel {

ShelfSettings::ShelfSettings(SettingsStore *defaults, QObject *parent) : QObject(parent), m_defaults(defaults)
{
    m_isOn = settings::shelfOn.value(defaults);
    m_inMenuBar = settings::shelfInMenuBar.value(defaults);
    m_position = ShelfPlacement::positionNamed(settings::shelfPosition.value(defaults)).value_or(ShelfPlacement::Position::edge);
    // Any stored side other than "left" reads as right.
    m_side = settings::shelfSide.value(defaults) == QLatin1String("left") ? ShelfPlacement::Side::left : ShelfPlacement::Side::right;
    // A stored fraction wins. Without one the height word decides, so "top" gives 0.85, near the
    // upper end as y grows upward; an unknown word leaves the fallback of shelfAlong.
    if (const auto along = settings::shelfAlong.stored(defaults))
        m_along = *along;
    else
        m_along = alongForHeight(settings::shelfHeight.value(defaults)).value_or(settings::shelfAlong.fallback());
}

std::optional<double> ShelfSettings::alongForHeight(const QString &height)
{
    if (height == QLatin1String("top"))
        return 0.85;
    if (height == QLatin1String("middle"))
        return 0.5;
    if (height == QLatin1String("bottom"))
        return 0.15;
    return std::nullopt;
}

void ShelfSettings::setOn(bool on)
{
    settings::shelfOn.set(on, m_defaults);
    setIfChanged(m_isOn, on, this, &ShelfSettings::isOnChanged);
}

void ShelfSettings::setInMenuBar(bool value)
{
    settings::shelfInMenuBar.set(value, m_defaults);
    setIfChanged(m_inMenuBar, value, this, &ShelfSettings::inMenuBarChanged);
}

void ShelfSettings::setPosition(ShelfPlacement::Position value)
{
    settings::shelfPosition.set(ShelfPlacement::rawName(value), m_defaults);
    setIfChanged(m_position, value, this, &ShelfSettings::positionChanged);
}

void ShelfSettings::setSide(ShelfPlacement::Side value)
{
    settings::shelfSide.set(ShelfPlacement::rawName(value), m_defaults);
    setIfChanged(m_side, value, this, &ShelfSettings::sideChanged);
}

void ShelfSettings::setAlong(double value)
{
    settings::shelfAlong.set(value, m_defaults);
    setIfChanged(m_along, value, this, &ShelfSettings::alongChanged);
}

} // namespace quorvel
