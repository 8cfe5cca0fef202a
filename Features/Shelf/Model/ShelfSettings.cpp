#include "Features/Shelf/Model/ShelfSettings.h"

#include "Protocol/Observation.h"

namespace quorvel {

ShelfSettings::ShelfSettings(SettingsStore *defaults, QObject *parent) : QObject(parent), m_defaults(defaults)
{
    m_isOn = defaults->boolValue(onKey, true);
    m_inMenuBar = defaults->boolValue(menuBarKey, false);
    m_position = ShelfPlacement::positionNamed(defaults->value(positionKey).toString()).value_or(ShelfPlacement::Position::edge);
    m_side = defaults->value(sideKey).toString() == QLatin1String("left") ? ShelfPlacement::Side::left : ShelfPlacement::Side::right;
    if (const auto along = defaults->numberValue(alongKey))
        m_along = *along;
    else
        m_along = alongForHeight(defaults->value(heightKey).toString()).value_or(0.5);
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
    m_defaults->setBool(onKey, on);
    setIfChanged(m_isOn, on, this, &ShelfSettings::isOnChanged);
}

void ShelfSettings::setInMenuBar(bool value)
{
    m_defaults->setBool(menuBarKey, value);
    setIfChanged(m_inMenuBar, value, this, &ShelfSettings::inMenuBarChanged);
}

void ShelfSettings::setPosition(ShelfPlacement::Position value)
{
    m_defaults->setValue(positionKey, ShelfPlacement::rawName(value));
    setIfChanged(m_position, value, this, &ShelfSettings::positionChanged);
}

void ShelfSettings::setSide(ShelfPlacement::Side value)
{
    m_defaults->setValue(sideKey, ShelfPlacement::rawName(value));
    setIfChanged(m_side, value, this, &ShelfSettings::sideChanged);
}

void ShelfSettings::setAlong(double value)
{
    m_defaults->setValue(alongKey, value);
    setIfChanged(m_along, value, this, &ShelfSettings::alongChanged);
}

} // namespace quorvel
