// The keyboard's rules without a window: key presses through real keyboard maps, the hot-key
// form, the shortcut check, the listing and the keymap file that cannot be read.

#include "Features/Keyboard/Model/KeyCombo.h"
#include "Features/Keyboard/Model/KeyboardMap.h"
#include "Features/Keyboard/Model/KeymapListing.h"
#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/Keyboard/Model/ShortcutCheck.h"
#include "Features/Keyboard/Model/TerminalKeys.h"

#include "TestSupport.h"
#include "Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using quorvel::test::jq;

namespace {

// Sections of 5, 1 and 1 actions, a debug-only one, a fixed action and a digits default.
const char *kCatalogue =
    "{'version': 1,"
    " 'sections': ["
    "  {'id': 'five', 'title': 'Five', 'note': 'a'},"
    "  {'id': 'one', 'title': 'One', 'note': 'b'},"
    "  {'id': 'lone', 'title': 'Lone', 'note': 'c'},"
    "  {'id': 'debug', 'title': 'Debug', 'note': 'd', 'debugOnly': true}],"
    " 'actions': ["
    "  {'id': 'session.new', 'title': 'New Session', 'section': 'five', 'mac': 'cmd+n'},"
    "  {'id': 'session.newHere', 'title': 'New Session Here', 'section': 'five', 'mac': 'opt+cmd+n'},"
    "  {'id': 'group.new', 'title': 'New Group', 'section': 'five', 'mac': 'shift+cmd+n'},"
    "  {'id': 'search', 'title': 'Search', 'section': 'five'},"
    "  {'id': 'close', 'title': 'Close', 'section': 'five', 'mac': 'cmd+w'},"
    "  {'id': 'settings', 'title': 'Settings', 'section': 'one', 'mac': 'cmd+,', 'fixed': true},"
    "  {'id': 'computer.show', 'title': 'Show Computer', 'section': 'lone', 'mac': 'cmd+digits'},"
    "  {'id': 'debug.mode', 'title': 'Debug Mode', 'section': 'debug', 'mac': 'opt+shift+cmd+d'},"
    "  {'id': 'paste', 'title': 'Paste', 'section': 'debug', 'fixed': true}]}";

// Decodes the text afresh on each call, so a test that changes its keymap cannot affect the next
// one.
KeymapCatalog catalogue()
{
    auto c = KeymapCatalog::decode(jq(kCatalogue));
    Q_ASSERT(c);
    return *c;
}

// For texts that must parse. Where an empty result is a legal input, as in verdicts(), the tests
// call KeyCombo::fromText directly and pass the optional on.
KeyCombo combo(const QString &text)
{
    const auto c = KeyCombo::fromText(text);
    Q_ASSERT(c);
    return *c;
}

// Turns an optional combo into plain text, so that a missing one can be compared like any other
// value and a failed comparison prints something readable.
QString comboText(const std::optional<KeyCombo> &c) { return c ? c->text() : QStringLiteral("none"); }

// Flattens sections to one string each, such as "one:settings", so a single comparison checks the
// sections, their actions and the order of both.
QStringList ids(const std::vector<KeymapListing::Section> &sections)
{
    QStringList out;
    for (const auto &s : sections)
        out << s.id + QLatin1Char(':') + s.actions.join(QLatin1Char(','));
    return out;
}

} // namespace

// Qt Test runs each test once per row of the function with the same name plus "_data". The names
// and types given to addColumn must match those in QFETCH, or the fetch fails at run time.
class TestKeyboardRules : public QObject {
    Q_OBJECT

private slots:
    // ---- key presses through real keyboard maps ------------------------------------------------

    void linuxKeyEvents_data()
    {
        // The rows use the combo names of the catalogue: Control reads as "cmd", Alt as "opt" and
        // Meta as "ctrl". The expected key follows the key code's character in the layout where
        // that differs from what Qt reports: Ctrl+Shift+3 on "de" arrives as a section sign, but
        // code 12 gives "3", so the combo is "shift+cmd+3".
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("keycode"); // X key code (evdev)
        QTest::addColumn<int>("key");     // what Qt reports
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("combo");
        QTest::addColumn<bool>("hotKey");
        // The keypad modifier leaves no trace in the combo, so keypad Enter and the main Return
        // key are one shortcut.
        QTest::newRow("keypad enter") << "us" << 104 << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "return" << true;
        QTest::newRow("shift = on us") << "us" << 21 << int(Qt::Key_Plus) << int(Qt::ShiftModifier) << "shift+=" << true;
        // Qt reports Key_Plus here and in the row above. Code 21 is the = key and gives "shift+=",
        // while code 86 on the keypad gives "plus".
        QTest::newRow("keypad plus") << "us" << 86 << int(Qt::Key_Plus) << int(Qt::KeypadModifier | Qt::ControlModifier) << "cmd+plus" << true;
        QTest::newRow("ctrl shift 3 on us") << "us" << 12 << int(Qt::Key_NumberSign) << int(Qt::ControlModifier | Qt::ShiftModifier) << "shift+cmd+3" << true;
        QTest::newRow("ctrl shift 3 on de") << "de" << 12 << int(Qt::Key_section) << int(Qt::ControlModifier | Qt::ShiftModifier) << "shift+cmd+3" << true;
        QTest::newRow("z key on de") << "de" << 29 << int(Qt::Key_Z) << int(Qt::ControlModifier) << "cmd+z" << true;
        // A combo can be valid inside the application and still have no symbol for a global hot
        // key; this is the one row that expects false.
        QTest::newRow("e acute on fr") << "fr" << 11 << int(Qt::Key_Eacute) << int(Qt::ControlModifier) << QString::fromUtf8("cmd+é") << false;
        QTest::newRow("super tab") << "us" << 23 << int(Qt::Key_Tab) << int(Qt::MetaModifier) << "ctrl+tab" << true;
        QTest::newRow("alt f4") << "us" << 70 << int(Qt::Key_F4) << int(Qt::AltModifier) << "opt+f4" << true;
    }

    void linuxKeyEvents()
    {
        QFETCH(QString, layout);
        QFETCH(int, keycode);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, combo);
        QFETCH(bool, hotKey);
        const auto map = KeyboardMap::fromNames(layout);
        QVERIFY(map);
        // The key's character comes from the map and not from the event, so layouts can be tested
        // without changing the one of the machine.
        const auto c = KeyCombo::fromEvent(key, Qt::KeyboardModifiers(modifiers), {}, map->character(keycode));
        // This comparison must come before the next line, which dereferences the combo. QCOMPARE
        // leaves the function on a mismatch, and no row expects "none".
        QCOMPARE(comboText(c), combo);
        QCOMPARE(bool(KeyCombo::hotKeySym(c->key())), hotKey);
    }

    // These rows go the opposite way from linuxKeyEvents: from a combo to the X key code that a
    // grab would need.
    void hotKeyCodes_data()
    {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<int>("keycode"); // on the us map; 0: no hot key
        QTest::newRow("s") << "ctrl+opt+cmd+s" << 39;
        // A press of keypad plus also reads as "cmd+plus", but the code wanted for that combo is
        // the = key, 21, not the keypad's 86.
        QTest::newRow("plus is the = key") << "cmd+plus" << 21;
        QTest::newRow("shift =") << "shift+cmd+=" << 21;
        QTest::newRow("grave") << "cmd+`" << 49;
        QTest::newRow("backslash") << "cmd+\\" << 51;
        // Codes 36 and 104 both yield "return" when pressed, so the way back has to settle on one
        // of them: the main key.
        QTest::newRow("return, not keypad enter") << "cmd+return" << 36;
        QTest::newRow("f12") << "f12" << 96;
        QTest::newRow("digits") << "cmd+digits" << 0;
        QTest::newRow("e acute") << QString::fromUtf8("cmd+é") << 0;
        QTest::newRow("section sign") << QString::fromUtf8("cmd+§") << 0;
    }

    void hotKeyCodes()
    {
        QFETCH(QString, combo);
        QFETCH(int, keycode);
        const auto map = KeyboardMap::fromNames(QStringLiteral("us"));
        // The leading colons are needed because the fetched local variable hides the helper
        // function of the same name. Just the key is passed on, so the modifiers in a row have no
        // influence on the code.
        const auto sym = KeyCombo::hotKeySym(::combo(combo).key());
        // A key without a symbol yields 0 directly and the map is not asked.
        QCOMPARE(sym ? int(map->keycodeOf(*sym)) : 0, keycode);
    }

    // ---- the shortcut check ---------------------------------------------------------------------

    void verdicts_data()
    {
        // Each row judges one combo for one action and compares the whole sentence that the person
        // would read. Combos are written in the file's form and appear in the words with Linux
        // names, so "opt+cmd+k" reads as Ctrl+Alt+K.
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("binding"); // an extra change before judging: "id=combo"
        QTest::addColumn<QString>("words");   // "fine" for none
        const QString modifier = QString::fromUtf8("Add Ctrl, Alt or Super. Only F1–F12 work alone.");
        const QString digit = QStringLiteral("Press a modifier with a number, such as Ctrl+1.");
        // The note of a key a terminal pane keeps: the key, and the terminal key that reaches the action there.
        const auto inTerminal = [](const QString &key, const QString &there) {
            // The two arguments are display texts, not combo texts: the key that was pressed, then
            // the one that works inside a terminal pane.
            return QStringLiteral("While a terminal pane has the keyboard, %1 goes to the terminal; use %2 there. Everywhere else it is yours.").arg(key, there);
        };
        QTest::newRow("shift letter") << "shift+k" << "search" << "" << modifier;
        QTest::newRow("return alone") << "return" << "search" << "" << modifier;
        // A terminal with the keyboard keeps the F-keys and Alt's keys too: the note says so
        // and names the key that reaches the action there.
        QTest::newRow("f5 alone is a terminal key") << "f5" << "search" << ""
            << inTerminal(QStringLiteral("F5"), QStringLiteral("Ctrl+Shift+F5"));
        QTest::newRow("shift f5 is a terminal key") << "shift+f5" << "search" << ""
            << inTerminal(QStringLiteral("Shift+F5"), QStringLiteral("Ctrl+Shift+F5"));
        // Alt+K needs both Ctrl and Shift added. Compare the plain Ctrl+K row below, where Shift
        // alone is enough.
        QTest::newRow("alt letter") << "opt+k" << "search" << ""
            << inTerminal(QStringLiteral("Alt+K"), QStringLiteral("Ctrl+Alt+Shift+K"));
        // Adding Ctrl while keeping Alt would give Ctrl+Alt+Shift+↑. For this arrow the expected
        // key drops Alt instead.
        QTest::newRow("alt arrow is reached with ctrl in place of alt") << "opt+shift+up" << "search" << ""
            << inTerminal(QString::fromUtf8("Alt+Shift+↑"), QString::fromUtf8("Ctrl+Shift+↑"));
        // The first candidate for Ctrl+P would be Ctrl+Shift+P, but the extra binding gives that
        // to "group.new", so Alt is added as well. The "close" row below repeats this with U.
        QTest::newRow("ctrl letter whose shift form is bound") << "cmd+p" << "search" << "group.new=shift+cmd+p"
            << inTerminal(QStringLiteral("Ctrl+P"), QStringLiteral("Ctrl+Alt+Shift+P"));
        // Shift is already part of this combo, yet the terminal uses it for paste, so it counts as
        // a terminal key and Alt has to be added.
        QTest::newRow("the terminal's paste") << "shift+cmd+v" << "search" << ""
            << inTerminal(QStringLiteral("Ctrl+Shift+V"), QStringLiteral("Ctrl+Alt+Shift+V"));
        QTest::newRow("a terminal key another action's key holds moves on") << "cmd+u" << "search" << "close=shift+cmd+u"
            << inTerminal(QStringLiteral("Ctrl+U"), QStringLiteral("Ctrl+Alt+Shift+U"));
        // Ctrl+Shift and Super combos pass through a terminal pane, so a free one needs no note at
        // all.
        QTest::newRow("ctrl shift letter") << "shift+cmd+k" << "search" << "" << "fine";
        QTest::newRow("super letter") << "ctrl+k" << "search" << "" << "fine";
        // The owner's message replaces the "fine" that a free Super combo gets. It names the
        // action that would lose its shortcut.
        QTest::newRow("super owned") << "ctrl+opt+k" << "search" << "close=ctrl+opt+k"
            << "Super+Alt+K is Close. Replace it? Close is left with no shortcut.";
        QTest::newRow("ctrl letter is a terminal key") << "cmd+k" << "search" << ""
            << inTerminal(QStringLiteral("Ctrl+K"), QStringLiteral("Ctrl+Shift+K"));
        QTest::newRow("ctrl alt letter is a terminal key") << "opt+cmd+k" << "search" << ""
            << inTerminal(QStringLiteral("Ctrl+Alt+K"), QStringLiteral("Ctrl+Alt+Shift+K"));
        // The rows from here to Super+Space are refused whoever asks, with a fixed sentence for
        // each and no offer to replace anything.
        QTest::newRow("quit") << "cmd+q" << "search" << "" << "Ctrl+Q quits Quorvel.";
        QTest::newRow("copy") << "cmd+c" << "search" << "" << "Ctrl+C is Copy.";
        QTest::newRow("cut") << "cmd+x" << "search" << "" << "Ctrl+X is Cut.";
        QTest::newRow("undo") << "cmd+z" << "search" << "" << "Ctrl+Z is Undo.";
        QTest::newRow("redo") << "shift+cmd+z" << "search" << "" << "Ctrl+Shift+Z is Redo.";
        QTest::newRow("select all") << "cmd+a" << "search" << "" << "Ctrl+A is Select All.";
        QTest::newRow("alt tab") << "opt+tab" << "search" << "" << "Alt+Tab switches windows.";
        QTest::newRow("alt shift tab") << "opt+shift+tab" << "search" << "" << "Alt+Shift+Tab switches windows.";
        QTest::newRow("alt f4") << "opt+f4" << "search" << "" << "Alt+F4 closes the window.";
        QTest::newRow("terminal") << "opt+cmd+t" << "search" << "" << "Ctrl+Alt+T opens a terminal.";
        QTest::newRow("lock") << "opt+cmd+l" << "search" << "" << "Ctrl+Alt+L locks the screen.";
        QTest::newRow("super l") << "ctrl+l" << "search" << "" << "Super+L locks the screen.";
        QTest::newRow("input source") << "ctrl+space" << "search" << "" << "Super+Space switches the input source.";
        // Ctrl+Q is both reserved and bound to "close" here. The reserved sentence must win, since
        // an offer to replace "close" would end in a shortcut that cannot be used.
        QTest::newRow("reserved before owner") << "cmd+q" << "search" << "close=cmd+q" << "Ctrl+Q quits Quorvel.";
        QTest::newRow("taken") << "shift+cmd+n" << "search" << ""
            << "Ctrl+Shift+N is New Group. Replace it? New Group is left with no shortcut.";
        // A fixed action cannot give up its combo, so the sentence offers no replacement.
        QTest::newRow("fixed owner") << "cmd+," << "search" << "" << "Ctrl+, is Settings, which can't change.";
        // Two actions hold Ctrl+Alt+N in this row. "session.newHere" stands before "close" in the
        // catalogue, so it is the one named.
        QTest::newRow("first owner in catalogue order") << "opt+cmd+n" << "search" << "close=opt+cmd+n"
            << "Ctrl+Alt+N is New Session Here. Replace it? New Session Here is left with no shortcut.";
        // An action does not conflict with itself, so choosing its present combo again is
        // accepted.
        QTest::newRow("own combo again") << "shift+cmd+n" << "group.new" << "" << "fine";
        // Nothing follows the equals sign, which removes the shortcut of "group.new". Its default
        // Ctrl+Shift+N is then free for another action.
        QTest::newRow("no shortcut frees a default") << "shift+cmd+n" << "search" << "group.new=" << "fine";
        // "computer.show" takes a whole range of digits, so other keys are refused first. Ctrl+A
        // gets the digit sentence here, not the Select All one it gets for "search".
        QTest::newRow("computer letter") << "cmd+a" << "computer.show" << "" << digit;
        QTest::newRow("computer f key") << "f5" << "computer.show" << "" << digit;
        QTest::newRow("computer digits alone") << "digits" << "computer.show" << "" << modifier;
        QTest::newRow("computer shift ctrl digits") << "shift+cmd+digits" << "computer.show" << "" << "fine";
        // A digits combo stands for nine keys, so one of them held elsewhere is enough for a
        // conflict: "search" on Alt+3 blocks Alt+1–9.
        QTest::newRow("computer digits owned by ctrl 3") << "opt+digits" << "computer.show" << "search=opt+3"
            << QString::fromUtf8("Alt+1–9 is Search. Replace it? Search is left with no shortcut.");
    }

    void verdicts()
    {
        QFETCH(QString, combo);
        QFETCH(QString, action);
        QFETCH(QString, binding);
        QFETCH(QString, words);
        Keymap keymap(catalogue(), {});
        if (!binding.isEmpty()) {
            // The text is split at every equals sign, so a binding in this column cannot use the =
            // key itself: "search=shift+=" would fall into three parts and be read as "shift+".
            const QStringList parts = binding.split(QLatin1Char('='));
            keymap.set(parts[1].isEmpty() ? std::nullopt : KeyCombo::fromText(parts[1]), parts[0]);
        }
        const KeyCombo c = ::combo(combo);
        const ShortcutCheck verdict = ShortcutCheck::verdict(c, action, keymap);
        // The check gives no words when there is nothing to say, and the rows write that as
        // "fine".
        QCOMPARE(verdict.words(c).value_or(QStringLiteral("fine")), words);
    }

    // The rows above compare sentences. This checks the fields behind them, the kind and the
    // owner's id, without depending on any wording.
    void takenNamesTheOwner()
    {
        const Keymap keymap(catalogue(), {});
        const auto verdict = ShortcutCheck::verdict(combo(QStringLiteral("cmd+w")), QStringLiteral("search"), keymap);
        QCOMPARE(verdict.kind, ShortcutCheck::Kind::taken);
        QCOMPARE(verdict.takenId, QStringLiteral("close"));
    }

    // The shipped defaults stay clear of what the check refuses and of the keys that GNOME and
    // KDE move workspaces and windows with.
    void standardDefaultsAreFree()
    {
        const KeymapCatalog &standard = KeymapCatalog::standard();
        // The comparison below is by text, so the modifiers must stand in the order that
        // KeyCombo::text() writes them. A name in another order would match nothing and the check
        // would pass without testing it.
        const QStringList desktop{QStringLiteral("opt+cmd+up"), QStringLiteral("opt+cmd+down"),
                                  QStringLiteral("opt+shift+cmd+left"), QStringLiteral("opt+shift+cmd+right")};
        for (const auto &a : standard.actions) {
            const auto d = a.defaultCombo();
            if (!d)
                continue;
            QVERIFY2(!ShortcutCheck::reserved().contains(d->text()), qPrintable(a.id));
            QVERIFY2(!desktop.contains(d->text()), qPrintable(a.id));
        }
    }

    // Every action a terminal's keys can reach has, with the shipped keys, a terminal key of its
    // own that the terminal lets through and nothing else holds; the note names it.
    void terminalKeysOfTheDefaults_data()
    {
        // The rows use the shipped catalogue, not the small one at the top, so a changed default
        // there can change the expected keys here.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("key"); // the terminal key's text
        QTest::newRow("a key with shift stays") << "group.new" << "shift+cmd+n";
        QTest::newRow("close") << "close" << "shift+cmd+w";
        QTest::newRow("open location, whose ctrl+shift+l is published links") << "browser.location" << "opt+shift+cmd+l";
        QTest::newRow("back, whose ctrl+shift+[ is show previous tool") << "browser.back" << "opt+shift+cmd+[";
        QTest::newRow("forward") << "browser.forward" << "opt+shift+cmd+]";
        // Ctrl+Shift+N belongs to "group.new", and Ctrl+Alt+Shift+N is the terminal key of
        // "session.newHere" in the next row. That leaves the form with Super added to Ctrl+Shift.
        QTest::newRow("new session, whose shift and alt forms are held") << "session.new" << "ctrl+shift+cmd+n";
        QTest::newRow("new session here") << "session.newHere" << "opt+shift+cmd+n";
        QTest::newRow("next session") << "session.next" << "shift+cmd+down";
        QTest::newRow("move tab left") << "tab.moveLeft" << "shift+cmd+left";
        // Ctrl+Shift+C is the terminal's own copy key, so the key takes Alt as well.
        QTest::newRow("canvas, clear of the terminal's copy") << "tool.canvas" << "opt+shift+cmd+c";
        QTest::newRow("computers") << "computer.show" << "shift+cmd+digits";
    }

    void terminalKeysOfTheDefaults()
    {
        QFETCH(QString, action);
        QFETCH(QString, key);
        const Keymap keymap(KeymapCatalog::standard(), {});
        QCOMPARE(comboText(terminalKeys::of(keymap, action)), key);
    }

    // Checks the rule behind the rows above for the whole shipped catalogue, so a newly added
    // default is covered without a new row.
    void everyReachableDefaultHasItsOwnTerminalKey()
    {
        const Keymap keymap(KeymapCatalog::standard(), {});
        const auto keys = terminalKeys::all(keymap);
        for (const auto &a : keymap.catalog().actions) {
            const auto binding = keymap.combo(a.id);
            // Actions with no shortcut, and those that terminal keys do not serve, have nothing to
            // check.
            if (!binding || !terminalKeys::reachable(a))
                continue;
            QVERIFY2(keys.contains(a.id), qPrintable(a.id));
            const KeyCombo key = keys.value(a.id);
            // A key that the terminal keeps for itself would never reach the application, so it
            // could not serve as the way in.
            QVERIFY2(!terminalKeys::keeps(key), qPrintable(a.id));
            QVERIFY2(!ShortcutCheck::reserved().contains(key.text()), qPrintable(a.id));
            for (const auto &b : keymap.catalog().actions) {
                if (b.id == a.id)
                    continue;
                // The key must be clear of the other action's normal binding, and the next check
                // keeps it clear of that action's terminal key. Either clash would let one press
                // mean two actions. The message gives both ids.
                if (const auto other = keymap.combo(b.id))
                    QVERIFY2(!KeyCombo::matches(*other, key), qPrintable(a.id + QLatin1Char(' ') + b.id));
                if (keys.contains(b.id))
                    QVERIFY2(!KeyCombo::matches(keys.value(b.id), key), qPrintable(a.id + QLatin1Char(' ') + b.id));
            }
            // The press stands for the binding, unless it is the binding.
            const auto reached = terminalKeys::bindingReachedBy(keymap, binding->isDigits() ? KeyCombo(key.modifiers(), KeyCombo::Key::ofCharacter(QStringLiteral("3"))) : key);
            // A digits combo is a range and cannot be pressed as such, so the line above used the
            // 3 key with the terminal key's modifiers: Ctrl+Shift+3 must lead back to "cmd+3".
            // Where terminal key and binding are the same, there is nothing to translate and the
            // result is empty.
            if (key == *binding)
                QVERIFY2(!reached, qPrintable(a.id));
            else
                QCOMPARE(comboText(reached), binding->isDigits() ? QStringLiteral("cmd+3") : binding->text());
            // The note of the shipped key names this terminal key.
            const ShortcutCheck verdict = ShortcutCheck::verdict(*binding, a.id, keymap);
            // A binding that already passes through the terminal needs no note, so the kind is
            // checked just for those that differ.
            if (key != *binding) {
                QCOMPARE(verdict.kind, ShortcutCheck::Kind::terminalKey);
                QCOMPARE(comboText(verdict.terminalKey), key.text());
            }
        }
        // A composer's key is no terminal's to reach: the note names none.
        const KeyCombo ctrlP = combo(QStringLiteral("cmd+p"));
        // With no terminal key to name, the sentence must leave out its "use ... there" part and
        // not show an empty name.
        QCOMPARE(ShortcutCheck::verdict(ctrlP, QStringLiteral("composer.newline"), keymap).words(ctrlP),
                 QStringLiteral("While a terminal pane has the keyboard, Ctrl+P goes to the terminal. Everywhere else it is yours."));
    }

    // ---- listing --------------------------------------------------------------------------------

    void listing_data()
    {
        // Each row is judged after the two changes that listing() makes: "group.new" has lost its
        // shortcut and "close" has moved to another.
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("filter");
        QTest::addColumn<bool>("debug");
        QTest::addColumn<bool>("boundOnly");
        QTest::addColumn<QStringList>("sections");
        using F = KeymapListing::Filter;
        // Extra spaces and letter case do not matter, and both words must match. "New Group" has
        // one of them and is left out.
        QTest::newRow("words") << "  new   session " << int(F::all) << false << false
                               << QStringList{QStringLiteral("five:session.new,session.newHere")};
        QTest::newRow("everything") << "" << int(F::all) << true << false
            << QStringList{QStringLiteral("five:session.new,session.newHere,group.new,search,close"), QStringLiteral("one:settings"),
                           QStringLiteral("lone:computer.show"), QStringLiteral("debug:debug.mode,paste")};
        QTest::newRow("debug hidden") << "" << int(F::all) << false << false
            << QStringList{QStringLiteral("five:session.new,session.newHere,group.new,search,close"), QStringLiteral("one:settings"),
                           QStringLiteral("lone:computer.show")};
        // Losing a shortcut counts as a change. "search" has none either, but it had none by
        // default, so it is not listed.
        QTest::newRow("changed counts no shortcut") << "" << int(F::changed) << true << false
                                                    << QStringList{QStringLiteral("five:group.new,close")};
        // "paste" has no shortcut and its section is shown in this row, yet it is left out because
        // it is fixed and could not be given one.
        QTest::newRow("none, never fixed") << "" << int(F::none) << true << false
                                           << QStringList{QStringLiteral("five:group.new,search")};
        // Drops "group.new", "search" and "paste", which have no combo. The fixed "settings"
        // stays, because it has one.
        QTest::newRow("bound only") << "" << int(F::all) << true << true
            << QStringList{QStringLiteral("five:session.new,session.newHere,close"), QStringLiteral("one:settings"),
                           QStringLiteral("lone:computer.show"), QStringLiteral("debug:debug.mode")};
        // Sections without a matching action are dropped whole, so the result is empty and not
        // four bare headings.
        QTest::newRow("nothing matches") << "zebra" << int(F::all) << true << false << QStringList{};
    }

    void listing()
    {
        QFETCH(QString, search);
        QFETCH(int, filter);
        QFETCH(bool, debug);
        QFETCH(bool, boundOnly);
        QFETCH(QStringList, sections);
        Keymap keymap(catalogue(), {});
        keymap.set(std::nullopt, QStringLiteral("group.new"));
        keymap.set(combo(QStringLiteral("opt+cmd+w")), QStringLiteral("close"));
        QCOMPARE(ids(KeymapListing::sections(keymap, search, KeymapListing::Filter(filter), debug, boundOnly)), sections);
    }

    void columns_data()
    {
        // The rows agree with putting each section in turn into the shortest column, the leftmost
        // on a tie. With 5/2/2/1 in three columns, the first three sections take a column each,
        // and the last joins the second column, where 2 ties with 2.
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("columns"); // section indexes per column
        QTest::newRow("settings 5/1/1") << QList<int>{5, 1, 1} << 2 << QStringList{QStringLiteral("0"), QStringLiteral("1,2")};
        QTest::newRow("sheet 5/2/2/1") << QList<int>{5, 2, 2, 1} << 3
                                       << QStringList{QStringLiteral("0"), QStringLiteral("1,3"), QStringLiteral("2")};
        QTest::newRow("equal sizes") << QList<int>{2, 2, 2} << 2 << QStringList{QStringLiteral("0,2"), QStringLiteral("1")};
        // The number of columns is kept even when there are too few sections, so the layout still
        // gets its empty second column.
        QTest::newRow("one section leaves a column empty") << QList<int>{3} << 2 << QStringList{QStringLiteral("0"), QString()};
        // Zero columns must give an empty result, even though there is a section to place.
        QTest::newRow("no columns") << QList<int>{3} << 0 << QStringList{};
    }

    void columns()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(int, count);
        QFETCH(QStringList, columns);
        std::vector<KeymapListing::Section> sections;
        for (int i = 0; i < sizes.size(); ++i) {
            // The index serves as the id, so the result shows where each section went. The title
            // and the rest stay empty.
            KeymapListing::Section s{QString::number(i), {}, {}, {}};
            // Just the number of actions matters for the layout, so they can share one id.
            for (int n = 0; n < sizes[i]; ++n)
                s.actions << QStringLiteral("a");
            sections.push_back(s);
        }
        QStringList got;
        for (const auto &column : KeymapListing::columns(sections, count)) {
            QStringList names;
            for (const auto &s : column)
                names << s.id;
            // An empty column joins to an empty string, which Qt treats as equal to the null
            // QString in the expected list.
            got << names.join(QLatin1Char(','));
        }
        QCOMPARE(got, columns);
    }

    // ---- a keymap.json that cannot be read -------------------------------------------------------

    void unreadableFileIsMovedAside_data()
    {
        // The three rows fail at different stages: the first text breaks off before its closing
        // braces, the second is complete JSON with a word where the version number belongs, and
        // the third is a good file that cannot be opened.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");
        QTest::newRow("not json") << QByteArray("{\"v\": 1, \"bindings\": {\"search\": \"cmd+j\"") << true;
        QTest::newRow("wrong form") << jq("{'v': 'one', 'bindings': {'search': 'cmd+j'}}") << true;
        QTest::newRow("no permission") << jq("{'v': 1, 'bindings': {'search': 'cmd+j'}}") << false;
    }

    void unreadableFileIsMovedAside()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        // As any user, root too: a file without read permission cannot be read.
        test::Unprivileged asUser;
        QVERIFY2(asUser.holds(), asUser.problem());
        // Declared after asUser, so the directory is created while that object is alive and
        // removed before it is destroyed.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("keymap.json"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closing writes out the buffered bytes. Without it the settings below could find an empty
        // file.
        f.close();
        if (!readable)
            QVERIFY(f.setPermissions(QFileDevice::WriteOwner));

        KeymapSettings settings(catalogue(), path);
        // "search" has no default in this catalogue, so "none" shows that the file's "cmd+j" was
        // not taken over, not even from the text that breaks off after it.
        QCOMPARE(comboText(settings.combo(QStringLiteral("search"))), QStringLiteral("none"));
        settings.set(combo(QStringLiteral("opt+k")), QStringLiteral("search"));

        // By now the change has been saved. The old file must still exist under a new name,
        // exactly once, so that saving did not cost the person their earlier shortcuts.
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("keymap.json.unreadable-*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QFile kept(dir.filePath(aside.front()));
        // In the third row the file was made unreadable, so the test gives back the read
        // permission before it compares the contents.
        QVERIFY(kept.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), bytes);
        // A second object has to get the value from disk, which shows that the new file was
        // written at the original path and can be read again.
        KeymapSettings reread(catalogue(), path);
        QCOMPARE(comboText(reread.combo(QStringLiteral("search"))), QStringLiteral("opt+k"));
    }
};

// Creates a QCoreApplication without a GUI, so these tests need no display.
QTEST_GUILESS_MAIN(TestKeyboardRules)
#include "test_keyboard_rules.moc"
