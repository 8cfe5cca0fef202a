#pragma once

// One keyboard shortcut: a set of modifiers and a key. Its text form is what the catalogue and
// the person's keymap store ("shift+cmd+k"); the modifier words keep their portable names and
// map to this desktop's keys: cmd is Ctrl, opt is Alt, shift is Shift and ctrl is Meta
// (Super), which is Qt's own mapping between the two platforms.

#include <QKeyEvent>
#include <QKeySequence>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel {

class KeyCombo {
public:
    // Raw values are part of the stored form's meaning; keep them.
    enum Modifier : int { control = 1, option = 2, shift = 4, command = 8 };
    using Modifiers = int;

    enum class Named {
        return_, tab, escape, delete_, space, up, down, left, right, plus,
        f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12
    };

    enum class KeyKind { character, named, digits };

    struct Key {
        KeyKind kind = KeyKind::character;
        QString character; // one character, lower case (character keys only)
        Named named = Named::return_;

        static Key ofCharacter(const QString &c) { return {KeyKind::character, c, Named::return_}; }
        static Key ofNamed(Named n) { return {KeyKind::named, {}, n}; }
        static Key digitsKey() { return {KeyKind::digits, {}, Named::return_}; }

        bool operator==(const Key &o) const;
        // The key's display piece: "K", "⏎", "F5", "1–9".
        QString glyph() const;
        // The key's name on this desktop: "K", "Enter", "F5", "1–9".
        QString linuxName() const;
    };

    KeyCombo() = default;
    KeyCombo(Modifiers modifiers, Key key) : m_modifiers(modifiers & 15), m_key(std::move(key)) {}

    Modifiers modifiers() const { return m_modifiers; }
    const Key &key() const { return m_key; }
    bool isDigits() const { return m_key.kind == KeyKind::digits; }

    bool operator==(const KeyCombo &o) const { return m_modifiers == o.m_modifiers && m_key == o.m_key; }
    bool operator!=(const KeyCombo &o) const { return !(*this == o); }

    // Text form; nothing for a text that does not follow the grammar exactly.
    static std::optional<KeyCombo> fromText(const QString &text);
    QString text() const;

    // One piece per held modifier in the order ⌃ ⌥ ⇧ ⌘, then the key's piece.
    QStringList glyphs() const;
    static QStringList modifierGlyphs(Modifiers modifiers);

    // The same pieces in the order this desktop names them (Super, Ctrl, Alt, Shift, key), for
    // key caps: "Ctrl+Shift+K" is drawn ⌘ ⇧ K.
    QStringList capGlyphs() const;
    static QStringList modifierCapGlyphs(Modifiers modifiers);

    // The shortcut as Qt writes it in menus: "Ctrl+Shift+K", "Ctrl+1–9".
    QString displayText() const;

    // The Qt key of a named key.
    static Qt::Key keyEquivalent(Named named);
    static Qt::KeyboardModifiers qtModifiers(Modifiers modifiers);
    // The menu shortcut; nothing for a digits key.
    std::optional<QKeySequence> shortcut() const;

    // The combo of a key press: Qt's key, its modifiers, the event's text and the key's own
    // character in the keyboard map (level 0 of its key code, no modifier applied). Named keys
    // come from Qt's key, other keys from the key's own character, or from Qt's key when the
    // map gives none; nothing for a press that makes no usable key. Never gives the digits key.
    static std::optional<KeyCombo> fromEvent(int qtKey, Qt::KeyboardModifiers modifiers,
                                             const QString &text = {}, const QString &unshifted = {});
    // The same for a real key press, reading its key code in the current keyboard map.
    static std::optional<KeyCombo> fromKeyEvent(const QKeyEvent &event);
    static Modifiers fromQtModifiers(Qt::KeyboardModifiers modifiers);

    // Equality widened by the digits range: digits matches the characters "1" to "9".
    static bool matches(const KeyCombo &a, const KeyCombo &b);

    // The keysym a global hot key grabs for a key: the named keys ("plus" on the "=" key) and
    // the 47 characters a-z, 0-9 and = - ] [ ' ; \\ , / . `; nothing for any other key.
    static std::optional<quint32> hotKeySym(const Key &key);

    static QString namedRaw(Named named);
    static std::optional<Named> namedFromRaw(const QString &raw);

private:
    Modifiers m_modifiers = 0;
    Key m_key;
};

size_t qHash(const KeyCombo &combo, size_t seed = 0);

} // namespace quorvel
