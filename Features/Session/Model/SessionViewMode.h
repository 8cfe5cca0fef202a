#pragma once

// The person's one choice, for every pane at once, between activity feeds and terminals,
// kept under "sessionViewMode". Anything but the two raw values reads as activity.

#include "Features/System/Model/Setting.h"

#include <QString>

#include <array>
#include <optional>

namespace quorvel {

enum class SessionViewMode { terminal, activity };

namespace settings {
// The session pane's view, as sessionViewMode::rawValue writes it.
inline const Setting<QVariant> sessionViewMode {"sessionViewMode", QVariant()};
} // namespace settings

namespace sessionViewMode {

inline constexpr std::array<SessionViewMode, 2> allCases {SessionViewMode::terminal, SessionViewMode::activity};

QString rawValue(SessionViewMode mode);
std::optional<SessionViewMode> fromRawValue(const QString &raw);
// The segment's label, its symbol name and the option text the switch reads out.
QString label(SessionViewMode mode);
QString symbolName(SessionViewMode mode);
QString optionText(SessionViewMode mode);

// The stored choice (the application's own settings when no store is given).
SessionViewMode read(const SettingsStore *store = nullptr);
void write(SessionViewMode mode, SettingsStore *store = nullptr);

} // namespace sessionViewMode
} // namespace quorvel
