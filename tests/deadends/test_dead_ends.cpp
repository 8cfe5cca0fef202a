// Every command the window offers leads somewhere: each enabled menu item, top-row button and
// sidebar button or context-menu item, run against the stand-in service, has an effect one can
// observe (a window or dialog with content, a change of the application's state or settings, a
// frame sent to the service, a page or a menu opened, the application asked to quit) and shows
// no empty stand-in of a view that is not in the build.

#include "CommandWalk.h"
#include "App/Presentation.h"
#include "App/Selection.h"

#include "App/Menus.h"
#include "App/Placeholder.h"
#include "App/RootView.h"
#include "App/WindowTopRow.h"
#include "App/WorkspaceView.h"
#include "Features/Sidebar/Views/SidebarCards.h"
#include "Features/Sidebar/Views/SidebarView.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "UI/Typography.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace quorvel;
using namespace quorvel::test;

class TestDeadEnds : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RunningApp> m_running;
    std::unique_ptr<CommandWalk> m_walk;
    QStringList m_deadEnds;

    Application *state() const { return m_running->state(); }
    WorkspaceView *workspace() const { return m_running->window()->rootView()->workspace(); }

    // Runs one command and notes it when it leads nowhere. Menus it opens are walked too.
    void check(const QString &where, const std::function<void()> &act)
    {
        const Effect effect = m_walk->run(act);
        if (!effect.somewhere())
            m_deadEnds << where + QStringLiteral(": ") + effect.why();
        for (const QPointer<QMenu> &menu : effect.menus)
            if (menu)
                walkMenu(where, menu);
        for (const QPointer<QMenu> &menu : effect.passing)
            if (menu)
                menu->deleteLater();
    }

    // Every enabled item of a menu and its submenus; the current choice of a picker is left
    // alone, as choosing it again changes nothing by design.
    void walkMenu(const QString &where, QMenu *menu, const QStringList &barTitles = {})
    {
        QList<QPointer<QAction>> items;
        for (QAction *a : menu->actions())
            items << a;
        for (const QPointer<QAction> &a : items) {
            if (!a || a->isSeparator() || !a->isEnabled())
                continue;
            const QString path = where + QStringLiteral(" \u25b8 ") + a->text();
            const QStringList titles = barTitles.isEmpty() ? QStringList {} : barTitles + QStringList {a->text()};
            if (a->menu()) {
                walkMenu(path, a->menu(), titles);
                continue;
            }
            if (isChosenItem(a))
                continue;
            check(path, [this, a, titles] {
                if (QAction *now = a ? a.data() : barItem(m_running->window()->menuBar(), titles))
                    now->trigger();
            });
        }
    }

    // The state every walk starts from: no palette asked for, the sidebar shown and the first
    // live session selected, or none.
    bool m_selects = true;
    void resetState()
    {
        state()->presentation().setSearching(false);
        state()->presentation().setShowingShortcuts(false);
        state()->presentation().setSidebarCollapsedByPerson(false);
        state()->selection().setSelection(std::nullopt);
        for (const Session &s : state()->links().localLink()->sessions())
            if (m_selects && s.status != SessionStatus::gone) {
                state()->selection().setSelection(s.id);
                break;
            }
        QTest::qWait(50);
        workspace()->refresh();
        // The rows' old items go now, not while a command runs.
        QTest::qWait(20);
    }

    // The chosen one of a set of choices (a segment of a switch): choosing it again changes
    // nothing by design.
    static bool isCurrentChoice(const QAbstractButton *b)
    {
        if (!b->isCheckable() || !b->isChecked() || !b->parentWidget())
            return false;
        int choices = 0;
        for (const QAbstractButton *other : b->parentWidget()->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
            choices += other->isCheckable();
        return choices > 1;
    }

    // A button's name for the report and for finding it again.
    static QString nameOf(const QAbstractButton *b)
    {
        if (!b->objectName().isEmpty())
            return b->objectName();
        return QString::fromLatin1(b->metaObject()->className()) + QLatin1Char(' ')
            + (b->accessibleName().isEmpty() ? b->text() : b->accessibleName());
    }

    // The buttons of a row, found again by name each time from the same starting state, as
    // the rows rebuild their items.
    void walkButtons(const QString &where, const std::function<QWidget *()> &row, const std::function<void()> &prepare)
    {
        prepare();
        QStringList names;
        for (QAbstractButton *b : row()->findChildren<QAbstractButton *>())
            if (b->isVisible() && !names.contains(nameOf(b)))
                names << nameOf(b);
        for (const QString &name : names) {
            prepare();
            QPointer<QAbstractButton> button;
            for (QAbstractButton *b : row()->findChildren<QAbstractButton *>())
                if (nameOf(b) == name && b->isVisible())
                    button = b;
            if (!button || !button->isEnabled() || isCurrentChoice(button))
                continue;
            check(where + QStringLiteral(" \u25b8 ") + name, [button] {
                if (button)
                    button->click();
            });
        }
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        QApplication::setApplicationVersion(QStringLiteral("1.2"));
        ui::loadFonts();
    }

    void init()
    {
        // Each case starts without stored toolboxes: the commands of earlier cases (and runs)
        // add tabs, whose rows would push the sidebar's cards out of view.
        SettingsStore::standard()->remove(settings::groupBrowsers.key());
        m_dir = std::make_unique<QTemporaryDir>();
        m_running = std::make_unique<RunningApp>(m_dir->path());
        QVERIFY(m_running->start({standinSession(QStringLiteral("a"), QStringLiteral("idle"), QStringLiteral("g")),
                                  standinSession(QStringLiteral("b"), QStringLiteral("idle"), QStringLiteral("g")),
                                  standinSession(QStringLiteral("c"), QStringLiteral("waiting"), QStringLiteral("h")),
                                  standinSession(QStringLiteral("d"), QStringLiteral("idle"), QStringLiteral("k"))}));
        QVERIFY(QTest::qWaitForWindowExposed(m_running->window()));
        m_walk = std::make_unique<CommandWalk>(m_running.get());
        m_walk->start();
        m_deadEnds.clear();
        m_selects = true;
    }

    void cleanup()
    {
        m_walk.reset();
        m_running.reset();
        m_dir.reset();
    }

    void menuItemsLeadSomewhere_data()
    {
        QTest::addColumn<bool>("selects");
        QTest::newRow("a session selected") << true;
        QTest::newRow("nothing selected") << false;
    }

    void menuItemsLeadSomewhere()
    {
        QFETCH(bool, selects);
        m_selects = selects;
        AppCommands *commands = m_running->app()->commands();
        const QList<QAction *> menus = m_running->window()->menuBar()->actions();
        for (int m = 0; m < menus.size(); ++m) {
            // Items by their place, as titles change with the state (Hide or Show Sidebar).
            for (int i = 0;; ++i) {
                resetState();
                commands->rebuild();
                QMenu *menu = m_running->window()->menuBar()->actions().at(m)->menu();
                if (i >= menu->actions().size())
                    break;
                QAction *item = menu->actions().at(i);
                const QString where = menu->title() + QStringLiteral(" \u25b8 ") + item->text();
                const QStringList titles {menu->title(), item->text()};
                if (item->menu()) {
                    walkMenu(where, item->menu(), titles);
                    continue;
                }
                if (item->isSeparator() || !item->isEnabled() || isChosenItem(item))
                    continue;
                QPointer<QAction> target(item);
                check(where, [this, target, titles] {
                    if (QAction *now = target ? target.data() : barItem(m_running->window()->menuBar(), titles))
                        now->trigger();
                });
            }
        }
        QVERIFY2(m_deadEnds.isEmpty(), qPrintable(m_deadEnds.join(QLatin1Char('\n'))));
    }

    void topRowButtonsLeadSomewhere()
    {
        const auto sidebarRow = [this] { return workspace()->sidebarTopRow(); };
        const auto sessionsRow = [this] { return workspace()->sessionsTopRow(); };
        walkButtons(QStringLiteral("sidebar row"), sidebarRow, [this] { resetState(); });
        walkButtons(QStringLiteral("sessions row"), sessionsRow, [this] { resetState(); });
        // With the sidebar collapsed the sessions row carries the sidebar's buttons.
        walkButtons(QStringLiteral("collapsed sessions row"), sessionsRow, [this] {
            resetState();
            state()->presentation().setSidebarCollapsedByPerson(true);
            QTest::qWait(20);
            workspace()->refresh();
            QTest::qWait(20);
        });
        QVERIFY2(m_deadEnds.isEmpty(), qPrintable(m_deadEnds.join(QLatin1Char('\n'))));
    }

    // The sidebar's own buttons (cards, group headers, the status bar) and the context menu of
    // a session's card.
    void sidebarLeadsSomewhere()
    {
        resetState();
        SidebarView *sidebar = workspace()->sidebarView();
        QList<QPointer<QAbstractButton>> buttons;
        for (QAbstractButton *b : sidebar->findChildren<QAbstractButton *>())
            if (b->isVisible() && b->isEnabled())
                buttons << b;
        for (const QPointer<QAbstractButton> &button : buttons) {
            resetState();
            if (!button || !button->isVisible() || !button->isEnabled())
                continue;
            const QString name = button->objectName().isEmpty() ? QString::fromLatin1(button->metaObject()->className())
                                                                 : button->objectName();
            check(QStringLiteral("sidebar \u25b8 ") + name, [button] {
                if (button)
                    button->click();
            });
        }
        resetState();
        QPointer<SidebarRowButton> card = sidebar->card(*state()->selection().selection());
        QVERIFY(card);
        check(QStringLiteral("card menu"), [card] {
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), card->mapToGlobal(QPoint(10, 10)));
            QApplication::sendEvent(card, &event);
        });
        QVERIFY2(m_deadEnds.isEmpty(), qPrintable(m_deadEnds.join(QLatin1Char('\n'))));
    }

    // A click on a session's card under an open palette closes the palette and selects nothing.
    void aClickBesideAPaletteClosesIt_data()
    {
        QTest::addColumn<bool>("searching");
        QTest::newRow("search") << true;
        QTest::newRow("shortcuts") << false;
    }

    void aClickBesideAPaletteClosesIt()
    {
        QFETCH(bool, searching);
        resetState();
        if (searching)
            state()->presentation().setSearching(true);
        else
            state()->presentation().setShowingShortcuts(true);
        QTest::qWait(50);
        m_running->window()->rootView()->refresh();
        const QString target = QStringLiteral("d");
        QVERIFY(state()->selection().selection() != target);
        SidebarRowButton *card = workspace()->sidebarView()->card(target);
        QVERIFY(card);
        MainWindow *window = m_running->window();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, card->mapTo(window, QPoint(20, 10)));
        // The click lands on the palette's backdrop, which closes it.
        QVERIFY(state()->selection().selection() != target);
        QVERIFY(!state()->presentation().isShowingShortcuts() && !state()->presentation().isSearching());
    }
};

QTEST_MAIN(TestDeadEnds)
#include "test_dead_ends.moc"
