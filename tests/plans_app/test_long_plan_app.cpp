// A long plan in the plan tab against the stand-in service, with the plan file on disk: a plan as
// long as the link keeps of a text is kept, edited, copied and handed on whole; one longer (of
// 200,000 characters, or more where the link keeps that much) is read-only and says so, copies
// and hands on nothing, and no write ever carries the cut plan back to the file, also when a
// shorter version arrives while the person types.

#include "LinkClients/FeatureClients.h"
#include "TestApplication.h"
#include "TestArtifacts.h"
#include "tests/link/LinkPeers.h"
#include "tests/plans/PlanFileIo.h"

#include "App/AppHosts.h"
#include "App/Application.h"
#include "App/PlansController.h"
#include "App/Selection.h"
#include "Features/Plans/Model/MacPlans.h"
#include "Features/Plans/Views/PlanEditor.h"
#include "Features/Plans/Views/PlanPane.h"
#include "Features/Toolbox/Views/ToolComboButton.h"
#include "Features/Toolbox/Views/ToolboxView.h"
#include "Link/LinkBudget.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QTest>
#include <QUuid>

#include <algorithm>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QString textOf(views::PlanTextEdit *v)
{
    QString raw = v->document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return raw;
}

// A plan of exactly `length` characters: a title, then numbered steps, then `last`.
QString planOf(qsizetype length, const QString &last)
{
    QString out = QStringLiteral("# Plan: Move the tables\n\n");
    out.reserve(length);
    for (int i = 1; out.size() < length; ++i)
        out += QStringLiteral("%1. Move table %1 and check that its rows all arrived.\n").arg(i, 6, 10, QLatin1Char('0'));
    out.truncate(length - last.size() - 1);
    out += u'\n' + last;
    return out;
}

QAction *actionNamed(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

const QString kMarker = QStringLiteral(" characters in all)");

// The longest plan kept whole: all the link keeps of a text, at most what one write takes.
constexpr qsizetype kWholeLength = std::min<qsizetype>(LinkBudget::kMaxTextChars, MacPlans::maxWriteCharacters);
// A plan the link keeps only the beginning of.
constexpr qsizetype kCutLength = std::max<qsizetype>(200000, LinkBudget::kMaxTextChars + 1);
// A version short enough to edit.
constexpr qsizetype kShorterLength = std::min<qsizetype>(150000, kWholeLength / 2);

QString grouped(qint64 n)
{
    QLocale digits = QLocale::c();
    digits.setNumberOptions(QLocale::DefaultNumberOptions);
    return digits.toString(n);
}

} // namespace

class TestLongPlanApp : public QObject {
    Q_OBJECT

    QTemporaryDir m_appDir;
    QString m_planDir;
    std::unique_ptr<LinkService> m_service;
    std::unique_ptr<Application> m_state;
    std::unique_ptr<AppHosts> m_hosts;
    MacLink *m_link = nullptr;
    std::unique_ptr<QWidget> m_host;

    QString planPath() const { return m_planDir + QStringLiteral("/PLAN.md"); }
    views::PlanPane *pane() const
    {
        const auto panes = m_host->findChildren<views::PlanPane *>();
        return panes.isEmpty() ? nullptr : panes.first();
    }
    MacPlans *plans() const { return m_link->client<MacPlans>(); }
    QString keptPlan() const
    {
        const auto it = plans()->files().find(QStringLiteral("s1"));
        return it == plans()->files().end() ? QString() : it->second.text;
    }
    // The texts of the plan writes the stand-in was sent.
    QStringList writes()
    {
        QStringList out;
        for (const QJsonValue &v : m_service->received(QStringLiteral("plan.write")))
            out << v.toObject().value(QLatin1String("text")).toString();
        return out;
    }
    // Writes the plan file and waits for the window to hold it.
    bool arrive(const QString &text)
    {
        writeFile(planPath(), text);
        QString kept = text;
        LinkBudget::capText(kept);
        return QTest::qWaitFor([&] { return keptPlan() == kept && pane() && textOf(pane()->editor()) == kept; }, 20000);
    }
    // The line over the editor while the plan is too long to edit here.
    QLabel *tooLongLine() const { return pane()->findChild<QLabel *>(QStringLiteral("PlanTooLong")); }
    QMenu *openBuildMenu()
    {
        ToolComboButton *build = pane()->bar()->buildButton();
        build->menuPart()->click();
        if (!QTest::qWaitFor([&] { return build->lastMenu() && build->lastMenu()->isVisible(); }, 5000))
            return nullptr;
        return build->lastMenu();
    }

private slots:
    void initTestCase()
    {
        ui::loadFonts();
        m_planDir = QDir::home().filePath(QStringLiteral("plans-") + QUuid::createUuid().toString(QUuid::Id128));
        QVERIFY(QDir().mkpath(m_planDir));
        QJsonObject s1 = sessionJson(QStringLiteral("s1"));
        s1.insert(QStringLiteral("group"), QStringLiteral("g"));
        s1.insert(QStringLiteral("cwd"), m_planDir);
        const QJsonObject extras {{QStringLiteral("sessions"),
                                   QJsonArray {QJsonObject {{QStringLiteral("session"), s1}, {QStringLiteral("planFile"), planPath()}}}}};
        m_service = std::make_unique<LinkService>();
        QVERIFY(m_service->start({}, {}, extras));
        m_state = makeApplication(m_appDir.path());
        m_hosts = std::make_unique<AppHosts>(m_state.get());
        m_link = makeLink(m_service->record(), LinkClock::system(), m_state.get());
        m_link->setConnectionTimings(fastTimings());
        m_link->connect();
        QVERIFY(waitConnected(*m_link));
        m_state->links().setLocalLink(m_link);
        m_state->selection().setSelection(QStringLiteral("s1"));
        QTRY_VERIFY(m_link->session(QStringLiteral("s1")).has_value());
        m_host = std::make_unique<QWidget>();
        m_host->resize(1100, 700);
        auto *view = new ToolboxView(m_hosts->toolbox, QStringLiteral("g"), ToolPlace::main(), 0, m_host.get());
        view->setGeometry(0, 0, 1100, 700);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        m_state->plans()->startPlanWatcher();
        m_service->control("POST", QStringLiteral("/test/plan"), parse(jq("{'sessionId':'s1','planning':true}")));
        QTRY_VERIFY(pane());
        // The agent asks to build, so that the build menu offers its ways.
        m_service->push(parse(jq("{'type':'prompt','sessionId':'s1','promptId':'p1','kind':'plan','plan':'# Plan','since':'2026-01-01T10:00:00.000Z'}")));
        QTRY_VERIFY(m_state->plans()->planPrompt(QStringLiteral("s1")).has_value());
    }
    void cleanupTestCase()
    {
        m_host.reset();
        m_hosts.reset();
        QVERIFY(quorvel::test::endApplication(m_state));
        QDir(m_planDir).removeRecursively();
    }

    // As long as the link keeps: shown, typed into, saved and copied whole.
    void aLongPlanIsKeptWhole()
    {
        const QString plan = planOf(kWholeLength - 1, QStringLiteral("- Last: ship it"));
        QVERIFY(arrive(plan));
        views::PlanTextEdit *editor = pane()->editor();
        QCOMPARE(textOf(editor).size(), plan.size());
        QVERIFY(!editor->isReadOnly());
        QVERIFY(!tooLongLine() || tooLongLine()->isHidden());

        // One character typed at the end, saved whole.
        m_service->forget();
        editor->setFocus();
        QTextCursor c = editor->textCursor();
        c.movePosition(QTextCursor::End);
        editor->setTextCursor(c);
        QTest::keyClick(editor, Qt::Key_Exclam);
        QTRY_COMPARE_WITH_TIMEOUT(writes().size(), 1, 10000);
        QCOMPARE(writes().first().size(), kWholeLength);
        QVERIFY(writes().first() == plan + u'!');
        QTRY_VERIFY_WITH_TIMEOUT(readFile(planPath()) == plan + u'!', 20000);

        // Copy Markdown copies all of it.
        QMenu *menu = pane()->bar()->moreMenu();
        QAction *copy = actionNamed(menu, QStringLiteral("Copy Markdown"));
        QVERIFY(copy && copy->isEnabled());
        QGuiApplication::clipboard()->clear();
        copy->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text().size(), kWholeLength);
        QVERIFY(QGuiApplication::clipboard()->text() == plan + u'!');

        QMenu *build = openBuildMenu();
        QVERIFY(build);
        QVERIFY(actionNamed(build, QStringLiteral("Build in a New Session"))->isEnabled());
        build->close();
    }

    // Longer than the link keeps of one text: read-only, and it says so; neither copied nor
    // handed to a new session.
    void aPlanLongerThanKeptIsReadOnly()
    {
        const QString plan = planOf(kCutLength, QStringLiteral("- The very last step"));
        m_service->forget();
        QVERIFY(arrive(plan));
        views::PlanTextEdit *editor = pane()->editor();
        QTRY_VERIFY_WITH_TIMEOUT(editor->isReadOnly(), 20000);
        QLabel *line = tooLongLine();
        QVERIFY(line && line->isVisible());
        QVERIFY2(line->text().startsWith(QStringLiteral("This plan is too long to edit here (%1 characters in all)").arg(grouped(kCutLength))),
                 qPrintable(line->text()));
        QCOMPARE(line->textFormat(), Qt::PlainText);
        quorvel::test::saveArtifact(m_host.get(), QStringLiteral("plan-too-long"));

        // Neither copied nor handed to a new session: the beginning would pass for the whole.
        QMenu *menu = pane()->bar()->moreMenu();
        QAction *copy = actionNamed(menu, QStringLiteral("Copy Markdown"));
        QVERIFY(copy && !copy->isEnabled());
        QCOMPARE(copy->toolTip(), QStringLiteral("This plan is too long to copy here."));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        copy->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QMenu *build = openBuildMenu();
        QVERIFY(build);
        QAction *buildNew = actionNamed(build, QStringLiteral("Build in a New Session"));
        QVERIFY(buildNew && !buildNew->isEnabled());
        QCOMPARE(buildNew->toolTip(), QStringLiteral("This plan is too long to hand to a new session from here."));
        build->close();
        m_state->plans()->buildPlanInNewSession(QStringLiteral("s1"));
        QTest::qWait(300);
        QVERIFY(m_service->received(QStringLiteral("session.create")).isEmpty());
    }

    // The person types into a plan kept cut short while a shorter version arrives: nothing cut
    // is written, and the shorter version, whole, is taken in and typed into.
    void aShorterVersionArrivingWhileTypingIsTakenIn()
    {
        const QString plan = planOf(kCutLength, QStringLiteral("- The very last step, again"));
        QVERIFY(arrive(plan));
        m_service->forget();
        views::PlanTextEdit *editor = pane()->editor();
        QLabel *line = tooLongLine();
        editor->setFocus();
        QTextCursor c = editor->textCursor();
        c.movePosition(QTextCursor::End);
        editor->setTextCursor(c);
        const QString shorter = planOf(kShorterLength, QStringLiteral("- Last: ship the short one"));
        writeFile(planPath(), shorter);
        for (int i = 0; i < 200 && keptPlan() != shorter; ++i) {
            QTest::keyClick(editor, Qt::Key_X);
            QTest::qWait(50);
        }
        QVERIFY(keptPlan() == shorter);
        QTest::qWait(1500);
        for (const QString &written : writes())
            QVERIFY2(!written.contains(kMarker) && written.size() <= shorter.size() + 10,
                     qPrintable(QStringLiteral("a write of %1 characters carries the cut plan").arg(written.size())));
        QVERIFY(!readFile(planPath()).contains(kMarker));

        // The shorter version is whole: editable again, without the line, and typing saves it.
        QTRY_VERIFY_WITH_TIMEOUT(!editor->isReadOnly(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(textOf(editor).startsWith(shorter), 20000);
        QVERIFY(!line || line->isHidden());
        m_service->forget();
        c = editor->textCursor();
        c.movePosition(QTextCursor::End);
        editor->setTextCursor(c);
        QTest::keyClicks(editor, QStringLiteral(" now"));
        QTRY_VERIFY_WITH_TIMEOUT(!writes().isEmpty() && writes().last().endsWith(QStringLiteral("the short one now")), 10000);
        for (const QString &written : writes())
            QVERIFY(!written.contains(kMarker));
        QTRY_VERIFY_WITH_TIMEOUT(readFile(planPath()).endsWith(QStringLiteral("the short one now")), 20000);
    }

    // The person types into a whole plan and a version too long to keep arrives: the editor takes
    // it in read-only, and what was typed is not saved over a plan this window cannot hold.
    void aLongerVersionArrivingWhileTypingIsNotOverwritten()
    {
        const QString whole = planOf(1000, QStringLiteral("- A short plan"));
        QVERIFY(arrive(whole));
        views::PlanTextEdit *editor = pane()->editor();
        QTRY_VERIFY_WITH_TIMEOUT(!editor->isReadOnly(), 20000);
        m_service->forget();
        editor->setFocus();
        QTextCursor c = editor->textCursor();
        c.movePosition(QTextCursor::End);
        editor->setTextCursor(c);
        const QString longer = planOf(LinkBudget::kMaxTextChars + 20000, QStringLiteral("- The agent's long version"));
        QString kept = longer;
        LinkBudget::capText(kept);
        writeFile(planPath(), longer);
        for (int i = 0; i < 200 && keptPlan() != kept; ++i) {
            QTest::keyClick(editor, Qt::Key_Y);
            QTest::qWait(50);
        }
        QVERIFY(keptPlan() == kept);
        QTest::qWait(1500);
        QVERIFY(editor->isReadOnly());
        QCOMPARE(pane()->refusal(), QStringLiteral("This plan is too long to edit here, so it was not saved."));
        for (const QString &written : writes())
            QVERIFY2(!written.contains(kMarker), qPrintable(QStringLiteral("a write of %1 characters carries the cut plan").arg(written.size())));
        // The file keeps the agent's whole version.
        QVERIFY(readFile(planPath()) == longer);
    }
};

QTEST_MAIN(TestLongPlanApp)
#include "test_long_plan_app.moc"
