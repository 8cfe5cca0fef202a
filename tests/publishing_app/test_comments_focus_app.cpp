// The keyboard's gold ring after clicks in a canvas's comments column, in the assembled
// application against the stand-in: a reply sent with its button, a thread resolved and one sent
// to chat, and clicks all over the column, leave no ring anywhere in the window, in particular not
// on the sidebar's recent conversations folder row, since no key moved the focus. The header's
// comments badge names every button it holds.

#include "PublishedCanvasApp.h"

#include "Features/Canvas/Model/Canvas.h"
#include "Features/Comments/Views/CommentThreadRow.h"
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

class TestCommentsFocusApp : public QObject {
    Q_OBJECT

    PublishedCanvasApp m_app;

    QWidget *window() const { return m_app.window(); }
    CanvasPane *pane() const { return m_app.pane(); }
    QPushButton *folderRow() const
    {
        for (QPushButton *b : window()->findChildren<QPushButton *>(u"RecentConversationsFolder"_s))
            if (b->isVisible())
                return b;
        return nullptr;
    }
    static void click(QWidget *w, QPoint at) { PublishedCanvasApp::click(w, at); }
    static void click(QWidget *w) { PublishedCanvasApp::click(w); }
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
        // Past conversations in two folders: the sidebar lists them under their folders' rows.
        QJsonArray conversations;
        for (int i = 0; i < 4; ++i)
            conversations.append(QJsonObject {{u"id"_s, u"conv-%1"_s.arg(i)}, {u"agent"_s, u"claude"_s},
                                              {u"cwd"_s, i < 2 ? u"/home/ada/web-shop"_s : u"/home/ada/docs"_s},
                                              {u"title"_s, u"Conversation %1"_s.arg(i)}, {u"lastPrompt"_s, u"Go on."_s},
                                              {u"updatedAt"_s, u"now-5m"_s}});
        CANVAS_STEP(m_app.open({.boards = {{u"R1 A.html"_s, u"A"_s}},
                                .more = {{u"launcher"_s, QJsonObject {{u"conversations"_s, conversations}}}},
                                .size = QSize(1600, 950)}));
        QTRY_VERIFY_WITH_TIMEOUT(folderRow(), 10000);

        // The canvas published, and reviewers' comments on its board.
        CANVAS_STEP(m_app.publish());
        CANVAS_STEP(m_app.closePopover());
        std::vector<PublishedCanvasApp::Comment> comments;
        for (const QString &words : {u"Make the logo bigger"_s, u"The title wraps"_s, u"Darker ground"_s})
            comments.push_back({u"Ann"_s, words, u"R1 A.html"_s});
        CANVAS_STEP(m_app.postComments(comments));
        CANVAS_STEP(m_app.openComments(3));
    }
    void cleanupTestCase() { m_app.stop(); }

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
