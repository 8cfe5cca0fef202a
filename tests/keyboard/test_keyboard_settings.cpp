// The keyboard settings page and the shortcut sheet, driven by key events: recording through the
// page's recorder, its strips, import and export, and screenshots of both in both appearances.

#include "Features/Keyboard/Views/KeyboardSettingsView.h"
#include "Features/Keyboard/Views/ShortcutSheet.h"
#include "UI/Appearance.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Controls/Keycaps.h"
#include "UI/Typography.h"

#include "TestArtifacts.h"
#include "TestSupport.h"
#include "UI/Palette.h"
#include "tests/support/PictureProbe.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

namespace {

// Gives a missing shortcut the text "none", so stored and absent combinations are compared by the
// same string check and a failure prints both sides readably.
QString comboText(const std::optional<KeyCombo> &c) { return c ? c->text() : QStringLiteral("none"); }

} // namespace

// Each test drives a real page over its own keymap file. Tests start a capture with
// startRecording, send keys with press, then check three places that must agree: the recorder's
// state, the stored combination in m_keys and the widgets found by object name. The page catches
// up with changes on flush, so a widget lookup that follows a change needs a flush first; the
// helpers do this themselves.
class TestKeyboardSettings : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Handed to the view as a raw pointer, so it has to outlive m_view. Declaring it first gives
    // that order on destruction too.
    std::unique_ptr<KeymapSettings> m_keys;
    std::unique_ptr<KeyboardSettingsView> m_view;

    // Asked of the view at each call, because init builds a new view, and with it a new recorder,
    // for every test.
    ShortcutRecorder *recorder() const { return m_view->recorder(); }

    // The row's shortcut button, after the page caught up with every change.
    QPushButton *shortcutOf(const QString &id)
    {
        m_view->flush();
        // Rows are named "row." plus the action's id, so "search" is found as "row.search". The
        // result is null when the page has no such row.
        auto *row = m_view->findChild<KeymapRow *>(QStringLiteral("row.") + id);
        return row ? row->findChild<QPushButton *>(QStringLiteral("shortcut")) : nullptr;
    }

    void startRecording(const QString &id)
    {
        QPushButton *button = shortcutOf(id);
        // By default a failed check here returns from this helper only: the test is marked failed,
        // but its caller carries on with the next line.
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(recorder()->recording(), std::optional<QString>(id));
        // Lets the page put the capture in the row before the caller looks for its widgets.
        m_view->flush();
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The key goes to the page itself, not to the row or its button, so it is the recorder
        // that has to pick it up. Press and release are both sent; a test that needs a key held
        // down uses keyPress instead.
        QTest::keyClick(m_view.get(), Qt::Key(key), modifiers);
        m_view->flush();
    }

    QString stripWords() const
    {
        // With no strip on the page the words are an empty string, so a comparison fails with a
        // message rather than a crash.
        const auto *words = m_view->findChild<QLabel *>(QStringLiteral("stripWords"));
        return words ? words->text() : QString();
    }

private slots:
    void initTestCase() { ui::loadFonts(); }

    // Runs before every test function and again before every data row, so no row sees the
    // combinations or strips of the one before it.
    void init()
    {
        // The assignment also deletes the previous test's directory. By then cleanup has dropped
        // the settings whose file path lies in it.
        m_dir = std::make_unique<QTemporaryDir>();
        // The directory is new and holds no keymap.json, so every test starts from the catalog's
        // defaults, such as cmd+k for search and cmd+n for session.new.
        m_keys = std::make_unique<KeymapSettings>(KeymapCatalog::standard(), m_dir->filePath(QStringLiteral("keymap.json")));
        m_view = std::make_unique<KeyboardSettingsView>(m_keys.get(), true);
        m_view->resize(900, 680);
        m_view->show();
        // Mouse clicks and pictures need the window on screen, so nothing is sent before it is
        // exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void cleanup()
    {
        // The view goes first because it was built on a raw pointer to the settings.
        m_view.reset();
        m_keys.reset();
        // The appearance is shared by the whole process. Without this, the dark row of the
        // screenshots would stay in force for the tests that run after it.
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
    }

    // Column names have to match the QFETCH variables in the test, type included. Key and
    // modifiers travel as plain ints and are cast back there.
    void refusedComboKeepsRecording_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("words");
        QTest::newRow("shift and a letter") << int(Qt::Key_K) << int(Qt::ShiftModifier)
                                            << QString::fromUtf8("Add Ctrl, Alt or Super. Only F1–F12 work alone.");
        QTest::newRow("quit") << int(Qt::Key_Q) << int(Qt::ControlModifier) << "Ctrl+Q quits Quorvel.";
        // Ctrl+, already has an owner, as Ctrl+N does, but that owner is fixed. The answer is
        // therefore a refusal, not the offer to replace that a changeable owner gets.
        QTest::newRow("fixed action") << int(Qt::Key_Comma) << int(Qt::ControlModifier) << "Ctrl+, is Settings, which can't change.";
    }

    // A refusal stores nothing and leaves the capture running, so the next combination can be
    // typed without another click on the row.
    void refusedComboKeepsRecording()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, words);
        startRecording(QStringLiteral("search"));
        press(key, Qt::KeyboardModifiers(modifiers));
        // Checked before the next line reads through it, since there is no strip to read when
        // nothing was refused.
        QVERIFY(recorder()->strip());
        QCOMPARE(recorder()->strip()->kind, ShortcutRecorder::Strip::Kind::refused);
        QCOMPARE(stripWords(), words);
        QCOMPARE(recorder()->recording(), std::optional<QString>(QStringLiteral("search")));
        // The recorder may say it is recording while the row has gone back to its button; this
        // checks the row as well.
        QVERIFY(m_view->findChild<QWidget *>(QStringLiteral("capture")));
        QCOMPARE(comboText(m_keys->combo(QStringLiteral("search"))), QStringLiteral("cmd+k"));

        // A good combination next is stored and closes the strip.
        press(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        // Stored text writes Ctrl as cmd and puts shift first, so Ctrl+Shift+K is kept as
        // "shift+cmd+k" although the page's words speak of Ctrl.
        QCOMPARE(comboText(m_keys->combo(QStringLiteral("search"))), QStringLiteral("shift+cmd+k"));
        QVERIFY(!recorder()->strip());
        QVERIFY(!recorder()->recording());
        QVERIFY(!m_view->findChild<QWidget *>(QStringLiteral("strip")));
    }

    // A conflict differs from a refusal: the capture ends at once, and the combination waits in
    // the strip until it is answered.
    void conflictThenReplaceMovesTheCombo()
    {
        startRecording(QStringLiteral("search"));
        press(Qt::Key_N, Qt::ControlModifier); // New Session's
        QVERIFY(recorder()->strip());
        QCOMPARE(recorder()->strip()->kind, ShortcutRecorder::Strip::Kind::conflict);
        QCOMPARE(recorder()->strip()->owner, std::optional<QString>(QStringLiteral("session.new")));
        QCOMPARE(stripWords(), QStringLiteral("Ctrl+N is New Session. Replace it? New Session is left with no shortcut."));
        QVERIFY(!recorder()->recording());
        // Nothing is stored while the question is open; search still has its default.
        QCOMPARE(comboText(m_keys->combo(QStringLiteral("search"))), QStringLiteral("cmd+k"));

        auto *strip = m_view->findChild<KeymapStrip *>(QStringLiteral("strip"));
        QVERIFY(strip);
        QCOMPARE(strip->defaultButton()->text(), QStringLiteral("Replace"));
        QVERIFY2(qobject_cast<ui::CapsuleButton *>(strip->defaultButton()), "Replace is not the kit's button");
        QVERIFY2(qobject_cast<ui::CapsuleButton *>(strip->findChild<QPushButton *>(QStringLiteral("strip.Cancel"))), "Cancel is not the kit's button");
        // Return is sent to the strip, not to the button, so this also covers the strip passing
        // the key to its default button.
        QTest::keyClick(strip, Qt::Key_Return);
        QCOMPARE(comboText(m_keys->combo(QStringLiteral("search"))), QStringLiteral("cmd+n"));
        QCOMPARE(comboText(m_keys->combo(QStringLiteral("session.new"))), QStringLiteral("none"));
        // Having no shortcut is itself recorded as a change from the default cmd+n. Were it not,
        // the owner would get its default back and two actions would share Ctrl+N.
        QVERIFY(m_keys->keymap().changes().contains(QStringLiteral("session.new")));
        QVERIFY(!recorder()->strip());
        m_view->flush();
        auto *owner = m_view->findChild<KeymapRow *>(QStringLiteral("row.session.new"));
        // The owner's row was never clicked, so its dot and its "None" show that the page also
        // redraws rows changed from elsewhere.
        QVERIFY(owner->findChild<QWidget *>(QStringLiteral("changedDot")));
        QCOMPARE(owner->findChild<QPushButton *>(QStringLiteral("shortcut"))->accessibleDescription(), QStringLiteral("None"));
    }

    // Here the combination is stored straight away and the strip is only a note, so answering it
    // must change nothing in the keymap.
    void terminalKeyIsStoredWithAStrip()
    {
        startRecording(QStringLiteral("search"));
        press(Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(comboText(m_keys->combo(QStringLiteral("search"))), QStringLiteral("opt+cmd+j"));
        QVERIFY(recorder()->strip());
        QCOMPARE(recorder()->strip()->kind, ShortcutRecorder::Strip::Kind::terminal);
        QCOMPARE(stripWords(), QStringLiteral("While a terminal pane has the keyboard, Ctrl+Alt+J goes to the terminal; use "
                                              "Ctrl+Alt+Shift+J there. Everywhere else it is yours."));
        // The note's answer is the kit's primary capsule, as the conflict's Replace is.
        auto *keep = qobject_cast<ui::CapsuleButton *>(m_view->findChild<QPushButton *>(QStringLiteral("strip.Keep")));
        // The cast gives null both when the button is missing and when it is of another class, so
        // one check covers the two.
        QVERIFY2(keep, "Keep is not the kit's button");
        QVERIFY(keep->buttonStyle().kind == ui::CapsuleButtonStyle::Kind::primary);
        QTest::mouseClick(keep, Qt::LeftButton, {}, keep->rect().center());
        QVERIFY(!recorder()->strip());
        QCOMPARE(comboText(m_keys->combo(QStringLiteral("search"))), QStringLiteral("opt+cmd+j"));
    }

    // Backspace alone means "no shortcut" and ends the capture; Escape alone ends it without
    // touching what is stored.
    void deleteLeavesNoShortcutAndEscapeCancels()
    {
        startRecording(QStringLiteral("session.new"));
        press(Qt::Key_Backspace);
        QCOMPARE(comboText(m_keys->combo(QStringLiteral("session.new"))), QStringLiteral("none"));
        QVERIFY(!recorder()->recording());
        QCOMPARE(shortcutOf(QStringLiteral("session.new"))->accessibleDescription(), QStringLiteral("None"));
        // shortcutOf has just flushed the page, so the row already carries its restore control.
        // The tooltip names the default that would come back, not the present "none".
        auto *restore = m_view->findChild<KeymapRow *>(QStringLiteral("row.session.new"))->findChild<QWidget *>(QStringLiteral("restore"));
        QVERIFY(restore);
        QCOMPARE(restore->toolTip(), QStringLiteral("Restore Ctrl+N"));

        // Escape after a refused combination ends the capture and leaves the strip.
        startRecording(QStringLiteral("search"));
        press(Qt::Key_K);
        QVERIFY(recorder()->strip());
        press(Qt::Key_Escape);
        QVERIFY(!recorder()->recording());
        // Ending the capture and closing the strip are separate steps: the reason for the refusal
        // stays readable after Escape.
        QVERIFY(recorder()->strip());
        QCOMPARE(comboText(m_keys->combo(QStringLiteral("search"))), QStringLiteral("cmd+k"));
        // Shift and Escape is judged, not a cancel.
        startRecording(QStringLiteral("search"));
        press(Qt::Key_Escape, Qt::ShiftModifier);
        QVERIFY(recorder()->recording());
        // Starting a capture closes the old strip, so this refusal comes from Shift+Escape and is
        // not left over from the bare K above.
        QCOMPARE(recorder()->strip()->kind, ShortcutRecorder::Strip::Kind::refused);
    }

    // The prompt gives way to keycaps while modifiers are down and comes back when they are let
    // go. Modifiers alone neither store a combination nor end the capture.
    void heldModifiersShowAsCaps()
    {
        startRecording(QStringLiteral("search"));
        QVERIFY(m_view->findChild<QLabel *>(QStringLiteral("typeShortcut")));
        // Pressed without a release, so the page can be examined while the keys are down; press()
        // would let them go again.
        QTest::keyPress(m_view.get(), Qt::Key_Control, Qt::ControlModifier);
        QTest::keyPress(m_view.get(), Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
        m_view->flush();
        auto *caps = m_view->findChild<ui::Keycaps *>(QStringLiteral("heldCaps"));
        QVERIFY(caps);
        // The caps show Ctrl as ⌘ and come in the order ⌘, ⇧, the reverse of the stored text,
        // which puts shift before cmd.
        QCOMPARE(caps->glyphs(), (QStringList{QString::fromUtf8("⌘"), QString::fromUtf8("⇧")}));
        QTest::keyRelease(m_view.get(), Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyRelease(m_view.get(), Qt::Key_Control, Qt::ControlModifier);
        m_view->flush();
        QCOMPARE(recorder()->held(), 0);
        QVERIFY(m_view->findChild<QLabel *>(QStringLiteral("typeShortcut")));
        QVERIFY(recorder()->recording());
    }

    // Moves a capture from one row to another while the first still has a refusal showing, then
    // checks that the keyboard is handed back.
    void onlyOneFilterIsEverInstalled()
    {
        startRecording(QStringLiteral("search"));
        press(Qt::Key_K); // a refused strip on the first row
        startRecording(QStringLiteral("session.new"));
        QVERIFY(!recorder()->strip()); // starting closes it
        press(Qt::Key_K);
        QCOMPARE(recorder()->strip()->id, QStringLiteral("session.new"));
        // findChildren also counts hidden widgets, so the first row's strip has to be gone from
        // the page and not merely out of sight.
        QCOMPARE(m_view->findChildren<KeymapStrip *>().size(), 1);
        press(Qt::Key_Escape);
        // The capture is over but the refusal strip may remain; the listening has to stop with the
        // capture, not with the strip.
        QVERIFY(!recorder()->isListening());
        // Nothing is left between the keyboard and the page.
        auto *search = m_view->findChild<QLineEdit *>(QStringLiteral("search"));
        search->setFocus();
        // If the recorder still took keys, these letters would never reach the search field and
        // its text would fall short.
        QTest::keyClicks(search, QStringLiteral("interrupt"));
        QCOMPARE(search->text(), QStringLiteral("interrupt"));
        m_view->flush();
        // One action matches the typed word. Hidden rows would be counted as well, so rows that do
        // not match must have been removed.
        QCOMPARE(m_view->findChildren<KeymapRow *>().size(), 1);
    }

    // One click has to undo three things at once: a changed combination, a running capture and a
    // refusal strip.
    void restoreAllStopsAndClears()
    {
        // Gives the button something to restore; with all defaults in place it is disabled, as the
        // last check shows.
        m_keys->set(KeyCombo::fromText(QStringLiteral("opt+k")), QStringLiteral("search"));
        startRecording(QStringLiteral("session.new"));
        press(Qt::Key_K);
        QVERIFY(recorder()->strip());
        QTest::mouseClick(m_view->findChild<QPushButton *>(QStringLiteral("restoreAll")), Qt::LeftButton);
        QVERIFY(!recorder()->recording());
        QVERIFY(!recorder()->strip());
        QVERIFY(m_keys->keymap().changes().isEmpty());
        m_view->flush();
        QCOMPARE(m_view->findChild<QLabel *>(QStringLiteral("count"))->text(), QStringLiteral("All defaults"));
        QVERIFY(!m_view->findChild<QPushButton *>(QStringLiteral("restoreAll"))->isEnabled());
    }

    // The last column tells the outcomes apart, because the test first sets search to opt+k: cmd+k
    // means the defaults came back, opt+j that the file's value was taken, and opt+k that nothing
    // was touched.
    void importAndExport_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("search"); // the search action afterwards
        // An import replaces the whole keymap and is not merged into it, so an empty set of
        // bindings also removes the earlier opt+k.
        QTest::newRow("empty bindings restore every default") << test::jq("{'v': 1, 'bindings': {}}") << true << "cmd+k";
        // An unknown action and a fixed one do not spoil the file: it is accepted, search takes
        // opt+j, and settings must not appear among the changes.
        QTest::newRow("any integer version") << test::jq("{'v': 9, 'bindings': {'search': 'opt+j', 'nope': 'cmd+j', 'settings': 'cmd+j'}}") << true << "opt+j";
        QTest::newRow("no v") << test::jq("{'bindings': {}}") << false << "opt+k";
        QTest::newRow("v as text") << test::jq("{'v': '1', 'bindings': {}}") << false << "opt+k";
        // One value of the wrong type refuses the whole file.
        QTest::newRow("binding as number") << test::jq("{'v': 1, 'bindings': {'search': 3}}") << false << "opt+k";
    }

    void importAndExport()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, accepted);
        QFETCH(QString, search);
        m_keys->set(KeyCombo::fromText(QStringLiteral("opt+k")), QStringLiteral("search"));
        const QString path = m_dir->filePath(QStringLiteral("in.json"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        // Closing writes out what is still buffered, so the import reads the complete file.
        f.close();
        m_view->importFrom(path);
        QCOMPARE(comboText(m_keys->combo(QStringLiteral("search"))), search);
        // A problem is reported exactly when the file is refused; an accepted import has to leave
        // none.
        QCOMPARE(m_view->fileProblem().has_value(), !accepted);
        if (!accepted) {
            QCOMPARE(*m_view->fileProblem(), QStringLiteral("It is not a keymap Quorvel exported."));
            // A refused file has nothing to export and compare, so its row ends here.
            return;
        }
        QVERIFY(!m_keys->keymap().changes().contains(QStringLiteral("settings")));
        // What is exported imports back to the same keymap.
        const Keymap before = m_keys->keymap();
        const QString out = m_dir->filePath(QStringLiteral("Quorvel keymap.json"));
        m_view->exportTo(out);
        // Without this step the import could do nothing and the keymaps would still be equal. In
        // the opt+j row, search goes back to cmd+k here and only the exported file can bring opt+j
        // back.
        m_keys->restoreAllDefaults();
        m_view->importFrom(out);
        QVERIFY(m_keys->keymap() == before);
    }

    // The list can be empty for two reasons, each with its own words: no action has been changed,
    // or a search finds nothing.
    void emptyListings()
    {
        m_view->findChild<QAbstractButton *>(QStringLiteral("filter.Changed"))->click();
        m_view->flush();
        QCOMPARE(m_view->findChild<QLabel *>(QStringLiteral("empty"))->text(), QStringLiteral("Every shortcut is as Quorvel sets it."));
        // The Changed filter is still on, yet a single space already counts as a search and
        // switches the message.
        m_view->findChild<QLineEdit *>(QStringLiteral("search"))->setText(QStringLiteral(" "));
        m_view->flush();
        QCOMPARE(m_view->findChild<QLabel *>(QStringLiteral("empty"))->text(), QStringLiteral("Nothing matches."));
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void screenshots()
    {
        QFETCH(bool, dark);
        // init has already built and shown the page, so this changes the appearance of a living
        // page instead of building one in it.
        ui::EffectiveAppearance::instance().setChosenScheme(dark ? ui::ColorScheme::dark : ui::ColorScheme::light);
        const QString scheme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        m_keys->set(std::nullopt, QStringLiteral("session.newHere"));
        struct Step {
            const char *name;
            const char *action;
            int key;
            Qt::KeyboardModifiers modifiers;
        };
        // One step for each kind of strip. Only the last stores its combination, so from there on
        // search stands at opt+cmd+j.
        const Step steps[] = {
            {"refused", "search", Qt::Key_K, Qt::ShiftModifier},
            {"conflict", "search", Qt::Key_N, Qt::ControlModifier},
            {"terminal", "search", Qt::Key_J, Qt::ControlModifier | Qt::AltModifier},
        };
        for (const Step &step : steps) {
            startRecording(QString::fromLatin1(step.action));
            press(step.key, step.modifiers);
            QVERIFY(recorder()->strip());
            QCoreApplication::processEvents(); // lay out before the picture
            test::saveArtifact(m_view.get(), QStringLiteral("keyboard-settings-%1-%2").arg(QString::fromLatin1(step.name), scheme));
            // Both calls are needed: a refusal leaves the capture running, and stopping a capture
            // does not close its strip.
            recorder()->stop();
            recorder()->setStrip(std::nullopt);
        }
        // The page was built before the appearance changed: its heading takes the ink of the
        // appearance shown, on the page's own ground.
        auto *title = m_view->findChild<QLabel *>(QStringLiteral("KeyboardSettingsTitle"));
        QVERIFY(title);
        const QImage page = test::picture(m_view.get());
        // Counts pixels in the ink of the current appearance inside the heading. Text still drawn
        // in the former appearance's ink would not reach 20.
        QVERIFY(test::inkedPixels(page, m_view.get(), title, ui::ThemedColor(ui::Palette::ink).current()) >= 20);
        // The label's corner is ground, not lettering. A large distance from the ink shows that
        // the ground changed too; new ink on the old ground would come out too close.
        QVERIFY(test::colourDistance(test::colourAt(page, m_view.get(), title, QPointF(1, 1)), ui::ThemedColor(ui::Palette::ink).current()) > 200);

        startRecording(QStringLiteral("search"));
        // Control stays down while the picture is taken, so the capture is shown with a held
        // modifier, and is released afterwards.
        QTest::keyPress(m_view.get(), Qt::Key_Control, Qt::ControlModifier);
        m_view->flush();
        test::saveArtifact(m_view.get(), QStringLiteral("keyboard-settings-capturing-%1").arg(scheme));
        QTest::keyRelease(m_view.get(), Qt::Key_Control, Qt::ControlModifier);

        QWidget window;
        window.resize(1200, 800);
        int closed = 0;
        // The window owns the sheet as its parent, so it is deleted with the window at the end of
        // the test.
        auto *sheet = new ShortcutSheet(m_keys.get(), true, &window);
        QObject::connect(sheet, &ShortcutSheet::closeAsked, [&] { ++closed; });
        // No layout sizes the sheet; it has to be given the window's full area.
        sheet->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        test::saveArtifact(&window, QStringLiteral("shortcut-sheet-%1").arg(scheme));
    }

    // The handlers only count and never hide the sheet, so one sheet can be asked to close several
    // times. The count goes to 1 on Escape, 2 through Open Settings and 3 on a click beside the
    // card.
    void sheetListsBoundActionsAndClosesOnEscape()
    {
        m_keys->set(std::nullopt, QStringLiteral("session.new"));
        m_keys->set(KeyCombo::fromText(QStringLiteral("opt+j")), QStringLiteral("search"));
        QWidget window;
        window.resize(1200, 800);
        int closed = 0, opened = 0;
        auto *sheet = new ShortcutSheet(m_keys.get(), false, &window);
        QObject::connect(sheet, &ShortcutSheet::closeAsked, [&] { ++closed; });
        // Open Settings closes the sheet as its owner answers it, then opens the settings.
        QObject::connect(sheet, &ShortcutSheet::settingsAsked, [&] {
            ++closed;
            // Checks the order as well as the number. Escape has made closed 1, so the increment
            // above gives 2 and opened becomes 1. If the sheet had also asked to close before this
            // signal, closed would be 3 here and opened would jump to 100.
            opened += closed == 2 ? 1 : 100;
        });
        sheet->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // An action without a shortcut has no keycaps on the sheet at all, not an empty set.
        QVERIFY(!sheet->findChild<ui::Keycaps *>(QStringLiteral("caps.session.new")));
        QVERIFY(!sheet->findChild<ui::Keycaps *>(QStringLiteral("caps.debug.mode"))); // unstamped: no debug section
        QCOMPARE(sheet->findChild<ui::Keycaps *>(QStringLiteral("caps.search"))->glyphs(),
                 (QStringList{QString::fromUtf8("⌥"), QStringLiteral("J")}));
        QCOMPARE(sheet->findChild<ui::Keycaps *>(QStringLiteral("caps.computer.show"))->glyphs().last(), QString::fromUtf8("1–9"));
        QCOMPARE(sheet->findChild<ui::Keycaps *>(QStringLiteral("caps.settings"))->style(), ui::Keycaps::Style::fixed);

        // The card lies on the sheet, and an unhandled mouse press passes to the parent widget. A
        // click on the card must not count as one beside it.
        QTest::mouseClick(sheet->card(), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(closed, 0);
        // Sent to the window, not the sheet, so the sheet has to answer Escape without being the
        // target of the key.
        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(closed, 1);
        // Open Settings is the kit's capsule, and a click on it opens the settings.
        auto *open = qobject_cast<ui::CapsuleButton *>(sheet->findChild<QPushButton *>(QStringLiteral("openSettings")));
        QVERIFY2(open && open->isVisible(), "Open Settings is not the kit's button");
        QTest::mouseClick(open, Qt::LeftButton, {}, open->rect().center());
        QCOMPARE(opened, 1);
        // This point is on the sheet but outside the card, which is a request to close.
        QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(closed, 3);
        // A hidden sheet has to leave Escape to the rest of the window, so the count stays at 3.
        sheet->hide();
        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(closed, 3);
    }

    // Every action's name on the sheet is whole, or cut with an ellipsis when its column has
    // no room for it; none is clipped mid-word. Checked on the names as drawn.
    void sheetNamesAreWholeOrElided()
    {
        QWidget window;
        window.resize(1200, 800);
        auto *sheet = new ShortcutSheet(m_keys.get(), true, &window);
        sheet->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage shot = test::picture(&window);
        int whole = 0;
        const auto labels = sheet->card()->findChildren<ui::ElidedLabel *>();
        // Keeps the loop from passing with nothing to check, should the labels not be found.
        QVERIFY(labels.size() > 20);
        for (ui::ElidedLabel *l : labels) {
            // A hidden label draws nothing, so the ink check below would fail for it.
            if (!l->isVisible())
                continue;
            // Width of the full name in the label's own font. In a label 100 wide, a name needing
            // 90 must be shown whole, and one needing 130 must end in an ellipsis.
            const int needs = QFontMetrics(l->font()).horizontalAdvance(l->text());
            const QString shown = l->shownText();
            // What is drawn fits the label's width: the whole name, or its start and an ellipsis.
            QVERIFY2(QFontMetrics(l->font()).horizontalAdvance(shown) <= l->width(),
                     qPrintable(l->text() + QStringLiteral(" drawn as ") + shown + QStringLiteral(" in %1").arg(l->width())));
            if (needs <= l->width()) {
                QCOMPARE(shown, l->text());
                ++whole;
            } else {
                QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(l->text() + QStringLiteral(" shows ") + shown));
            }
            // shownText is only what the label reports; the picture confirms that something was
            // drawn in its place, in the current ink.
            QVERIFY2(test::inkedPixels(shot, &window, l, ui::ThemedColor(ui::Palette::ink).current()) > 10, qPrintable(l->text()));
        }
        // At least one name must be uncut, otherwise a sheet that shortened every name would pass.
        QVERIFY(whole > 0);
    }
};

// Supplies main with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestKeyboardSettings)
#include "test_keyboard_settings.moc"
