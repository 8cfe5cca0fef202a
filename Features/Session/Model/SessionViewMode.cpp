/*
 * Maps the two view modes to their stored names, labels and symbols, and loads and saves the
 * choice through the settings. What write() stores by way of rawValue() is what read() turns back
 * with fromRawValue(), so the strings in those two must match.
 */
#include "Features/Session/Model/SessionViewMode.h"

#include "Features/System/Model/SettingsStore.h"

namespace quorvel::sessionViewMode {

QString rawValue(SessionViewMode mode)
{
    return mode == SessionViewMode::terminal ? QStringLiteral("terminal") : QStringLiteral("activity");
}

// The match is exact and case-sensitive; other text gives nothing and leaves the default to the
// caller.
std::optional<SessionViewMode> fromRawValue(const QString &raw)
{
    if (raw == QLatin1String("terminal"))
        return SessionViewMode::terminal;
    if (raw == QLatin1String("activity"))
        return SessionViewMode::activity;
    return std::nullopt;
}

QString label(SessionViewMode mode)
{
    return mode == SessionViewMode::terminal ? QStringLiteral("Terminal") : QStringLiteral("Activity");
}

QString symbolName(SessionViewMode mode)
{
    return mode == SessionViewMode::terminal ? QStringLiteral("terminal") : QStringLiteral("text.alignleft");
}

QString optionText(SessionViewMode mode)
{
    return mode == SessionViewMode::terminal ? QStringLiteral("Terminal view") : QStringLiteral("Activity view");
}

SessionViewMode read(const SettingsStore *store)
{
    const QVariant v = store ? settings::sessionViewMode.value(store) : settings::sessionViewMode.value();
    // A value of another type is not converted to text but reads as activity, as does an unknown
    // name below.
    if (v.typeId() != QMetaType::QString)
        return SessionViewMode::activity;
    return fromRawValue(v.toString()).value_or(SessionViewMode::activity);
}

void write(SessionViewMode mode, SettingsStore *store)
{
    if (store)
        settings::sessionViewMode.set(rawValue(mode), store);
    else
        settings::sessionViewMode.set(rawValue(mode));
}

} // namespace quorvel::sessionViewMode
