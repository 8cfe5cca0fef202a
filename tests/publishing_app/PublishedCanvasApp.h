#pragma once

// The set-up the published canvas tests share, in the assembled application against the
// stand-in service: a project whose canvas folder holds boards, its session "a" of group "g"
// selected with the canvas shown in the main toolbox, the canvas published with the mouse
// through its popover, reviewers' comments posted on the share port, and the comments column
// opened from its button. Each step checks what it brings about; a caller takes it through
// CANVAS_STEP, which ends the caller where the step failed.

#include "../shell/RunningApp.h"
#include "tests/comments/CommentPeers.h"

#include "App/CanvasPane.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"
#include "Features/Comments/Views/CommentsButton.h"
#include "Features/Comments/Views/CommentsColumn.h"
#include "Features/Comments/Views/CommentsColumnSlot.h"
#include "Features/Publishing/Model/MacPublishing.h"
#include "Features/Publishing/Views/PublishPopover.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Views/ToolTabView.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Typography.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One step of the fixture, and the caller's end where it failed.
#define CANVAS_STEP(call) \
    do { \
        call; \
        if (QTest::currentTestFailed()) \
            return; \
    } while (false)

namespace quorvel::test {

class PublishedCanvasApp {
public:
    static inline const QString kGroup = QStringLiteral("g");
    static inline const ToolTab kCanvas {Tool::canvas, std::nullopt};
    static inline const QString kSession = QStringLiteral("a");

    struct Board {
        QString file;
        QString title;
    };
    struct Comment {
        QString who;
        QString text;
        QString file;
    };

    // The project's folder is named `projectName` (a tab or a prompt may show it).
    explicit PublishedCanvasApp(const QString &projectName = QStringLiteral("project")) : m_projectName(projectName) {}

    Application *state() const { return m_running->state(); }
    QWidget *window() const { return m_running->window(); }
    RunningApp *running() const { return m_running.get(); }
    QString project() const { return m_dir.filePath(m_projectName); }
    QString canvasFolder() const { return project() + QStringLiteral("/.quorvel/canvas"); }
    MacPublishing *publishing() const { return state()->links().localLink()->client<MacPublishing>(); }

    // The canvas pane shown now.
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
    // The tab in front of the group's last toolbox window.
    std::optional<ToolTab> frontTab() const
    {
        const ToolboxLayout layout = state()->browsers()->state(kGroup).layout();
        return layout.activeTab(layout.lastWindowId());
    }

    // The canvas page lays a window of its own over the pane, so clicks go to the widget.
    static void click(QWidget *w, QPoint at) { QTest::mouseClick(w, Qt::LeftButton, {}, at); }
    static void click(QWidget *w) { click(w, w->rect().center()); }

    // The boards in the project's canvas folder, and no toolbox tabs kept from an earlier run.
    void writeBoards(const std::vector<Board> &boards)
    {
        SettingsStore::standard()->remove(settings::groupBrowsers.key());
        QVERIFY(QDir().mkpath(canvasFolder()));
        for (const Board &b : boards) {
            QFile board(canvasFolder() + u'/' + b.file);
            QVERIFY(board.open(QIODevice::WriteOnly));
            board.write("<!doctype html><title>" + b.title.toUtf8() + "</title><meta name=\"board\" content=\"400x300\"><h1>A</h1>");
        }
    }

    // The application paired with the stand-in serving the session, working in the project,
    // with `fields` added to its record; the window active, at `size` where one is given.
    void launch(const QJsonObject &fields = {}, const QJsonObject &more = {}, std::optional<QSize> size = std::nullopt)
    {
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("app"))));
        m_running = std::make_unique<RunningApp>(m_dir.filePath(QStringLiteral("app")));
        QJsonObject a = standinSession(kSession, QStringLiteral("idle"), kGroup);
        a.insert(QStringLiteral("cwd"), project());
        for (auto it = fields.begin(); it != fields.end(); ++it)
            a.insert(it.key(), it.value());
        QVERIFY(m_running->start({a}, std::nullopt, more));
        if (size)
            window()->resize(*size);
    }

    void activate()
    {
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }

    void select() { state()->selection().setSelection(kSession); }

    // The group's canvas shown in the main toolbox, its publish button ready.
    void showCanvas()
    {
        state()->browsers()->show(kCanvas, kGroup);
        if (!state()->toolbox()->isMainToolboxOpen())
            state()->toolbox()->toggleToolbox();
        QTRY_VERIFY_WITH_TIMEOUT(pane() && pane()->publishButton() && pane()->publishButton()->isEnabled(), 20000);
    }

    // Published with the mouse: the header's button opens the popover, its Publish makes the
    // link, which goes live. The popover stays open.
    void publish()
    {
        PublishButton *button = pane()->publishButton();
        click(button);
        QTRY_VERIFY(button->popover() && button->popover()->isVisible());
        ui::CapsuleButton *publish = nullptr;
        for (ui::CapsuleButton *b : button->popover()->findChildren<ui::CapsuleButton *>())
            if (b->text() == QStringLiteral("Publish") && b->isVisible())
                publish = b;
        QVERIFY(publish && publish->isEnabled());
        click(publish);
        QTRY_VERIFY_WITH_TIMEOUT(publishing()->link(canvasFolder()) && publishing()->link(canvasFolder())->state == PublishState::live, 15000);
    }

    // The publish popover closed with Escape.
    void closePopover()
    {
        QPointer<QWidget> popover = pane()->publishButton()->popover();
        QVERIFY(popover);
        QTest::keyClick(popover, Qt::Key_Escape);
        QTRY_VERIFY(!popover || !popover->isVisible());
    }

    // Reviewers' comments on the canvas's boards, through the share port.
    void postComments(const std::vector<Comment> &comments)
    {
        const auto link = publishing()->link(canvasFolder());
        QVERIFY(link);
        for (const Comment &c : comments) {
            const QJsonObject anchor {{QStringLiteral("kind"), QStringLiteral("board")}, {QStringLiteral("file"), c.file},
                                      {QStringLiteral("x"), 0.4}, {QStringLiteral("y"), 0.3}};
            const Posted posted = postComment(link->url, reviewerComment(c.who, c.text, {{QStringLiteral("anchor"), anchor}}));
            QCOMPARE(posted.status, 201);
        }
    }

    // The comments column opened from the header's badge once it counts `open` threads.
    void openComments(int open)
    {
        QTRY_VERIFY_WITH_TIMEOUT(pane()->commentsButton() && pane()->commentsButton()->isPresent()
                                     && pane()->commentsButton()->openCount() == open, 15000);
        click(pane()->commentsButton());
        QTRY_VERIFY(pane()->commentsSlot()->column() && int(pane()->commentsSlot()->column()->rows().size()) == open);
    }

    struct Opening {
        std::vector<Board> boards;
        QJsonObject fields;              // added to the session's record
        QJsonObject more;                // added to what the stand-in serves
        std::optional<QSize> size;       // the window's, where given
        std::function<void()> beforeCanvas; // after the session is selected
    };

    // The whole opening: the boards, the application with its window active, the session
    // selected and the canvas shown in the main toolbox.
    void open(const Opening &opening)
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
        CANVAS_STEP(writeBoards(opening.boards));
        CANVAS_STEP(launch(opening.fields, opening.more, opening.size));
        CANVAS_STEP(activate());
        select();
        if (opening.beforeCanvas)
            CANVAS_STEP(opening.beforeCanvas());
        CANVAS_STEP(showCanvas());
    }

    // The tool windows and the application gone.
    void stop()
    {
        deleteToolWindows();
        m_running.reset();
    }

private:
    QString m_projectName;
    QTemporaryDir m_dir;
    std::unique_ptr<RunningApp> m_running;
};

} // namespace quorvel::test
