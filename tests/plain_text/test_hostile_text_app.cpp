// Text a service, a paired computer or a program controls, shown by the assembled application
// against the stand-in services: a picture of /dev/zero and a link to a local file in a
// session's title, last line, group name and folder, an error frame's message, a plan's folder,
// a reviewer's comment and name, a past conversation's title, the update feed's version and a
// paired computer's name. The application lives (Qt reads such a picture whole and aborts when
// the text is taken for markup), every label that carries one shows it as typed in plain text
// (the top row, the shelf panel, the terminal tab, the alert, the plan, comments, conversation),
// every tip that carries one reads as typed when the pointer rests on its widget, and nothing is
// opened: no URL reaches the desktop's handlers, not even after a click on the alert.

#include "UrlsOpened.h"
#include "App/Selection.h"
#include "../shell/RunningApp.h"
#include "App/ToolboxController.h"
#include "tests/comments/CommentPeers.h"

#include "App/ComputersController.h"
#include "App/ShelfPanel.h"
#include "App/WindowTopRow.h"
#include "Features/Comments/Views/CommentThreadRow.h"
#include "Features/Comments/Views/CommentsButton.h"
#include "Features/Comments/Views/CommentsColumn.h"
#include "Features/Comments/Views/CommentsColumnSlot.h"
#include "Features/Conversations/Views/ConversationDetail.h"
#include "Features/Plans/Views/PlanPane.h"
#include "Features/Sidebar/Views/SidebarCards.h"
#include "Features/Terminal/Views/TerminalPane.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "UI/Controls/ElidedLabel.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

namespace {

const QString kPicture = u"<img src=\"/dev/zero\">"_s;
const QString kLink = u"<a href=\"file:///etc/passwd\">x</a>"_s;
const QString kTitle = u"Title "_s + kPicture + kLink;
const QString kLastLine = kPicture + u" printed "_s + kLink;
const QString kGroup = u"Group "_s + kPicture;
const QString kFolder = u"/home/ada/"_s + kPicture;
const QString kMessage = kPicture + u" refused "_s + kLink;
const QString kReviewer = u"Ann "_s + kPicture;
const QString kComment = kPicture + u" see "_s + kLink;
const QString kComputer = u"Studio "_s + kPicture + kLink;
const QString kFar = u"standin-far"_s;
const QString kConversation = u"Conversation "_s + kPicture + kLink;
// The update feed's version: numbers first, so that it counts as newer.
const QString kVersion = u"99.0 "_s + kPicture;

// Every URL the application hands the desktop, for the schemes in these texts and the web's.
// What a label or tip puts on the screen for `text`: its words, once any markup is laid out.
QString shown(const QString &text, Qt::TextFormat format)
{
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    QTextDocument doc;
    doc.setHtml(text);
    return doc.toPlainText();
}

// The visible labels under `root` that carry one of the hostile texts, and where one does not
// show it as typed, what it shows.
QStringList hostileLabels(QWidget *root, int *count)
{
    QStringList wrong;
    for (QLabel *l : root->findChildren<QLabel *>()) {
        if (!l->isVisible() || !l->text().contains(u"/dev/zero"_s))
            continue;
        ++*count;
        const QString words = shown(l->text(), l->textFormat());
        if (!words.contains(kPicture) || l->textFormat() != Qt::PlainText)
            wrong << l->objectName() + u": "_s + words;
    }
    return wrong;
}

// A visible label under `root` that carries `needle`.
bool showsLabelWith(QWidget *root, const QString &needle)
{
    for (QLabel *l : root->findChildren<QLabel *>())
        if (l->isVisible() && l->text().contains(needle))
            return true;
    return false;
}

// Whether every tip hovered showed its text as typed.
bool tipsAsTyped(const QStringList &hovered)
{
    return hovered.filter(QStringLiteral("WRONG")).isEmpty();
}

// The tip that comes up where the pointer rests, through the application's tooltip timer.
QString tipAfterHovering(QWidget *widget, QPoint at)
{
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000))
        return u"(the last tip stayed)"_s;
    QTest::mouseMove(widget, at - QPoint(0, 4));
    QTest::mouseMove(widget, at);
    if (!QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000))
        return {};
    return QToolTip::text();
}

QMessageBox *shownAlert()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->objectName() == u"ToolProblemAlert"_s && box->isVisible())
            return box;
    return nullptr;
}

} // namespace

class TestHostileTextApp : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<RunningApp> m_running;
    std::unique_ptr<UrlsOpened> m_opened;
    std::unique_ptr<CannedHttp> m_feed;
    std::unique_ptr<Standin> m_far;

    Application *state() const { return m_running->state(); }

    // Every visible widget of the window whose tip carries a hostile text, hovered with the
    // pointer: the tip that comes up reads as typed. The classes hovered.
    QStringList hoverEveryTip()
    {
        QList<QPointer<QWidget>> tipped;
        for (QWidget *w : m_running->window()->findChildren<QWidget *>())
            if (w->isVisible() && w->toolTip().contains(u"/dev/zero"_s) && !w->rect().isEmpty())
                tipped << w;
        // Qt shows tips in the active window only.
        m_running->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(m_running->window()))
            return {u"WRONG the window is not active"_s};
        QStringList hovered;
        for (const QPointer<QWidget> &w : tipped) {
            if (!w || !w->isVisible())
                continue;
            const QString className = QString::fromLatin1(w->metaObject()->className());
            const QString tip = tipAfterHovering(w, QPoint(qMin(12, w->width() / 2), w->height() / 2));
            if (tip.isEmpty())
                continue; // a child with a tip of its own is under the pointer there
            const QString words = shown(tip, Qt::AutoText);
            if (!words.contains(u"/dev/zero"_s) || words.contains(u"&lt;"_s) || (!words.contains(kPicture) && tip.contains(u"&lt;img"_s)))
                hovered << u"WRONG "_s + className + u": "_s + words;
            else
                hovered << className;
        }
        QToolTip::hideText();
        return hovered;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_opened = std::make_unique<UrlsOpened>();
        QJsonObject session = standinSession(u"s1"_s, u"working"_s, kGroup);
        session.insert(u"name"_s, kTitle);
        session.insert(u"lastLine"_s, kLastLine);
        session.insert(u"cwd"_s, kFolder);
        session.insert(u"groupName"_s, kGroup);
        const QJsonObject conversation {{u"id"_s, u"conv-1"_s}, {u"cwd"_s, kFolder}, {u"title"_s, kConversation}, {u"updatedAt"_s, u"now-2h"_s},
                                        {u"agent"_s, u"claude"_s}};
        const QJsonObject history {{u"kind"_s, u"said"_s}, {u"text"_s, kLastLine}, {u"at"_s, u"now-2h"_s}};
        const QJsonObject launcher {{u"conversations"_s, QJsonArray {conversation}},
                                    {u"previews"_s, QJsonObject {{u"conv-1"_s, QJsonArray {history}}}}};
        m_feed = std::make_unique<CannedHttp>(
            200, QJsonDocument(QJsonObject {{u"version"_s, kVersion}, {u"page"_s, u"file:///etc/passwd"_s}}).toJson(QJsonDocument::Compact));
        // A plan in a folder whose name is the picture: the service names the folder.
        const QString plan = m_dir.path() + u"/"_s + kPicture + u"/PLAN.md"_s;
        QVERIFY(QDir().mkpath(QFileInfo(plan).absolutePath()));
        QFile planFile(plan);
        QVERIFY(planFile.open(QIODevice::WriteOnly));
        planFile.write((u"# Plan: "_s + kPicture + u"\n- one "_s + kLink + u"\n"_s).toUtf8());
        planFile.close();
        m_running = std::make_unique<RunningApp>(m_dir.path());
        m_running->adjust = [port = m_feed->port()](Application::Environment &environment) {
            environment.updateFeed = QUrl(u"http://127.0.0.1:%1/feed.json"_s.arg(port));
        };
        QVERIFY(m_running->start(QJsonArray {QJsonObject {{u"session"_s, session}, {u"planFile"_s, plan}}}, std::nullopt,
                                 {{u"launcher"_s, launcher}, {u"tokens"_s, QJsonArray {u"dev-token"_s}}}));
        m_running->window()->resize(1200, 800);
        QVERIFY(QTest::qWaitForWindowExposed(m_running->window()));
    }

    void theWindowShowsThePeersTextAsTyped()
    {
        state()->selection().select(u"s1"_s);
        // The group's panes show, under the group's name in the window's top row.
        auto *top = m_running->window()->findChild<SessionsTopRow *>();
        QVERIFY(top);
        QTRY_COMPARE(top->title(), kGroup);
        // The title draws its text itself, as typed, cut with an ellipsis where it must.
        auto *title = top->findChild<ui::ElidedLabel *>(u"SessionsTopRowTitle"_s);
        QVERIFY(title && title->isVisible());
        QCOMPARE(title->text(), kGroup);
        int count = 0;
        const QStringList wrong = hostileLabels(m_running->window(), &count);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
        QVERIFY(count > 0);
        // The group's name and the session's folder, at least, in tips.
        const QStringList hovered = hoverEveryTip();
        QVERIFY2(tipsAsTyped(hovered), qPrintable(hovered.join(u'\n')));
        QVERIFY2(hovered.contains(u"quorvel::SidebarGroupHeader"_s), qPrintable(hovered.join(u'\n')));
        QVERIFY2(hovered.contains(u"quorvel::PaneLabel"_s), qPrintable(hovered.join(u'\n')));
    }

    void theShelfPanelShowsTheLastLineAsTyped()
    {
        ShelfPanel panel(state());
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTRY_VERIFY(showsLabelWith(&panel, kLastLine));
        int count = 0;
        const QStringList wrong = hostileLabels(&panel, &count);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
        QVERIFY(count >= 2); // the title and the last line at least
        // Drawn, too: a picture taken for markup is read while the label lays out and paints.
        QVERIFY(!panel.grab().isNull());
    }

    void aTerminalTabShowsItsFolderAsTyped()
    {
        state()->selection().select(u"s1"_s);
        if (!state()->toolbox()->isToolboxShown())
            state()->toolbox()->toggleToolbox();
        QAction *newTerminal = m_running->menuItem(u"New Terminal"_s);
        QVERIFY(newTerminal && newTerminal->isEnabled());
        newTerminal->trigger();
        TerminalPane *pane = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            for (TerminalPane *p : m_running->window()->findChildren<TerminalPane *>())
                if (p->isVisible())
                    pane = p;
            return pane != nullptr;
        }(), 15000);
        QTRY_VERIFY(showsLabelWith(pane, u"/dev/zero"_s));
        int count = 0;
        const QStringList wrong = hostileLabels(m_running->window(), &count);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
        QVERIFY(!m_running->window()->grab().isNull());
        const QStringList hovered = hoverEveryTip();
        QVERIFY2(tipsAsTyped(hovered), qPrintable(hovered.join(u'\n')));
    }

    void aPlanShowsItsPathAsTyped()
    {
        state()->selection().select(u"s1"_s);
        m_running->service()->standin().control("POST", u"/test/plan"_s, {{u"sessionId"_s, u"s1"_s}, {u"planning"_s, true}});
        // The plan's tab, in the session's group's toolbox.
        const auto session = state()->links().localLink()->session(u"s1"_s);
        QVERIFY(session && session->group);
        state()->browsers()->show(ToolTab {Tool::plan, u"s1"_s}, *session->group);
        views::PlanPane *pane = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            for (views::PlanPane *p : m_running->window()->findChildren<views::PlanPane *>())
                if (p->isVisible())
                    pane = p;
            return pane != nullptr;
        }(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(pane->showsEditor(), 15000);
        int count = 0;
        const QStringList wrong = hostileLabels(m_running->window(), &count);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
        QVERIFY(!m_running->window()->grab().isNull());
        // The plan's path in its tip, hovered.
        bool pathTipped = false;
        for (QWidget *w : pane->findChildren<QWidget *>())
            pathTipped = pathTipped || (w->isVisible() && w->toolTip().contains(u"PLAN.md"_s));
        QVERIFY(pathTipped);
        const QStringList hovered = hoverEveryTip();
        QVERIFY2(tipsAsTyped(hovered), qPrintable(hovered.join(u'\n')));
    }

    void aReviewersCommentShowsAsTyped()
    {
        views::PlanPane *pane = nullptr;
        for (views::PlanPane *p : m_running->window()->findChildren<views::PlanPane *>())
            if (p->isVisible())
                pane = p;
        QVERIFY(pane);
        const auto plan = publishPlan(state()->links().localLink()->client<MacPublishing>(), u"s1"_s);
        QVERIFY(plan);
        const Posted posted = postComment(plan->url, reviewerComment(kReviewer, kComment, passageAnchor(u"one"_s, 2)));
        QCOMPARE(posted.status, 201);
        views::CommentsButton *button = pane->bar()->commentsButton();
        QTRY_VERIFY_WITH_TIMEOUT(button && button->isVisible() && button->openCount() == 1, 10000);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(pane->commentsSlot()->column() && pane->commentsSlot()->column()->isVisible());
        views::CommentsColumn *column = pane->commentsSlot()->column();
        QTRY_COMPARE(int(column->rows().size()), 1);
        const QString thread = column->rows().front()->inputs().thread.id;
        QTest::mouseClick(column->row(thread), Qt::LeftButton, {}, QPoint(20, 12));
        QTRY_VERIFY(column->row(thread)->inputs().isOpen);
        // The reviewer's words and name on screen, as typed.
        QTRY_VERIFY(showsLabelWith(column, kComment));
        int count = 0;
        const QStringList wrong = hostileLabels(m_running->window(), &count);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
        QVERIFY(!m_running->window()->grab().isNull());
        const QStringList hovered = hoverEveryTip();
        QVERIFY2(tipsAsTyped(hovered), qPrintable(hovered.join(u'\n')));
    }

    void aPastConversationShowsItsTitleAsTyped()
    {
        QWidget *row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            for (QWidget *r : m_running->window()->findChildren<QWidget *>(u"RecentConversationRow"_s))
                if (r->property("conversationId").toString() == u"conv-1"_s && r->isVisible())
                    row = r;
            return row != nullptr;
        }(), 10000);
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        ConversationDetail *detail = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((detail = m_running->window()->findChild<ConversationDetail *>()) && detail->isVisible()
                                     && detail->entries().has_value(), 10000);
        // The window's top row titles it.
        auto *top = m_running->window()->findChild<SessionsTopRow *>();
        QVERIFY(top);
        QTRY_COMPARE(top->title(), kConversation);
        // The title draws its text itself, as typed, cut with an ellipsis where it must.
        auto *title = top->findChild<ui::ElidedLabel *>(u"SessionsTopRowTitle"_s);
        QVERIFY(title && title->isVisible());
        QCOMPARE(title->text(), kConversation);
        int count = 0;
        const QStringList wrong = hostileLabels(m_running->window(), &count);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
        QVERIFY(count > 0);
        QVERIFY(!m_running->window()->grab().isNull());
    }

    void theUpdateFeedsVersionIsAnsweredAsTyped()
    {
        QTRY_VERIFY(m_feed->requests() >= 1);
        // The answer is a modal box with a loop of its own: read and closed from inside it.
        QString answer;
        QStringList formats;
        QTimer closer;
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                answer = box->text();
                for (QLabel *l : box->findChildren<QLabel *>())
                    if (l->textFormat() != Qt::PlainText || l->openExternalLinks())
                        formats << l->objectName();
                box->grab();
                box->done(0);
            }
        });
        closer.start();
        QAction *check = m_running->menuItem(u"Check for Updates\u2026"_s);
        QVERIFY(check && check->isEnabled());
        check->trigger();
        QTRY_COMPARE(answer, u"Quorvel "_s + kVersion + u" is out"_s);
        QCOMPARE(formats, QStringList {});
        int count = 0;
        const QStringList wrong = hostileLabels(m_running->window(), &count);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }

    // A paired computer names itself: its rail tile's tip, the sidebar and the shelf panel's
    // head show the name as typed.
    void aPairedComputersNameShowsAsTyped()
    {
        const QJsonObject script {{u"daemon"_s, QJsonObject {{u"id"_s, kFar}, {u"name"_s, kComputer}}},
                                  {u"tokens"_s, QJsonArray {u"dev-token"_s}},
                                  {u"sessions"_s, QJsonArray {QJsonObject {{u"session"_s, standinSession(u"f1"_s, u"idle"_s, u"gf"_s)}}}}};
        QVERIFY(QDir().mkpath(m_dir.path() + u"/far"_s));
        m_far = std::make_unique<Standin>(m_dir.path() + u"/far"_s);
        QVERIFY(m_far->start({QJsonDocument(script).toJson(QJsonDocument::Compact)}));
        state()->computers()->addComputer(m_far->record(kFar, kComputer));
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            MacLink *far = state()->computers()->remoteLink(kFar);
            return far && far->isConnected() && far->sessions().size() == 1;
        }(), 20000);
        QTRY_VERIFY([&] {
            for (QWidget *w : m_running->window()->findChildren<QWidget *>())
                if (w->isVisible() && w->toolTip().contains(u"Studio"_s))
                    return true;
            return false;
        }());
        int count = 0;
        QStringList wrong = hostileLabels(m_running->window(), &count);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
        const QStringList hovered = hoverEveryTip();
        QVERIFY2(tipsAsTyped(hovered), qPrintable(hovered.join(u'\n')));
        QVERIFY2(!hovered.filter(u"ComputerTileButton"_s).isEmpty(), qPrintable(hovered.join(u'\n')));

        ShelfPanel panel(state());
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        count = 0;
        wrong = hostileLabels(&panel, &count);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
        QVERIFY(!panel.grab().isNull());
    }

    // Last, since the refused End Session leaves its session closed here: End Session, refused
    // by the service in words of its own; they are alerted as typed.
    void anErrorFramesMessageIsAlertedAsTyped()
    {
        m_running->service()->standin().control("POST", u"/test/refuse"_s,
                                                {{u"types"_s, QJsonArray {u"session.kill"_s}}, {u"message"_s, kMessage}});
        QVERIFY(state()->links().localLink()->killSession(u"s1"_s));
        QMessageBox *alert = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((alert = shownAlert()), 10000);
        QCOMPARE(alert->informativeText(), kMessage);
        QLabel *text = nullptr;
        for (QLabel *l : alert->findChildren<QLabel *>()) {
            QCOMPARE(l->textFormat(), Qt::PlainText);
            QVERIFY(!l->openExternalLinks());
            if (l->text() == kMessage)
                text = l;
        }
        QVERIFY(text);
        QVERIFY(!alert->grab().isNull());
        // Where a link would be, a click opens nothing.
        QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(4, text->height() / 2));
        QTest::mouseClick(text, Qt::LeftButton, {}, text->rect().center());
        QCoreApplication::processEvents();
        QVERIFY(alert->isVisible());
        alert->reject();
        QTRY_VERIFY(!shownAlert());
        m_running->service()->standin().control("POST", u"/test/refuse"_s, {{u"types"_s, QJsonArray {}}});
    }

    void nothingWasOpened() { QVERIFY2(m_opened->urls.empty(), qPrintable(m_opened->urls.empty() ? QString() : m_opened->urls.front().toString())); }

    void cleanupTestCase()
    {
        if (m_running && m_running->state() && m_far)
            state()->computers()->removeComputer(kFar);
        m_running.reset();
        m_far.reset();
        m_opened.reset();
        m_feed.reset();
    }
};

QTEST_MAIN(TestHostileTextApp)
#include "test_hostile_text_app.moc"
