/*
 * Builds the diagnostic text for the main window from up to three layers: the base screen, the
 * tool in front and the sheet over both. description() joins them, while rawValue() and overOf()
 * turn a sheet into its text and back.
 */
#include "Features/System/Model/ScreenName.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace quorvel {

QString ScreenName::Base::text() const
{
    switch (kind) {
    case Kind::panes:
        // Two panes with a terminal give "2 panes, terminal view"; a count of 0 takes the plural.
        return QString::number(count) + (count == 1 ? u" pane, "_s : u" panes, "_s) + (terminal ? u"terminal"_s : u"activity"_s)
               + u" view"_s;
    case Kind::recovery:
        return u"Recovery screen"_s;
    case Kind::firstRun:
        return u"First run"_s;
    case Kind::setup:
        return u"Setup"_s;
    case Kind::gallery:
        return u"Component gallery"_s;
    case Kind::commandCenter:
        return u"Command Center page"_s;
    case Kind::conversation:
        return u"A past conversation"_s;
    case Kind::start:
        break;
    }
    return u"New session launcher"_s;
}

QString ScreenName::rawValue(Over over)
{
    switch (over) {
    case Over::search:
        return u"Search"_s;
    case Over::newSession:
        return u"New Session"_s;
    case Over::pairPhone:
        return u"Pair a Phone or Computer"_s;
    case Over::commandCenterSettings:
        return u"Command Center settings"_s;
    case Over::report:
        break;
    }
    return u"Report"_s;
}

std::optional<ScreenName::Over> ScreenName::overOf(const QString &raw)
{
    // This list has to name each sheet: one left out would still get a text from rawValue() but
    // could not be found again from it.
    for (Over o : {Over::search, Over::newSession, Over::pairPhone, Over::commandCenterSettings, Over::report})
        if (rawValue(o) == raw)
            return o;
    return std::nullopt;
}

QString ScreenName::description() const
{
    // A tool or sheet that is set is left out for these three.
    if (base.kind == Base::Kind::recovery || base.kind == Base::Kind::firstRun || base.kind == Base::Kind::setup)
        return base.text();
    // A full text reads "1 pane, activity view · Files in the toolbox, full screen · over it,
    // Search".
    QStringList parts {base.text()};
    if (tool)
        parts << *tool + u" in the toolbox"_s + (toolFullScreen ? u", full screen"_s : QString());
    if (over)
        parts << u"over it, "_s + rawValue(*over);
    return parts.join(u" \u00b7 "_s);
}

} // namespace quorvel
