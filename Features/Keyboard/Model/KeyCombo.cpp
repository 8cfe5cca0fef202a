/*
 * Converts key combinations between stored text, display strings, Qt key events, Qt shortcuts and
 * X keysyms. Two tables drive it: kNamed for keys that have a name, and kModifiers for the
 * modifiers and their order. fromText() and fromEvent() bring input to one form, a lower-case
 * character, a named key or the digits placeholder, so that equality, hashing and matches() need
 * no further case folding. text() writes the form that fromText() reads back.
 */
#include "Features/Keyboard/Model/KeyCombo.h"

#include "Features/Keyboard/Model/KeyboardMap.h"

#include <QHash>

#include <array>

namespace quorvel {

namespace {

struct NamedRow {
    KeyCombo::Named named;
    const char *raw;
    const char16_t *glyph;
    const char *linux;
    Qt::Key qtKey;
    quint32 keysym;
};

// row() uses the enum value as the index, so the rows must stand in the order of KeyCombo::Named,
// with f1 to f12 consecutive for fromEvent(). A row out of place would give another key's glyph,
// shortcut and keysym without any error.
const std::array<NamedRow, 22> kNamed{{
    {KeyCombo::Named::return_, "return", u"\u23CE", "Enter", Qt::Key_Return, 0xff0d},
    {KeyCombo::Named::tab, "tab", u"\u21E5", "Tab", Qt::Key_Tab, 0xff09},
    {KeyCombo::Named::escape, "escape", u"\u238B", "Esc", Qt::Key_Escape, 0xff1b},
    {KeyCombo::Named::delete_, "delete", u"\u232B", "Backspace", Qt::Key_Backspace, 0xff08},
    {KeyCombo::Named::space, "space", u"Space", "Space", Qt::Key_Space, 0x20},
    {KeyCombo::Named::up, "up", u"\u2191", "\u2191", Qt::Key_Up, 0xff52},
    {KeyCombo::Named::down, "down", u"\u2193", "\u2193", Qt::Key_Down, 0xff54},
    {KeyCombo::Named::left, "left", u"\u2190", "\u2190", Qt::Key_Left, 0xff51},
    {KeyCombo::Named::right, "right", u"\u2192", "\u2192", Qt::Key_Right, 0xff53},
    {KeyCombo::Named::plus, "plus", u"+", "+", Qt::Key_Plus, 0x3d},
    {KeyCombo::Named::f1, "f1", u"F1", "F1", Qt::Key_F1, 0xffbe},
    {KeyCombo::Named::f2, "f2", u"F2", "F2", Qt::Key_F2, 0xffbf},
    {KeyCombo::Named::f3, "f3", u"F3", "F3", Qt::Key_F3, 0xffc0},
    {KeyCombo::Named::f4, "f4", u"F4", "F4", Qt::Key_F4, 0xffc1},
    {KeyCombo::Named::f5, "f5", u"F5", "F5", Qt::Key_F5, 0xffc2},
    {KeyCombo::Named::f6, "f6", u"F6", "F6", Qt::Key_F6, 0xffc3},
    {KeyCombo::Named::f7, "f7", u"F7", "F7", Qt::Key_F7, 0xffc4},
    {KeyCombo::Named::f8, "f8", u"F8", "F8", Qt::Key_F8, 0xffc5},
    {KeyCombo::Named::f9, "f9", u"F9", "F9", Qt::Key_F9, 0xffc6},
    {KeyCombo::Named::f10, "f10", u"F10", "F10", Qt::Key_F10, 0xffc7},
    {KeyCombo::Named::f11, "f11", u"F11", "F11", Qt::Key_F11, 0xffc8},
    {KeyCombo::Named::f12, "f12", u"F12", "F12", Qt::Key_F12, 0xffc9},
}};

const NamedRow &row(KeyCombo::Named n) { return kNamed[static_cast<size_t>(n)]; }

struct ModifierRow {
    KeyCombo::Modifier member;
    const char *word;
    const char16_t *glyph;
};

// The one fixed order of text, glyphs and parsing.
const std::array<ModifierRow, 4> kModifiers{{
    {KeyCombo::control, "ctrl", u"\u2303"},
    {KeyCombo::option, "opt", u"\u2325"},
    {KeyCombo::shift, "shift", u"\u21E7"},
    {KeyCombo::command, "cmd", u"\u2318"},
}};

// Looks at single UTF-16 units; fromEvent() uses it to refuse U+F700 to U+F8FF, which have no
// standard meaning as characters.
bool isPrivateUse(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() >= 0xF700 && c.unicode() <= 0xF8FF)
            return true;
    return false;
}

} // namespace

// Compares only the field that the kind uses, so whatever the other field holds has no effect. Two
// digits keys are equal; a digits key against a typed 3 is a case for matches().
bool KeyCombo::Key::operator==(const Key &o) const
{
    if (kind != o.kind)
        return false;
    switch (kind) {
    case KeyKind::character: return character == o.character;
    case KeyKind::named: return named == o.named;
    case KeyKind::digits: return true;
    }
    return false;
}

QString KeyCombo::Key::glyph() const
{
    switch (kind) {
    case KeyKind::character: return character.toUpper();
    case KeyKind::named: return QString::fromUtf16(row(named).glyph);
    case KeyKind::digits: return QStringLiteral("1\u20139");
    }
    return {};
}

// Only named keys can differ from glyph(): return gives Enter here and a symbol there, while k
// gives K in both.
QString KeyCombo::Key::linuxName() const
{
    if (kind == KeyKind::named)
        return QString::fromUtf8(row(named).linux);
    return glyph();
}

QString KeyCombo::namedRaw(Named named) { return QString::fromLatin1(row(named).raw); }

std::optional<KeyCombo::Named> KeyCombo::namedFromRaw(const QString &raw)
{
    for (const auto &r : kNamed)
        if (raw == QLatin1String(r.raw))
            return r.named;
    return std::nullopt;
}

std::optional<KeyCombo> KeyCombo::fromText(const QString &text)
{
    // Empty parts are kept so that a stray plus sign is noticed: "cmd+" ends in an empty piece and
    // is refused. An empty text still gives one empty piece, so last() is valid.
    const QStringList pieces = text.split(QLatin1Char('+'), Qt::KeepEmptyParts);
    const QString keyText = pieces.last();
    if (keyText.isEmpty())
        return std::nullopt;
    Modifiers mods = 0;
    // Ranks must rise strictly, which leaves one spelling for each set of modifiers. "shift+cmd+k"
    // has ranks 2 and 3 and passes; "cmd+shift+k" has 3, then 2, and fails. An unknown word keeps
    // rank -1, which is never above lastRank.
    int lastRank = -1;
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        int rank = -1;
        for (int r = 0; r < 4; ++r)
            if (pieces[i] == QLatin1String(kModifiers[r].word))
                rank = r;
        if (rank <= lastRank)
            return std::nullopt; // unknown, repeated or out of order
        lastRank = rank;
        mods |= kModifiers[rank].member;
    }
    if (keyText == QLatin1String("digits"))
        return KeyCombo(mods, Key::digitsKey());
    if (auto named = namedFromRaw(keyText))
        return KeyCombo(mods, Key::ofNamed(*named));
    // Exactly one character (a surrogate pair counts as one).
    const auto ucs4 = keyText.toUcs4();
    if (ucs4.size() != 1)
        return std::nullopt;
    // Upper case is refused rather than folded, so "k" is valid and "K" is not. A blank is refused
    // too; the space bar is written "space".
    if (keyText.toLower() != keyText || keyText.trimmed().isEmpty() || keyText == QLatin1String("+"))
        return std::nullopt;
    return KeyCombo(mods, Key::ofCharacter(keyText));
}

// Modifiers come out in the order fromText() demands: command and shift with k give "shift+cmd+k".
QString KeyCombo::text() const
{
    QStringList parts;
    for (const auto &m : kModifiers)
        if (m_modifiers & m.member)
            parts << QString::fromLatin1(m.word);
    switch (m_key.kind) {
    case KeyKind::character: parts << m_key.character; break;
    case KeyKind::named: parts << namedRaw(m_key.named); break;
    case KeyKind::digits: parts << QStringLiteral("digits"); break;
    }
    return parts.join(QLatin1Char('+'));
}

QStringList KeyCombo::modifierGlyphs(Modifiers modifiers)
{
    QStringList out;
    for (const auto &m : kModifiers)
        if (modifiers & m.member)
            out << QString::fromUtf16(m.glyph);
    return out;
}

QStringList KeyCombo::glyphs() const
{
    QStringList out = modifierGlyphs(m_modifiers);
    out << m_key.glyph();
    return out;
}

// Asking modifierGlyphs() for one modifier at a time replaces the table's order with this list's,
// so command comes before shift here and after it there.
QStringList KeyCombo::modifierCapGlyphs(Modifiers modifiers)
{
    QStringList out;
    for (const Modifier m : {control, command, option, shift})
        if (modifiers & m)
            out << modifierGlyphs(m);
    return out;
}

QStringList KeyCombo::capGlyphs() const
{
    QStringList out = modifierCapGlyphs(m_modifiers);
    out << m_key.glyph();
    return out;
}

// Command prints as Ctrl and control as Meta, as qtModifiers() maps them: command and shift with k
// give "Ctrl+Shift+K".
QString KeyCombo::displayText() const
{
    // The order Qt prints in menus: Meta, Ctrl, Alt, Shift.
    QStringList parts;
    if (m_modifiers & control)
        parts << QStringLiteral("Meta");
    if (m_modifiers & command)
        parts << QStringLiteral("Ctrl");
    if (m_modifiers & option)
        parts << QStringLiteral("Alt");
    if (m_modifiers & shift)
        parts << QStringLiteral("Shift");
    parts << m_key.linuxName();
    return parts.join(QLatin1Char('+'));
}

Qt::Key KeyCombo::keyEquivalent(Named named) { return row(named).qtKey; }

Qt::KeyboardModifiers KeyCombo::qtModifiers(Modifiers modifiers)
{
    Qt::KeyboardModifiers out;
    if (modifiers & control)
        out |= Qt::MetaModifier;
    if (modifiers & option)
        out |= Qt::AltModifier;
    if (modifiers & shift)
        out |= Qt::ShiftModifier;
    if (modifiers & command)
        out |= Qt::ControlModifier;
    return out;
}

// The inverse of qtModifiers(). Other Qt bits, such as KeypadModifier, are dropped and cannot make
// two combinations differ.
KeyCombo::Modifiers KeyCombo::fromQtModifiers(Qt::KeyboardModifiers modifiers)
{
    Modifiers out = 0;
    if (modifiers & Qt::MetaModifier)
        out |= control;
    if (modifiers & Qt::AltModifier)
        out |= option;
    if (modifiers & Qt::ShiftModifier)
        out |= shift;
    if (modifiers & Qt::ControlModifier)
        out |= command;
    return out;
}

std::optional<QKeySequence> KeyCombo::shortcut() const
{
    int key = 0;
    switch (m_key.kind) {
    // Digits stands for nine keys, which no single key sequence can express.
    case KeyKind::digits: return std::nullopt;
    case KeyKind::named: key = keyEquivalent(m_key.named); break;
    case KeyKind::character: {
        // Qt's letter keys are upper-case code points, so k becomes 0x4B, Qt::Key_K. Upper-casing
        // can lengthen a text: ß becomes SS and gives no shortcut.
        const auto ucs4 = m_key.character.toUpper().toUcs4();
        if (ucs4.size() != 1)
            return std::nullopt;
        key = static_cast<int>(ucs4.front());
        break;
    }
    }
    return QKeySequence(QKeyCombination(qtModifiers(m_modifiers), static_cast<Qt::Key>(key)));
}

// An empty result means the key cannot be grabbed, and GlobalHotKey::registerCombo() then fails.
// Characters are limited to a to z, 0 to 9 and the marks listed below.
std::optional<quint32> KeyCombo::hotKeySym(const Key &key)
{
    switch (key.kind) {
    case KeyKind::digits: return std::nullopt;
    case KeyKind::named: return row(key.named).keysym;
    case KeyKind::character: break;
    }
    static const QString marks = QStringLiteral("=-][';\\,/.`");
    if (key.character.size() != 1)
        return std::nullopt;
    const QChar c = key.character.front();
    const bool letter = c >= QLatin1Char('a') && c <= QLatin1Char('z');
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!letter && !digit && !marks.contains(c))
        return std::nullopt;
    return quint32(c.unicode()); // these keysyms are their Latin-1 code points
}

std::optional<KeyCombo> KeyCombo::fromKeyEvent(const QKeyEvent &event)
{
    QString unshifted;
    // Without a map or a scan code the string stays empty and fromEvent() falls back on Qt's key.
    // Bits 13 and 14 of the X state hold the layout group, so 0x2000 gives group 1.
    if (const KeyboardMap *map = KeyboardMap::current(); map && event.nativeScanCode())
        unshifted = map->character(event.nativeScanCode(), (event.nativeModifiers() >> 13) & 3); // the X group bits
    return fromEvent(event.key(), event.modifiers(), event.text(), unshifted);
}

// Named keys are decided first, from Qt's key alone; after that a non-empty unshifted character
// wins. On a US layout Shift+1 arrives as Key_Exclam: with unshifted "1" the result is shift and
// 1, without it shift and an exclamation mark.
std::optional<KeyCombo> KeyCombo::fromEvent(int qtKey, Qt::KeyboardModifiers qtMods, const QString &text,
                                            const QString &unshifted)
{
    const Modifiers mods = fromQtModifiers(qtMods);
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return KeyCombo(mods, Key::ofNamed(Named::return_));
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return KeyCombo(mods, Key::ofNamed(Named::tab));
    case Qt::Key_Escape: return KeyCombo(mods, Key::ofNamed(Named::escape));
    case Qt::Key_Backspace: return KeyCombo(mods, Key::ofNamed(Named::delete_));
    case Qt::Key_Space: return KeyCombo(mods, Key::ofNamed(Named::space));
    case Qt::Key_Up: return KeyCombo(mods, Key::ofNamed(Named::up));
    case Qt::Key_Down: return KeyCombo(mods, Key::ofNamed(Named::down));
    case Qt::Key_Left: return KeyCombo(mods, Key::ofNamed(Named::left));
    case Qt::Key_Right: return KeyCombo(mods, Key::ofNamed(Named::right));
    default: break;
    }
    // Both enums must run in step: Key_F3 is 2 past Key_F1, and f1 plus 2 is f3.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return KeyCombo(mods, Key::ofNamed(static_cast<Named>(static_cast<int>(Named::f1) + (qtKey - Qt::Key_F1))));

    QString c = unshifted;
    if (!c.isEmpty()) {
    } else if (qtKey > 0x20 && qtKey <= 0xFFFF) {
        // Qt's key of a printable key is its (upper-case) character.
        c = QString(QChar(static_cast<char16_t>(qtKey)));
    } else if (qtKey > 0xFFFF && qtKey < 0x110000) {
        // Qt's non-character keys start at 0x01000000, above this range, so Shift pressed alone
        // falls through to the text and, with that empty, gives no combination.
        const char32_t u = char32_t(qtKey);
        c = QString::fromUcs4(&u, 1);
    } else if (!text.isEmpty()) {
        c = text;
    }
    if (c.isEmpty())
        return std::nullopt;
    // Qt reports K for the k key; stored combinations hold lower case, so without this they would
    // not compare equal.
    c = c.toLower();
    if (c.toUcs4().size() != 1)
        return std::nullopt;
    for (QChar ch : c)
        if (ch.category() == QChar::Other_Control)
            return std::nullopt;
    if (c.trimmed().isEmpty() || isPrivateUse(c))
        return std::nullopt;
    // The plus sign separates the pieces in text(), so as a plain character it could not be read
    // back. As a named key with command it is written "cmd+plus".
    if (c == QLatin1String("+"))
        return KeyCombo(mods, Key::ofNamed(Named::plus));
    return KeyCombo(mods, Key::ofCharacter(c));
}

// A digits key on either side stands for 1 to 9: command with digits matches command with 3, but
// not with 0. This is looser than equality, since 3 and 4 both match digits and not each other.
bool KeyCombo::matches(const KeyCombo &a, const KeyCombo &b)
{
    if (a.m_modifiers != b.m_modifiers)
        return false;
    const Key &x = a.m_key;
    const Key &y = b.m_key;
    if (x.kind == KeyKind::digits && y.kind == KeyKind::digits)
        return true;
    auto digitChar = [](const Key &k) {
        return k.kind == KeyKind::character && k.character.size() == 1 && k.character[0] >= QLatin1Char('1')
            && k.character[0] <= QLatin1Char('9');
    };
    if (x.kind == KeyKind::digits)
        return digitChar(y);
    if (y.kind == KeyKind::digits)
        return digitChar(x);
    return x == y;
}

// Hashes the kind and only the field that Key::operator== compares for it, so equal keys hash
// alike. Digits and 3 match but differ in kind, so a hash lookup cannot stand in for matches().
size_t qHash(const KeyCombo &combo, size_t seed)
{
    const auto &k = combo.key();
    size_t h = ::qHash(combo.modifiers(), seed);
    h = ::qHash(static_cast<int>(k.kind), h);
    if (k.kind == KeyCombo::KeyKind::character)
        h = ::qHash(k.character, h);
    else if (k.kind == KeyCombo::KeyKind::named)
        h = ::qHash(KeyCombo::namedRaw(k.named), h);
    return h;
}

} // namespace quorvel
