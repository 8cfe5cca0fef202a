// What the person asks of a computer and the computer refuses, or cannot be asked while it is
// not connected, is shown where they acted, in the computer's words, against the stand-in
// service: an answer on a pane's prompt card, End Session from a pane's menu, a resume from
// the recent conversations or the search palette, and Build in a New Session from a plan; a
// refusal nobody asked for is shown nowhere.

#include "../shell/RunningApp.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "tests/comments/CommentPeers.h"

#include "App/ToolboxController.h"
#include "Features/Composer/Views/PromptCard.h"
#include "Features/Conversations/Views/RecentConversations.h"
#include "Features/Plans/Views/PlanPane.h"
#include "Features/Search/Views/SearchPalette.h"
#include "Features/Session/Views/Pane/PaneHeader.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Features/Sidebar/Views/SidebarCards.h"
#include "App/CommandFailures.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Views/ToolComboButton.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Typography.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;
using namespace quorvel::views;

namespace {

const QString kGroup = QStringLiteral("g");
const QString kWords = QStringLiteral("This computer is busy; try again in a moment.");

QMessageBox *shownAlert(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->objectName() == name && box->isVisible())
            return box;
    return nullptr;
}

// Closes the alert with its OK button.
void dismiss(QMessageBox *alert)
{
    for (QAbstractButton *b : alert->buttons())
        if (b->text() == QStringLiteral("OK"))
            QTest::mouseClick(b, Qt::LeftButton);
}

// Chooses `title` with the mouse in the next pop-up menu, which runs in a loop of its own.
void chooseInNextPopup(const QString &title, bool *chosen)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, title, chosen] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *a : menu->actions())
            if (a->text() == title && a->isEnabled()) {
                timer->stop();
                timer->deleteLater();
                *chosen = true;
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return;
            }
    });
    timer->start();
}

QJsonObject session(const QString &id, const QString &status, const QString &cwd)
{
    QJsonObject s = standinSession(id, status, kGroup);
    s.insert(QStringLiteral("cwd"), cwd);
    return s;
}

} // namespace

class TestRefusedRequests : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<RunningApp> m_running;

    Application *state() const { return m_running->state(); }
    MacLink *link() const { return state()->links().localLink(); }
    QString planDir() const { return m_dir.path() + QStringLiteral("/project"); }
    void refuse(const QStringList &types)
    {
        m_running->service()->standin().control("POST", QStringLiteral("/test/refuse"),
                                                {{QStringLiteral("types"), QJsonArray::fromStringList(types)}, {QStringLiteral("message"), kWords}});
    }
    // The service takes these requests and answers none.
    void quiet(const QStringList &types)
    {
        m_running->service()->standin().control("POST", QStringLiteral("/test/quiet"),
                                                {{QStringLiteral("types"), QJsonArray::fromStringList(types)}});
    }
    SidebarRowButton *sessionCard(const QString &id) const
    {
        for (auto *c : m_running->window()->findChildren<SidebarRowButton *>())
            if (c->isVisible() && c->session().id == id)
                return c;
        return nullptr;
    }
    // The word the session's card shows beside its title.
    QString cardWord(const QString &id) const
    {
        SidebarRowButton *c = sessionCard(id);
        return c ? c->row()->shownWord().value_or(QString()) : QStringLiteral("(no card)");
    }
    int received(const QString &type) const
    {
        int n = 0;
        for (const QJsonValue &v : m_running->receivedFrames())
            n += v.toObject().value(QLatin1String("type")).toString() == type;
        return n;
    }
    PaneView *pane(const QString &id) const
    {
        for (PaneView *p : m_running->window()->findChildren<PaneView *>())
            if (p->isVisible() && p->session().id == id)
                return p;
        return nullptr;
    }
    PanePromptCard *card(const QString &promptId) const
    {
        for (PanePromptCard *c : m_running->window()->findChildren<PanePromptCard *>())
            if (c->isVisible() && c->prompt().promptId == promptId)
                return c;
        return nullptr;
    }
    // Waits for the alert of that name with that title and text, and closes it.
    void expectAlert(const QString &name, const QString &title, const QString &text)
    {
        QMessageBox *alert = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((alert = shownAlert(name)), 10000);
        // The subject leads the box as its heading, whatever the window manager does with the title.
        if (name == QStringLiteral("ToolProblemAlert"))
            QCOMPARE(alert->windowTitle(), title);
        QCOMPARE(alert->text(), title);
        QCOMPARE(alert->informativeText(), text);
        dismiss(alert);
        QTRY_VERIFY(!shownAlert(name));
    }
    void endSessionFromItsPane(const QString &id)
    {
        state()->selection().setSelection(id);
        QTRY_VERIFY(pane(id));
        auto *more = pane(id)->header()->findChild<QToolButton *>(QStringLiteral("More"));
        QVERIFY(more);
        bool chosen = false;
        chooseInNextPopup(QStringLiteral("End Session"), &chosen);
        QTest::mouseClick(more, Qt::LeftButton);
        QTRY_VERIFY(chosen);
    }

    // End Session from the session's card in the sidebar: a right click, the menu's item.
    void endSessionFromItsCard(const QString &id)
    {
        QTRY_VERIFY(sessionCard(id));
        SidebarRowButton *c = sessionCard(id);
        bool chosen = false;
        chooseInNextPopup(QStringLiteral("End Session"), &chosen);
        const QPoint at(40, 12);
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, c->mapToGlobal(at));
        QApplication::sendEvent(c, &rightClick);
        QTRY_VERIFY(chosen);
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
        SettingsStore::standard()->remove(settings::groupBrowsers.key());
        SettingsStore::standard()->setBool(settings::recentConversationsOpen.key(), true);
        m_running = std::make_unique<RunningApp>(m_dir.path());
        // s1 has its plan on disk and asks to build it, s2 asks permission, s3 idles; one past
        // conversation can be resumed.
        QJsonObject script = loginPlanSession(planDir(), kGroup);
        QJsonObject plan = script.value(QStringLiteral("sessions")).toArray().at(0).toObject();
        plan.insert(QStringLiteral("session"), session(QStringLiteral("s1"), QStringLiteral("waiting"), planDir()));
        plan.insert(QStringLiteral("prompts"), QJsonArray {QJsonObject {{QStringLiteral("promptId"), QStringLiteral("pp1")},
                                                                        {QStringLiteral("since"), QStringLiteral("now-1m")},
                                                                        {QStringLiteral("kind"), QStringLiteral("plan")},
                                                                        {QStringLiteral("plan"), QStringLiteral("# Plan: Login")}}});
        const QJsonObject asking {{QStringLiteral("session"), session(QStringLiteral("s2"), QStringLiteral("waiting"), planDir())},
                                  {QStringLiteral("prompts"), QJsonArray {QJsonObject {{QStringLiteral("promptId"), QStringLiteral("p2")},
                                                                                       {QStringLiteral("since"), QStringLiteral("now-1m")},
                                                                                       {QStringLiteral("kind"), QStringLiteral("permission")},
                                                                                       {QStringLiteral("tool"), QStringLiteral("Bash")},
                                                                                       {QStringLiteral("detail"), QStringLiteral("make deploy")}}}}};
        const QJsonObject idle {{QStringLiteral("session"), session(QStringLiteral("s3"), QStringLiteral("idle"), planDir())}};
        script.remove(QStringLiteral("sessions"));
        script.insert(QStringLiteral("tokens"), QJsonArray {QStringLiteral("dev-token")});
        script.insert(QStringLiteral("launcher"),
                      QJsonObject {{QStringLiteral("conversations"),
                                    QJsonArray {QJsonObject {{QStringLiteral("id"), QStringLiteral("c1")}, {QStringLiteral("cwd"), planDir()},
                                                             {QStringLiteral("title"), QStringLiteral("Tidy the login page")},
                                                             {QStringLiteral("updatedAt"), QStringLiteral("now-5m")},
                                                             {QStringLiteral("agent"), QStringLiteral("claude")}}}}});
        QVERIFY(m_running->start({plan, asking, idle}, std::nullopt, script));
    }
    void cleanupTestCase()
    {
        deleteToolWindows();
        m_running.reset();
    }
    void cleanup()
    {
        refuse({});
        quiet({});
    }

    // Allow on the pane's card, refused: the window says so in the computer's words, the card
    // stays with its buttons ready; accepted the next time, the card goes.
    void aRefusedAnswerSaysWhy()
    {
        state()->selection().setSelection(QStringLiteral("s2"));
        QTRY_VERIFY(card(QStringLiteral("p2")));
        refuse({QStringLiteral("prompt.answer")});
        QTest::mouseClick(card(QStringLiteral("p2"))->primaryButton(), Qt::LeftButton);
        expectAlert(QStringLiteral("ToolProblemAlert"), QStringLiteral("Couldn\u2019t send your answer"), kWords);
        QVERIFY(card(QStringLiteral("p2")));
        QTRY_VERIFY(card(QStringLiteral("p2"))->primaryButton()->isEnabled());

        refuse({});
        QTest::mouseClick(card(QStringLiteral("p2"))->primaryButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!card(QStringLiteral("p2")), 10000);
        QVERIFY(!shownAlert(QStringLiteral("ToolProblemAlert")));
    }

    // End Session from the pane's menu, refused: the window says so, and the session, which
    // still runs, stays listed with its pane.
    void aRefusedEndSessionSaysWhy()
    {
        refuse({QStringLiteral("session.kill")});
        m_running->forgetFrames();
        endSessionFromItsPane(QStringLiteral("s3"));
        expectAlert(QStringLiteral("ToolProblemAlert"), QStringLiteral("Couldn\u2019t end the session"), kWords);
        QCOMPARE(received(QStringLiteral("session.kill")), 1);
        QVERIFY(link()->session(QStringLiteral("s3")));
        QVERIFY(pane(QStringLiteral("s3")));
        QCOMPARE(state()->selection().selection(), std::optional<QString>(QStringLiteral("s3")));
    }

    // Refusals the service sends of End Session and of a group move that nobody asked for (a
    // stray answer, written here by hand): the window shows nothing, and the link logs them.
    void aRefusalNobodyAskedForIsNotShown()
    {
        QVERIFY(!shownAlert(QStringLiteral("ToolProblemAlert")));
        QVERIFY(!state()->presentation().toolProblem());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(" refused a session\\.kill that no request waits for: That session is gone\\.$")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(" refused a group\\.move that no request waits for: No such group\\.$")));
        const QJsonArray frames {
            QJsonObject {{QStringLiteral("type"), QStringLiteral("error")}, {QStringLiteral("code"), QStringLiteral("not_found")},
                         {QStringLiteral("message"), QStringLiteral("That session is gone.")}, {QStringLiteral("ref"), QStringLiteral("session.kill")}},
            QJsonObject {{QStringLiteral("type"), QStringLiteral("error")}, {QStringLiteral("code"), QStringLiteral("bad_request")},
                         {QStringLiteral("message"), QStringLiteral("No such group.")}, {QStringLiteral("ref"), QStringLiteral("group.move")}},
            // Applied after both: once the link holds this order, the refusals have been read.
            QJsonObject {{QStringLiteral("type"), QStringLiteral("groups")}, {QStringLiteral("order"), QJsonArray {QStringLiteral("stray-mark")}}},
        };
        m_running->service()->standin().control("POST", QStringLiteral("/test/push"), {{QStringLiteral("frames"), frames}});
        QTRY_VERIFY(link()->groupOrder() && link()->groupOrder()->size() == 1 && link()->groupOrder()->front() == QStringLiteral("stray-mark"));
        QApplication::processEvents();
        QVERIFY(!state()->presentation().toolProblem());
        QVERIFY(!shownAlert(QStringLiteral("ToolProblemAlert")));
    }

    // End Session from the session's card, the service silent: while the link waits the card
    // says the session is ending; when the wait is over the window says the computer did not
    // answer, and the card shows the session's state again, still listed.
    void anUnansweredEndSessionSaysSo()
    {
        const QString before = cardWord(QStringLiteral("s3"));
        QVERIFY(!before.isEmpty() && before != QStringLiteral("Ending\u2026"));
        quiet({QStringLiteral("session.kill")});
        m_running->forgetFrames();
        endSessionFromItsCard(QStringLiteral("s3"));
        QTRY_COMPARE(cardWord(QStringLiteral("s3")), QStringLiteral("Ending\u2026"));
        QVERIFY(sessionCard(QStringLiteral("s3"))->row()->accessibleName().endsWith(QStringLiteral(", Ending")));
        QTRY_COMPARE(received(QStringLiteral("session.kill")), 1);
        // Well into the wait, still ending, and nothing said yet.
        QTest::qWait(5000);
        QCOMPARE(cardWord(QStringLiteral("s3")), QStringLiteral("Ending\u2026"));
        QVERIFY(!shownAlert(QStringLiteral("ToolProblemAlert")));
        QTRY_VERIFY_WITH_TIMEOUT(shownAlert(QStringLiteral("ToolProblemAlert")), 20000);
        expectAlert(QStringLiteral("ToolProblemAlert"), QStringLiteral("Couldn\u2019t end the session"),
                    QStringLiteral("The computer did not answer. Try again."));
        QCOMPARE(cardWord(QStringLiteral("s3")), before);
        QVERIFY(link()->session(QStringLiteral("s3")));
    }

    // A session the application ends by itself (a terminal pane let go, a hand-over done),
    // refused: nobody asked, so the window says nothing; the card shows the session as it was.
    void aQuietEndRefusedStaysQuiet()
    {
        QVERIFY(!state()->presentation().toolProblem());
        const QString before = cardWord(QStringLiteral("s3"));
        refuse({QStringLiteral("session.kill")});
        m_running->forgetFrames();
        state()->failures().endSessionQuietly(link(), QStringLiteral("s3"));
        QTRY_COMPARE(received(QStringLiteral("session.kill")), 1);
        // Applied after the refusal: once the link holds this order, the refusal has been read.
        const QJsonArray frames {QJsonObject {{QStringLiteral("type"), QStringLiteral("groups")},
                                              {QStringLiteral("order"), QJsonArray {QStringLiteral("quiet-mark")}}}};
        m_running->service()->standin().control("POST", QStringLiteral("/test/push"), {{QStringLiteral("frames"), frames}});
        QTRY_VERIFY(link()->groupOrder() && link()->groupOrder()->size() == 1 && link()->groupOrder()->front() == QStringLiteral("quiet-mark"));
        QApplication::processEvents();
        QVERIFY(!link()->isEnding(QStringLiteral("s3")));
        QVERIFY(!state()->presentation().toolProblem());
        QVERIFY(!shownAlert(QStringLiteral("ToolProblemAlert")));
        QTRY_COMPARE(cardWord(QStringLiteral("s3")), before);
        QVERIFY(link()->session(QStringLiteral("s3")));
    }

    // Resume from the recent conversations' menu, refused: the list says so; from the search
    // palette, which has closed by then: the window says so.
    void aRefusedResumeSaysWhy()
    {
        refuse({QStringLiteral("session.create")});
        QWidget *row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            auto *recent = m_running->window()->findChild<RecentConversations *>();
            if (!recent)
                return false;
            for (QWidget *w : recent->findChildren<QWidget *>(QStringLiteral("RecentConversationRow")))
                if (w->isVisible() && w->property("conversationId").toString() == QStringLiteral("c1"))
                    row = w;
            return row != nullptr;
        }(), 15000);
        bool chosen = false;
        chooseInNextPopup(QStringLiteral("Resume"), &chosen);
        const QPoint at = row->rect().center();
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, row->mapToGlobal(at));
        QApplication::sendEvent(row, &rightClick);
        QTRY_VERIFY(chosen);
        expectAlert(QStringLiteral("RecentConversationResumeFailed"), QStringLiteral("Couldn\u2019t resume the conversation"), kWords);

        state()->presentation().setSearching(true);
        SearchPalette *palette = nullptr;
        QTRY_VERIFY((palette = m_running->window()->findChild<SearchPalette *>()) && palette->isVisible());
        QTest::keyClicks(palette->field(), QStringLiteral("Tidy the login"));
        QTRY_VERIFY(palette->selectedItem() && palette->selectedItem()->conversation());
        QTest::keyClick(palette->field(), Qt::Key_Return, Qt::ControlModifier);
        expectAlert(QStringLiteral("ToolProblemAlert"), QStringLiteral("Couldn\u2019t resume the conversation"), kWords);
        QVERIFY(!state()->presentation().isSearching());
    }

    // Build in a New Session from the plan's build button, refused: the window says so, and the
    // agent's question stays open for another answer.
    void aRefusedNewSessionForThePlanSaysWhy()
    {
        state()->selection().setSelection(QStringLiteral("s1"));
        const ToolTab tab {Tool::plan, QStringLiteral("s1")};
        state()->browsers()->show(tab, kGroup);
        PlanPane *plan = nullptr;
        QTRY_VERIFY((plan = m_running->window()->findChild<PlanPane *>()) && plan->isVisible());
        ToolComboButton *build = nullptr;
        QTRY_VERIFY((build = plan->bar()->buildButton()) && build->isControlEnabled() && build->menuPart()->isVisible());
        refuse({QStringLiteral("session.create")});
        m_running->forgetFrames();
        QTest::mouseClick(build->menuPart(), Qt::LeftButton);
        QTRY_VERIFY(build->lastMenu() && build->lastMenu()->isVisible());
        QAction *inNew = nullptr;
        for (QAction *a : build->lastMenu()->actions())
            if (a->text() == QStringLiteral("Build in a New Session"))
                inNew = a;
        QVERIFY(inNew && inNew->isEnabled());
        QTest::mouseClick(build->lastMenu(), Qt::LeftButton, {}, build->lastMenu()->actionGeometry(inNew).center());
        expectAlert(QStringLiteral("ToolProblemAlert"), QStringLiteral("Couldn\u2019t start the new session"), kWords);
        QCOMPARE(received(QStringLiteral("prompt.answer")), 0);
        QVERIFY(link()->prompts().prompt(QStringLiteral("s1")).has_value());
        state()->toolbox()->closeTab(tab, kGroup);
    }

    // The computer's service gone: End Session is not sent, and the window says why.
    void anEndSessionWhileNotConnectedSaysWhy()
    {
        state()->selection().setSelection(QStringLiteral("s2"));
        QTRY_VERIFY(pane(QStringLiteral("s2")));
        m_running->service()->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!link()->isConnected(), 15000);
        endSessionFromItsPane(QStringLiteral("s2"));
        expectAlert(QStringLiteral("ToolProblemAlert"), QStringLiteral("Couldn\u2019t end the session"),
                    QStringLiteral("Not connected to the computer."));
    }
};

QTEST_MAIN(TestRefusedRequests)
#include "test_refused_requests.moc"
