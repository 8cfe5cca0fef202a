#pragma once

// The keymap: the catalogue's default shortcuts with the person's changes laid over them.

#include "Features/Keyboard/Model/KeyCombo.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace quorvel {

// Every action that can carry a shortcut, read from the application's resources.
struct KeymapCatalog {
    struct Section {
        QString id;
        QString title;
        QString note;
        std::optional<bool> debugOnly;
        std::optional<QStringList> apps;
        bool operator==(const Section &) const = default;
    };
    struct Action {
        QString id;
        QString title;
        QString section;
        std::optional<QString> mac; // default combo in text form
        std::optional<bool> fixed;
        bool isFixed() const { return fixed.value_or(false); }
        // The default combo when its text parses.
        std::optional<KeyCombo> defaultCombo() const;
        bool operator==(const Action &) const = default;
    };

    int version = 0;
    std::vector<Section> sections;
    std::vector<Action> actions;

    // The first action with this id.
    const Action *action(const QString &id) const;

    // Strict: a missing required key or a value of the wrong type anywhere fails the whole
    // file (nothing). Sections for other applications and their actions are left out.
    static std::optional<KeymapCatalog> decode(const QByteArray &json);

    static constexpr const char *resourcePath = ":/Keymap/keymap.json";
    // The application's catalogue, loaded on first use; stops the application when the
    // resource is missing or does not decode.
    static const KeymapCatalog &standard();
};

class Keymap {
public:
    // The stored form of the person's changes.
    struct File {
        int v = 1;
        QMap<QString, std::optional<QString>> bindings;
        static std::optional<File> decode(const QByteArray &json);
        // Pretty-printed, keys sorted, "/" escaped as "\/".
        QByteArray encode() const;
    };

    Keymap() = default;
    Keymap(KeymapCatalog catalog, QMap<QString, std::optional<KeyCombo>> changes);
    static Keymap fromBindings(KeymapCatalog catalog, const QMap<QString, std::optional<QString>> &bindings);

    const KeymapCatalog &catalog() const { return m_catalog; }
    const QMap<QString, std::optional<KeyCombo>> &changes() const { return m_changes; }

    std::optional<KeyCombo> combo(const QString &id) const;
    void set(std::optional<KeyCombo> combo, const QString &id);
    void restore(const QString &id);
    File file() const;
    const KeymapCatalog::Action *actionBoundTo(const KeyCombo &combo, const QString &exceptId) const;

    // The catalogue is not compared.
    bool operator==(const Keymap &o) const { return m_changes == o.m_changes; }
    bool operator!=(const Keymap &o) const { return !(*this == o); }

private:
    void normalise();

    KeymapCatalog m_catalog;
    QMap<QString, std::optional<KeyCombo>> m_changes;
};

} // namespace quorvel
