#pragma once

// The entries of a shelf menu (the tray menu's "Session Shelf" submenu) for the shelf's state.

#include <QString>

#include <vector>

namespace quorvel::ShelfMenuVerbs {

enum class Does { toggle, hide, turnOff };

struct Item {
    bool isSeparator = false;
    QString title;
    Does does = Does::toggle;

    static Item item(QString title, Does does) { return {false, std::move(title), does}; }
    static Item separator() { return {true, {}, Does::toggle}; }
    bool operator==(const Item &other) const
    {
        return isSeparator == other.isSeparator && (isSeparator || (title == other.title && does == other.does));
    }
};

std::vector<Item> items(bool isOn, bool isHidden, bool isOpen);

} // namespace quorvel::ShelfMenuVerbs
