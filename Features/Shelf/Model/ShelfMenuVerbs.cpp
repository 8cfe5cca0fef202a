/*
 * Builds a shelf menu's entries from three flags, tested in the order isOn, isHidden, isOpen, so a
 * later flag matters only when the earlier ones allow it. One verb, toggle, serves four titles:
 * on, show, open and close.
 */
#include "Features/Shelf/Model/ShelfMenuVerbs.h"

namespace quorvel::ShelfMenuVerbs {

std::vector<Item> items(bool isOn, bool isHidden, bool isOpen)
{
    const Item turnOff = Item::item(QStringLiteral("Turn Off Session Shelf"), Does::turnOff);
    if (!isOn)
        return {Item::item(QStringLiteral("Turn On Session Shelf"), Does::toggle)};
    if (isHidden)
        return {Item::item(QStringLiteral("Show Shelf"), Does::toggle), Item::separator(), turnOff};
    return {Item::item(isOpen ? QStringLiteral("Close Shelf") : QStringLiteral("Open Shelf"), Does::toggle), Item::separator(),
            Item::item(QStringLiteral("Hide Until Something Needs You"), Does::hide), turnOff};
}

} // namespace quorvel::ShelfMenuVerbs
