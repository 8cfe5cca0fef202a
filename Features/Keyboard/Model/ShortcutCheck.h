#pragma once

// The judgement of a combination the person typed for a keymap action, before anything is
// stored, and the one sentence the keyboard settings show about it.

#include "Features/Keyboard/Model/Keymap.h"

#include <QHash>
#include <QString>

#include <optional>

namespace quorvel {

struct ShortcutCheck {
    enum class Kind { system, taken, fine, terminalKey, needsModifier, needsDigit };

    Kind kind = Kind::fine;
    QString sentence;        // system: the whole sentence
    QString takenId, takenTitle; // taken: the action that holds the combination
    std::optional<KeyCombo> terminalKey; // terminalKey: the key that reaches the action there, if any

    bool operator==(const ShortcutCheck &) const = default;

    // The first rule that holds: the digit rule of "computer.show", the modifier rule, the
    // combinations this desktop and the editing commands own, another action's combination,
    // the terminal rule (a combination a terminal pane with the keyboard keeps); otherwise fine.
    static ShortcutCheck verdict(const KeyCombo &combo, const QString &actionId, const Keymap &keymap);
    // The sentence of a verdict about `combo`; nothing for fine.
    std::optional<QString> words(const KeyCombo &combo) const;

    // Combination text to phrase, built once.
    static const QHash<QString, QString> &reserved();
};

} // namespace quorvel
