#pragma once

// A stored value that could not be read whole is kept under a key of its own before the first
// save replaces it; what was set aside first stays.

#include "Features/System/Model/SettingsStore.h"

#include <QByteArray>

#include <optional>

namespace quorvel {

inline void setAsideOnce(SettingsStore &store, const QString &key, std::optional<QByteArray> &unreadable)
{
    if (!unreadable)
        return;
    if (!store.contains(key))
        store.setValue(key, *unreadable);
    unreadable.reset();
}

} // namespace quorvel
