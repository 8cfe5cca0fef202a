// The selected pane is whole on screen after any change of the selection, the toolbox or the
// sidebar, in the whole application against the stand-in: inside the panes' viewport and the
// window, clear of the toolbox and of the sidebar. Rows are clicked as a person clicks them;
// where the pane lies is read from the widgets' geometry.

#include "RunningApp.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"

#include "App/BrowserColumn.h"
#include "App/MainWindow.h"
#include "Features/Session/Views/Pane/GroupPanes.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Features/Sidebar/Views/SidebarCards.h"
#include "Features/Sidebar/Views/SidebarView.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The window must be an ancestor of the widget, as mapTo() requires. Bringing each rectangle into
// window coordinates is what lets whyNotWhole() compare widgets that have different parents.
QRect inWindow(const QWidget *window, const QWidget *w) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); }

QString text(const QRect &r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

// The last change made to the layout in each row. The data table carries it as an int and
// wholeOnScreen() casts it back, so the enum needs no metatype of its own.
enum class Change { otherGroupThenRow, toolboxShownAgain, sidebarShownAgain, toolboxOpenedBeside };

} // namespace

class TestSelectedPane : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RunningApp> m_running;

    // Valid only from the moment wholeOnScreen() creates m_running until cleanup() resets it.
    MainWindow *window() const { return m_running->window(); }
    Application *state() const { return m_running->state(); }

    // Searches the widgets afresh on each call, so no pointer is held across a rebuild of the
    // sidebar. A null result means that no visible row shows the id, which lets the test poll this
    // while the list is still arriving.
    SidebarRowButton *row(const QString &id) const
    {
        for (SidebarRowButton *r : window()->findChildren<SidebarRowButton *>())
            if (r->session().id == id && r->isVisible())
                return r;
        return nullptr;
    }
    void clickRow(const QString &id)
    {
        SidebarRowButton *r = row(id);
        QVERIFY2(r, qPrintable(id));
        // The click goes to the native window at a point 30,12 inside the row, so Qt picks the
        // widget lying there. A row covered by something else would not receive it, and the wait
        // for the selection would then fail.
        QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, r->mapTo(window(), QPoint(30, 12)));
        QTRY_COMPARE(state()->selection().selection(), std::optional<QString>(id));
    }
    void setToolbox(bool open)
    {
        // The controller is driven by a toggle, so it is called only when the state differs;
        // asking for the present state changes nothing.
        if (state()->toolbox()->isMainToolboxOpen() != open)
            state()->toolbox()->toggleToolbox();
        QTRY_COMPARE(state()->toolbox()->isMainToolboxOpen(), open);
    }
    void setSidebar(bool shown)
    {
        state()->presentation().setSidebarCollapsedByPerson(!shown);
        // A sidebar that cannot be found counts as hidden, so the wait holds whether the view is
        // hidden or absent.
        QTRY_VERIFY(bool(window()->findChild<SidebarView *>() && window()->findChild<SidebarView *>()->isVisible()) == shown);
    }

    // Why the selected pane is not whole on screen; nothing when it is.
    QString whyNotWhole() const
    {
        // Geometry is read anew on each call and the first failed check gives the reason, so
        // callers can poll this while the layout moves and still print the latest cause.
        const auto selected = state()->selection().selection();
        PaneView *pane = nullptr;
        // Hidden panes are passed over, since a pane for the same session may exist without
        // showing. With nothing selected no pane matches, and that too is reported as a failure.
        for (PaneView *p : window()->findChildren<PaneView *>())
            if (p->isVisible() && selected && p->session().id == *selected)
                pane = p;
        if (!pane)
            return QStringLiteral("no pane of the selected session shows");
        // Tries the grandparent first, then climbs from the parent until a GroupPanesView turns up
        // or the ancestors run out.
        auto *panes = qobject_cast<GroupPanesView *>(pane->parentWidget() ? pane->parentWidget()->parentWidget() : nullptr);
        for (QWidget *w = pane->parentWidget(); w && !panes; w = w->parentWidget())
            panes = qobject_cast<GroupPanesView *>(w);
        if (!panes)
            return QStringLiteral("the pane lies in no group's panes");
        const QRect at = inWindow(window(), pane);
        // The viewport is checked as well as the window, because a pane in a scroll area can lie
        // within the window's bounds and still be scrolled partly out of view.
        const QRect port = inWindow(window(), panes->scroller()->viewport());
        if (!window()->rect().contains(at))
            return QStringLiteral("the pane at %1 is outside the window %2").arg(text(at), text(window()->rect()));
        if (!port.contains(at))
            return QStringLiteral("the pane at %1 is cut by the panes' viewport at %2").arg(text(at), text(port));
        // A hidden toolbox covers nothing and is left out. Touching edges pass, as intersects()
        // needs a shared pixel: a pane whose last column is 999 is clear of a toolbox starting at
        // 1000.
        if (auto *column = window()->findChild<BrowserColumn *>(); column && column->toolbox() && column->toolbox()->isVisible())
            if (const QRect toolbox = inWindow(window(), column->toolbox()); toolbox.intersects(at))
                return QStringLiteral("the pane at %1 is under the toolbox at %2").arg(text(at), text(toolbox));
        if (auto *sidebar = window()->findChild<SidebarView *>(); sidebar && sidebar->isVisible())
            if (const QRect side = inWindow(window(), sidebar); side.intersects(at))
                return QStringLiteral("the pane at %1 is under the sidebar at %2").arg(text(at), text(side));
        return {};
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        quorvel::test::forgetSettings();
    }
    void cleanup()
    {
        // The application goes before the directory whose path it was given, so it is not left
        // running on a removed folder.
        m_running.reset();
        m_dir.reset();
    }

    void wholeOnScreen_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<QSize>("size");
        QTest::newRow("large window, toolbox open, another group, then a row of the first")
            << int(Change::otherGroupThenRow) << QSize(1920, 1080);
        QTest::newRow("toolbox hidden, a row chosen, toolbox shown again") << int(Change::toolboxShownAgain) << QSize(1600, 900);
        QTest::newRow("sidebar hidden, a row chosen, sidebar shown again") << int(Change::sidebarShownAgain) << QSize(1600, 900);
        QTest::newRow("a row chosen, then the toolbox opened") << int(Change::toolboxOpenedBeside) << QSize(1600, 900);
    }

    void wholeOnScreen()
    {
        QFETCH(int, change);
        QFETCH(QSize, size);
        m_running = std::make_unique<RunningApp>(m_dir->path());
        QJsonArray sessions;
        // Five sessions share g1 and x is alone in g2, so choosing x changes the group, while
        // going from a to e stays within one.
        for (const char *id : {"a", "b", "c", "d", "e"})
            sessions.append(standinSession(QString::fromLatin1(id), QStringLiteral("idle"), QStringLiteral("g1")));
        sessions.append(standinSession(QStringLiteral("x"), QStringLiteral("idle"), QStringLiteral("g2")));
        QVERIFY(m_running->start(sessions));
        window()->resize(size);
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        // A resize may take effect later, and the pane checks depend on the width, so the size is
        // awaited before the first click.
        QTRY_COMPARE(window()->size(), size);
        QTRY_VERIFY(row(QStringLiteral("a")) && row(QStringLiteral("x")));

        // Each case ends on the change under test and leaves its result to the checks after the
        // switch. The checks inside the cases establish that the pane was whole beforehand, so a
        // later failure belongs to that last change.
        switch (Change(change)) {
        case Change::otherGroupThenRow:
            clickRow(QStringLiteral("a"));
            setToolbox(true);
            clickRow(QStringLiteral("x"));
            QTRY_VERIFY2(whyNotWhole().isEmpty(), qPrintable(whyNotWhole()));
            // Returns to the first group at a different session: it was left with a selected and
            // comes back with e.
            clickRow(QStringLiteral("e"));
            break;
        case Change::toolboxShownAgain:
            clickRow(QStringLiteral("a"));
            setToolbox(true);
            setToolbox(false);
            // e is chosen while the toolbox is hidden, so its pane is placed without the toolbox
            // and must be brought clear again when it returns.
            clickRow(QStringLiteral("e"));
            QTRY_VERIFY2(whyNotWhole().isEmpty(), qPrintable(whyNotWhole()));
            setToolbox(true);
            break;
        case Change::sidebarShownAgain:
            clickRow(QStringLiteral("e"));
            // The sidebar is hidden after the choice, so the pane has to stay whole both when the
            // sidebar goes and when it comes back.
            setSidebar(false);
            QTRY_VERIFY2(whyNotWhole().isEmpty(), qPrintable(whyNotWhole()));
            setSidebar(true);
            break;
        case Change::toolboxOpenedBeside:
            clickRow(QStringLiteral("e"));
            QTRY_VERIFY2(whyNotWhole().isEmpty(), qPrintable(whyNotWhole()));
            setToolbox(true);
            break;
        }
        QTRY_VERIFY2_WITH_TIMEOUT(whyNotWhole().isEmpty(), qPrintable(whyNotWhole()), 5000);
        // And it stays so once every spring has settled.
        QTest::qWait(800);
        // Checked once, without retrying: a retry would let a pane that had drifted out of place
        // pass by recovering in time.
        QVERIFY2(whyNotWhole().isEmpty(), qPrintable(whyNotWhole()));
    }
};

// Widgets are shown and clicked, so this main creates a full QApplication.
QTEST_MAIN(TestSelectedPane)
#include "test_selected_pane_app.moc"
