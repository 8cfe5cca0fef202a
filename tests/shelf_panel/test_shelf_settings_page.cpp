// The shelf's settings page over settings in a file of the test's own and the standard keymap:
// every control writes at once, section two follows the "on" switch, and the page follows
// changes made elsewhere.

#include "App/ShelfSettingsView.h"
#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/Shelf/Model/ShelfSettings.h"
#include "Features/System/Model/SettingsStore.h"
#include "UI/Controls/SegmentSwitch.h"
#include "UI/Controls/Switch.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using namespace Qt::StringLiterals;

namespace {

// The page as it shows on a desktop with a tray.
bool withTray() { return true; }

} // namespace

class TestShelfSettingsPage : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<ShelfSettings> m_settings;
    std::unique_ptr<KeymapSettings> m_keys;

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<SettingsStore>(m_dir->filePath(u"settings.conf"_s));
        m_settings = std::make_unique<ShelfSettings>(m_store.get());
        m_settings->setOn(true);
        m_keys = std::make_unique<KeymapSettings>(KeymapCatalog::standard());
    }
    // The store writes its file when it ends: before its folder goes, not after.
    void cleanup()
    {
        m_keys.reset();
        m_settings.reset();
        m_store.reset();
        m_dir.reset();
    }

    // The page speaks of this desktop's places: the tray and the launcher, in both notes and
    // the switch, never another desktop's menu bar or Dock.
    void wordsOfThisDesktop()
    {
        ShelfSettingsView page(m_settings.get(), m_keys.get(), withTray);
        page.show();
        QStringList words;
        auto gather = [&] {
            for (QLabel *l : page.findChildren<QLabel *>())
                words << l->text();
            for (QAbstractButton *b : page.findChildren<QAbstractButton *>())
                words << b->text() << b->accessibleName();
        };
        gather();
        QTest::mouseClick(page.showIn()->segments()[1], Qt::LeftButton);
        gather();
        const QString all = words.join(u'\n');
        QVERIFY2(!all.contains(u"menu bar"_s, Qt::CaseInsensitive) && !all.contains(u"Dock"_s), qPrintable(all));
        QVERIFY(all.contains(u"launcher icon"_s));
        QVERIFY(all.contains(u"in the tray"_s));
        QVERIFY(all.contains(u"Tray"_s));
    }

    void controlsWriteAndFollow()
    {
        ShelfSettingsView page(m_settings.get(), m_keys.get(), withTray);
        page.show();
        QVERIFY(page.onToggle()->isChecked());
        QVERIFY(page.placementSection()->isEnabled());
        // The default placement: nothing to reset.
        QVERIFY(!page.resetButton()->isEnabled());
        QVERIFY(page.placementNote().startsWith(u"The strip floats over every app"_s));

        // A drop elsewhere enables the reset; even a hair off counts.
        m_settings->setAlong(0.5000001);
        QVERIFY(page.resetButton()->isEnabled());
        m_settings->setSide(ShelfPlacement::Side::left);
        page.resetButton()->click();
        QCOMPARE(m_settings->placement(), ShelfPlacement::Settings {});
        QVERIFY(!page.resetButton()->isEnabled());

        // Menu bar: no position row, the other note; back to the edge keeps the placement.
        m_settings->setAlong(0.3);
        QTest::mouseClick(page.showIn()->segments()[1], Qt::LeftButton);
        QVERIFY(m_settings->inMenuBar());
        QVERIFY(!page.positionRow()->isVisibleTo(&page));
        QVERIFY(page.placementNote().startsWith(u"The dots sit in the tray"_s));
        QTest::mouseClick(page.showIn()->segments()[0], Qt::LeftButton);
        QVERIFY(!m_settings->inMenuBar());
        QVERIFY(page.positionRow()->isVisibleTo(&page));
        QCOMPARE(m_settings->along(), 0.3);

        // Off: section two is disabled, the toggle stays usable.
        page.onToggle()->click();
        QVERIFY(!m_settings->isOn());
        QVERIFY(!page.placementSection()->isEnabled());
        QVERIFY(!page.resetButton()->isEnabled());
        QVERIFY(page.onToggle()->isEnabled());
        m_settings->setOn(true);
        QVERIFY(page.onToggle()->isChecked());
        QVERIFY(page.placementSection()->isEnabled());
        // A placement away from the default can be reset again.
        QVERIFY(page.resetButton()->isEnabled());
    }

    // Without a tray the page offers none, and says where the dots are: on the edge, also when
    // the tray was chosen on a desktop that had one.
    void withoutATrayTheEdgeIsAllThereIs()
    {
        bool tray = false;
        ShelfSettingsView page(m_settings.get(), m_keys.get(), [&] { return tray; });
        page.show();
        ui::SegmentButton *inTray = page.showIn()->segments()[1];
        QVERIFY(!inTray->isEnabled());
        QTest::mouseClick(inTray, Qt::LeftButton);
        QVERIFY(!m_settings->inMenuBar());
        QVERIFY(page.placementNote().startsWith(u"The strip floats over every app"_s));
        m_settings->setInMenuBar(true);
        QVERIFY(page.showIn()->segments()[0]->isSelected());
        QVERIFY(page.positionRow()->isVisibleTo(&page));
        QVERIFY(page.placementNote().startsWith(u"The strip floats over every app"_s));
        // A tray that comes is there the next time the page shows.
        tray = true;
        page.hide();
        page.show();
        QVERIFY(inTray->isEnabled());
        QVERIFY(inTray->isSelected());
        QVERIFY(page.placementNote().startsWith(u"The dots sit in the tray"_s));
    }

    void theKeyFollowsTheKeymap()
    {
        ShelfSettingsView page(m_settings.get(), m_keys.get(), withTray);
        QCOMPARE(page.keyText(), u"Ctrl+Alt+S"_s);
        Keymap keymap = m_keys->keymap();
        keymap.set(std::nullopt, u"shelf.toggle"_s);
        m_keys->setKeymap(keymap);
        QCOMPARE(page.keyText(), u"No shortcut"_s);
    }
};

QTEST_MAIN(TestShelfSettingsPage)
#include "test_shelf_settings_page.moc"
