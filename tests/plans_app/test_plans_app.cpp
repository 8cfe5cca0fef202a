// A plan tab end to end against the stand-in service and the real toolbox: the watcher opens
// the tab of a session that starts planning, the pane waits, shows the plan, takes in the
// agent's rewrite while locked, saves the person's typing to the file on disk, builds the
// plan in a new session, shows the file in Files over a private session bus, and publishes
// the plan. Also the plan actions' rules on their own.

#include "LinkClients/FeatureClients.h"
#include "TestApplication.h"
#include "tests/link/LinkPeers.h"
#include "tests/plans/PlanFileIo.h"
#include "tests/support/FileManagerPeer.h"
#include "tests/support/PrivateBus.h"

#include "App/AppHosts.h"
#include "App/Application.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"
#include "App/CanvasController.h"
#include "App/PlansController.h"
#include "Features/Plans/Model/MacPlans.h"
#include "Features/Plans/Views/PlanPane.h"
#include "Features/Plans/Views/PlanPublish.h"
#include "UI/Controls/SegmentSwitch.h"
#include "Features/Publishing/Model/MacPublishing.h"
#include "Features/Publishing/Views/PublishPopover.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "App/AppToolboxContext.h"
#include "Features/Toolbox/Views/ToolComboButton.h"
#include "Features/Toolbox/Views/ToolboxView.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <QUuid>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

namespace {

// Compares the whole visible label, so a change of one character in the app's wording gives null
// here. Callers pass the exact text, including "(Coming Soon)" style endings where a label has
// them.
QAction *actionNamed(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Takes the raw text because toPlainText would also turn non-breaking spaces into plain ones and
// hide a difference from the file. Raw text separates blocks with U+2029, which becomes a newline
// so that the result can be compared with what is read from disk.
QString textOf(views::PlanTextEdit *v)
{
    QString raw = v->document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return raw;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and they share one service, one session
// s1 and one plan file. Each case starts from what the one before it left: the text grows from "-
// one" to "- two" and "- three", the prompt p2 stays open for the design case, and the canvas made
// there is used again. Moving a case, or running one alone, changes what the later ones find.
class TestPlansApp : public QObject {
    Q_OBJECT

    PrivateBus m_bus;
    QTemporaryDir m_busDir;
    QTemporaryDir m_appDir;
    // Set in initTestCase and removed by hand in cleanupTestCase, because it lies in the home
    // folder and no QTemporaryDir looks after it.
    QString m_planDir;
    std::unique_ptr<LinkService> m_service;
    std::unique_ptr<Application> m_state;
    std::unique_ptr<AppHosts> m_hosts;
    // A plain pointer that this class never deletes; it is used only while m_state is alive.
    MacLink *m_link = nullptr;
    std::unique_ptr<QWidget> m_host;
    views::PlanPane *m_pane = nullptr;

    // The same path is given to the service as the session's planFile, so the test's direct
    // writes, the service's saves and the expected texts all concern one file.
    QString planPath() const { return m_planDir + QStringLiteral("/PLAN.md"); }

    // Searches the widget tree afresh at each call and gives null when there is no pane. The
    // result is not kept, because another tab, such as the canvas, can take the plan's place and a
    // later openPlan may bring a different pane.
    views::PlanPane *pane()
    {
        const auto panes = m_host->findChildren<views::PlanPane *>();
        return panes.isEmpty() ? nullptr : panes.first();
    }

private slots:
    void initTestCase()
    {
        // The folder is checked first, and the && keeps the bus from being started in a folder
        // that could not be made.
        QVERIFY(m_busDir.isValid() && m_bus.start(m_busDir.path(), false));
        ui::loadFonts();
        // The plan lives in the home folder, so the prompt names it with "~".
        m_planDir = QDir::home().filePath(QStringLiteral("plans-") + QUuid::createUuid().toString(QUuid::Id128));
        QVERIFY(QDir().mkpath(m_planDir));
        // The group "g" set here has to match the one the ToolboxView is built for and the one the
        // tab layout is asked about; the cwd is what a new session is later expected to take over.
        QJsonObject s1 = sessionJson(QStringLiteral("s1"));
        s1.insert(QStringLiteral("group"), QStringLiteral("g"));
        s1.insert(QStringLiteral("cwd"), m_planDir);
        const QJsonObject extras {{QStringLiteral("sessions"),
                                   QJsonArray {QJsonObject {{QStringLiteral("session"), s1}, {QStringLiteral("planFile"), planPath()}}}}};
        m_service = std::make_unique<LinkService>();
        QVERIFY(m_service->start({}, {}, extras));
        m_state = makeApplication(m_appDir.path());
        // The hosts hold on to the application given here, which is why the cleanup ends them
        // before it.
        m_hosts = std::make_unique<AppHosts>(m_state.get());
        m_link = makeLink(m_service->record(), LinkClock::system(), m_state.get());
        m_link->setConnectionTimings(fastTimings());
        m_link->connect();
        // The link is connected before it becomes the local link, so the code that looks up the
        // local link finds one already in use.
        QVERIFY(waitConnected(*m_link));
        m_state->links().setLocalLink(m_link);
        m_state->selection().setSelection(QStringLiteral("s1"));
        // The session comes over the link after connecting, so it is awaited before a view is
        // built on its group.
        QTRY_VERIFY(m_link->session(QStringLiteral("s1")).has_value());
        m_host = std::make_unique<QWidget>();
        m_host->resize(1100, 700);
        auto *view = new ToolboxView(m_hosts->toolbox, QStringLiteral("g"), ToolPlace::main(), 0, m_host.get());
        // The host has no layout, so the view is given the host's full size by hand.
        view->setGeometry(0, 0, 1100, 700);
        m_host->show();
        // Started last, with the toolbox already on show, so that a tab opened by the watcher has
        // a view to appear in.
        m_state->plans()->startPlanWatcher();
    }
    void cleanupTestCase()
    {
        // Taken down in the reverse order of building: the view uses the hosts' toolbox and the
        // hosts use the application, so each goes before the thing it depends on.
        m_host.reset();
        m_hosts.reset();
        QVERIFY(quorvel::test::endApplication(m_state));
        QDir(m_planDir).removeRecursively();
    }

    void theWatcherOpensTheTabAndThePaneWaits()
    {
        // The pause gives the watcher time to open a tab too early; without it the check that
        // there is no pane would pass before anything could have happened.
        settle(200);
        QVERIFY(!pane());
        m_service->control("POST", QStringLiteral("/test/plan"), parse(jq("{'sessionId':'s1','planning':true}")));
        QTRY_VERIFY(pane());
        const auto tabs = m_state->browsers()->state(QStringLiteral("g")).layout().allTabs();
        // Counts the tabs instead of looking for one, so a watcher that opened the same plan twice
        // would fail here.
        QCOMPARE(std::count(tabs.begin(), tabs.end(), ToolTab {Tool::plan, QStringLiteral("s1")}), 1);
        // Only the folder exists at this point and PLAN.md has not been written, so the pane has
        // no text to show and keeps to its waiting lines.
        QTRY_COMPARE(pane()->waiting()->lines(), (QStringList {QStringLiteral("Planning…"), QStringLiteral("The plan shows here as Claude writes it.")}));
        QVERIFY(!pane()->showsEditor());
        // The key is the session's id and the file's name, not the full path.
        QCOMPARE(m_state->plans()->plansShown, (std::set<QString> {QStringLiteral("s1/PLAN.md")}));
    }

    void theTextShowsOnceWritten()
    {
        // Written straight to disk with no message to the service, so the pane has to notice the
        // file by itself.
        writeFile(planPath(), QStringLiteral("# Plan: Cache\n- one\n"));
        QTRY_VERIFY(pane()->showsEditor());
        QCOMPARE(textOf(pane()->editor()), QStringLiteral("# Plan: Cache\n- one\n"));
        // The title is the heading without its "Plan:" part: "# Plan: Cache" gives "Cache".
        QCOMPARE(pane()->bar()->title(), QStringLiteral("Cache"));
        // The session is still planning here; planning alone does not lock the editor, only the
        // writing state set in the next case does.
        QVERIFY(!pane()->editor()->isReadOnly());
    }

    void theAgentsRewriteIsTintedAndLocked()
    {
        m_service->control("POST", QStringLiteral("/test/plan"), parse(jq("{'sessionId':'s1','writing':true}")));
        // The lock is awaited before the file changes, so the rewrite is sure to arrive while the
        // editor is read-only.
        QTRY_VERIFY(pane()->editor()->isReadOnly());
        writeFile(planPath(), QStringLiteral("# Plan: Cache\n- one\n- two\n"));
        QTRY_COMPARE(textOf(pane()->editor()), QStringLiteral("# Plan: Cache\n- one\n- two\n"));
        // Of the three lines only "- two" is new, so exactly one stretch is tinted and the
        // selection covers that line without its newline.
        QCOMPARE(pane()->coordinator()->washed().size(), size_t(1));
        QCOMPARE(pane()->editor()->extraSelections().first().cursor.selectedText(), QStringLiteral("- two"));
        m_service->control("POST", QStringLiteral("/test/plan"), parse(jq("{'sessionId':'s1','writing':false}")));
        // The next case types into this editor, so the lock has to be gone before this one ends.
        QTRY_VERIFY(!pane()->editor()->isReadOnly());
    }

    void typingReachesTheDisk()
    {
        views::PlanTextEdit *editor = pane()->editor();
        editor->setFocus();
        QTextCursor c = editor->textCursor();
        // The text ends with a newline, so the end is the empty line after "- two"; the typed
        // words become a line of their own, with no newline after them.
        c.movePosition(QTextCursor::End);
        editor->setTextCursor(c);
        m_service->forget();
        QTest::keyClicks(editor, QStringLiteral("- three"));
        QTRY_COMPARE(readFile(planPath()), QStringLiteral("# Plan: Cache\n- one\n- two\n- three"));
        // Seven keys lead to a single plan.write, because the save waits for a pause in the
        // typing. The file is awaited first, since counting earlier could find no write yet.
        QCOMPARE(m_service->received(QStringLiteral("plan.write")).size(), 1);
    }

    void buildInANewSession()
    {
        m_service->forget();
        // The prompt carries its own short text, "# Plan", which differs from the file. The
        // message checked further down holds the file's text, which shows which of the two is sent
        // on.
        m_service->push(parse(jq("{'type':'prompt','sessionId':'s1','promptId':'p1','kind':'plan','plan':'# Plan','since':'2026-01-01T10:00:00.000Z'}")));
        QTRY_VERIFY(m_state->plans()->planPrompt(QStringLiteral("s1")).has_value());
        QTRY_VERIFY(pane()->bar()->buildButton()->isControlEnabled());
        ToolComboButton *build = pane()->bar()->buildButton();
        // On this computer the lead designs; the menu offers every way, prototypes not yet.
        QVERIFY(build->isLeadEnabled());
        QCOMPARE(build->leadPart()->toolTip(), QStringLiteral("Design the plan on the canvas first"));
        build->menuPart()->click();
        QTRY_VERIFY(build->lastMenu() && build->lastMenu()->isVisible());
        QMenu *menu = build->lastMenu();
        QStringList items;
        // Separators become "-" and disabled entries get " (off)", so one comparison covers the
        // wording, the order, the grouping and what can be chosen.
        for (QAction *a : menu->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)")));
        QCOMPARE(items, (QStringList {QStringLiteral("Design"), QStringLiteral("Design in a New Session"), QStringLiteral("-"),
                                      QStringLiteral("Prototype (Coming Soon) (off)"),
                                      QStringLiteral("Prototype in a New Session (Coming Soon) (off)"), QStringLiteral("-"),
                                      QStringLiteral("Build"), QStringLiteral("Build in a New Session")}));
        actionNamed(menu, QStringLiteral("Build in a New Session"))->trigger();
        // Triggering an action from code does not close its menu the way a click does, so the menu
        // is closed by hand.
        menu->close();
        QTRY_COMPARE(m_service->received(QStringLiteral("session.create")).size(), 1);
        const QJsonObject create = m_service->received(QStringLiteral("session.create")).first().toObject();
        QCOMPARE(create.value("cwd").toString(), m_planDir);
        QCOMPARE(create.value("agent").toString(), QStringLiteral("claude"));
        QCOMPARE(create.value("group").toString(), QStringLiteral("g"));
        QTRY_COMPARE(m_service->received(QStringLiteral("input")).size(), 1);
        // The home folder's part of the path is cut off and "~" put in its place: with the home
        // /home/u, /home/u/plans-1f/PLAN.md becomes ~/plans-1f/PLAN.md.
        const QString location = QStringLiteral("~") + planPath().mid(QDir::homePath().size());
        QCOMPARE(m_service->received(QStringLiteral("input")).first().toObject().value("text").toString(),
                 QStringLiteral("Build this plan. It is in ") + location + QStringLiteral(":\n\n# Plan: Cache\n- one\n- two\n- three"));
        QTRY_COMPARE(m_service->received(QStringLiteral("prompt.answer")).size(), 1);
        const QJsonObject answer = m_service->received(QStringLiteral("prompt.answer")).first().toObject();
        // The default is true, so an answer with no "allow" field fails here instead of passing as
        // a refusal.
        QCOMPARE(answer.value("allow").toBool(true), false);
        QCOMPARE(answer.value("feedback").toString(), QStringLiteral("I'm building this plan in a new session, so stop here and don't build it."));
        QCOMPARE(answer.value("promptId").toString(), QStringLiteral("p1"));
        // The selection has moved away from s1, so the next case begins by setting it back.
        QTRY_VERIFY(m_state->selection().selection() != std::optional<QString>(QStringLiteral("s1")));
    }

    void aFailedCreationLeavesThePromptOpen()
    {
        m_state->selection().setSelection(QStringLiteral("s1"));
        m_service->forget();
        m_service->push(parse(jq("{'type':'prompt','sessionId':'s1','promptId':'p2','kind':'plan','plan':'# Plan','since':'2026-01-01T10:01:00.000Z'}")));
        QTRY_VERIFY(m_state->plans()->planPrompt(QStringLiteral("s1")).has_value());
        // The new session's name is taken by the session the last build made, whose folder
        // piece is the same: the stand-in refuses a second one of that id only when asked with it.
        m_service->quiet({QStringLiteral("session.create")});
        // With the service kept quiet on session.create, the request stays unanswered until the
        // error is pushed below; its "ref" names the request that failed.
        m_state->plans()->buildPlanInNewSession(QStringLiteral("s1"));
        QTRY_COMPARE(m_service->received(QStringLiteral("session.create")).size(), 1);
        m_service->push(parse(jq("{'type':'error','code':'bad_request','message':'No room.','ref':'session.create'}")));
        // Time for a wrong answer to go out; checking at once would prove nothing.
        settle(300);
        QVERIFY(m_service->received(QStringLiteral("prompt.answer")).isEmpty());
        QVERIFY(m_state->plans()->planPrompt(QStringLiteral("s1")).has_value());
        // The service answers session.create again, which designInANewSession needs. The prompt p2
        // is left open on purpose for designOnTheCanvas.
        m_service->quiet({});
    }

    // The lead designs in the same session: the group's canvas is made and shown, and the plan
    // prompt is approved with the design note naming that canvas's folder and next revision.
    void designOnTheCanvas()
    {
        m_service->forget();
        // This is the prompt the failed build left open; its id is kept because the answer is
        // expected to close it.
        const auto open = m_state->plans()->planPrompt(QStringLiteral("s1"));
        QVERIFY(open);
        QVERIFY(!m_state->canvases()->canvasTab(QStringLiteral("g")));
        ToolComboButton *build = pane()->bar()->buildButton();
        QTRY_VERIFY(build->isControlEnabled());
        build->leadPart()->click();
        QTRY_COMPARE(m_service->received(QStringLiteral("prompt.answer")).size(), 1);
        const QJsonObject answer = m_service->received(QStringLiteral("prompt.answer")).first().toObject();
        QCOMPARE(answer.value("promptId").toString(), open->promptId);
        QVERIFY(answer.value("allow").toBool());
        QVERIFY(!answer.contains("feedback"));
        const auto canvas = m_state->canvases()->canvasTab(QStringLiteral("g"));
        QVERIFY(canvas);
        const auto folder = m_state->canvases()->canvasFolder(*canvas, QStringLiteral("g"));
        // The folder must lie inside the session's own folder and already exist on disk when the
        // note names it. The && keeps an empty result from being dereferenced.
        QVERIFY(folder && folder->startsWith(m_planDir) && QDir(*folder).exists());
        const QString note = answer.value("note").toString();
        // The expected text stops at the opening quote of the name, so the canvas's name is left
        // open while the folder and the revision are fixed.
        const QString head = QStringLiteral("Don't build this yet. First design it on the canvas below: draw the screens and states this plan "
                                            "describes as boards there, and don't change any code.\n\n<design-canvas folder=\"")
            + *folder + QStringLiteral("\" revision=\"R1\" name=\"");
        QVERIFY2(note.startsWith(head), qPrintable(note.left(400)));
        // The canvas is now the tab in front, so the next case has to open the plan again before
        // it can use the pane.
        QCOMPARE(m_state->browsers()->state(QStringLiteral("g")).layout().activeTab(std::nullopt), canvas);
    }

    // In a new session: the prompt is refused with the designing words once the new session
    // exists, and the new session is asked to design the plan on the group's canvas.
    void designInANewSession()
    {
        m_service->forget();
        m_state->plans()->openPlan(*m_link->session(QStringLiteral("s1")));
        QTRY_VERIFY(pane());
        m_service->push(parse(jq("{'type':'prompt','sessionId':'s1','promptId':'p3','kind':'plan','plan':'# Plan','since':'2026-01-01T10:02:00.000Z'}")));
        QTRY_VERIFY(m_state->plans()->planPrompt(QStringLiteral("s1")).has_value());
        // Copied before the menu is used, because once the prompt is answered it can no longer be
        // asked for its id.
        const QString open = m_state->plans()->planPrompt(QStringLiteral("s1"))->promptId;
        ToolComboButton *build = pane()->bar()->buildButton();
        QTRY_VERIFY(build->isControlEnabled());
        build->menuPart()->click();
        QTRY_VERIFY(build->lastMenu() && build->lastMenu()->isVisible());
        QPointer<QMenu> menu = build->lastMenu();
        actionNamed(menu, QStringLiteral("Design in a New Session"))->trigger();
        menu->close();
        QTRY_COMPARE(m_service->received(QStringLiteral("input")).size(), 1);
        const QString location = QStringLiteral("~") + planPath().mid(QDir::homePath().size());
        // The canvas that designOnTheCanvas made is used again, and nothing has been drawn on it
        // since, so the revision expected below is still R1.
        const auto folder = m_state->canvases()->canvasFolder(*m_state->canvases()->canvasTab(QStringLiteral("g")), QStringLiteral("g"));
        const QString text = m_service->received(QStringLiteral("input")).first().toObject().value("text").toString();
        const QString head = QStringLiteral("Design this plan on the canvas: draw the screens and states it describes as boards, and don't "
                                            "change any code. It is in ")
            + location + QStringLiteral(":\n\n# Plan: Cache\n- one\n- two\n- three\n\n<design-canvas folder=\"") + *folder
            + QStringLiteral("\" revision=\"R1\"");
        QVERIFY2(text.startsWith(head), qPrintable(text.left(400)));
        QTRY_COMPARE(m_service->received(QStringLiteral("prompt.answer")).size(), 1);
        const QJsonObject answer = m_service->received(QStringLiteral("prompt.answer")).first().toObject();
        QCOMPARE(answer.value("promptId").toString(), open);
        QCOMPARE(answer.value("allow").toBool(true), false);
        QCOMPARE(answer.value("feedback").toString(), QStringLiteral("I'm designing this plan in a new session, so stop here and don't build it."));
        // Goes back to s1 and its plan tab, as the cases that follow work on this pane without
        // opening it themselves.
        m_state->selection().setSelection(QStringLiteral("s1"));
        m_state->plans()->openPlan(*m_link->session(QStringLiteral("s1")));
        QTRY_VERIFY(pane());
    }

    void showInFilesAsksTheFileManager()
    {
        FileManagerPeer manager(m_bus.address());
        // The peer has to be on the bus before the action runs, since the request goes to whoever
        // answers as the file manager there.
        QVERIFY(manager.start());
        QMenu *menu = pane()->bar()->moreMenu();
        QAction *show = actionNamed(menu, QStringLiteral("Show in Files"));
        QVERIFY(show);
        show->trigger();
        // The list must hold exactly one address, the plan file itself in its encoded form, so a
        // request for the folder would not match.
        QTRY_COMPARE(manager.shown, QStringList {QUrl::fromLocalFile(planPath()).toString(QUrl::FullyEncoded)});
        manager.stop();
        // Copy Markdown puts the plan's text on the clipboard.
        actionNamed(pane()->bar()->moreMenu(), QStringLiteral("Copy Markdown"))->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("# Plan: Cache\n- one\n- two\n- three"));
    }

    void markdownChoiceIsPerSession()
    {
        pane()->bar()->viewSwitch()->segments().at(1)->click();
        QTRY_VERIFY(pane()->editor()->highlighter()->isMarkdown());
        // The choice is kept by session id, not by file.
        QCOMPARE(m_state->plans()->plansShownAsMarkdown(), (std::set<QString> {QStringLiteral("s1")}));
        // Switched back so that the typing cases below run in the first view.
        pane()->bar()->viewSwitch()->segments().at(0)->click();
        QTRY_VERIFY(!pane()->editor()->highlighter()->isMarkdown());
    }

    void publishThePlan()
    {
        m_service->forget();
        views::PlanPublishButton *button = pane()->bar()->publishButton();
        QTRY_VERIFY(button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("Publish"));
        button->click();
        QTRY_VERIFY(button->popover());
        PublishPopover *popover = button->popover();
        QVERIFY(popover->isPlan());
        // Shortened so that the "copied" state ends well within the time QTRY_VERIFY waits.
        popover->copiedFor = 200ms;
        popover->publish();
        QTRY_COMPARE(m_service->received(QStringLiteral("publish.plan")).size(), 1);
        const QJsonObject first = m_service->received(QStringLiteral("publish.plan")).first().toObject();
        QCOMPARE(first.value("expiry").toString(), QStringLiteral("never"));
        QCOMPARE(first.value("sessionId").toString(), QStringLiteral("s1"));
        // A missing field and a false one both pass: a first publish does not ask for a new link.
        QVERIFY(!first.value("newLink").toBool());
        QTRY_VERIFY(popover->link().has_value());
        QTRY_COMPARE(button->text(), QStringLiteral("Published"));
        popover->chooseExpiry(PublishExpiry::sevenDays);
        // Choosing another expiry on a published plan publishes it again at once, so a second
        // request arrives with "7d" and no further click.
        QTRY_COMPARE(m_service->received(QStringLiteral("publish.plan")).size(), 2);
        QCOMPARE(m_service->received(QStringLiteral("publish.plan")).at(1).toObject().value("expiry").toString(), QStringLiteral("7d"));
        // The second publish has to finish first, so that the link copied and compared below is
        // the settled one.
        QTRY_VERIFY(!popover->isWorking());
        popover->copyLink();
        QVERIFY(popover->isCopied());
        QCOMPARE(QGuiApplication::clipboard()->text(), popover->link()->url.toString());
        QTRY_VERIFY(!popover->isCopied());
        // Unpublish only after the alert.
        QPointer<QMessageBox> alert = popover->askToUnpublish();
        settle(100);
        QVERIFY(m_service->received(QStringLiteral("publish.remove")).isEmpty());
        for (QAbstractButton *b : alert->buttons())
            if (b->text() == QStringLiteral("Unpublish"))
                b->click();
        QTRY_COMPARE(m_service->received(QStringLiteral("publish.remove")).size(), 1);
        QTRY_COMPARE(button->text(), QStringLiteral("Publish"));
        QVERIFY(!button->link().has_value());
    }

    // The person's typing and an agent's write of the same plan at the same time: neither is
    // lost. Nine keys 40 ms apart, the agent appending a line to the file after the third.
    void anAgentsAppendWhileThePersonTypesIsKept()
    {
        // The publish case leaves its popover open, and it would stand between the keys and the
        // editor.
        if (PublishPopover *open = pane()->bar()->publishButton()->popover())
            open->close();
        const QString start = QStringLiteral("# Plan: Cache\n- one\n- two\n- three");
        writeFile(planPath(), start);
        views::PlanTextEdit *editor = pane()->editor();
        QTRY_COMPARE(textOf(editor), start);
        editor->setFocus();
        // Top of the text, one line down, end of that line: the caret lands right after "- one",
        // away from the place where the agent adds its line.
        QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Down);
        QTest::keyClick(editor, Qt::Key_End);
        m_service->forget();
        const QString typed = QStringLiteral(" (person)");
        for (int i = 0; i < typed.size(); ++i) {
            QTest::keyClick(editor, typed.at(i).toLatin1());
            // At this point " (p" has been typed. The agent's text is built from the starting text
            // without those keys, so saving either side as it stands would drop the other.
            if (i == 2)
                writeFile(planPath(), start + QStringLiteral("\n- four (agent)\n"));
            QTest::qWait(40);
        }
        const QString both = QStringLiteral("# Plan: Cache\n- one (person)\n- two\n- three\n- four (agent)\n");
        QTRY_COMPARE(readFile(planPath()), both);
        QCOMPARE(textOf(editor), both);
        // Long enough for a late second save to show up; the nine keys and the merge together must
        // make one write.
        settle(600);
        QCOMPARE(readFile(planPath()), both);
        QCOMPARE(m_service->received(QStringLiteral("plan.write")).size(), 1);
        QCOMPARE(editor->notice(), QString());
        // The caret stayed where the person typed.
        QCOMPARE(editor->textCursor().block().text(), QStringLiteral("- one (person)"));
        // "- one" is 5 characters and " (person)" is 9, so the caret sits at 14, the end of the
        // line, though the text around it was merged.
        QCOMPARE(editor->textCursor().positionInBlock(), 14);
    }

    // Both add a line at the same place: both lines are kept, the file's first, and the editor
    // says so until the person starts editing again.
    void bothWritingTheSameLinesKeepsBoth()
    {
        views::PlanTextEdit *editor = pane()->editor();
        // The file now ends with a newline, so the end of the text is an empty line, the very
        // place where the agent's line goes in too.
        const QString start = readFile(planPath());
        QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        m_service->forget();
        const QString typed = QStringLiteral("- my step");
        for (int i = 0; i < typed.size(); ++i) {
            QTest::keyClick(editor, typed.at(i).toLatin1());
            if (i == 2)
                writeFile(planPath(), start + QStringLiteral("- five (agent)\n"));
            QTest::qWait(40);
        }
        // The agent's line comes first and keeps its newline; the typed one follows without any,
        // so the file now ends in the middle of a line.
        const QString both = start + QStringLiteral("- five (agent)\n- my step");
        QTRY_COMPARE(readFile(planPath()), both);
        QCOMPARE(editor->notice(),
                 QStringLiteral("The plan changed on disk in the lines you were editing. Both versions are kept: the new lines first, then yours."));
        auto *notice = editor->findChild<QLabel *>(QStringLiteral("PlanNotice"));
        QVERIFY(notice && notice->isVisible());
        settle(500);
        // One more key counts as editing again and clears the notice. It also shows that the caret
        // is still behind the person's own words, since the full stop lands after "- my step".
        QTest::keyClick(editor, Qt::Key_Period);
        QCOMPARE(editor->notice(), QString());
        QTRY_COMPARE(readFile(planPath()), both + QStringLiteral("."));
    }

    // The agent's locked write ends just after the person's last key: the editor is read-only
    // and says why while the plan is written, and the person's keys go out merged after it.
    void aLockedWriteJustAfterTheLastKeyKeepsBoth()
    {
        views::PlanTextEdit *editor = pane()->editor();
        const QString start = readFile(planPath());
        QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
        // The caret goes to the end of the heading, so the person's change and the agent's new
        // last line lie far apart.
        QTest::keyClick(editor, Qt::Key_End);
        m_service->forget();
        for (const char c : {'!', '!', '!'}) {
            QTest::keyClick(editor, c);
            QTest::qWait(40);
        }
        m_service->control("POST", QStringLiteral("/test/plan"), parse(jq("{'sessionId':'s1','writing':true}")));
        // This text is made from the file as it was before the three keys, so the agent's version
        // holds no "!!!". The leading newline is needed because the last case left the file
        // without one at its end.
        writeFile(planPath(), start + QStringLiteral("\n- six (agent)\n"));
        QTRY_VERIFY(textOf(editor).contains(QStringLiteral("- six (agent)")));
        QVERIFY(editor->isReadOnly());
        QCOMPARE(editor->notice(), QStringLiteral("The agent is writing the plan. You can edit it again when it finishes."));
        // Taken after the agent's line has arrived, so the only thing that could still change the
        // text is the key pressed next, which the lock must ignore.
        const QString shown = textOf(editor);
        QTest::keyClick(editor, Qt::Key_X);
        QCOMPARE(textOf(editor), shown);
        // The person's keys can go out only after the lock ends; the text expected below has the
        // agent's line and "Cache!!!" in the heading together.
        m_service->control("POST", QStringLiteral("/test/plan"), parse(jq("{'sessionId':'s1','writing':false}")));
        QString both = start + QStringLiteral("\n- six (agent)\n");
        both.replace(QStringLiteral("# Plan: Cache\n"), QStringLiteral("# Plan: Cache!!!\n"));
        QTRY_COMPARE(readFile(planPath()), both);
        QTRY_VERIFY(!editor->isReadOnly());
        QCOMPARE(editor->notice(), QString());
        // An empty refusal means the save after the lock was accepted and did not leave a message
        // in the pane.
        QCOMPARE(pane()->refusal(), QString());
    }
};

// Supplies the main function, which makes the QApplication that the widgets need before any slot
// runs.
QTEST_MAIN(TestPlansApp)
#include "test_plans_app.moc"
