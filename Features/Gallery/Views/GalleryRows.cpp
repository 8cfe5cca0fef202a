/*
 * Builds timeline rows from fixed entries with the feed's own PaneActivity::rowView, so the
 * samples look as the rows do in a session. makeGalleryRows wraps entries made by `at` into
 * timeline items, pairs each with a flag that says whether it is the last, and registers them;
 * `rows` turns the pairs into widgets when a sample is drawn. One sample takes its entry from the
 * shared sample conversations instead, and is there only if that conversation is.
 */
#include "Features/Gallery/Views/GalleryRows.h"

#include "Features/Session/Model/ActivityTimeline.h"
#include "Features/Session/Views/Pane/ActivityFeed.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

using Item = ActivityTimeline::Item;

ActivityEntry at(ActivityEntry::Kind kind, const QString &text, const QDateTime &when)
{
    ActivityEntry e;
    e.kind = kind;
    e.text = text;
    e.at = when;
    return e;
}

// A single item is returned as the bare row, with no column around it. Two or more are stacked in
// order, 16 points apart, and an empty list would give an empty column rather than null.
QWidget *rows(const std::vector<std::pair<Item, bool>> &items, QWidget *into)
{
    if (items.size() == 1)
        return PaneActivity::rowView(items.front().first, items.front().second, into);
    auto *column = new QWidget(into);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    for (const auto &[item, isLast] : items)
        layout->addWidget(PaneActivity::rowView(item, isLast, column));
    return column;
}

} // namespace

ComponentSection *makeGalleryRows(const ComponentSamples &samples, QWidget *parent)
{
    using K = ActivityEntry::Kind;
    auto *section = new ComponentSection(u"Timeline rows"_s, u"The rows above the card: what you asked and what the agent said before."_s,
                                         parent);
    section->setObjectName(u"rows"_s);
    const QDateTime t = samples.now.addSecs(-180);
    // The items are copied into the sample's callback, so it can build its rows after this
    // function has returned, and more than once.
    const auto add = [section](const QString &title, const std::optional<QString> &note, std::vector<std::pair<Item, bool>> items) {
        section->addSample(title, note, [items](QWidget *into) { return rows(items, into); });
    };

    add(u"AskedRow"_s, std::nullopt,
        {{Item::asked(at(K::asked, u"Can we make the buttons and badges feel like glass, the way the new iOS does?"_s, t)), true}});
    // Left out of the section when the conversation is missing or has no entries, which also keeps
    // front() from being called on an empty list. Only the first entry is shown.
    if (const auto attached = samples.conversation(u"gallery-attached"_s); attached && !attached->entries.empty())
        add(u"AskedRow · with attachments"_s, u"SentAttachments: Canvas and element chips, a picture, file cards"_s,
            {{Item::asked(attached->entries.front()), true}});
    // Adjacent literals join into one string, and the prefix on the first and the suffix on the
    // last hold for the whole. The blank lines set the typed sentence and the two blocks apart,
    // and each block needs its closing tag to be complete.
    const QString quoted = u"Follow these steps for the CLI's README too.\n\n"
                           "<picked-text url=\"https://docs.example.com/docs/setup\" title=\"Setup · Example docs\">\n"
                           "Run the installer, then restart the daemon so it picks up the new socket path and the relay settings.\n"
                           "Check the log if it does not come back within ten seconds.\n"
                           "</picked-text>\n\n"
                           "<picked-element name=\"PlanBadge\" page=\"/settings/billing\" viewport=\"1280px\">\n"
                           "component: <PlanBadge> in BillingCard \u203A SettingsPage (React)\n"
                           "source: src/PlanBadge.tsx:42\n"
                           "</picked-element>"_s;
    add(u"AskedRow · with a quote and an element"_s,
        u"QuoteChip and ElementChip, read out of <picked-text> and <picked-element> blocks; click a chip for the rest"_s,
        {{Item::asked(at(K::asked, quoted, t)), true}});
    // The flag is passed by hand, not worked out from the position: false on the first row draws
    // the line down to the second, true on the second ends it.
    add(u"PastRow"_s, u"A line runs down to the next row unless it is the last"_s,
        {{Item::past(at(K::said, u"I'll start by looking at how buttons and badges are built today in the iOS app."_s, t), 42), false},
         {Item::past(at(K::said, u"**Found it.** Every button goes through `GlassButtonStyle`, so one change covers them all."_s, t), 95),
          true}});
    add(u"PastRow · a table"_s, std::nullopt,
        {{Item::past(at(K::said,
                        u"Here is what changes:\n\n| Surface | Today | After |\n|---|---|---:|\n| Buttons | flat tint | glass |\n"
                        "| Chips | outline | glass |\n| Badges | solid fill | glass |"_s,
                        t),
                     30),
          true}});
    add(u"PastRow · headings and code"_s, u"A code block has its copy button at the right end"_s,
        {{Item::past(at(K::said, u"## Try it\nRun the tests, then open the gallery:\n```bash\nxcodebuild -scheme Quorvel test\n```"_s, t), 3900),
          true}});
    add(u"StoppedRow"_s, std::nullopt, {{Item::stoppedBy(at(K::stopped, QString(), t)), true}});
    // Counted from `now`, not from `t`: six minutes back, three minutes before the other fixed
    // entries.
    add(u"ResumedDivider"_s, std::nullopt, {{Item::resumed(samples.now.addSecs(-360)), true}});
    return section;
}

} // namespace quorvel
