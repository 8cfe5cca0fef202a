/*
 * Works out which key reaches each action while a terminal has the keyboard. all() computes the
 * whole table from the keymap, since one action's key depends on what the others hold; of() and
 * bindingReachedBy() query a freshly built table on each call and keep nothing between calls.
 */
#include "Features/Keyboard/Model/TerminalKeys.h"

#include "Features/Keyboard/Model/ShortcutCheck.h"
#include "Features/Keyboard/Model/TerminalPaneMark.h"

#include <vector>

namespace quorvel::terminalKeys {

bool keeps(const KeyCombo &combo)
{
    // Zero stands for any other key: terminalKeepsKey() compares the code with C and V alone and
    // decides the rest by modifiers.
    int key = 0;
    if (combo.key().kind == KeyCombo::KeyKind::character) {
        if (combo.key().character == QLatin1String("c"))
            key = Qt::Key_C;
        else if (combo.key().character == QLatin1String("v"))
            key = Qt::Key_V;
    }
    return terminalKeepsKey(KeyCombo::qtModifiers(combo.modifiers()), key);
}

bool reachable(const KeymapCatalog::Action &action)
{
    return action.section != QLatin1String("composer") && action.id != QLatin1String("design.leave")
        && action.id != QLatin1String("session.interrupt");
}

namespace {

// The keys GNOME and KDE move between workspaces and move windows with.
bool desktopOwns(const KeyCombo &combo)
{
    const KeyCombo::Modifiers mods = combo.modifiers();
    const KeyCombo::Modifiers ctrlAlt = KeyCombo::command | KeyCombo::option;
    // The modifiers must match exactly: Ctrl+Alt+Left is the desktop's, but with Super added it is
    // not.
    if (mods != ctrlAlt && mods != (ctrlAlt | KeyCombo::shift))
        return false;
    if (combo.key().kind != KeyCombo::KeyKind::named)
        return false;
    const KeyCombo::Named key = combo.key().named;
    return key == KeyCombo::Named::up || key == KeyCombo::Named::down || key == KeyCombo::Named::left
        || key == KeyCombo::Named::right;
}

} // namespace

QHash<QString, KeyCombo> all(const Keymap &keymap)
{
    QHash<QString, KeyCombo> out;
    std::vector<KeyCombo> held; // every binding as it stands, and the terminal keys given so far
    struct Kept {
        QString id;
        KeyCombo binding;
    };
    std::vector<Kept> kept;
    for (const auto &a : keymap.catalog().actions) {
        const auto binding = keymap.combo(a.id);
        if (!binding)
            continue;
        // Recorded before the reachable test, so that the binding of an unreachable action still
        // blocks a candidate. The loop finishes before any candidate is tried, so catalog order
        // cannot hide a later binding.
        held.push_back(*binding);
        if (!reachable(a))
            continue;
        if (keeps(*binding))
            kept.push_back({a.id, *binding});
        else
            out.insert(a.id, *binding);
    }
    const auto free = [&](const KeyCombo &candidate) {
        if (keeps(candidate) || desktopOwns(candidate) || ShortcutCheck::reserved().contains(candidate.text()))
            return false;
        for (const KeyCombo &h : held)
            if (KeyCombo::matches(h, candidate))
                return false;
        return true;
    };
    const auto take = [&](const Kept &k, const KeyCombo &candidate) {
        out.insert(k.id, candidate);
        // A key just given counts as held at once, so the next action cannot receive it too.
        held.push_back(candidate);
    };
    // Ctrl and Shift added first for every action, so that one action's second choice never
    // takes another's first.
    std::vector<const Kept *> later;
    // The second round keeps pointers into this vector, so nothing may be added to it from here
    // on.
    for (const Kept &k : kept) {
        // Ctrl+L tries Ctrl+Shift+L. Alt+Down tries Ctrl+Alt+Shift+Down, which desktopOwns()
        // refuses, so it waits for the second round.
        const KeyCombo first(k.binding.modifiers() | KeyCombo::command | KeyCombo::shift, k.binding.key());
        if (free(first))
            take(k, first);
        else
            later.push_back(&k);
    }
    for (const Kept *k : later) {
        const KeyCombo::Modifiers mods = k->binding.modifiers() | KeyCombo::command | KeyCombo::shift;
        std::vector<KeyCombo::Modifiers> choices;
        // Alt+Down is Ctrl+Shift+Down there before it is anything longer.
        if ((k->binding.modifiers() & KeyCombo::option) && !(k->binding.modifiers() & KeyCombo::command))
            choices.push_back(mods & ~KeyCombo::option);
        // Tried in this order: Alt, Super, then both. The int casts give the braced list a single
        // element type.
        for (const KeyCombo::Modifiers more : {int(KeyCombo::option), int(KeyCombo::control), KeyCombo::option | KeyCombo::control})
            choices.push_back(mods | more);
        // The first free choice wins. If none is free the action gets no entry, and of() returns
        // nothing for it.
        for (const KeyCombo::Modifiers choice : choices)
            if (const KeyCombo candidate(choice, k->binding.key()); free(candidate)) {
                take(*k, candidate);
                break;
            }
    }
    return out;
}

std::optional<KeyCombo> of(const Keymap &keymap, const QString &id)
{
    const auto keys = all(keymap);
    const auto it = keys.constFind(id);
    return it == keys.constEnd() ? std::nullopt : std::optional<KeyCombo>(*it);
}

std::optional<KeyCombo> bindingReachedBy(const Keymap &keymap, const KeyCombo &pressed)
{
    const auto keys = all(keymap);
    for (auto it = keys.constBegin(); it != keys.constEnd(); ++it) {
        if (!KeyCombo::matches(*it, pressed))
            continue;
        const auto binding = keymap.combo(it.key());
        // A key that is its own binding needs no translation, so the caller gets nothing.
        if (!binding || *binding == *it)
            return std::nullopt;
        // With Ctrl and the digits key reached by adding Shift, a press of Ctrl+Shift+3 stands for
        // Ctrl+3: the binding's modifiers with the digit pressed.
        if (binding->isDigits())
            return KeyCombo(binding->modifiers(), pressed.key());
        return binding;
    }
    return std::nullopt;
}

} // namespace quorvel::terminalKeys
