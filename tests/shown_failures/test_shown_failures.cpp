// Failures and marks that the assembled application shows where the person acted, against the
// stand-in service: a refused terminal or split says the service's words in the window, a
// published plan's tab and sidebar row carry the published mark and the reviewer's unread
// comment, a refused "Dismiss" leaves the thread open with the refusal in the comments
// column, an Unpublish confirmed after the link went elsewhere sends nothing and says so, and
// a refused Unpublish confirmed once its popover closed is said in the window's alert.

#include "LinkClients/FeatureClients.h"
#include "App/Selection.h"
#include "../shell/RunningApp.h"
#include "App/ToolboxController.h"
#include "App/CommentsController.h"
#include "tests/comments/CommentPeers.h"

#include "Features/Comments/Views/CommentMessage.h"
#include "Features/Comments/Views/CommentThreadRow.h"
#include "Features/Comments/Views/CommentsButton.h"
#include "Features/Comments/Views/CommentsColumn.h"
#include "Features/Comments/Views/CommentsColumnSlot.h"
#include "Features/Plans/Views/PlanPane.h"
#include "Features/Plans/Views/PlanPublish.h"
#include "Features/Publishing/Views/PublishPopover.h"
#include "Features/Sidebar/Views/SidebarCards.h"
#include "Features/Sidebar/Views/SidebarView.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Views/AddToolMenu.h"
#include "Features/Toolbox/Views/ToolTabView.h"
#include "Features/Toolbox/Views/ToolboxTabs.h"
#include "Features/Toolbox/Views/ToolboxView.h"
#include "UI/Typography.h"

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace quorvel::views;

namespace {

const QString kGroup = QStringLiteral("g");
const ToolTab kPlanTab {Tool::plan, QStringLiteral("s1")};

QMessageBox *shownAlert(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->objectName() == name && box->isVisible())
            return box;
    return nullptr;
}

QAbstractButton *buttonNamed(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *b : box->buttons())
        if (b->text() == text)
            return b;
    return nullptr;
}

bool showsLabel(QWidget *in, const QString &text)
{
    for (QLabel *l : in->findChildren<QLabel *>())
        if (l->isVisible() && l->text() == text)
            return true;
    return false;
}

// Chooses an item of a pop-up menu with the mouse.
void choose(QMenu *menu, const QString &title)
{
    for (QAction *a : menu->actions())
        if (a->text() == title) {
            QVERIFY(a->isEnabled());
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            return;
        }
    QFAIL(qPrintable(QStringLiteral("No item ") + title));
}

} // namespace

class TestShownFailures : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<RunningApp> m_running;
    PublishedLink m_plan;
    bool m_commented = false;

    Application *state() const { return m_running->state(); }
    MacLink *link() const { return state()->links().localLink(); }
    QString planDir() const { return m_dir.path() + QStringLiteral("/project"); }
    void refuse(const QStringList &types, const QString &message)
    {
        m_running->service()->standin().control("POST", QStringLiteral("/test/refuse"),
                                                {{QStringLiteral("types"), QJsonArray::fromStringList(types)}, {QStringLiteral("message"), message}});
    }
    int received(const QString &type) const
    {
        int n = 0;
        for (const QJsonValue &v : m_running->receivedFrames())
            n += v.toObject().value(QLatin1String("type")).toString() == type;
        return n;
    }
    ToolboxView *toolbox() const { return m_running->window()->findChild<ToolboxView *>(); }
    PlanPane *planPane() const
    {
        for (PlanPane *pane : m_running->window()->findChildren<PlanPane *>())
            if (pane->isVisible())
                return pane;
        return nullptr;
    }
    ToolTabView *tabView(const ToolTab &tab) const
    {
        for (ToolTabView *v : m_running->window()->findChildren<ToolTabView *>())
            if (v->tab() == tab && v->isVisible())
                return v;
        return nullptr;
    }
    SidebarToolRow *sidebarRow(const ToolTab &tab) const
    {
        SidebarView *view = m_running->window()->findChild<SidebarView *>();
        return view ? view->toolRow(kGroup, tab) : nullptr;
    }
    // The plan published, once, with one open thread a reviewer started on it.
    void publishWithAComment()
    {
        if (m_plan.token.isEmpty()) {
            const auto plan = publishPlan(link()->client<MacPublishing>(), QStringLiteral("s1"));
            QVERIFY(plan);
            m_plan = *plan;
        }
        if (m_commented)
            return;
        const Posted posted = postComment(m_plan.url, reviewerComment(QStringLiteral("Ann"), QStringLiteral("Is Friday realistic?"),
                                                                      passageAnchor(QStringLiteral("Ship on Friday"), 4)));
        QCOMPARE(posted.status, 201);
        m_commented = true;
    }
    void showPlanTab()
    {
        state()->selection().setSelection(QStringLiteral("s1"));
        state()->browsers()->show(kPlanTab, kGroup);
        QTRY_VERIFY(planPane());
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
        // Each run starts from an empty toolbox: the store is kept in the test's home.
        SettingsStore::standard()->remove(settings::groupBrowsers.key());
        m_running = std::make_unique<RunningApp>(m_dir.path());
        // The dismissed line outlasts the service's answer on any machine.
        m_running->adjust = [](Application::Environment &e) { e.commentTimes.dismissHold = std::chrono::minutes(1); };
        QJsonObject script = loginPlanSession(planDir(), kGroup);
        script.insert(QStringLiteral("tokens"), QJsonArray {QStringLiteral("dev-token")});
        QVERIFY(m_running->start({sessionJson(QStringLiteral("s1"))}, std::nullopt, script));
        state()->selection().setSelection(QStringLiteral("s1"));
    }
    void cleanupTestCase()
    {
        deleteToolWindows();
        m_running.reset();
    }

    // "New Terminal" from the toolbox's add menu and "Split Terminal" from the Toolbox menu,
    // refused by the service: the window says its words; no tab, no split.
    void aRefusedTerminalSaysWhy()
    {
        const QString words = QStringLiteral("This computer is not taking new sessions right now.");
        refuse({QStringLiteral("session.create")}, words);
        state()->toolbox()->toggleToolbox();
        QTRY_VERIFY(toolbox() && toolbox()->isVisible() && !toolbox()->boxViews().empty());
        AddToolMenu *add = toolbox()->boxViews().front()->strip()->addButton();
        QTRY_VERIFY(add->isVisible());
        QTest::mouseClick(add, Qt::LeftButton);
        QTRY_VERIFY(add->openMenu() && add->openMenu()->isVisible());
        choose(add->openMenu(), QStringLiteral("New Terminal"));

        QMessageBox *alert = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((alert = shownAlert(QStringLiteral("ToolProblemAlert"))), 10000);
        QCOMPARE(alert->windowTitle(), QStringLiteral("Couldn\u2019t open a terminal"));
        QCOMPARE(alert->text(), QStringLiteral("Couldn\u2019t open a terminal"));
        QCOMPARE(alert->informativeText(), words);
        QCOMPARE(link()->lastError(), std::optional<QString>(words));
        for (const ToolTab &t : state()->browsers()->state(kGroup).layout().allTabs())
            QVERIFY(t.tool != Tool::terminal);
        QTest::mouseClick(buttonNamed(alert, QStringLiteral("OK")), Qt::LeftButton);
        QTRY_VERIFY(!shownAlert(QStringLiteral("ToolProblemAlert")));

        // Accepted now, the terminal opens; then its split is refused in the same words.
        refuse({}, QString());
        QAction *newTerminal = m_running->menuItem(QStringLiteral("New Terminal"));
        QVERIFY(newTerminal && newTerminal->isEnabled());
        newTerminal->trigger();
        std::optional<ToolTab> terminal;
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            for (const ToolTab &t : state()->browsers()->state(kGroup).layout().allTabs())
                if (t.tool == Tool::terminal)
                    terminal = t;
            return terminal.has_value();
        }(), 15000);
        QVERIFY(!shownAlert(QStringLiteral("ToolProblemAlert")));
        refuse({QStringLiteral("session.create")}, words);
        QAction *split = m_running->menuItem(QStringLiteral("Split Terminal"));
        QVERIFY(split && split->isEnabled());
        split->trigger();
        QTRY_VERIFY_WITH_TIMEOUT((alert = shownAlert(QStringLiteral("ToolProblemAlert"))), 10000);
        QCOMPARE(alert->windowTitle(), QStringLiteral("Couldn\u2019t split the terminal"));
        QCOMPARE(alert->text(), QStringLiteral("Couldn\u2019t split the terminal"));
        QCOMPARE(alert->informativeText(), words);
        QVERIFY(state()->browsers()->terminalSplits(*terminal, kGroup).isEmpty());
        QTest::mouseClick(buttonNamed(alert, QStringLiteral("OK")), Qt::LeftButton);
        QTRY_VERIFY(!shownAlert(QStringLiteral("ToolProblemAlert")));
        refuse({}, QString());
        state()->toolbox()->closeTab(*terminal, kGroup);
    }

    // The plan published and a reviewer's comment posted on its share page: the plan's tab
    // and its sidebar row carry the published mark and the unread count.
    void aPublishedPlanCarriesItsMarks()
    {
        showPlanTab();
        QTRY_VERIFY(tabView(kPlanTab));
        QVERIFY(!tabView(kPlanTab)->content().published);
        const auto plan = publishPlan(link()->client<MacPublishing>(), QStringLiteral("s1"));
        QVERIFY(plan);
        m_plan = *plan;
        QTRY_VERIFY(tabView(kPlanTab)->content().published);
        QCOMPARE(tabView(kPlanTab)->content().comments, 0);
        QTRY_VERIFY(sidebarRow(kPlanTab) && sidebarRow(kPlanTab)->content().published == std::optional<QUrl>(m_plan.url));

        publishWithAComment();
        QTRY_COMPARE_WITH_TIMEOUT(tabView(kPlanTab)->content().comments, 1, 10000);
        QTRY_COMPARE(sidebarRow(kPlanTab)->content().unreadComments, 1);
    }

    // "Dismiss" says "Resolved for everyone on the link" at once; refused by the service, the
    // thread stays open and the column shows the refusal.
    void aRefusedDismissLeavesTheThreadOpenAndSaysWhy()
    {
        publishWithAComment();
        showPlanTab();
        CommentsButton *button = planPane()->bar()->commentsButton();
        QTRY_VERIFY(button && button->isVisible() && button->openCount() == 1);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(planPane()->commentsSlot()->column() && planPane()->commentsSlot()->column()->isVisible());
        CommentsColumn *column = planPane()->commentsSlot()->column();
        QTRY_COMPARE(int(column->rows().size()), 1);
        const QString thread = column->rows().front()->inputs().thread.id;
        QTest::mouseClick(column->row(thread), Qt::LeftButton, {}, QPoint(20, 12));
        QTRY_VERIFY(column->row(thread)->inputs().isOpen && column->row(thread)->dismissButton());

        const QString words = QStringLiteral("Resolving is switched off for this link.");
        refuse({QStringLiteral("comment.resolve")}, words);
        QTest::mouseClick(column->row(thread)->dismissButton(), Qt::LeftButton);
        QVERIFY(column->dismissedLine());
        QTRY_VERIFY_WITH_TIMEOUT(showsLabel(column, words), 10000);
        QVERIFY(!column->dismissedLine() || !column->dismissedLine()->isVisible());
        QVERIFY(!showsLabel(column, QStringLiteral("Resolved for everyone on the link")));
        QVERIFY(column->row(thread));
        QVERIFY(!column->row(thread)->inputs().thread.resolved);
        QCOMPARE(state()->comments()->commentProblem(), std::optional<QString>(words));
        refuse({}, QString());

        // Dismissed again and resolved this time: the sentence goes, the line stays its while.
        QTest::mouseClick(column->row(thread)->dismissButton(), Qt::LeftButton);
        QTRY_VERIFY(!showsLabel(column, words));
        QTRY_VERIFY_WITH_TIMEOUT(!column->row(thread), 10000);
        QVERIFY(column->dismissedLine() && column->dismissedLine()->isVisible());
    }

    // The link is taken down elsewhere while the Unpublish alert is open: the alert says so,
    // and confirming it sends nothing.
    void anUnpublishAfterTheLinkWentSendsNothing()
    {
        publishWithAComment();
        showPlanTab();
        PlanPublishButton *button = planPane()->bar()->publishButton();
        QTRY_VERIFY(button->isEnabled() && button->link().has_value());
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(button->popover() && button->popover()->isVisible());
        QPushButton *unpublish = nullptr;
        for (QPushButton *b : button->popover()->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("Unpublish") && b->isVisible())
                unpublish = b;
        QVERIFY(unpublish);
        QTest::mouseClick(unpublish, Qt::LeftButton);
        QMessageBox *alert = nullptr;
        QTRY_VERIFY((alert = shownAlert(QStringLiteral("unpublishAlert"))));
        QPointer<QMessageBox> guard(alert);

        // Another computer of the same person unpublishes it through the service.
        MacLink other(m_running->service()->standin().record(QStringLiteral("desk"), QStringLiteral("Desk")));
        attachFeatureClients(other);
        other.setConnectionTimings(fastTimings());
        other.connect();
        QVERIFY(waitConnected(other));
        QTRY_VERIFY(other.client<MacPublishing>()->linkForPlanSession(QStringLiteral("s1")).has_value());
        m_running->forgetFrames();
        const auto removed = other.client<MacPublishing>()->unpublish(m_plan.token);
        QVERIFY(settled(removed) && removed.result().ok());
        // This computer hears of it with the list it asks for on its next welcome.
        m_running->service()->post(QStringLiteral("/test/drop"), "{}");
        QTRY_VERIFY_WITH_TIMEOUT(!link()->client<MacPublishing>()->linkForPlanSession(QStringLiteral("s1")), 20000);
        QCOMPARE(received(QStringLiteral("publish.remove")), 1);

        const QString gone = QStringLiteral("This plan is no longer published: its link was taken down meanwhile, so there is nothing to unpublish.");
        QTest::qWaitFor([&] { return guard->text() == gone; }, 5000);
        const QString said = guard->text();
        QTest::mouseClick(buttonNamed(guard, QStringLiteral("Unpublish")), Qt::LeftButton);
        QTRY_VERIFY(!shownAlert(QStringLiteral("unpublishAlert")));
        // The popover went when the alert opened: the window says it once more, where the
        // person confirmed.
        QMessageBox *told = nullptr;
        QTRY_VERIFY((told = shownAlert(QStringLiteral("unpublishFailedAlert"))));
        QCOMPARE(told->text(), QStringLiteral("Couldn\u2019t unpublish"));
        QCOMPARE(told->informativeText(), gone);
        QTest::mouseClick(buttonNamed(told, QStringLiteral("OK")), Qt::LeftButton);
        QTRY_VERIFY(!shownAlert(QStringLiteral("unpublishFailedAlert")));
        settle(500);
        QCOMPARE(received(QStringLiteral("publish.remove")), 1);
        QCOMPARE(said, gone);
        QCOMPARE(button->text(), QStringLiteral("Publish"));
    }

    // An Unpublish confirmed once its popover has closed, and refused by the computer: the
    // window says so in the computer's words, and the link stays.
    void aRefusedUnpublishAfterThePopoverClosedIsSaid()
    {
        const auto plan = publishPlan(link()->client<MacPublishing>(), QStringLiteral("s1"));
        QVERIFY(plan);
        showPlanTab();
        PlanPublishButton *button = planPane()->bar()->publishButton();
        QTRY_VERIFY(button->isEnabled() && button->link().has_value());
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(button->popover() && button->popover()->isVisible());
        QPushButton *unpublish = nullptr;
        for (QPushButton *b : button->popover()->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("Unpublish") && b->isVisible())
                unpublish = b;
        QVERIFY(unpublish);
        QTest::mouseClick(unpublish, Qt::LeftButton);
        QMessageBox *alert = nullptr;
        QTRY_VERIFY((alert = shownAlert(QStringLiteral("unpublishAlert"))));
        // The popover is gone by the time the person confirms.
        if (button->popover())
            button->popover()->close();
        QTRY_VERIFY(!button->popover() || !button->popover()->isVisible());
        const QString words = QStringLiteral("The share service is down for maintenance.");
        refuse({QStringLiteral("publish.remove")}, words);
        QVERIFY(link()->client<MacPublishing>()->linkForPlanSession(QStringLiteral("s1")).has_value());
        QTest::mouseClick(buttonNamed(alert, QStringLiteral("Unpublish")), Qt::LeftButton);
        QMessageBox *said = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((said = shownAlert(QStringLiteral("unpublishFailedAlert"))), 10000);
        QCOMPARE(said->windowTitle(), QStringLiteral("Couldn\u2019t unpublish"));
        QCOMPARE(said->text(), QStringLiteral("Couldn\u2019t unpublish"));
        QCOMPARE(said->informativeText(), words);
        QCOMPARE(said->parentWidget() ? said->parentWidget()->window() : nullptr, static_cast<QWidget *>(m_running->window()));
        QTest::mouseClick(buttonNamed(said, QStringLiteral("OK")), Qt::LeftButton);
        QTRY_VERIFY(!shownAlert(QStringLiteral("unpublishFailedAlert")));
        refuse({}, QString());
        QVERIFY(link()->client<MacPublishing>()->linkForPlanSession(QStringLiteral("s1")).has_value());
    }
};

QTEST_MAIN(TestShownFailures)
#include "test_shown_failures.moc"
