// One thing shown selected in the sidebar of the running application against the stand-in
// service, read from the sidebar's picture: the selected session's card, or, once a click
// opens the command center page, the command center row alone; closing the page gives the
// card its selected look back.

#include "../shell/RunningApp.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "tests/support/PictureProbe.h"

#include "Features/Sidebar/Views/SidebarCards.h"
#include "Features/Sidebar/Views/SidebarView.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

class TestSidebarSelectionApp : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<RunningApp> m_running;

    SidebarView *sidebar() const { return m_running->window()->findChild<SidebarView *>(); }
    SidebarRowButton *card(const QString &id) const
    {
        for (auto *c : sidebar()->findChildren<SidebarRowButton *>())
            if (c->isVisible() && c->session().id == id)
                return c;
        return nullptr;
    }
    // A click where the window system puts it: on the window, at the widget's point.
    void click(QWidget *w, QPoint at) const
    {
        QWidget *window = m_running->window();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, w->mapTo(window, at));
    }
    QWidget *commandCenterRow() const { return sidebar()->findChild<QWidget *>(u"sidebar-talk"_s); }

    // Whether the part's ground, as drawn in the sidebar's picture, is the selected colour
    // (nearer to it than to the unselected one) rather than the plain one.
    QColor ground(QWidget *part) const
    {
        return colourAt(picture(sidebar()), sidebar(), part, QPointF(part->width() - 14, part->height() - 5));
    }
    bool drawnSelected(QWidget *part, const QColor &plain) const
    {
        const QColor at = ground(part);
        return colourDistance(at, ui::Palette::line.current()) < colourDistance(at, plain);
    }

private slots:
    void initTestCase()
    {
        ui::loadFonts();
        QDir().mkpath(m_dir.filePath(u"app"_s));
        m_running = std::make_unique<RunningApp>(m_dir.filePath(u"app"_s));
        QVERIFY(m_running->start({standinSession(u"s1"_s, u"idle"_s, u"g"_s), standinSession(u"s2"_s, u"idle"_s, u"h"_s)}));
        m_running->window()->resize(1300, 850);
        m_running->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_running->window()));
    }
    void cleanupTestCase() { m_running.reset(); }

    void onlyOneRowIsShownSelected()
    {
        QTRY_VERIFY(sidebar() && card(u"s1"_s) && card(u"s2"_s) && commandCenterRow());
        click(card(u"s1"_s), QPoint(40, 12));
        QTRY_COMPARE(m_running->state()->selection().selection(), std::optional<QString>(u"s1"_s));
        const QColor plainCard = ui::Palette::raised.current();
        QTRY_VERIFY(drawnSelected(card(u"s1"_s), plainCard));
        QVERIFY(!drawnSelected(card(u"s2"_s), plainCard));
        // The row's ground while its page is not shown: the sidebar's, well apart from the selected one.
        const QColor plainRow = ground(commandCenterRow());
        QVERIFY(colourDistance(plainRow, ui::Palette::line.current()) > 6);

        // The command center row, clicked: it alone is drawn selected.
        click(commandCenterRow(), QPoint(40, commandCenterRow()->height() / 2));
        QTRY_VERIFY(m_running->state()->presentation().showsCommandCenter());
        QTRY_VERIFY(drawnSelected(commandCenterRow(), plainRow));
        QTRY_VERIFY(!drawnSelected(card(u"s1"_s), plainCard));
        QVERIFY(!drawnSelected(card(u"s2"_s), plainCard));

        // Closed again: the session's card is selected as before.
        click(commandCenterRow(), QPoint(40, commandCenterRow()->height() / 2));
        QTRY_VERIFY(!m_running->state()->presentation().showsCommandCenter());
        QTRY_VERIFY(drawnSelected(card(u"s1"_s), plainCard));
        QVERIFY(!drawnSelected(commandCenterRow(), plainRow));
    }
};

QTEST_MAIN(TestSidebarSelectionApp)
#include "test_sidebar_selection_app.moc"
