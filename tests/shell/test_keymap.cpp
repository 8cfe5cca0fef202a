/*
 * Checks the keyboard model from the bottom up: a combo's text form, its menu shortcut and its
 * making from a key press, then the catalogue of actions, then the changes laid over its defaults
 * and the file that keeps them. The tests with many cases are tables, where a slot ending in _data
 * fills the rows and its namesake runs once for each. Those on the keymap and its settings start
 * from the small catalogue below, so their expected combos come from it, while one test reads the
 * standard catalogue. Each test builds the objects it changes, and nothing passes from one to the
 * next.
 */
#include "Features/Keyboard/Model/KeyCombo.h"
#include "Features/Keyboard/Model/Keymap.h"
#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/Keyboard/Model/MenuCommand.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using quorvel::test::jq;

namespace {

// A small catalogue written by hand: one section for another application, one action in an
// unknown section, a default out of order, a fixed action and a digits default.
const char *kCatalogue =
    "{'version': 3,"
    " 'sections': ["
    "  {'id': 'main', 'title': 'Main', 'note': 'n'},"
    "  {'id': 'phone', 'title': 'Phone', 'note': 'n', 'apps': ['ios']},"
    "  {'id': 'both', 'title': 'Both', 'note': 'n', 'apps': ['ios', 'mac'], 'debugOnly': true}],"
    " 'actions': ["
    "  {'id': 'session.next', 'title': 'Next Session', 'section': 'main', 'mac': 'opt+cmd+down'},"
    "  {'id': 'session.new', 'title': 'New Session', 'section': 'main', 'mac': 'cmd+n'},"
    "  {'id': 'search', 'title': 'Search', 'section': 'main'},"
    "  {'id': 'odd', 'title': 'Odd', 'section': 'main', 'mac': 'cmd+shift+k'},"
    "  {'id': 'settings', 'title': 'Settings', 'section': 'main', 'mac': 'cmd+,', 'fixed': true},"
    "  {'id': 'computer.show', 'title': 'Show Computer', 'section': 'both', 'mac': 'cmd+digits'},"
    "  {'id': 'phone.only', 'title': 'Phone Only', 'section': 'phone', 'mac': 'cmd+p'},"
    "  {'id': 'lost', 'title': 'Lost', 'section': 'nowhere', 'mac': 'cmd+l'},"
    "  {'id': 'session.new', 'title': 'Second', 'section': 'main', 'mac': 'cmd+m'}]}";

// Decodes anew on every call and returns a copy, so a test that rebinds actions can't disturb
// another.
KeymapCatalog catalogue()
{
    auto c = KeymapCatalog::decode(jq(kCatalogue));
    Q_ASSERT(c);
    return *c;
}

// The text must be a valid combo, as the result is dereferenced unchecked: "shift+cmd+k" will do,
// "cmd+shift+k" will not.
KeyCombo combo(const char *text) { return *KeyCombo::fromText(QString::fromUtf8(text)); }

// Turns a missing combo into a word, so that a failed comparison prints readable text on both
// sides.
QString comboText(const std::optional<KeyCombo> &c) { return c ? c->text() : QStringLiteral("none"); }

} // namespace

// Qt Test runs the private slots as tests, with initTestCase before the others. A table and its
// test are tied only by name, so they must be renamed together.
class TestKeymap : public QObject {
    Q_OBJECT

private slots:
    // Points QStandardPaths at its test locations before any settings object exists, so a path
    // taken from it is not in the user's own configuration.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // ---- text form --------------------------------------------------------------------------

    void text_data()
    {
        // A valid row's text must also come back unchanged, so each is written in the one accepted
        // spelling.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("glyphs");
        QTest::addColumn<QString>("display");
        QTest::newRow("shift cmd k") << "shift+cmd+k" << true << QString::fromUtf8("⇧⌘K") << "Ctrl+Shift+K";
        // The glyphs keep the order of the text, with cmd last. The display text has its own
        // order, Meta, Ctrl, Alt, Shift, so cmd, shown as Ctrl, moves from fourth place to second.
        QTest::newRow("all four") << "ctrl+opt+shift+cmd+f12" << true << QString::fromUtf8("⌃⌥⇧⌘F12") << "Meta+Ctrl+Alt+Shift+F12";
        // The plus key has a word of its own because "+" separates the parts; only the shown forms
        // use the character.
        QTest::newRow("plus") << "cmd+plus" << true << QString::fromUtf8("⌘+") << "Ctrl++";
        QTest::newRow("space") << "cmd+space" << true << QString::fromUtf8("⌘Space") << "Ctrl+Space";
        QTest::newRow("return") << "shift+cmd+return" << true << QString::fromUtf8("⇧⌘⏎") << "Ctrl+Shift+Enter";
        // "delete" names the key that erases backwards, hence Backspace in the display text.
        QTest::newRow("delete") << "opt+delete" << true << QString::fromUtf8("⌥⌫") << "Alt+Backspace";
        QTest::newRow("escape alone") << "escape" << true << QString::fromUtf8("⎋") << "Esc";
        // One combo that stands for nine keys, 1 to 9, and is shown as a range.
        QTest::newRow("digits") << "digits" << true << QString::fromUtf8("1–9") << QString::fromUtf8("1–9");
        QTest::newRow("cmd digits") << "cmd+digits" << true << QString::fromUtf8("⌘1–9") << QString::fromUtf8("Ctrl+1–9");
        QTest::newRow("comma") << "cmd+," << true << QString::fromUtf8("⌘,") << "Ctrl+,";
        QTest::newRow("e acute") << "cmd+é" << true << QString::fromUtf8("⌘É") << QString::fromUtf8("Ctrl+É");
        // Modifiers go in the order ctrl, opt, shift, cmd, each at most once and in lower case.
        // With a single spelling for each combo, two texts can be compared as they are.
        QTest::newRow("out of order") << "cmd+shift+k" << false << "" << "";
        QTest::newRow("repeated") << "cmd+cmd+k" << false << "" << "";
        QTest::newRow("capital word") << "Cmd+k" << false << "" << "";
        QTest::newRow("long word") << "command+k" << false << "" << "";
        QTest::newRow("capital key") << "cmd+K" << false << "" << "";
        QTest::newRow("empty") << "" << false << "" << "";
        QTest::newRow("lone plus") << "+" << false << "" << "";
        QTest::newRow("no key") << "cmd+" << false << "" << "";
        QTest::newRow("plus plus") << "cmd++" << false << "" << "";
        // A space must be spelled "space", just as a plus must be "plus".
        QTest::newRow("literal space") << "cmd+ " << false << "" << "";
        QTest::newRow("two characters") << "cmd+ab" << false << "" << "";
    }

    void text()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, glyphs);
        QFETCH(QString, display);
        const auto c = KeyCombo::fromText(text);
        QCOMPARE(c.has_value(), valid);
        // A refused text has no combo to look into, so the remaining checks would dereference an
        // empty optional.
        if (!valid)
            return;
        QCOMPARE(c->text(), text);
        QCOMPARE(c->glyphs().join(QString()), glyphs);
        QCOMPARE(c->displayText(), display);
    }

    // ---- menu form --------------------------------------------------------------------------

    void shortcut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sequence"); // empty: no menu shortcut
        QTest::newRow("character") << "cmd+k" << "Ctrl+K";
        QTest::newRow("shift") << "shift+cmd+k" << "Ctrl+Shift+K";
        // Two names cross over here: the text's cmd is Qt's Ctrl, and the text's ctrl is Qt's
        // Meta.
        QTest::newRow("ctrl is meta") << "ctrl+opt+k" << "Meta+Alt+K";
        QTest::newRow("named") << "shift+cmd+down" << "Ctrl+Shift+Down";
        QTest::newRow("function") << "f5" << "F5";
        QTest::newRow("no modifiers") << "k" << "K";
        QTest::newRow("plus") << "cmd+plus" << "Ctrl++";
        // Nine keys don't fit into one key sequence, so a digits combo gives no menu shortcut.
        QTest::newRow("digits") << "cmd+digits" << "";
    }

    void shortcut()
    {
        QFETCH(QString, text);
        QFETCH(QString, sequence);
        const auto s = KeyCombo::fromText(text)->shortcut();
        QCOMPARE(s.has_value(), !sequence.isEmpty());
        if (!s)
            return;
        // Portable text doesn't vary with platform or language, so the expected strings hold on
        // any machine.
        QCOMPARE(s->toString(QKeySequence::PortableText), sequence);
    }

    void displayMatchesQtMenuText_data()
    {
        QTest::addColumn<QString>("text");
        // Digits can't be added to this list, as the test dereferences the shortcut and a digits
        // combo has none.
        for (const char *t : {"cmd+k", "shift+cmd+k", "ctrl+opt+shift+cmd+f2", "opt+shift+cmd+left", "cmd+,", "shift+cmd+]", "opt+cmd+i"})
            QTest::newRow(t) << QString::fromLatin1(t);
    }

    // The menus show Qt's own text; the app's hints must read the same.
    void displayMatchesQtMenuText()
    {
        QFETCH(QString, text);
        const auto c = KeyCombo::fromText(text);
        QString qt = c->shortcut()->toString(QKeySequence::PortableText);
        // Qt's portable text spells the arrow key out while the app shows an arrow. Left is the
        // only arrow key in the rows; another one would need its own replacement here.
        qt.replace(QStringLiteral("Left"), QString::fromUtf8("←"));
        QCOMPARE(c->displayText(), qt);
    }

    // ---- key presses ------------------------------------------------------------------------

    void event_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("unshifted"); // the key's own character in the keyboard map
        QTest::addColumn<QString>("combo"); // "none" for no combo
        // With Ctrl held the event's text is a control character, not "k", so the letter has to
        // come from the key code.
        QTest::newRow("ctrl k") << int(Qt::Key_K) << int(Qt::ControlModifier) << "\x0b" << "" << "cmd+k";
        // Caps Lock makes the text a capital, yet Shift is not held: the combo stays cmd+k and
        // gains no shift.
        QTest::newRow("caps lock letter") << int(Qt::Key_K) << int(Qt::ControlModifier) << "K" << "" << "cmd+k";
        // Shift+3 arrives as the number sign key. The unshifted character brings back the 3, and
        // Shift stays as a modifier, giving shift+cmd+3.
        QTest::newRow("ctrl shift 3 gives 3") << int(Qt::Key_NumberSign) << int(Qt::ControlModifier | Qt::ShiftModifier) << "#" << "3" << "shift+cmd+3";
        // The same rule where it matters more: read by its key code this press would be "plus",
        // but the key pressed is "=" with Shift.
        QTest::newRow("shift = is not plus") << int(Qt::Key_Plus) << int(Qt::ShiftModifier | Qt::ControlModifier) << "+" << "=" << "shift+cmd+=";
        // On the keypad plus is the key's own character, so here it does become "plus". The keypad
        // flag leaves no trace in the combo.
        QTest::newRow("keypad plus") << int(Qt::Key_Plus) << int(Qt::KeypadModifier | Qt::ControlModifier) << "+" << "+" << "cmd+plus";
        QTest::newRow("return") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << "\r" << "" << "shift+return";
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "\r" << "" << "return";
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << 0 << "" << "" << "delete";
        // Forward delete has no name in the text form, and must not be taken for "delete", which
        // is Backspace.
        QTest::newRow("forward delete") << int(Qt::Key_Delete) << 0 << "" << "" << "none";
        QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << "" << "" << "escape";
        QTest::newRow("super tab") << int(Qt::Key_Tab) << int(Qt::MetaModifier) << "\t" << "" << "ctrl+tab";
        // Qt reports Shift+Tab as a key of its own, Backtab; it is turned back into tab with
        // shift.
        QTest::newRow("backtab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "" << "" << "shift+tab";
        QTest::newRow("alt left") << int(Qt::Key_Left) << int(Qt::AltModifier) << "" << "" << "opt+left";
        QTest::newRow("f12") << int(Qt::Key_F12) << int(Qt::ControlModifier) << "" << "" << "cmd+f12";
        // A modifier pressed alone is not yet a combo.
        QTest::newRow("lone shift") << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << "" << "" << "none";
        QTest::newRow("comma") << int(Qt::Key_Comma) << int(Qt::ControlModifier) << "," << "" << "cmd+,";
        QTest::newRow("e acute") << int(Qt::Key_Eacute) << 0 << QString::fromUtf8("é") << "" << QString::fromUtf8("é");
        // A press gives the exact digit, never the digits range; joining the two is left to
        // matches().
        QTest::newRow("ctrl 1 is a character") << int(Qt::Key_1) << int(Qt::ControlModifier) << "1" << "" << "cmd+1";
    }

    void event()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QString, unshifted);
        QFETCH(QString, combo);
        const auto c = KeyCombo::fromEvent(key, Qt::KeyboardModifiers(modifiers), text, unshifted);
        QCOMPARE(comboText(c), combo);
    }

    void matches_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("match");
        QTest::newRow("digits 3") << "cmd+digits" << "cmd+3" << true;
        QTest::newRow("digits 9") << "cmd+digits" << "cmd+9" << true;
        // The range starts at 1, so 0 falls outside it.
        QTest::newRow("digits 0") << "cmd+digits" << "cmd+0" << false;
        QTest::newRow("digits other modifiers") << "cmd+digits" << "shift+cmd+3" << false;
        QTest::newRow("digits option") << "cmd+digits" << "opt+3" << false;
        QTest::newRow("symmetric") << "cmd+5" << "cmd+digits" << true;
        QTest::newRow("two digits") << "digits" << "digits" << true;
        // The two are different keys in the text form, even on a keyboard where plus is Shift with
        // "=".
        QTest::newRow("named and character") << "cmd+plus" << "cmd+=" << false;
        QTest::newRow("same") << "cmd+k" << "cmd+k" << true;
        QTest::newRow("different") << "cmd+k" << "cmd+j" << false;
    }

    void matches()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, match);
        QCOMPARE(KeyCombo::matches(*KeyCombo::fromText(a), *KeyCombo::fromText(b)), match);
        // Asked both ways round, since the range may stand on either side of the comparison.
        QCOMPARE(KeyCombo::matches(*KeyCombo::fromText(b), *KeyCombo::fromText(a)), match);
    }

    // ---- catalogue --------------------------------------------------------------------------

    void catalogueKeepsOnlyThisApplication()
    {
        const KeymapCatalog c = catalogue();
        QCOMPARE(c.version, 3);
        // Of three sections, "phone" goes because its apps name only ios. "main" names no apps and
        // stays, and "both" stays because mac is among its apps.
        QCOMPARE(c.sections.size(), size_t(2));
        QCOMPARE(c.sections[1].id, QStringLiteral("both"));
        QVERIFY(c.sections[1].debugOnly.value_or(false));
        // An action goes with its section, whether that was dropped, as here, or never declared,
        // as for "lost".
        QVERIFY(!c.action(QStringLiteral("phone.only")));
        QVERIFY(!c.action(QStringLiteral("lost")));
        // Two actions share this id; the lookup gives the first one.
        QCOMPARE(c.action(QStringLiteral("session.new"))->title, QStringLiteral("New Session"));
        QVERIFY(!c.action(QStringLiteral("search"))->defaultCombo());
        // The default is written as cmd+shift+k, which is out of order. The action itself survives
        // and merely has no default combo.
        QVERIFY(!c.action(QStringLiteral("odd"))->defaultCombo());
    }

    void catalogueIsStrict_data()
    {
        QTest::addColumn<QByteArray>("json");
        // One missing or wrongly typed field refuses the whole catalogue, even if the fault lies
        // in a single action.
        QTest::newRow("no version") << jq("{'sections': [], 'actions': []}");
        QTest::newRow("version text") << jq("{'version': '1', 'sections': [], 'actions': []}");
        QTest::newRow("no actions") << jq("{'version': 1, 'sections': []}");
        QTest::newRow("section without note") << jq("{'version': 1, 'sections': [{'id': 'a', 'title': 't'}], 'actions': []}");
        QTest::newRow("fixed as text") << jq("{'version': 1, 'sections': [{'id': 'a', 'title': 't', 'note': ''}], 'actions': [{'id': 'x', 'title': 'X', 'section': 'a', 'fixed': 'yes'}]}");
        QTest::newRow("mac as number") << jq("{'version': 1, 'sections': [{'id': 'a', 'title': 't', 'note': ''}], 'actions': [{'id': 'x', 'title': 'X', 'section': 'a', 'mac': 5}]}");
        QTest::newRow("apps not a list") << jq("{'version': 1, 'sections': [{'id': 'a', 'title': 't', 'note': '', 'apps': 'mac'}], 'actions': []}");
        QTest::newRow("not json") << QByteArray("{version");
    }

    void catalogueIsStrict()
    {
        QFETCH(QByteArray, json);
        QVERIFY(!KeymapCatalog::decode(json));
    }

    void standardCatalogueListsEveryCommand()
    {
        const KeymapCatalog &c = KeymapCatalog::standard();
        QSet<QString> ids;
        for (const auto &a : c.actions) {
            QVERIFY2(!ids.contains(a.id), qPrintable(a.id));
            ids.insert(a.id);
            // A misspelt default doesn't fail the decoding, it just disappears, so each written
            // default is checked to give a combo.
            if (a.mac)
                QVERIFY2(a.defaultCombo(), qPrintable(a.id + QStringLiteral(": ") + *a.mac));
        }
        // A menu command whose id is not in the catalogue would have no action to take its combo
        // from.
        for (const char *id : kMenuActionIds)
            QVERIFY2(ids.contains(QString::fromLatin1(id)), id);
        QVERIFY(c.action(QStringLiteral("computer.show"))->defaultCombo()->isDigits());
        // No two actions claim one combo.
        Keymap k(c, {});
        // Each action is left out of its own search, or it would find itself. Ranges count too: a
        // default of cmd+5 would clash with cmd+digits.
        for (const auto &a : c.actions)
            if (auto d = a.defaultCombo())
                QVERIFY2(!k.actionBoundTo(*d, a.id), qPrintable(a.id));
    }

    // ---- keymap -----------------------------------------------------------------------------

    void bindingsFromFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("effective");
        QTest::addColumn<QByteArray>("saved"); // the bindings object as saved again
        // Null means "no combo" and is kept when saved, since without it the default would come
        // back.
        QTest::newRow("null hides a default") << jq("{'v': 1, 'bindings': {'session.next': null}}") << "session.next" << "none" << jq("{'session.next':null}");
        // There is no default to hide, so the entry says nothing and is not saved again.
        QTest::newRow("null without a default is dropped") << jq("{'v': 1, 'bindings': {'search': null}}") << "search" << "none" << jq("{}");
        // The number in "v" must be there, but its value doesn't decide how the file is read.
        QTest::newRow("other version reads the same") << jq("{'v': 7, 'bindings': {'search': 'cmd+k'}}") << "search" << "cmd+k" << jq("{'search':'cmd+k'}");
        QTest::newRow("out of order dropped") << jq("{'v': 1, 'bindings': {'search': 'cmd+shift+k'}}") << "search" << "none" << jq("{}");
        // A fixed action keeps its default whatever the file says.
        QTest::newRow("fixed dropped") << jq("{'v': 1, 'bindings': {'settings': 'cmd+q'}}") << "settings" << "cmd+," << jq("{}");
        QTest::newRow("unknown dropped") << jq("{'v': 1, 'bindings': {'nope': 'cmd+q'}}") << "nope" << "none" << jq("{}");
        QTest::newRow("same as default dropped") << jq("{'v': 1, 'bindings': {'session.new': 'cmd+n'}}") << "session.new" << "cmd+n" << jq("{}");
        QTest::newRow("rebinding") << jq("{'v': 1, 'bindings': {'session.next': 'shift+cmd+down'}}") << "session.next" << "shift+cmd+down" << jq("{'session.next':'shift+cmd+down'}");
        QTest::newRow("escaped slash") << jq("{'v': 1, 'bindings': {'search': 'cmd+\\/'}}") << "search" << "cmd+/" << jq("{'search':'cmd+/'}");
        QTest::newRow("missing v ignores the file") << jq("{'bindings': {'search': 'cmd+k'}}") << "search" << "none" << jq("{}");
        // A value of the wrong type spoils the whole file, so the good entry beside it is lost too
        // and session.new stays at cmd+n. A badly spelled text, as in "out of order dropped",
        // costs only its own entry.
        QTest::newRow("binding not text ignores the file") << jq("{'v': 1, 'bindings': {'search': 3, 'session.new': 'cmd+m'}}") << "session.new" << "cmd+n" << jq("{}");
        QTest::newRow("not json") << QByteArray("nonsense") << "session.next" << "opt+cmd+down" << jq("{}");
    }

    void bindingsFromFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, id);
        QFETCH(QString, effective);
        QFETCH(QByteArray, saved);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quorvel/keymap.json"));
        QDir().mkpath(dir.filePath(QStringLiteral("Quorvel")));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        // Closing flushes the bytes to disk, which must happen before the settings read the path.
        f.close();

        KeymapSettings settings(catalogue(), path);
        QCOMPARE(comboText(settings.combo(id)), effective);
        QVERIFY(settings.save());
        QFile back(path);
        QVERIFY(back.open(QIODevice::ReadOnly));
        const QJsonObject root = QJsonDocument::fromJson(back.readAll()).object();
        // Always 1 in the saved file, even for the row that was read with a 7.
        QCOMPARE(root.value(QStringLiteral("v")).toInt(), 1);
        // Both sides are compact JSON with sorted keys, so the file's own spacing and escaped
        // slashes don't count here; savedFileForm looks at the raw bytes.
        QCOMPARE(QJsonDocument(root.value(QStringLiteral("bindings")).toObject()).toJson(QJsonDocument::Compact), saved);
    }

    void savedFileForm()
    {
        QTemporaryDir dir;
        // Neither folder exists yet. The settings have to create them, and to write on each
        // change, as this test never calls save().
        const QString path = dir.filePath(QStringLiteral("deep/er/keymap.json"));
        KeymapSettings settings(catalogue(), path);
        settings.set(combo("cmd+/"), QStringLiteral("search"));
        settings.set(std::nullopt, QStringLiteral("session.next"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The slash is stored escaped, which Qt's own JSON writer doesn't do, so only the raw
        // bytes can show it.
        QVERIFY(bytes.contains("\"cmd+\\/\""));
        QVERIFY(bytes.indexOf("\"bindings\"") < bytes.indexOf("\"v\""));
        QVERIFY(bytes.indexOf("\"search\"") < bytes.indexOf("\"session.next\""));
        QVERIFY(bytes.contains('\n'));
        settings.restoreAllDefaults();
        // Opening the file again starts from its beginning and finds it by name, so the content
        // after the restore is what gets read.
        f.close();
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Restoring the defaults empties the bindings but leaves a complete file behind.
        QCOMPARE(QJsonDocument::fromJson(f.readAll()).object(),
                 QJsonDocument::fromJson(jq("{'bindings': {}, 'v': 1}")).object());
    }

    void changesFollowTheRules()
    {
        Keymap k(catalogue(), {});
        // Setting an action to its own default records no change; nor does clearing one that has
        // no default, or setting a fixed one.
        k.set(combo("cmd+n"), QStringLiteral("session.new"));
        QVERIFY(k.changes().isEmpty());
        k.set(std::nullopt, QStringLiteral("search"));
        QVERIFY(k.changes().isEmpty());
        k.set(combo("cmd+q"), QStringLiteral("settings"));
        QVERIFY(k.changes().isEmpty());
        QCOMPARE(comboText(k.combo(QStringLiteral("settings"))), QStringLiteral("cmd+,"));
        k.set(combo("cmd+j"), QStringLiteral("session.new"));
        QCOMPARE(comboText(k.combo(QStringLiteral("session.new"))), QStringLiteral("cmd+j"));
        // Coming back to the default by hand removes the change just made, the same as a restore
        // would.
        k.set(combo("cmd+n"), QStringLiteral("session.new"));
        QVERIFY(k.changes().isEmpty());
        // Clearing an action that has a default is a change of its own, so the combo reads "none"
        // until the restore brings cmd+n back.
        k.set(std::nullopt, QStringLiteral("session.new"));
        QCOMPARE(comboText(k.combo(QStringLiteral("session.new"))), QStringLiteral("none"));
        k.restore(QStringLiteral("session.new"));
        QCOMPARE(comboText(k.combo(QStringLiteral("session.new"))), QStringLiteral("cmd+n"));
    }

    void actionBoundTo()
    {
        Keymap k(catalogue(), {});
        // cmd+5 is bound nowhere by itself; it is found inside cmd+digits.
        QCOMPARE(k.actionBoundTo(combo("cmd+5"), QString())->id, QStringLiteral("computer.show"));
        // The second argument names an action to leave out, so that an action's own combo doesn't
        // count as a conflict with itself.
        QVERIFY(!k.actionBoundTo(combo("cmd+5"), QStringLiteral("computer.show")));
        k.set(combo("cmd+3"), QStringLiteral("search"));
        // The overlap is found from the range's side as well: cmd+digits covers the cmd+3 now held
        // by search.
        QCOMPARE(k.actionBoundTo(combo("cmd+digits"), QStringLiteral("computer.show"))->id, QStringLiteral("search"));
        QCOMPARE(k.actionBoundTo(combo("cmd+n"), QString())->id, QStringLiteral("session.new"));
    }

    void settingsNotifyOnlyOnChange()
    {
        KeymapSettings settings(catalogue());
        QSignalSpy spy(&settings, &KeymapSettings::keymapChanged);
        // An equal keymap is not a change, so nothing is signalled.
        settings.setKeymap(Keymap(catalogue(), {}));
        QCOMPARE(spy.count(), 0);
        settings.set(combo("cmd+j"), QStringLiteral("search"));
        QCOMPARE(spy.count(), 1);
        settings.set(combo("cmd+j"), QStringLiteral("search"));
        QCOMPARE(spy.count(), 1);
        // Moves cmd+n from the first action to the second. Both bindings change and each is
        // signalled, which takes the count from 1 to 3.
        settings.reassign(combo("cmd+n"), QStringLiteral("session.new"), QStringLiteral("search"));
        QCOMPARE(spy.count(), 3);
        // The action that gave up the combo is left with none; it must not fall back to its
        // default, the very combo just given away.
        QCOMPARE(comboText(settings.combo(QStringLiteral("session.new"))), QStringLiteral("none"));
        QCOMPARE(comboText(settings.combo(QStringLiteral("search"))), QStringLiteral("cmd+n"));
    }

    void hintsAndComputerShortcuts()
    {
        KeymapSettings settings(catalogue());
        // The hint brings its own leading space and brackets, so it can be added straight to a
        // label, and it is empty for an action without a combo.
        QCOMPARE(settings.menuHint(QStringLiteral("session.new")), QStringLiteral(" (Ctrl+N)"));
        QCOMPARE(settings.menuHint(MenuCommand::search), QString());
        // The index counts from 0 and the digits from 1: index 0 is Ctrl+1, index 8 is Ctrl+9, and
        // index 9 has no digit left.
        QCOMPARE(settings.computerShortcut(0), std::optional<QString>(QStringLiteral("Ctrl+1")));
        QCOMPARE(settings.computerShortcut(8), std::optional<QString>(QStringLiteral("Ctrl+9")));
        QCOMPARE(settings.computerShortcut(9), std::optional<QString>());
        QCOMPARE(settings.computerKeySequence(1), std::optional<QKeySequence>(QKeySequence(QStringLiteral("Ctrl+2"))));
        QVERIFY(!settings.shortcut(QStringLiteral("computer.show")));
        // A single key in place of the range gives the computers no numbered shortcuts, not even
        // the first, whose digit it happens to be.
        settings.set(combo("cmd+1"), QStringLiteral("computer.show"));
        QCOMPARE(settings.computerShortcut(0), std::optional<QString>());
    }
};

// The model needs no widgets or windows, so the test runs on a core application without a display.
QTEST_GUILESS_MAIN(TestKeymap)
#include "test_keymap.moc"
