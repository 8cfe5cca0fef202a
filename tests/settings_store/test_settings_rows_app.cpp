// A setting declared once and its row on a settings page, in the assembled application: the
// person opens Settings, picks the page's tab and clicks the row's switch with the mouse, or
// reaches it with Tab and flips it with Space; the value lands in the settings file under the
// declared key, the switch shows it, and a write made elsewhere moves the switch without being
// written back.

#include "../shell/RunningApp.h"

#include "Features/Sidebar/Model/SidebarSettings.h"
#include "Features/System/Model/Setting.h"
#include "UI/Controls/SettingRows.h"
#include "tests/support/PictureProbe.h"

#include "UI/Controls/Switch.h"
#include "UI/Controls/TabStrip.h"

#include <QAccessible>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The newcomer's setting, declared as a feature declares its own.
const Setting<bool> showsHints {"quorvel.mac.fixture.showsHints", false};

// Its page: one switch bound to the declaration, and the words under it.
QWidget *makeHintsPage(QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("HintsSettingsView"));
    QVBoxLayout *column = ui::SettingRows::page(page);
    column->addWidget(ui::SettingRows::switchRow(QStringLiteral("Show hints"), showsHints, SettingsStore::standard(), page));
    column->addWidget(ui::SettingRows::note(QStringLiteral("A line of help under each card."), page, std::nullopt,
                                            ui::Typography::caption.font(), ui::SettingRows::switchNoteIndent));
    column->addStretch(1);
    return page;
}

// The kit's switch whose title is `title`; none when the row is some other control.
ui::MacSwitchToggle *switchTitled(QWidget *page, const QString &title)
{
    for (QAbstractButton *button : page->findChildren<QAbstractButton *>())
        if (button->text() == title)
            return qobject_cast<ui::MacSwitchToggle *>(button);
    return nullptr;
}

// The stored words under `key`, as the file keeps them once written out.
QString inTheFile(const QString &key)
{
    SettingsStore::standard()->sync();
    SettingsStore reread(SettingsStore::standard()->path());
    return reread.value(key).toString();
}

} // namespace

class TestSettingsRowsApp : public QObject {
    Q_OBJECT

    // Shows the settings window and clicks the tab of that title; the page it shows, or none.
    static QWidget *clickTab(SettingsWindow *window, const QString &tab)
    {
        window->show();
        window->raise();
        window->activateWindow();
        if (!QTest::qWaitForWindowExposed(window))
            return nullptr;
        ui::TabView *tabs = window->tabs();
        int index = -1;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == tab)
                index = i;
        if (index < 0)
            return nullptr;
        QWidget *tabButton = tabs->tabButton(index);
        QTest::mouseClick(tabButton, Qt::LeftButton, {}, tabButton->rect().center());
        if (!QTest::qWaitFor([&] { return tabs->currentIndex() == index; }))
            return nullptr;
        return tabs->currentWidget();
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
        m_running = std::make_unique<RunningApp>(m_dir.path());
        QVERIFY(m_running->start(QJsonArray {standinSession(QStringLiteral("s1"), QStringLiteral("working"))}));
    }

    void cleanupTestCase() { m_running.reset(); }

    void aRowWritesItsSettingAndFollowsIt_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("before");
        QTest::newRow("the sidebar's switch") << QStringLiteral("Sidebar") << QStringLiteral("Show toolbox tabs in the sidebar")
                                              << QStringLiteral("quorvel.mac.sidebar.showsTools") << true;
        QTest::newRow("a new setting's row") << QStringLiteral("Hints") << QStringLiteral("Show hints")
                                             << QStringLiteral("quorvel.mac.fixture.showsHints") << false;
    }

    void aRowWritesItsSettingAndFollowsIt()
    {
        QFETCH(QString, tab);
        QFETCH(QString, title);
        QFETCH(QString, key);
        QFETCH(bool, before);
        SettingsStore *store = SettingsStore::standard();
        store->remove(key);

        m_running->app()->showSettings();
        SettingsWindow *window = m_running->app()->settingsWindow();
        QVERIFY(window);
        // The one line a new page adds in App/: its tab.
        if (tab == QLatin1String("Hints") && window->tabs()->indexOf(window->findChild<QWidget *>(QStringLiteral("HintsSettingsView"))) < 0)
            window->tabs()->addTab(makeHintsPage(window->tabs()), QStringLiteral("Hints"));
        QWidget *page = clickTab(window, tab);
        QVERIFY2(page, qPrintable(tab));
        ui::MacSwitchToggle *box = switchTitled(page, title);
        QVERIFY2(box, "the row is not the kit's switch");
        QCOMPARE(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name), title);
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->isChecked(), before);
        // On screen inside the window, whole.
        QVERIFY(window->rect().contains(QRect(box->mapTo(window, QPoint(0, 0)), box->size())));
        const QImage unclicked = picture(box);

        QSignalSpy writes(store, &SettingsStore::valueChanged);
        QTest::mouseClick(box, Qt::LeftButton, {}, box->switchRect().center().toPoint());
        QTRY_COMPARE(box->isChecked(), !before);
        QCOMPARE(writes.count(), 1);
        QCOMPARE(writes.first().first().toString(), key);
        QCOMPARE(inTheFile(key), before ? QStringLiteral("false") : QStringLiteral("true"));
        QTRY_VERIFY2(picture(box) != unclicked, "the switch looks the same after the click");

        // Written elsewhere (another window, the menu): the switch follows and writes nothing back.
        writes.clear();
        store->setBool(key, before);
        QCOMPARE(box->isChecked(), before);
        QCOMPARE(writes.count(), 1);
        QTRY_COMPARE(picture(box), unclicked);

        // From the keyboard: Tab reaches the switch, Space flips it and writes it.
        window->activateWindow();
        QTRY_VERIFY(window->isActiveWindow());
        for (int presses = 0; presses < 40 && QApplication::focusWidget() != box; ++presses)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), box);
        writes.clear();
        QTest::keyClick(box, Qt::Key_Space);
        QCOMPARE(box->isChecked(), !before);
        QCOMPARE(writes.count(), 1);
        QCOMPARE(inTheFile(key), before ? QStringLiteral("false") : QStringLiteral("true"));
        QTRY_VERIFY2(picture(box) != unclicked, "the switch looks the same after Space");
        window->close();
        QTRY_VERIFY(!m_running->app()->settingsWindow());
        store->remove(key);
    }

    // Every page is built with the settings rows, whose titles and notes never let Qt guess a
    // format: each title a page shows is plain text, and drawn where the person reads it.
    void everyPageShowsItsTitlesAsPlainText_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("title");
        QTest::newRow("Keyboard") << QStringLiteral("Keyboard") << QStringLiteral("Keyboard shortcuts");
        QTest::newRow("Session Shelf") << QStringLiteral("Session Shelf") << QStringLiteral("Open with");
        QTest::newRow("Sharing") << QStringLiteral("Sharing") << QStringLiteral("Your name");
        QTest::newRow("Sidebar") << QStringLiteral("Sidebar") << QStringLiteral("Hidden, they are still in the toolbox.");
    }

    void everyPageShowsItsTitlesAsPlainText()
    {
        QFETCH(QString, tab);
        QFETCH(QString, title);
        m_running->app()->showSettings();
        SettingsWindow *window = m_running->app()->settingsWindow();
        QVERIFY(window);
        QWidget *page = clickTab(window, tab);
        QVERIFY2(page, qPrintable(tab));
        QTRY_VERIFY(page->isVisible());
        for (QLabel *label : page->findChildren<QLabel *>())
            if (label->isVisible() && !label->text().isEmpty())
                QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(tab + QStringLiteral(": ") + label->text()));
        const QImage shown = picture(window);
        QVERIFY2(textInk(shown, window, title) >= 20, qPrintable(textInkSeen(shown, window, title)));
        window->close();
        QTRY_VERIFY(!m_running->app()->settingsWindow());
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<RunningApp> m_running;
};

QTEST_MAIN(TestSettingsRowsApp)
#include "test_settings_rows_app.moc"
