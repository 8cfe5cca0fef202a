#pragma once

// What a list of keyboard shortcuts shows: the catalogue's sections with the actions that pass
// a search text and a filter, and a split of them into balanced columns. Holds no state.

#include "Features/Keyboard/Model/Keymap.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace quorvel {

struct KeymapListing {
    enum class Filter { all, changed, none };
    static QString label(Filter filter);
    static constexpr std::array<Filter, 3> filters{Filter::all, Filter::changed, Filter::none};

    struct Section {
        QString id, title, note;
        QStringList actions;
        bool operator==(const Section &) const = default;
    };

    static std::vector<Section> sections(const Keymap &keymap, const QString &search, Filter filter,
                                         bool debugShown, bool boundOnly);
    // Each section in turn goes to the lightest column (the leftmost on a tie), which gains
    // its action count plus one for the heading.
    static std::vector<std::vector<Section>> columns(const std::vector<Section> &sections, int count);
};

} // namespace quorvel
