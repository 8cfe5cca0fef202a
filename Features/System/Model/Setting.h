#pragma once

// One setting, declared once: its key in the settings file, its type and its default. Every
// read and write of the setting goes through its declaration, on the application's store or
// on the store a caller passes (tests keep their own file).
//
//     inline const Setting<bool> sidebarShowsTools {"quorvel.mac.sidebar.showsTools", true};
//     if (settings::sidebarShowsTools.value()) ...
//
// The INI file keeps every value as text, so each type reads back the way the store's typed
// reads do: a Bool is only "true" or "false", a number only a finite number.

#include "Features/System/Model/SettingsStore.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>

namespace quorvel {

namespace setting_detail {

template <typename T>
std::optional<T> read(const SettingsStore &store, const QString &key);

template <>
inline std::optional<bool> read<bool>(const SettingsStore &store, const QString &key)
{
    // Two reads with opposite fallbacks agree only when a Bool is stored.
    const bool asTrue = store.boolValue(key, true);
    if (asTrue != store.boolValue(key, false))
        return std::nullopt;
    return asTrue;
}

template <>
inline std::optional<double> read<double>(const SettingsStore &store, const QString &key)
{
    return store.numberValue(key);
}

template <>
inline std::optional<QStringList> read<QStringList>(const SettingsStore &store, const QString &key)
{
    return store.stringList(key);
}

template <>
inline std::optional<QString> read<QString>(const SettingsStore &store, const QString &key)
{
    const QVariant v = store.value(key);
    return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
}

template <>
inline std::optional<QByteArray> read<QByteArray>(const SettingsStore &store, const QString &key)
{
    const QVariant v = store.value(key);
    return v.isValid() ? std::optional<QByteArray>(v.toByteArray()) : std::nullopt;
}

// A value its owner decodes itself (several forms stored over the years).
template <>
inline std::optional<QVariant> read<QVariant>(const SettingsStore &store, const QString &key)
{
    const QVariant v = store.value(key);
    return v.isValid() ? std::optional<QVariant>(v) : std::nullopt;
}

template <typename T>
QVariant written(const T &value)
{
    return QVariant::fromValue(value);
}

inline QVariant written(const QVariant &value) { return value; }

} // namespace setting_detail

template <typename T>
class Setting {
public:
    Setting(const char *key, T fallback) : m_key(QString::fromLatin1(key)), m_fallback(std::move(fallback)) {}
    // A setting under a key made at run time (one of a keyed family).
    Setting(QString key, T fallback) : m_key(std::move(key)), m_fallback(std::move(fallback)) {}

    const QString &key() const { return m_key; }
    const T &fallback() const { return m_fallback; }
    // Whether a write named this setting's key.
    bool is(const QString &changedKey) const { return changedKey == key(); }

    // The stored value; nothing when absent or not readable as a T.
    std::optional<T> stored(const SettingsStore *store = SettingsStore::standard()) const
    {
        return setting_detail::read<T>(*store, key());
    }
    // The stored value, the default when absent or not readable as a T.
    T value(const SettingsStore *store = SettingsStore::standard()) const { return stored(store).value_or(m_fallback); }
    bool isStored(const SettingsStore *store = SettingsStore::standard()) const { return store->contains(key()); }

    void set(const T &value, SettingsStore *store = SettingsStore::standard()) const
    {
        store->setValue(key(), setting_detail::written(value));
    }
    void remove(SettingsStore *store = SettingsStore::standard()) const { store->remove(key()); }

    // Runs `onChange` after every write of this setting on `store`, as long as `context` lives.
    template <typename F>
    QMetaObject::Connection watch(const QObject *context, F onChange, SettingsStore *store = SettingsStore::standard()) const
    {
        return QObject::connect(store, &SettingsStore::valueChanged, context,
                                [key = m_key, onChange = std::move(onChange)](const QString &changed) {
                                    if (changed == key)
                                        onChange();
                                });
    }

private:
    QString m_key;
    T m_fallback;
};

// A family of settings, one per id, under `prefix` followed by the id
// ("quorvel.mac.terminalClipboardAllowed.<computer>").
template <typename T>
class KeyedSetting {
public:
    KeyedSetting(const char *prefix, T fallback) : m_prefix(QString::fromLatin1(prefix)), m_fallback(std::move(fallback)) {}

    const QString &prefix() const { return m_prefix; }
    Setting<T> operator[](const QString &id) const { return Setting<T>(m_prefix + id, m_fallback); }
    // Whether `key` is one of the family's.
    bool owns(const QString &key) const { return key.startsWith(m_prefix); }

private:
    QString m_prefix;
    T m_fallback;
};

} // namespace quorvel
