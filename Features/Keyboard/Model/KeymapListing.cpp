/*
 * Builds the rows of a shortcut list from a keymap and spreads the resulting sections over
 * columns. Catalogue order is kept for sections and actions, and a section left without actions is
 * omitted.
 */
#include "Features/Keyboard/Model/KeymapListing.h"

namespace quorvel {

QString KeymapListing::label(Filter filter)
{
    switch (filter) {
    case Filter::all: return QStringLiteral("All");
    case Filter::changed: return QStringLiteral("Changed");
    case Filter::none: return QStringLiteral("No shortcut");
    }
    return {};
}

std::vector<KeymapListing::Section> KeymapListing::sections(const Keymap &keymap, const QString &search, Filter filter,
                                                            bool debugShown, bool boundOnly)
{
    // Each word must occur somewhere in the title, in any order: "tab new" finds "New Tab". A
    // blank search gives no words, so every title passes.
    const QStringList words = search.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const auto &catalog = keymap.catalog();
    std::vector<Section> out;
    for (const auto &s : catalog.sections) {
        if (s.debugOnly.value_or(false) && !debugShown)
            continue;
        Section listed{s.id, s.title, s.note, {}};
        for (const auto &a : catalog.actions) {
            if (a.section != s.id)
                continue;
            const auto combo = keymap.combo(a.id);
            if (boundOnly && !combo)
                continue;
            // A shortcut that was taken away counts as changed, as its entry exists. The last
            // filter skips fixed actions, and together with boundOnly it lists nothing.
            const bool passes = filter == Filter::all || (filter == Filter::changed && keymap.changes().contains(a.id))
                || (filter == Filter::none && !combo && !a.isFixed());
            if (!passes)
                continue;
            const QString title = a.title.toLower();
            if (std::all_of(words.begin(), words.end(), [&](const QString &w) { return title.contains(w); }))
                listed.actions << a.id;
        }
        if (!listed.actions.isEmpty())
            out.push_back(std::move(listed));
    }
    return out;
}

std::vector<std::vector<KeymapListing::Section>> KeymapListing::columns(const std::vector<Section> &sections, int count)
{
    if (count < 1)
        return {};
    std::vector<std::vector<Section>> out(count);
    std::vector<qsizetype> weight(count, 0);
    for (const auto &s : sections) {
        const auto lightest = std::min_element(weight.begin(), weight.end()) - weight.begin();
        out[lightest].push_back(s);
        // With sections of 3, 1 and 2 actions in two columns, the weights go 4/0, 4/2, 4/5, so a
        // fourth section would go left.
        weight[lightest] += s.actions.size() + 1;
    }
    return out;
}

} // namespace quorvel
