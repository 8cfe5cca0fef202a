// A published canvas's comment sent to chat stays with its canvas, in the assembled application
// against the stand-in service: after Send to Chat from the first canvas's comments, bringing
// a second canvas of the group to the front leaves the composer's canvas chip naming the
// first canvas, and the prompt sent next designs on the first canvas's folder. A comment whose
// canvas's tab was closed brings that canvas back rather than naming the one in front. The
// Published Links sheet names the published canvas as its tab does.

#include "PublishedCanvasApp.h"

#include "App/CanvasController.h"
#include "App/Presentation.h"
#include "App/CommentsController.h"
#include "Features/Canvas/Model/Canvas.h"
#include "Features/Comments/Views/CommentThreadRow.h"
#include "Features/Composer/Views/CanvasChips.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Typography.h"

#include <QPointer>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quorvel;
using namespace quorvel::test;

class TestCanvasCommentChatApp : public QObject {
    Q_OBJECT

    static inline const QString &kGroup = PublishedCanvasApp::kGroup;
    static inline const ToolTab &kShared = PublishedCanvasApp::kCanvas;

    PublishedCanvasApp m_app;
    std::optional<ToolTab> m_second;

    Application *state() const { return m_app.state(); }
    QWidget *window() const { return m_app.window(); }
    CanvasPane *pane() const { return m_app.pane(); }
    QString canvasFolder() const { return m_app.canvasFolder(); }
    views::PaneComposer *composer() const
    {
        for (views::PaneComposer *c : window()->findChildren<views::PaneComposer *>())
            if (c->isVisible() && c->sessionId() == QLatin1String("a"))
                return c;
        return nullptr;
    }
    static void click(QWidget *w, QPoint at) { PublishedCanvasApp::click(w, at); }
    // The canvas's tab in the strip, clicked: the canvas comes to the front.
    void bringToFront(const ToolTab &tab)
    {
        QTRY_VERIFY(m_app.tabView(tab));
        ToolTabView *view = m_app.tabView(tab);
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(12, static_cast<QWidget *>(view)->height() / 2));
        QTRY_VERIFY(pane() && m_app.frontTab() == tab);
    }
    QString canvasName(const ToolTab &tab) const { return state()->canvases()->canvasName(kGroup, tab); }

public:
    static void initMain() { Canvas::registerScheme(); }

private slots:
    void initTestCase()
    {
        // The first canvas published with the mouse, and a reviewer's comment on its board.
        CANVAS_STEP(m_app.open({.boards = {{u"R1 A.html"_s, u"A"_s}}, .size = QSize(1600, 950)}));
        CANVAS_STEP(m_app.publish());
        CANVAS_STEP(m_app.closePopover());
        QTRY_VERIFY(!QApplication::activePopupWidget());
        CANVAS_STEP(m_app.postComments({{u"Ann"_s, u"Make the logo bigger"_s, u"R1 A.html"_s}}));

        // A second canvas of the group, in front.
        m_second = state()->canvases()->addCanvas(kGroup);
        QVERIFY(m_second && m_second->canvasId());
        QTRY_VERIFY_WITH_TIMEOUT(pane() && m_app.frontTab() == *m_second, 20000);
        QVERIFY2(canvasName(*m_second) != canvasName(kShared), qPrintable(canvasName(kShared)));
    }
    void cleanupTestCase() { m_app.stop(); }

    void theChipStaysWithTheCommentsCanvas()
    {
        bringToFront(kShared);
        // The comments column of the first canvas, its thread opened, Send to Chat.
        CANVAS_STEP(m_app.openComments(1));
        views::CommentThreadRow *row = pane()->commentsSlot()->column()->rows().front();
        if (!row->inputs().isOpen)
            click(row, QPoint(row->width() / 2, 12));
        QTRY_VERIFY(row->sendToChatButton() && row->sendToChatButton()->isVisible() && row->sendToChatButton()->isEnabled());
        click(row->sendToChatButton(), row->sendToChatButton()->rect().center());

        views::PaneComposer *c = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((c = composer()) && c->canvasChip() && c->canvasChip()->isVisible(), 10000);
        QCOMPARE(c->canvasChip()->name(), canvasName(kShared));
        QTRY_COMPARE(c->shareChips().size(), std::size_t(1));

        // The other canvas in front: the chip still names the comment's canvas.
        bringToFront(*m_second);
        QTest::qWait(200);
        QTRY_VERIFY(c->canvasChip() && c->canvasChip()->isVisible());
        QCOMPARE(c->canvasChip()->name(), canvasName(kShared));
        QCOMPARE(c->shareChips().size(), std::size_t(1));

        // The prompt sent now designs on the comment's canvas, under its name.
        m_app.running()->forgetFrames();
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        // The canvas page, in front, may hold the window's keyboard: the keys go to the field.
        click(c->textField(), c->textField()->rect().center());
        QTest::keyClicks(c->textField(), u"Do it"_s);
        QCOMPARE(c->textField()->toPlainText(), u"Do it"_s);
        QTest::keyClick(c->textField(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(m_app.running()->framesFor(u"input"_s, u"a"_s), 1, 10000);
        const QString secondFolder = canvasFolder() + u"/"_s + kGroup + u"/"_s + *m_second->canvasId();
        for (const QJsonValue &v : m_app.running()->receivedFrames()) {
            const QJsonObject f = v.toObject();
            if (f.value(QLatin1String("type")) != QLatin1String("input"))
                continue;
            const QString sent = f.value(QLatin1String("text")).toString();
            QVERIFY2(sent.contains(canvasFolder()) && !sent.contains(secondFolder), qPrintable(sent));
            QVERIFY2(sent.contains(canvasName(kShared)), qPrintable(sent));
        }
        // The design is drawn where the person sees it: the comment's canvas is in front again.
        QTRY_VERIFY(pane() && m_app.frontTab() == kShared);
    }

    // The comment's canvas is the second one, and its tab is closed before the prompt goes: the
    // chip names that canvas, the prompt designs on its folder alone, and its tab is back.
    void aClosedCanvasOfTheCommentComesBack()
    {
        bringToFront(kShared);
        CANVAS_STEP(m_app.openComments(1));
        views::CommentThreadRow *row = pane()->commentsSlot()->column()->rows().front();
        if (!row->inputs().isOpen)
            click(row, QPoint(row->width() / 2, 12));
        QTRY_VERIFY(row->sendToChatButton() && row->sendToChatButton()->isVisible() && row->sendToChatButton()->isEnabled());
        click(row->sendToChatButton(), row->sendToChatButton()->rect().center());
        views::PaneComposer *c = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((c = composer()) && c->canvasChip() && c->canvasChip()->isVisible(), 10000);
        QTRY_COMPARE(c->shareChips().size(), std::size_t(1));

        // The queued comment as if written on the second canvas, whose tab is then closed with
        // its close button.
        const QString secondFolder = canvasFolder() + u"/"_s + kGroup + u"/"_s + *m_second->canvasId();
        state()->comments()->changeQueuedShareComments([&](auto &queued) {
            for (auto &entry : queued)
                for (QueuedShareComment &q : entry.second)
                    q.canvasFolder = secondFolder;
        });
        const QString secondName = canvasName(*m_second);
        bringToFront(*m_second);
        ToolTabView *view = m_app.tabView(*m_second);
        QTRY_VERIFY(view->closeButton() && view->closeButton()->isVisible());
        QTest::mouseClick(view->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!m_app.tabView(*m_second));
        QTRY_VERIFY(c->canvasChip() && c->canvasChip()->isVisible());
        QTRY_COMPARE(c->canvasChip()->name(), secondName);

        m_app.running()->forgetFrames();
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        click(c->textField(), c->textField()->rect().center());
        QTest::keyClicks(c->textField(), u"Again"_s);
        QTest::keyClick(c->textField(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(m_app.running()->framesFor(u"input"_s, u"a"_s), 1, 10000);
        for (const QJsonValue &v : m_app.running()->receivedFrames()) {
            const QJsonObject f = v.toObject();
            if (f.value(QLatin1String("type")) != QLatin1String("input"))
                continue;
            const QString sent = f.value(QLatin1String("text")).toString();
            // Every folder the prompt names is the second canvas's.
            QVERIFY2(sent.contains(secondFolder), qPrintable(sent));
            QVERIFY2(sent.count(canvasFolder()) == sent.count(secondFolder), qPrintable(sent));
            QVERIFY2(sent.contains(secondName), qPrintable(sent));
        }
        QTRY_VERIFY(m_app.tabView(*m_second));
        QTRY_VERIFY(pane() && m_app.frontTab() == *m_second);
    }

    // One canvas, one name: its row in Published Links reads as its tab.
    void publishedLinksNameTheCanvasAsItsTab()
    {
        const auto link = m_app.publishing()->link(canvasFolder());
        QVERIFY(link);
        state()->presentation().setShowingPublishedLinks(true);
        ui::ElidedLabel *title = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            for (QWidget *row : window()->findChildren<QWidget *>(u"row-"_s + link->token))
                if (row->isVisible())
                    title = row->findChild<ui::ElidedLabel *>(u"title"_s);
            return title != nullptr;
        }(), 10000);
        QVERIFY2(title->text() == canvasName(kShared), qPrintable(title->text() + u" beside the tab's "_s + canvasName(kShared)));
        state()->presentation().setShowingPublishedLinks(false);
    }
};

QTEST_MAIN(TestCanvasCommentChatApp)
#include "test_canvas_comment_chat_app.moc"
