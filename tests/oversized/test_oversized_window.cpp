// Long texts from a peer (titles, last lines, summaries, tables, code blocks and runs of
// markdown marks, a prompt's command, note, plan and question) shown by the real window against
// the stand-in: the main thread keeps answering while the session arrives and is laid out, and
// the texts stay whole where they are stored and copied; a cut text's whole is one press away.

#include "tests/support/ServedWindow.h"
#include "App/ApplicationParts.h"
#include "Features/Onboarding/Model/OnboardingSettings.h"
#include "TestApplication.h"
#include "App/Application.h"
#include "App/Selection.h"
#include "App/MainWindow.h"
#include "App/Presentation.h"
#include "Features/Feed/Views/ActivityText.h"
#include "Features/Feed/Views/AgentTableLayout.h"
#include "Features/Feed/Views/CodeBlockViews.h"
#include "Features/Session/Views/Pane/PaneHeader.h"
#include "Features/Feed/Views/FeedCards.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "App/CommentsController.h"
#include "Features/CommandCenter/Views/CommandCenterPage.h"
#include "Features/Comments/Views/CommentMessage.h"
#include "Features/Comments/Views/CommentsColumn.h"
#include "Features/Comments/Views/CommentsColumnSlot.h"
#include "Features/Comments/Views/CommentThreadRow.h"
#include "Features/Plans/Views/PlanPane.h"
#include "Features/Publishing/Model/MacPublishing.h"
#include "Features/Composer/Views/PromptCard.h"
#include "Features/Feed/Views/AgentTextView.h"
#include "Features/Sidebar/Views/SidebarRow.h"
#include "Features/System/Model/SettingsStore.h"
#include "Link/MacLink.h"
#include "UI/Controls/TextExcerpt.h"
#include "UI/Selection/SelectableText.h"
#include "UI/Typography.h"

#include "../application/ApplicationPeers.h"
#include "../comments/CommentPeers.h"
#include "Standin.h"
#include "TestArtifacts.h"
#include "StallWatch.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quorvel;
using quorvel::views::PanePromptCard;

namespace {

using quorvel::test::wireDate;

QJsonObject sessionRecord(const QString &id)
{
    return quorvel::test::servedSession(id, QStringLiteral("long"), QStringLiteral("idle"), QStringLiteral("Done"));
}

QJsonObject entry(const QString &kind, const QString &text, qint64 secondsAgo)
{
    return quorvel::test::activityEntry(kind, text, secondsAgo);
}

// An answer of ordinary size that holds each kind of block, so that the window has laid out
// every kind once before the long texts come.
QString ordinaryAnswer()
{
    return QStringLiteral("Each total is rounded **once**, see `total()`.\n\n| Item | Price |\n|---|--:|\n| Tea | 3.35 |\n\n"
                          "```ts\nexport const total = (lines) => round(sum(lines));\n```\n\n> Noted.\n\n- one\n- two\n\n"
                          "See https://example.org/cart.");
}

QString repeated(const QString &piece, int times)
{
    QString out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

QString table(int rows)
{
    QString out = QStringLiteral("| name | size | note |\n|---|---:|:---:|\n");
    for (int i = 0; i < rows; ++i)
        out += QStringLiteral("| row %1 | %2 | ok |\n").arg(i).arg(i * 7);
    return out;
}

QString codeLines(int lines)
{
    QString out;
    for (int i = 0; i < lines; ++i)
        out += QStringLiteral("l%1\n").arg(i % 1000);
    out.chop(1);
    return out;
}

QString minifiedJson()
{
    QString out = QStringLiteral("[");
    for (int i = 0; out.size() < 438 * 1024; ++i)
        out += QStringLiteral("{\"id\":%1,\"name\":\"item-%1\",\"tags\":[\"a\",\"b\"],\"ok\":true},").arg(i);
    out.chop(1);
    return out + u']';
}

// About a megabyte of lines as a long heredoc gives them, numbered, with `last` as the last line.
QString megabyteOfLines(const QString &line, const QString &last)
{
    QString out;
    out.reserve(1100 * 1024);
    for (int i = 1; out.size() < 1024 * 1024; ++i)
        out += line.arg(i, 6, 10, QLatin1Char('0')) + u'\n';
    return out + last;
}

QJsonObject promptRecord(const QString &sessionId, const QString &kind)
{
    return QJsonObject {{QStringLiteral("sessionId"), sessionId},
                        {QStringLiteral("promptId"), sessionId + QStringLiteral("-prompt")},
                        {QStringLiteral("kind"), kind},
                        {QStringLiteral("since"), wireDate(30)}};
}

} // namespace

// One stand-in and one window for every case: each case serves one new session through the
// stand-in's test hooks, so the window has long finished starting when the long text comes.
class TestOversizedWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The stand-in, with the typed command center thread offered.
    std::unique_ptr<quorvel::test::Standin> m_service;
    quint16 m_wsPort = 0;
    quint16 m_controlPort = 0;
    int post(const QString &path, const QByteArray &body) const { return m_service->controlText("POST", path, body).status; }
    QString planFolder() const { return m_dir->path() + QStringLiteral("/planned"); }
    QJsonObject plannedRecord() const
    {
        QJsonObject record = sessionRecord(QStringLiteral("planned"));
        record.insert(QStringLiteral("cwd"), planFolder());
        record.insert(QStringLiteral("group"), QStringLiteral("planned"));
        return record;
    }
    std::unique_ptr<Application> m_state;
    std::unique_ptr<AppWindows> m_app;
    int m_served = 0;

    MacLink *link() const { return m_state->links().localLink(); }

    // The pane of that session once it is shown.
    PaneView *shownPane(const QString &id) const { return quorvel::test::shownPane(m_app->mainWindow(), id); }

    SidebarRow *sidebarRow(const QString &id) const
    {
        for (SidebarRow *row : m_app->mainWindow()->findChildren<SidebarRow *>())
            if (row->session().id == id && row->isVisible())
                return row;
        return nullptr;
    }

    // Serves this one session with this activity in place of whatever was served before, and
    // shows it. A watch given starts once the stand-in's requests are written, so that it
    // measures the window and not the test writing megabytes of JSON.
    bool serve(const QJsonObject &record, const QJsonArray &activity, ::test::StallWatch *watch = nullptr,
               const QJsonArray &prompts = {})
    {
        const QString id = record.value(QLatin1String("id")).toString();
        const QJsonObject state {{QStringLiteral("sessions"), QJsonArray {record}},
                                 {QStringLiteral("activity"), QJsonObject {{id, activity}}},
                                 {QStringLiteral("prompts"), prompts}};
        const QJsonObject frames {{QStringLiteral("frames"),
                                   QJsonArray {QJsonObject {{QStringLiteral("type"), QStringLiteral("sessions")},
                                                            {QStringLiteral("sessions"), QJsonArray {record}}}}}};
        const QByteArray stateText = QJsonDocument(state).toJson(QJsonDocument::Compact);
        const QByteArray framesText = QJsonDocument(frames).toJson(QJsonDocument::Compact);
        if (watch)
            watch->start();
        if (post(QStringLiteral("/test/state"), stateText) != 200)
            return false;
        if (post(QStringLiteral("/test/push"), framesText) != 200)
            return false;
        if (!QTest::qWaitFor([&] { return link()->sessions().size() == 1 && link()->session(id); }, 20000))
            return false;
        m_state->selection().setSelection(id);
        return QTest::qWaitFor([&] {
            const auto it = link()->activity().find(id);
            return shownPane(id) && it != link()->activity().end() && int(it->second.entries.size()) == activity.size();
        }, 20000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_service = std::make_unique<quorvel::test::Standin>(m_dir->path());
        m_wsPort = quorvel::test::freePort();
        m_controlPort = quorvel::test::freePort();
        // A session with a plan file, for the comments on its published plan.
        QVERIFY(QDir().mkpath(planFolder()));
        QFile planFile(planFolder() + QStringLiteral("/PLAN.md"));
        QVERIFY(planFile.open(QIODevice::WriteOnly));
        planFile.write("# Plan: Login\n\n1. Build the form\n2. Ship on Friday\n");
        planFile.close();
        const QJsonObject script {{QStringLiteral("daemon"), QJsonObject {{QStringLiteral("id"), QStringLiteral("standin-app")}, {QStringLiteral("name"), QStringLiteral("Desk")}}},
                                  {QStringLiteral("sessions"), QJsonArray {QJsonObject {{QStringLiteral("session"), plannedRecord()},
                                                                                        {QStringLiteral("planFile"), planFolder() + QStringLiteral("/PLAN.md")}}}}};
        QVERIFY(m_service->start({QJsonDocument(script).toJson(QJsonDocument::Compact),
                                  {QStringLiteral("--version"), QStringLiteral("0.1.10"), QStringLiteral("--with"), QStringLiteral("talk")},
                                  m_wsPort, m_controlPort}));
        SettingsStore::standard()->setBool(settings::computerAllowed.key(), true);
        Application::Environment environment = Application::Environment::standard();
        environment.folder = m_dir->path() + QStringLiteral("/app");
        environment.daemon.port = m_wsPort;
        environment.daemon.controlPort = m_controlPort;
        environment.underTest = false;
        installApplicationParts();
        m_state = std::make_unique<Application>(environment);
        m_app = std::make_unique<AppWindows>(m_state.get());
        MainWindow *window = m_app->mainWindow();
        window->resize(1400, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        m_state->start();
        QVERIFY(QTest::qWaitFor([&] { return link() && link()->isConnected() && link()->hasListed(); }, 20000));

        // An ordinary session first, so that what starts once is started.
        QVERIFY(serve(sessionRecord(QStringLiteral("ordinary")),
                      QJsonArray {entry(QStringLiteral("asked"), QStringLiteral("Show it"), 300),
                                  entry(QStringLiteral("said"), ordinaryAnswer(), 240)}));
        QTest::qWait(1000);
    }

    void cleanupTestCase()
    {
        m_app.reset();
        QVERIFY(quorvel::test::endApplication(m_state));
        m_service.reset();
    }

    // The open prompt's card of that session, once it is shown.
    PanePromptCard *shownPromptCard(const QString &id) const
    {
        for (PanePromptCard *card : m_app->mainWindow()->findChildren<PanePromptCard *>())
            if (card->prompt().sessionId == id && card->isVisible())
                return card;
        return nullptr;
    }

    // Closes the prompts that earlier cases left open, as the service does when they are
    // answered elsewhere, so that the command center shows the case's own.
    bool closeOpenPrompts()
    {
        QJsonArray frames;
        for (const Prompt &open : link()->prompts().all)
            frames.append(QJsonObject {{QStringLiteral("type"), QStringLiteral("prompt.closed")}, {QStringLiteral("sessionId"), open.sessionId},
                                       {QStringLiteral("promptId"), open.promptId}, {QStringLiteral("reason"), QStringLiteral("elsewhere")}});
        if (frames.isEmpty())
            return true;
        if (post(QStringLiteral("/test/push"), QJsonDocument(QJsonObject {{QStringLiteral("frames"), frames}}).toJson(QJsonDocument::Compact)) != 200)
            return false;
        return QTest::qWaitFor([&] { return link()->prompts().all.empty(); }, 10000);
    }

    void promptTextsShowTheirFirstLines_data()
    {
        QTest::addColumn<QString>("kind");  // the prompt's kind
        QTest::addColumn<QString>("field"); // the prompt's field that is long
        QTest::addColumn<QString>("title"); // what the sheet calls the text
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("byKey");    // the whole is opened with the keyboard, else the mouse

        const QString command = megabyteOfLines(QStringLiteral("echo 'line %1 of the generated fixture, written out by the agent'"),
                                                QStringLiteral("EOF"));
        QTest::newRow("1 MB command, by mouse") << "permission" << "detail" << "Command" << command << false;
        QTest::newRow("1 MB command, by key") << "permission" << "detail" << "Command" << command << true;
        QTest::newRow("1 MB one-line command") << "permission" << "detail" << "Command"
            << QStringLiteral("curl -d '") + repeated(QStringLiteral("{\"id\":1,\"name\":\"item\",\"tags\":[\"a\",\"b\"]},"), 26000) + u'\''
            << false;
        QTest::newRow("1 MB note") << "permission" << "note"  << "Note"
            << megabyteOfLines(QStringLiteral("I need to run this because step %1 of the migration depends on it."),
                               QStringLiteral("That is all.")) << true;
        QTest::newRow("1 MB plan") << "plan" << "plan" << "Plan"
            << QStringLiteral("# Plan: the long one\n\n") + megabyteOfLines(QStringLiteral("- Step %1: move the next table and check its rows"),
                                                                         QStringLiteral("- The last step: ship it")) << false;
        QTest::newRow("1 MB question") << "question" << "question" << "Question"
            << megabyteOfLines(QStringLiteral("Should line %1 of the report keep its old name?"),
                               QStringLiteral("Which of these should change?")) << true;
    }

    // A prompt whose text is a megabyte: the card lays out its first lines, the window keeps
    // answering, and "Show all" opens the whole, scrolled to its last line; a plan is drawn whole.
    void promptTextsShowTheirFirstLines()
    {
        QFETCH(QString, kind);
        QFETCH(QString, field);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(bool, byKey);

        QVERIFY(closeOpenPrompts());
        const QString id = QStringLiteral("long-%1").arg(++m_served);
        QJsonObject record = sessionRecord(id);
        record.insert(QStringLiteral("status"), QStringLiteral("waiting"));
        QJsonObject prompt = promptRecord(id, kind);
        if (kind == QLatin1String("question"))
            prompt.insert(QStringLiteral("questions"),
                          QJsonArray {QJsonObject {{QStringLiteral("question"), text},
                                                   {QStringLiteral("options"), QJsonArray {QJsonObject {{QStringLiteral("label"), QStringLiteral("Keep")}}}},
                                                   {QStringLiteral("multiSelect"), false}}});
        else
            prompt.insert(field, text);
        if (kind == QLatin1String("permission")) {
            prompt.insert(QStringLiteral("tool"), QStringLiteral("Bash"));
            if (field != QLatin1String("detail"))
                prompt.insert(QStringLiteral("detail"), QStringLiteral("npm test"));
        }

        // Watched from before the prompt is served until its card is shown and settled.
        ::test::StallWatch watch;
        QVERIFY(serve(record, QJsonArray {entry(QStringLiteral("asked"), QStringLiteral("Do the long thing"), 300)}, &watch,
                      QJsonArray {prompt}));
        // Where plans are offered, the pane's card shows a plan's gist and opens the plan
        // itself; the command center's card shows the plan.
        const bool onPage = kind == QLatin1String("plan");
        if (onPage)
            QVERIFY(QTest::qWaitFor([&] { return link()->prompts().prompt(id).has_value(); }, 20000));
        m_state->presentation().setShowsCommandCenter(onPage);
        QVERIFY(QTest::qWaitFor([&] { return shownPromptCard(id) != nullptr; }, 20000));
        QTest::qWait(1500);
        watch.stop();
        QVERIFY(watch.probes() > 0);
        QVERIFY2(watch.probesBusyOver(250) == 0, qPrintable(watch.busyWords()));

        // What the link keeps of the text: as much as it keeps of one text, its full length noted.
        const std::optional<Prompt> open = link()->prompts().prompt(id);
        QVERIFY(open);
        QString kept;
        if (kind == QLatin1String("question"))
            kept = open->questions && !open->questions->empty() ? open->questions->front().question : QString();
        else
            kept = (field == QLatin1String("detail") ? open->detail : field == QLatin1String("note") ? open->note : open->plan).value_or(QString());
        QString expected = text;
        LinkBudget::capText(expected);
        QCOMPARE(kept, expected);

        const QPointer<PanePromptCard> card = shownPromptCard(id);
        QVERIFY(card);
        if (kind == QLatin1String("plan")) {
            // A plan is drawn whole, as the agent wrote it: no first lines and no sheet.
            auto *plan = card->findChild<AgentTextView *>();
            QVERIFY(plan && plan->isVisible());
            QCOMPARE(plan->markdown(), kept);
            QVERIFY(card->findChildren<ui::ShowAllButton *>().isEmpty());
            MainWindow *window = m_app->mainWindow();
            QVERIFY(window->rect().contains(plan->mapTo(window, QPoint(0, 0))));
            quorvel::test::saveArtifact(window, QStringLiteral("oversized-prompt-plan"));
            m_state->presentation().setShowsCommandCenter(false);
            return;
        }
        // The card shows the text's first lines, on screen.
        QPointer<ui::TextExcerpt> excerpt;
        for (ui::TextExcerpt *e : card->findChildren<ui::TextExcerpt *>())
            if (e->text() == kept)
                excerpt = e;
        QVERIFY2(excerpt, "no view of the card holds the whole text as the start of a cut one");
        QVERIFY(excerpt->isVisible() && excerpt->isCut());
        const qsizetype lineEnd = text.indexOf(u'\n');
        const QString firstLine = text.left(std::min<qsizetype>(lineEnd < 0 ? text.size() : lineEnd, 1000));
        QVERIFY(excerpt->shownText().startsWith(firstLine));
        QVERIFY(excerpt->shownText().size() < 10000);
        MainWindow *window = m_app->mainWindow();
        QWidget *lines = excerpt->firstLines();
        const QRect onScreen(lines->mapTo(window, QPoint(0, 0)), lines->size());
        QVERIFY2(window->rect().contains(onScreen.topLeft()) && onScreen.height() >= lines->fontMetrics().lineSpacing(),
                 qPrintable(QStringLiteral("the first lines lie at %1,%2 %3x%4").arg(onScreen.x()).arg(onScreen.y()).arg(onScreen.width()).arg(onScreen.height())));
        if (QLabel *label = excerpt->label()) {
            QCOMPARE(label->text(), excerpt->shownText());
            QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                     qPrintable(QStringLiteral("%1 high of the %2 its lines take").arg(label->height()).arg(label->heightForWidth(label->width()))));
        }
        quorvel::test::saveArtifact(window, QStringLiteral("oversized-prompt-") + field);

        // The whole is one press away, by the mouse or the keyboard.
        ui::ShowAllButton *more = excerpt->showAllButton();
        QVERIFY(more && more->isVisible());
        QVERIFY(!more->accessibleName().isEmpty());
        QVERIFY(more->text().startsWith(QStringLiteral("Show all ")));
        ::test::StallWatch opening;
        opening.start();
        if (byKey) {
            // Tab reaches it from the card.
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
            card->setFocus(Qt::OtherFocusReason);
            QStringList passed;
            for (int i = 0; i < 12 && !more->hasFocus(); ++i) {
                QWidget *at = QApplication::focusWidget();
                QVERIFY2(at, qPrintable(passed.join(QStringLiteral(", "))));
                passed << (at ? QString::fromLatin1(at->metaObject()->className()) + u':' + at->objectName() : QStringLiteral("none"));
                QTest::keyClick(at, Qt::Key_Tab);
            }
            QVERIFY2(more->hasFocus(), qPrintable(passed.join(QStringLiteral(", "))));
            QTest::keyClick(more, Qt::Key_Return);
        } else {
            QTest::mouseClick(more, Qt::LeftButton, {}, more->rect().center());
        }
        QVERIFY(QTest::qWaitFor([&] { return excerpt && excerpt->sheet() && excerpt->sheet()->isVisible(); }, 10000));
        const QPointer<ui::FullTextSheet> sheet = excerpt->sheet();
        QTest::qWait(500);
        QPlainTextEdit *view = sheet->textView();
        QCOMPARE(sheet->windowTitle(), title);
        QCOMPARE(view->accessibleName(), title);
        QCOMPARE(view->accessibleName(), title);
        // To the end with the keyboard: the last line is in the viewport.
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QTest::qWait(300);
        opening.stop();
        QVERIFY2(opening.probesBusyOver(250) == 0, qPrintable(opening.busyWords("opening the whole")));
        const QTextBlock last = view->document()->lastBlock();
        QVERIFY(!last.text().isEmpty());
        QVERIFY(kept.mid(kept.lastIndexOf(u'\n') + 1).endsWith(last.text()));
        QCOMPARE(view->textCursor().block().blockNumber(), last.blockNumber());
        QVERIFY(view->viewport()->rect().contains(view->cursorRect()));
        // All of it copies whole.
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(QGuiApplication::clipboard()->text() == kept);
        // Escape closes the sheet; the card stays.
        QTest::keyClick(view, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !sheet || !sheet->isVisible(); }, 5000));
        QVERIFY(card && card->isVisible());
        m_state->presentation().setShowsCommandCenter(false);
    }

    // The typed command center thread's answer of a megabyte: the page draws it whole, and
    // the window keeps answering.
    void threadEntryIsDrawnWhole()
    {
        const QString text = megabyteOfLines(QStringLiteral("Session %1 is **working** on the `checkout` page and needs nothing."),
                                             QStringLiteral("That is every session."));
        m_state->presentation().setShowsCommandCenter(true);
        MainWindow *window = m_app->mainWindow();
        CommandCenterPage *page = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            for (CommandCenterPage *p : window->findChildren<CommandCenterPage *>())
                if (p->isVisible() && p->composer())
                    page = p;
            return page != nullptr;
        }, 20000));
        const QJsonObject entryFrame {{QStringLiteral("type"), QStringLiteral("talk.entry")},
                                      {QStringLiteral("entry"), QJsonObject {{QStringLiteral("id"), QStringLiteral("long-answer")},
                                                                             {QStringLiteral("at"), wireDate(5)},
                                                                             {QStringLiteral("kind"), QStringLiteral("it")},
                                                                             {QStringLiteral("text"), text}}}};
        const QByteArray frames = QJsonDocument(QJsonObject {{QStringLiteral("frames"), QJsonArray {entryFrame}}}).toJson(QJsonDocument::Compact);
        ::test::StallWatch watch;
        watch.start();
        QCOMPARE(post(QStringLiteral("/test/push"), frames), 200);
        QPointer<AgentTextView> markdown;
        QVERIFY(QTest::qWaitFor([&] {
            for (AgentTextView *v : page->findChildren<AgentTextView *>(QStringLiteral("talk-typed-it-text")))
                if (v->isVisible() && v->markdown().startsWith(text.left(1000)))
                    markdown = v;
            return markdown != nullptr;
        }, 20000));
        QTest::qWait(1500);
        watch.stop();
        QVERIFY(watch.probes() > 0);
        QVERIFY2(watch.probesBusyOver(250) == 0, qPrintable(watch.busyWords()));

        // As much as the link keeps of one text, drawn as the agent wrote it: no first lines
        // and no sheet.
        QString kept = text;
        LinkBudget::capText(kept);
        QVERIFY(markdown && markdown->isVisible());
        QCOMPARE(markdown->markdown(), kept);
        QVERIFY(markdown->parentWidget()->findChildren<ui::ShowAllButton *>().isEmpty());
        quorvel::test::saveArtifact(window, QStringLiteral("oversized-thread-entry"));
        m_state->presentation().setShowsCommandCenter(false);
    }

    // A reviewer's comment of a megabyte on the published plan: the open thread lays out its
    // first lines, and the whole is one press away.
    void commentShowsItsFirstLines()
    {
        QVERIFY(serve(plannedRecord(), QJsonArray {entry(QStringLiteral("asked"), QStringLiteral("Plan the login"), 300)}));
        const std::optional<PublishedLink> plan = quorvel::test::publishPlan(link()->client<MacPublishing>(), QStringLiteral("planned"));
        QVERIFY(plan);
        const QString text = megabyteOfLines(QStringLiteral("Line %1 of the form should say what the field is for."),
                                             QStringLiteral("That is all from me."));

        ::test::StallWatch watch;
        watch.start();
        const quorvel::test::Posted posted = quorvel::test::postComment(
            plan->url, quorvel::test::reviewerComment(QStringLiteral("Pat"), text, quorvel::test::passageAnchor(QStringLiteral("Build the form"), 3)));
        QCOMPARE(posted.status, 201);
        const QString thread = posted.body.value(QLatin1String("thread")).toString();
        QVERIFY(!thread.isEmpty());
        // Opened as a click on its notification opens it: the plan, its column, the thread.
        QVERIFY(QTest::qWaitFor([&] {
            m_state->comments()->openCommentThread(plan->token, thread);
            QTest::qWait(200);
            for (views::CommentMessage *m : m_app->mainWindow()->findChildren<views::CommentMessage *>())
                if (m->isVisible() && text.startsWith(m->comment().text.left(1000)))
                    return true;
            return false;
        }, 30000));
        QTest::qWait(1500);
        watch.stop();
        QVERIFY(watch.probes() > 0);
        QVERIFY2(watch.probesBusyOver(250) == 0, qPrintable(watch.busyWords()));

        MainWindow *window = m_app->mainWindow();
        QPointer<ui::TextExcerpt> excerpt;
        for (ui::TextExcerpt *e : window->findChildren<ui::TextExcerpt *>())
            if (e->isVisible() && e->text().size() > 1000 && text.startsWith(e->text().left(1000)))
                excerpt = e;
        QVERIFY2(excerpt, "no view of the thread holds the comment as the start of a cut one");
        const QString kept = excerpt->text();
        QVERIFY(excerpt->isCut());
        QVERIFY(excerpt->shownText().startsWith(text.left(text.indexOf(u'\n'))));
        QVERIFY(excerpt->shownText().size() < 10000);
        auto *words = qobject_cast<QLabel *>(excerpt->firstLines());
        QVERIFY(words && words->isVisible());
        QCOMPARE(words->text(), excerpt->shownText());
        // As tall as its lines laid out at its width: none of them is cut off.
        QVERIFY2(words->height() >= words->heightForWidth(words->width()),
                 qPrintable(QStringLiteral("%1 high of the %2 its lines take").arg(words->height()).arg(words->heightForWidth(words->width()))));
        const QRect onScreen(words->mapTo(window, QPoint(0, 0)), words->size());
        QVERIFY(window->rect().contains(onScreen.topLeft()));
        quorvel::test::saveArtifact(window, QStringLiteral("oversized-comment"));

        // By the keyboard: the button takes the focus and Space opens the whole.
        ui::ShowAllButton *more = excerpt->showAllButton();
        QVERIFY(more && more->isVisible());
        ::test::StallWatch opening;
        opening.start();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        more->setFocus(Qt::TabFocusReason);
        QVERIFY(more->hasFocus());
        QTest::keyClick(more, Qt::Key_Space);
        QVERIFY(QTest::qWaitFor([&] { return excerpt && excerpt->sheet() && excerpt->sheet()->isVisible(); }, 10000));
        const QPointer<ui::FullTextSheet> sheet = excerpt->sheet();
        QPlainTextEdit *view = sheet->textView();
        QCOMPARE(sheet->windowTitle(), QStringLiteral("Comment"));
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QTest::qWait(300);
        opening.stop();
        QVERIFY2(opening.probesBusyOver(250) == 0, qPrintable(opening.busyWords("opening the whole")));
        QCOMPARE(view->document()->lastBlock().text(), kept.mid(kept.lastIndexOf(u'\n') + 1));
        QCOMPARE(view->textCursor().block().blockNumber(), view->document()->lastBlock().blockNumber());
        QVERIFY(view->viewport()->rect().contains(view->cursorRect()));
        QTest::keyClick(view, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !sheet || !sheet->isVisible(); }, 5000));
        m_state->comments()->setCommentsColumnShown({});
    }

    void windowKeepsAnswering_data()
    {
        QTest::addColumn<QString>("field");   // the session field that is long, or "said"
        QTest::addColumn<QString>("text");    // that field's value, or the agent's answer
        QTest::addColumn<QString>("code");    // the code block the answer holds, if any

        QTest::newRow("100,000-character title") << "title" << repeated(QStringLiteral("Title words "), 8334).left(100000) << QString();
        QTest::newRow("100,000-character last line") << "lastLine" << repeated(QStringLiteral("output "), 14286).left(100000) << QString();
        QTest::newRow("100,000-character summary") << "summary" << repeated(QStringLiteral("summary "), 12500) << QString();
        QTest::newRow("20,000-row table") << "said" << table(20000) << QString();
        const QString lines = codeLines(200000);
        QTest::newRow("200,000-line code block") << "said" << QStringLiteral("```\n") + lines + QStringLiteral("\n```") << lines;
        QTest::newRow("run of > ") << "said" << repeated(QStringLiteral("> "), 25000) << QString();
        QTest::newRow("run of backticks") << "said" << repeated(QStringLiteral("`"), 50000) << QString();
        const QString json = minifiedJson();
        QTest::newRow("438 KB one-line JSON") << "said" << QStringLiteral("```json\n") + json + QStringLiteral("\n```") << json;
        QTest::newRow("run of *") << "said" << repeated(QStringLiteral("*"), 50000) << QString();
        QTest::newRow("run of **") << "said" << repeated(QStringLiteral("**"), 25000) << QString();
        QTest::newRow("run of [") << "said" << repeated(QStringLiteral("["), 50000) << QString();
        QTest::newRow("run of #") << "said" << repeated(QStringLiteral("#"), 50000) << QString();
        QTest::newRow("run of - ") << "said" << repeated(QStringLiteral("- "), 25000) << QString();
        QTest::newRow("50,000 combining accents") << "said" << QStringLiteral("e") + repeated(QString(QChar(0x0301)), 50000) << QString();
        QTest::newRow("100,000-character address") << "said"
            << QStringLiteral("See https://example.com/") + repeated(QStringLiteral("a"), 100000) << QString();
        QTest::newRow("1 MB of paragraphs") << "said"
            << megabyteOfLines(QStringLiteral("Paragraph %1 says what the agent did in that step.\n"), QStringLiteral("The end.")) << QString();
        QTest::newRow("1 MB of lines") << "said"
            << megabyteOfLines(QStringLiteral("Line %1 says what the agent did in that step."), QStringLiteral("The end.")) << QString();
    }

    void windowKeepsAnswering()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, code);

        const QString id = QStringLiteral("long-%1").arg(++m_served);
        QJsonObject record = sessionRecord(id);
        QJsonArray activity {entry(QStringLiteral("asked"), QStringLiteral("Show it"), 300)};
        if (field == QLatin1String("said"))
            activity.append(entry(QStringLiteral("said"), text, 240));
        else
            record.insert(field, text);

        // Watched from before the long text is served until it is shown and settled.
        ::test::StallWatch watch;
        QVERIFY(serve(record, activity, &watch));
        MainWindow *window = m_app->mainWindow();
        if (!code.isEmpty())
            QVERIFY(QTest::qWaitFor([&] {
                for (CodeBlockView *block : window->findChildren<CodeBlockView *>())
                    if (block->isVisible())
                        return true;
                return false;
            }, 20000));
        QTest::qWait(1500);
        watch.stop();

        QVERIFY(watch.probes() > 0);
        QVERIFY2(watch.probesBusyOver(100) == 0, qPrintable(watch.busyWords()));
        QVERIFY(shownPane(id));

        // A long table shows a page of rows, and each press of its control one page more.
        QList<AgentTableView *> tables;
        for (AgentTableView *t : window->findChildren<AgentTableView *>())
            if (t->isVisible() && t->table().rows.size() > AgentTableView::rowPage)
                tables << t;
        if (field == QLatin1String("said") && text.startsWith(u'|')) {
            QCOMPARE(tables.size(), 1);
            const QPointer<AgentTableView> shown = tables.first();
            // The rows whole within what the link kept of the entry (all 20,000 when it kept all);
            // the one cut short at the end may count as a row or not.
            QString kept = text;
            LinkBudget::capText(kept);
            const qsizetype whole = kept.count(u'\n') - 2;
            QVERIFY2(shown->table().rows.size() >= whole && shown->table().rows.size() <= whole + 1,
                     qPrintable(QStringLiteral("%1 rows of the %2 kept whole").arg(shown->table().rows.size()).arg(whole)));
            QVERIFY(whole > 2 * AgentTableView::rowPage);
            QCOMPARE(shown->shownRows(), AgentTableView::rowPage);
            QVERIFY(shown->moreButton() && shown->moreButton()->isVisible());
            QCOMPARE(shown->moreButton()->text(), QStringLiteral("Show 100 more rows"));
            ::test::StallWatch press;
            press.start();
            shown->moreButton()->click();
            QTest::qWait(1000);
            press.stop();
            // The press lays out the rows shown so far, two pages of cells, which itself costs
            // up to about 100 ms of CPU here when the machine is busy; laying out all 20,000 rows
            // would take seconds. So the bound is a quarter of a second, where a click starts to
            // feel stuck, and the page count below shows that only one page was added.
            QVERIFY2(press.probesBusyOver(250) == 0, qPrintable(press.busyWords()));
            QVERIFY(shown);
            QCOMPARE(shown->shownRows(), 2 * AgentTableView::rowPage);
        } else {
            QVERIFY(tables.isEmpty());
        }
        const QPointer<PaneView> pane = shownPane(id);
        QVERIFY(pane);

        // The stored values are whole up to what the link keeps of one text (a line's worth for
        // a session's one-line fields), the rest cut with its full length noted.
        const auto keptOf = [](QString whole, qsizetype most) {
            LinkBudget::capText(whole, most);
            return whole;
        };
        const QString keptLine = keptOf(text, LinkBudget::kMaxLineChars);
        const std::optional<Session> stored = link()->session(id);
        QVERIFY(stored);
        if (field == QLatin1String("title"))
            QCOMPARE(stored->title.value_or(QString()), keptLine);
        if (field == QLatin1String("lastLine"))
            QCOMPARE(stored->lastLine, keptLine);
        if (field == QLatin1String("summary"))
            QCOMPARE(stored->summary.value_or(QString()), keptLine);
        const QString keptSaid = keptOf(text, LinkBudget::kMaxTextChars);
        if (field == QLatin1String("said"))
            QCOMPARE(link()->activity().at(id).entries.back().text, keptSaid);

        // A long title is whole where it is kept and short where it is drawn.
        if (field == QLatin1String("title")) {
            const QPointer<PaneLabel> header = pane->header()->titleLabel();
            QVERIFY(header);
            QCOMPARE(header->text(), keptLine);
            QVERIFY(header->shownText().size() < 1000);
            QVERIFY(header->shownText().endsWith(QChar(0x2026)));
            const QPointer<SidebarRow> row = sidebarRow(id);
            QVERIFY(row);
            QCOMPARE(row->session().title.value_or(QString()), keptLine);
            QVERIFY(row->shownTitle().size() < 1000);
            QVERIFY(row->shownTitle().endsWith(QChar(0x2026)));
        }

        // An entry of thousands of paragraphs shows every one of them: the feed scrolled to
        // its end shows the last.
        if (QByteArray(QTest::currentDataTag()) == "1 MB of paragraphs") {
            QVERIFY(pane->findChildren<ui::ShowAllButton *>().isEmpty());
            QPointer<ActivityText> answer;
            const QString kept = link()->activity().at(id).entries.back().text;
            for (ActivityText *t : pane->findChildren<ActivityText *>())
                if (t->markdown() == kept)
                    answer = t;
            QVERIFY(answer);
            QVERIFY(answer->blockCount() > 1000);
            QScrollBar *bar = pane->feedScroller()->verticalScrollBar();
            bar->setValue(0);
            QTest::qWait(100);
            bar->setValue(bar->maximum());
            QTest::qWait(300);
            const QList<QWidget *> made = answer->blockViews();
            QVERIFY(!made.isEmpty() && made.size() < 200);
            auto *last = qobject_cast<ui::SelectablePieceView *>(made.last());
            QVERIFY(last && last->isVisible());
            QCOMPARE(last->string(), kept.mid(kept.lastIndexOf(QStringLiteral("\n\n")) + 2));
            QVERIFY(pane->feedScroller()->viewport()->rect().contains(last->mapTo(pane->feedScroller()->viewport(), QPoint(0, 0))));
        }

        // A paragraph too long to style in the feed shows its first part, and the whole is a
        // click away, to its last line.
        if (QByteArray(QTest::currentDataTag()) == "1 MB of lines") {
            QPointer<ui::ShowAllButton> more;
            for (ui::ShowAllButton *b : pane->findChildren<ui::ShowAllButton *>())
                if (b->isVisible())
                    more = b;
            QVERIFY(more);
            const QString kept = link()->activity().at(id).entries.back().text;
            ::test::StallWatch opening;
            opening.start();
            QTest::mouseClick(more, Qt::LeftButton, {}, more->rect().center());
            QVERIFY(QTest::qWaitFor([&] { return more && more->sheet() && more->sheet()->isVisible(); }, 10000));
            const QPointer<ui::FullTextSheet> sheet = more->sheet();
            QPlainTextEdit *view = sheet->textView();
            QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
            QTest::qWait(300);
            opening.stop();
            QVERIFY2(opening.probesBusyOver(250) == 0, qPrintable(opening.busyWords("opening the whole")));
            QCOMPARE(view->document()->lastBlock().text(), kept.mid(kept.lastIndexOf(u'\n') + 1));
            QVERIFY(view->viewport()->rect().contains(view->cursorRect()));
            QTest::keyClick(view, Qt::Key_Escape);
            QVERIFY(QTest::qWaitFor([&] { return !sheet || !sheet->isVisible(); }, 5000));
        }

        // A copied code block gives all of the code the link kept: the whole block, or, where the
        // entry was cut, all after its opening fence.
        if (!code.isEmpty()) {
            if (keptSaid != text)
                code = keptSaid.mid(keptSaid.indexOf(u'\n') + 1);
            QPointer<CodeBlockView> block;
            for (CodeBlockView *b : window->findChildren<CodeBlockView *>())
                if (b->code() == code)
                    block = b;
            QVERIFY(block);
            // A line past the display limit is shown only in part; the copy is whole.
            if (block->codePiece()->isCut()) {
                QVERIFY(block->codePiece()->length() < code.size());
                QVERIFY(code.startsWith(block->codePiece()->string()));
            } else {
                QCOMPARE(block->codePiece()->string(), code);
            }
            CodeCopyButton button(block->code(), block->compact());
            button.click();
            QCOMPARE(QGuiApplication::clipboard()->text(), code);
        }
    }
};

QTEST_MAIN(TestOversizedWindow)
#include "test_oversized_window.moc"
