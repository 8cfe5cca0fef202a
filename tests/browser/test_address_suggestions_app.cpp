// The address bar's suggestion list in the assembled application against the stand-in: opened
// with a browser tab from the Toolbox menu, it closes when a layer covers the window (the
// shortcuts sheet, the search palette), also with the pointer resting on it, and comes back
// once the layer is gone while the field keeps the keyboard; and it closes when the field loses
// the keyboard to a click elsewhere.

#include "../shell/RunningApp.h"
#include "App/Presentation.h"
#include "App/Selection.h"

#include "App/ToolboxController.h"

#include "Features/Browser/Views/BrowserPane.h"
#include "Features/Canvas/Views/CanvasPage.h"
#include "Features/Shelf/Model/ShelfSettings.h"
#include "Features/Sidebar/Views/SidebarCards.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

class TestAddressSuggestionsApp : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RunningApp> m_running;

    MainWindow *window() const { return m_running->window(); }
    BrowserAddressBar *bar() const
    {
        for (BrowserPane *p : window()->findChildren<BrowserPane *>())
            if (p->isVisible())
                return p->addressBar();
        return nullptr;
    }
    QLineEdit *field() const { return bar() ? bar()->findChild<QLineEdit *>() : nullptr; }

public:
    static void initMain() { Canvas::registerScheme(); }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
    }
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup()
    {
        deleteToolWindows();
        m_running.reset();
        m_dir.reset();
    }

    void theListClosesWhenCoveredOrLeft()
    {
        // From no stored toolbox, and without the shelf's strip: the offscreen platform would give
        // it the keyboard when it shows.
        for (const QString &key : SettingsStore::standard()->keys())
            SettingsStore::standard()->remove(key);
        SettingsStore::standard()->setBool(settings::shelfOn.key(), false);
        m_running = std::make_unique<RunningApp>(m_dir->path());
        QVERIFY(m_running->start({standinSession(QStringLiteral("a"), QStringLiteral("idle"), QStringLiteral("g"))}));
        window()->resize(1400, 860);
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        m_running->state()->selection().setSelection(QStringLiteral("a"));
        QAction *open = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((open = m_running->menuItem(QStringLiteral("Open Browser"))) && open->isEnabled(), 10000);
        open->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(bar() && field() && field()->isVisible(), 15000);
        // Once the selection's own focus has come and gone, a click in the empty tab's field
        // gives it the keyboard, and it shows its suggestions.
        QTest::qWait(500);
        QTest::mouseClick(field(), Qt::LeftButton, {}, field()->rect().center());
        QTRY_VERIFY(field()->hasFocus());
        QTRY_VERIFY(bar()->list()->isVisible());
        QTest::qWait(200);
        QVERIFY(field()->hasFocus());

        // Help ▸ Keyboard Shortcuts over the window, the pointer resting on the list: the list goes.
        // From the field onto the list, as a hand moves (a layer still fading out takes the
        // pointer: the move is made again until it is gone).
        const auto hover = [&] {
            QTRY_VERIFY([&] {
                QTest::mouseMove(window()->windowHandle(), field()->mapTo(window(), field()->rect().center()));
                QTest::qWait(20);
                QTest::mouseMove(window()->windowHandle(), bar()->list()->mapTo(window(), bar()->list()->rect().center()));
                QTest::qWait(20);
                return bar()->list()->underMouse();
            }());
        };
        hover();
        QAction *shortcuts = m_running->menuItem(QStringLiteral("Keyboard Shortcuts"));
        QVERIFY(shortcuts && shortcuts->isEnabled());
        shortcuts->trigger();
        QTRY_VERIFY(m_running->state()->presentation().isShowingShortcuts());
        QTRY_VERIFY(!bar()->list()->isVisible());
        QTest::qWait(200);
        QVERIFY(!bar()->list()->isVisible());
        m_running->state()->presentation().setShowingShortcuts(false);
        if (field()->hasFocus())
            QTRY_VERIFY(bar()->list()->isVisible());

        // The search palette too.
        QTest::mouseClick(field(), Qt::LeftButton, {}, field()->rect().center());
        QTRY_VERIFY(field()->hasFocus() && bar()->list()->isVisible());
        hover();
        m_running->state()->presentation().setSearching(true);
        QTRY_VERIFY(!bar()->list()->isVisible());
        m_running->state()->presentation().setSearching(false);

        // A click on the sidebar's row takes the keyboard from the field: the list goes.
        QTest::mouseClick(field(), Qt::LeftButton, {}, field()->rect().center());
        QTRY_VERIFY(field()->hasFocus() && bar()->list()->isVisible());
        SidebarRowButton *row = nullptr;
        for (SidebarRowButton *r : window()->findChildren<SidebarRowButton *>())
            if (r->isVisible() && r->session().id == QLatin1String("a"))
                row = r;
        QVERIFY(row);
        const QPoint at = row->mapTo(window(), QPoint(30, 12));
        QTest::mouseMove(window()->windowHandle(), at);
        QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(!field()->hasFocus());
        QTRY_VERIFY(!bar()->list()->isVisible());
    }
};

QTEST_MAIN(TestAddressSuggestionsApp)
#include "test_address_suggestions_app.moc"
