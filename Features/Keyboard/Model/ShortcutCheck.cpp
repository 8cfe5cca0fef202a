/*
 * Judges a typed combination by a fixed chain of rules and phrases the outcome for display.
 * verdict() returns at the first rule that applies and fills the fields which that outcome uses;
 * words() turns the result and the same combination into a sentence. The reserved table also
 * serves terminalKeys::all(), so an entry added to it bars that combination as a substitute
 * terminal key too.
 */
#include "Features/Keyboard/Model/ShortcutCheck.h"

#include "Features/Keyboard/Model/TerminalKeys.h"

namespace quorvel {

namespace {

// A combo in a sentence: as menus write it, with the Super key called by the name on its cap.
QString spoken(const KeyCombo &combo)
{
    QString text = combo.displayText();
    // KeyCombo::control stands for the Super key here, so Meta+L is spoken as Super+L.
    if (combo.modifiers() & KeyCombo::control)
        text.replace(0, 4, QStringLiteral("Super")); // "Meta" always leads
    return text;
}

} // namespace

const QHash<QString, QString> &ShortcutCheck::reserved()
{
    // Looked up by whole string, so each key must be spelled exactly as KeyCombo::text() writes
    // it, modifier order included. In these names cmd is the Ctrl key, opt is Alt and ctrl is
    // Super: cmd+q is Ctrl+Q and ctrl+l is Super+L.
    static const QHash<QString, QString> table{
        {QStringLiteral("cmd+q"), QStringLiteral("quits Quorvel")},
        {QStringLiteral("cmd+c"), QStringLiteral("is Copy")},
        {QStringLiteral("cmd+x"), QStringLiteral("is Cut")},
        {QStringLiteral("cmd+z"), QStringLiteral("is Undo")},
        {QStringLiteral("shift+cmd+z"), QStringLiteral("is Redo")},
        {QStringLiteral("cmd+a"), QStringLiteral("is Select All")},
        {QStringLiteral("opt+tab"), QStringLiteral("switches windows")},
        {QStringLiteral("opt+shift+tab"), QStringLiteral("switches windows")},
        {QStringLiteral("opt+f4"), QStringLiteral("closes the window")},
        {QStringLiteral("opt+cmd+t"), QStringLiteral("opens a terminal")},
        {QStringLiteral("opt+cmd+l"), QStringLiteral("locks the screen")},
        {QStringLiteral("ctrl+l"), QStringLiteral("locks the screen")},
        {QStringLiteral("ctrl+space"), QStringLiteral("switches the input source")},
    };
    return table;
}

ShortcutCheck ShortcutCheck::verdict(const KeyCombo &combo, const QString &actionId, const Keymap &keymap)
{
    if (actionId == QLatin1String("computer.show") && !combo.isDigits())
        return {Kind::needsDigit, {}, {}, {}};
    const auto mods = combo.modifiers();
    const bool functionKey = combo.key().kind == KeyCombo::KeyKind::named
        && KeyCombo::namedRaw(combo.key().named).startsWith(QLatin1Char('f'));
    // Shift does not count as a modifier here: Shift+A is refused, while F5 and Shift+F5 go on to
    // the next rules.
    if (!(mods & (KeyCombo::control | KeyCombo::option | KeyCombo::command)) && !functionKey)
        return {Kind::needsModifier, {}, {}, {}};
    const QString shown = spoken(combo);
    if (const auto it = reserved().constFind(combo.text()); it != reserved().constEnd())
        return {Kind::system, shown + QLatin1Char(' ') + *it + QLatin1Char('.'), {}, {}};
    if (const auto *owner = keymap.actionBoundTo(combo, actionId)) {
        if (owner->isFixed())
            return {Kind::system, shown + QStringLiteral(" is ") + owner->title + QStringLiteral(", which can't change."), {}, {}};
        // The sentence stays empty, as words() builds the question from the title; the id tells
        // the caller whose binding a replacement would take.
        return {Kind::taken, {}, owner->id, owner->title};
    }
    // A terminal pane with the keyboard keeps it; there the action takes its terminal key, as
    // the keymap will be with this combination stored.
    if (terminalKeys::keeps(combo)) {
        // Tried on a local copy, so that judging stores nothing. The terminal key may come back
        // empty when no candidate is free.
        Keymap after = keymap;
        after.set(combo, actionId);
        return {Kind::terminalKey, {}, {}, {}, terminalKeys::of(after, actionId)};
    }
    return {Kind::fine, {}, {}, {}};
}

std::optional<QString> ShortcutCheck::words(const KeyCombo &combo) const
{
    switch (kind) {
    case Kind::system: return sentence;
    case Kind::taken:
        return spoken(combo) + QStringLiteral(" is ") + takenTitle + QStringLiteral(". Replace it? ") + takenTitle
            + QStringLiteral(" is left with no shortcut.");
    case Kind::fine: return std::nullopt;
    case Kind::terminalKey:
        // Without a terminal key the middle clause drops out and the sentence runs straight on to
        // the full stop.
        return QStringLiteral("While a terminal pane has the keyboard, ") + spoken(combo) + QStringLiteral(" goes to the terminal")
            + (terminalKey ? QStringLiteral("; use ") + spoken(*terminalKey) + QStringLiteral(" there") : QString())
            + QStringLiteral(". Everywhere else it is yours.");
    case Kind::needsModifier: return QStringLiteral("Add Ctrl, Alt or Super. Only F1\u2013F12 work alone.");
    case Kind::needsDigit: return QStringLiteral("Press a modifier with a number, such as Ctrl+1.");
    }
    return std::nullopt;
}

} // namespace quorvel
