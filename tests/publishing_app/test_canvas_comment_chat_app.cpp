// A published canvas's comment sent to chat stays with its canvas, in the assembled application
// against the stand-in service: after Send to Chat from the first canvas's comments, bringing
// a second canvas of the group to the front leaves the composer's canvas chip naming the
// first canvas, and the prompt sent next designs on the first canvas's folder.

#include "../shell/RunningApp.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"
#include "tests/comments/CommentPeers.h"

#include "App/CanvasPane.h"
#include "App/CanvasController.h"
#include "Features/Canvas/Model/Canvas.h"
#include "Features/Comments/Views/CommentThreadRow.h"
#include "Features/Comments/Views/CommentsButton.h"
#include "Features/Comments/Views/CommentsColumn.h"
#include "Features/Comments/Views/CommentsColumnSlot.h"
#include "Features/Composer/Views/CanvasChips.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Publishing/Model/MacPublishing.h"
#include "Features/Publishing/Views/PublishPopover.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Views/ToolTabView.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Typography.h"

#include <QPointer>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kGroup = u"g"_s;
const ToolTab kShared {Tool::canvas, std::nullopt};

} // namespace

class TestCanvasCommentChatApp : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<RunningApp> m_running;
    std::optional<ToolTab> m_second;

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
    ToolTabView *tabView(const ToolTab &tab) const
    {
        for (ToolTabView *v : window()->findChildren<ToolTabView *>())
            if (v->tab() == tab && v->isVisible())
                return v;
        return nullptr;
    }
    views::PaneComposer *composer() const
    {
        for (views::PaneComposer *c : window()->findChildren<views::PaneComposer *>())
            if (c->isVisible() && c->sessionId() == QLatin1String("a"))
                return c;
        return nullptr;
    }
    // The canvas page lays a window of its own over the pane, so the clicks go to the widget.
    static void click(QWidget *w, QPoint at) { QTest::mouseClick(w, Qt::LeftButton, {}, at); }
    // The canvas's tab in the strip, clicked: the canvas comes to the front.
    void bringToFront(const ToolTab &tab)
    {
        QTRY_VERIFY(tabView(tab));
        ToolTabView *view = tabView(tab);
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(12, static_cast<QWidget *>(view)->height() / 2));
        QTRY_VERIFY(pane() && frontTab() == tab);
    }
    std::optional<ToolTab> frontTab() const
    {
        const ToolboxLayout layout = state()->browsers()->state(kGroup).layout();
        return layout.activeTab(layout.lastWindowId());
    }
    QString canvasName(const ToolTab &tab) const { return state()->canvases()->canvasName(kGroup, tab); }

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
        QVERIFY(m_running->start({a}));
        window()->resize(1600, 950);
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        state()->selection().setSelection(u"a"_s);
        state()->browsers()->show(kShared, kGroup);
        if (!state()->toolbox()->isMainToolboxOpen())
            state()->toolbox()->toggleToolbox();
        QTRY_VERIFY_WITH_TIMEOUT(pane() && pane()->publishButton() && pane()->publishButton()->isEnabled(), 20000);

        // The first canvas published with the mouse, and a reviewer's comment on its board.
        PublishButton *button = pane()->publishButton();
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(button->popover() && button->popover()->isVisible());
        ui::CapsuleButton *publish = nullptr;
        for (ui::CapsuleButton *b : button->popover()->findChildren<ui::CapsuleButton *>())
            if (b->text() == u"Publish"_s && b->isVisible())
                publish = b;
        QVERIFY(publish && publish->isEnabled());
        QTest::mouseClick(publish, Qt::LeftButton);
        MacPublishing *publishing = state()->links().localLink()->client<MacPublishing>();
        QTRY_VERIFY_WITH_TIMEOUT(publishing->link(canvasFolder()) && publishing->link(canvasFolder())->state == PublishState::live, 15000);
        QPointer<QWidget> popover = button->popover();
        QTest::keyClick(popover, Qt::Key_Escape);
        QTRY_VERIFY(!popover || !popover->isVisible());
        QTRY_VERIFY(!QApplication::activePopupWidget());
        const Posted posted = postComment(publishing->link(canvasFolder())->url,
                                          reviewerComment(u"Ann"_s, u"Make the logo bigger"_s,
                                                          {{u"anchor"_s, QJsonObject {{u"kind"_s, u"board"_s}, {u"file"_s, u"R1 A.html"_s},
                                                                                      {u"x"_s, 0.4}, {u"y"_s, 0.3}}}}));
        QCOMPARE(posted.status, 201);

        // A second canvas of the group, in front.
        m_second = state()->canvases()->addCanvas(kGroup);
        QVERIFY(m_second && m_second->canvasId());
        QTRY_VERIFY_WITH_TIMEOUT(pane() && frontTab() == *m_second, 20000);
        QVERIFY2(canvasName(*m_second) != canvasName(kShared), qPrintable(canvasName(kShared)));
    }
    void cleanupTestCase()
    {
        deleteToolWindows();
        m_running.reset();
    }

    void theChipStaysWithTheCommentsCanvas()
    {
        bringToFront(kShared);
        // The comments column of the first canvas, its thread opened, Send to Chat.
        QTRY_VERIFY_WITH_TIMEOUT(pane()->commentsButton() && pane()->commentsButton()->isPresent()
                                     && pane()->commentsButton()->openCount() == 1, 15000);
        views::CommentsButton *comments = pane()->commentsButton();
        click(comments, comments->rect().center());
        QTRY_VERIFY(pane()->commentsSlot()->column() && !pane()->commentsSlot()->column()->rows().empty());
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
        m_running->forgetFrames();
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        // The canvas page, in front, may hold the window's keyboard: the keys go to the field.
        click(c->textField(), c->textField()->rect().center());
        QTest::keyClicks(c->textField(), u"Do it"_s);
        QCOMPARE(c->textField()->toPlainText(), u"Do it"_s);
        QTest::keyClick(c->textField(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(m_running->framesFor(u"input"_s, u"a"_s), 1, 10000);
        const QString secondFolder = canvasFolder() + u"/"_s + kGroup + u"/"_s + *m_second->canvasId();
        for (const QJsonValue &v : m_running->receivedFrames()) {
            const QJsonObject f = v.toObject();
            if (f.value(QLatin1String("type")) != QLatin1String("input"))
                continue;
            const QString sent = f.value(QLatin1String("text")).toString();
            QVERIFY2(sent.contains(canvasFolder()) && !sent.contains(secondFolder), qPrintable(sent));
            QVERIFY2(sent.contains(canvasName(kShared)), qPrintable(sent));
        }
        // The design is drawn where the person sees it: the comment's canvas is in front again.
        QTRY_VERIFY(pane() && frontTab() == kShared);
    }
};

QTEST_MAIN(TestCanvasCommentChatApp)
#include "test_canvas_comment_chat_app.moc"
