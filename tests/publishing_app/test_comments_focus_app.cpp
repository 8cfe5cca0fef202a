// The keyboard's gold ring after clicks in a canvas's comments column, in the assembled
// application against the stand-in: a reply sent with its button, a thread resolved and one sent
// to chat, and clicks all over the column, leave no ring anywhere in the window, in particular not
// on the sidebar's recent conversations folder row, since no key moved the focus. The header's
// comments badge names every button it holds.

#include "../shell/RunningApp.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"
#include "tests/comments/CommentPeers.h"

#include "App/CanvasPane.h"
#include "Features/Canvas/Model/Canvas.h"
#include "Features/Comments/Views/CommentThreadRow.h"
#include "Features/Comments/Views/CommentsButton.h"
#include "Features/Comments/Views/CommentsColumn.h"
#include "Features/Comments/Views/CommentsColumnSlot.h"
#include "Features/Publishing/Model/MacPublishing.h"
#include "Features/Publishing/Views/PublishPopover.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/KeyboardFocusRing.h"
#include "UI/Typography.h"

#include <QAccessible>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kGroup = u"g"_s;
const ToolTab kCanvas {Tool::canvas, std::nullopt};

} // namespace

class TestCommentsFocusApp : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<RunningApp> m_running;
    QUrl m_share;

    Application *state() const { return m_running->state(); }
    QWidget *window() const { return m_running->window(); }
    QString project() const { return m_dir.filePath(u"project"_s); }
    QString canvasFolder() const { return project() + u"/.quorvel/canvas"_s; }
    CanvasPane *pane() const
    {
        for (CanvasPane *p : window()->findChildren<CanvasPane *>())
            if (p->isVisible())
                return p;
        return nullptr;
    }
    QPushButton *folderRow() const
    {
        for (QPushButton *b : window()->findChildren<QPushButton *>(u"RecentConversationsFolder"_s))
            if (b->isVisible())
                return b;
        return nullptr;
    }
    static void click(QWidget *w, QPoint at) { QTest::mouseClick(w, Qt::LeftButton, {}, at); }
    static void click(QWidget *w) { click(w, w->rect().center()); }
    // The first thread of the column, open.
    views::CommentThreadRow *openThread()
    {
        views::CommentsColumn *column = pane()->commentsSlot()->column();
        if (!column || column->rows().empty())
            return nullptr;
        views::CommentThreadRow *row = column->rows().front();
        if (!row->inputs().isOpen)
            click(row, QPoint(row->width() / 2, 12));
        return QTest::qWaitFor([row] { return row->inputs().isOpen; }) ? row : nullptr;
    }
    // Whether the ring, or the style's own focus frame, is drawn on anything now.
    QString ringShown() const
    {
        auto *ring = ui::KeyboardFocusRing::instance();
        if (ring && ring->isShowing())
            return u"the ring is drawn around "_s + QString::fromLatin1(ring->target()->metaObject()->className()) + u" '"_s
                   + ring->target()->objectName() + u"' \""_s + ring->target()->accessibleName() + u"\""_s;
        QWidget *focus = QApplication::focusWidget();
        if (focus && focus->window()->testAttribute(Qt::WA_KeyboardFocusChange))
            return u"the style draws its focus frame on "_s + QString::fromLatin1(focus->metaObject()->className()) + u" '"_s
                   + focus->objectName() + u"'"_s;
        return {};
    }

public:
    static void initMain() { Canvas::registerScheme(); }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(u"Quorvel"_s);
        ui::loadFonts();
        SettingsStore::standard()->remove(settings::groupBrowsers.key());
        QDir().mkpath(canvasFolder());
        QFile board(canvasFolder() + u"/R1 A.html"_s);
        QVERIFY(board.open(QIODevice::WriteOnly));
        board.write("<!doctype html><title>A</title><meta name=\"board\" content=\"400x300\"><h1>A</h1>");
        board.close();
        QDir().mkpath(m_dir.filePath(u"app"_s));
        m_running = std::make_unique<RunningApp>(m_dir.filePath(u"app"_s));
        QJsonObject a = standinSession(u"a"_s, u"idle"_s, kGroup);
        a.insert(u"cwd"_s, project());
        // Past conversations in two folders: the sidebar lists them under their folders' rows.
        QJsonArray conversations;
        for (int i = 0; i < 4; ++i)
            conversations.append(QJsonObject {{u"id"_s, u"conv-%1"_s.arg(i)}, {u"agent"_s, u"claude"_s},
                                              {u"cwd"_s, i < 2 ? u"/home/ada/web-shop"_s : u"/home/ada/docs"_s},
                                              {u"title"_s, u"Conversation %1"_s.arg(i)}, {u"lastPrompt"_s, u"Go on."_s},
                                              {u"updatedAt"_s, u"now-5m"_s}});
        QVERIFY(m_running->start({a}, std::nullopt, {{u"launcher"_s, QJsonObject {{u"conversations"_s, conversations}}}}));
        window()->resize(1600, 950);
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        state()->selection().setSelection(u"a"_s);
        state()->browsers()->show(kCanvas, kGroup);
        if (!state()->toolbox()->isMainToolboxOpen())
            state()->toolbox()->toggleToolbox();
        QTRY_VERIFY_WITH_TIMEOUT(pane() && pane()->publishButton() && pane()->publishButton()->isEnabled(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(folderRow(), 10000);

        // The canvas published, and reviewers' comments on its board.
        PublishButton *button = pane()->publishButton();
        click(button);
        QTRY_VERIFY(button->popover() && button->popover()->isVisible());
        ui::CapsuleButton *publish = nullptr;
        for (ui::CapsuleButton *b : button->popover()->findChildren<ui::CapsuleButton *>())
            if (b->text() == u"Publish"_s && b->isVisible())
                publish = b;
        QVERIFY(publish && publish->isEnabled());
        click(publish);
        MacPublishing *publishing = state()->links().localLink()->client<MacPublishing>();
        QTRY_VERIFY_WITH_TIMEOUT(publishing->link(canvasFolder()) && publishing->link(canvasFolder())->state == PublishState::live, 15000);
        QPointer<QWidget> popover = button->popover();
        QTest::keyClick(popover, Qt::Key_Escape);
        QTRY_VERIFY(!popover || !popover->isVisible());
        m_share = publishing->link(canvasFolder())->url;
        for (const QString &words : {u"Make the logo bigger"_s, u"The title wraps"_s, u"Darker ground"_s}) {
            const Posted posted = postComment(m_share, reviewerComment(u"Ann"_s, words,
                                                                        {{u"anchor"_s, QJsonObject {{u"kind"_s, u"board"_s}, {u"file"_s, u"R1 A.html"_s},
                                                                                                    {u"x"_s, 0.4}, {u"y"_s, 0.3}}}}));
            QCOMPARE(posted.status, 201);
        }
        QTRY_VERIFY_WITH_TIMEOUT(pane()->commentsButton() && pane()->commentsButton()->isPresent()
                                     && pane()->commentsButton()->openCount() == 3, 15000);
        click(pane()->commentsButton());
        QTRY_VERIFY(pane()->commentsSlot()->column() && pane()->commentsSlot()->column()->rows().size() == 3);
    }
    void cleanupTestCase()
    {
        deleteToolWindows();
        m_running.reset();
    }

    // The canvas header's comments badge: a screen reader names every button in it.
    void theBadgeNamesWhatItHolds()
    {
        views::CommentsButton *badge = pane()->commentsButton();
        QVERIFY(badge && badge->isVisible());
        QList<QAbstractButton *> buttons = badge->findChildren<QAbstractButton *>();
        buttons.prepend(badge);
        for (QAbstractButton *b : std::as_const(buttons)) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(b);
            QVERIFY(face);
            QVERIFY2(!face->text(QAccessible::Name).trimmed().isEmpty(), b->metaObject()->className());
        }
    }

    void clicksInTheColumnDrawNoRing_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("a reply sent with its button") << u"reply"_s;
        QTest::newRow("a thread sent to chat") << u"chat"_s;
        QTest::newRow("a thread resolved") << u"resolve"_s;
        QTest::newRow("clicks all over the column") << u"everywhere"_s;
    }
    void clicksInTheColumnDrawNoRing()
    {
        QFETCH(QString, route);
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        views::CommentThreadRow *row = openThread();
        QVERIFY(row);
        if (route == u"reply") {
            QTRY_VERIFY(row->showsReplyField() && row->replyField()->isVisible());
            click(row->replyField());
            QTest::keyClicks(row->replyField(), u"Done, have a look"_s);
            QTRY_VERIFY(row->sendButton() && row->sendButton()->isEnabled());
            click(row->sendButton());
            QTRY_VERIFY_WITH_TIMEOUT(!row->isSending(), 10000);
        } else if (route == u"chat") {
            QTRY_VERIFY(row->sendToChatButton() && row->sendToChatButton()->isVisible() && row->sendToChatButton()->isEnabled());
            click(row->sendToChatButton());
        } else if (route == u"resolve") {
            QTRY_VERIFY(row->dismissButton() && row->dismissButton()->isVisible());
            click(row->dismissButton());
        } else {
            // Pressed through the window, as the pointer presses: whatever lies under each point
            // of the column gets the click, its buttons, rows, fields and ground alike.
            views::CommentsColumn *column = pane()->commentsSlot()->column();
            const QPoint origin = column->mapTo(window(), QPoint());
            const QSize size = column->size();
            for (int y = 10; y < size.height(); y += 41)
                for (int x = 10; x < size.width(); x += 53) {
                    QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, origin + QPoint(x, y));
                    QTest::qWait(100);
                    // A menu or a question a click opened goes again.
                    while (QWidget *open = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::activeModalWidget()) {
                        open->close();
                        QTest::qWait(50);
                    }
                    if (!window()->isActiveWindow()) {
                        window()->activateWindow();
                        QVERIFY(QTest::qWaitForWindowActive(window()));
                    }
                    QVERIFY2(ringShown().isEmpty(), qPrintable(u"after a click at %1,%2 of the column: "_s.arg(x).arg(y) + ringShown()));
                }
        }
        QTest::qWait(500);
        QVERIFY2(ringShown().isEmpty(), qPrintable(ringShown()));
    }
};

QTEST_MAIN(TestCommentsFocusApp)
#include "test_comments_focus_app.moc"
