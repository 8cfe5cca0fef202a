#pragma once

// A stored value that could not be read whole is kept under a key of its own before the first
// save replaces it; what was set aside first stays.

#include "Features/System/Model/Setting.h"

#include <QByteArray>

#include <optional>

namespace quorvel {

inline void setAsideOnce(SettingsStore &store, const Setting<QByteArray> &aside, std::optional<QByteArray> &unreadable)
{
    if (!unreadable)
        return;
    if (!aside.isStored(&store))
        aside.set(*unreadable, &store);
    unreadable.reset();
}

} // namespace quorvel
