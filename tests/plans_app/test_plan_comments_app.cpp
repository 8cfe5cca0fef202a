// A published plan's commented passages in the assembled application against the stand-in
// service: the plan is published, a reviewer comments on a passage through the share port,
// the plan tab marks that passage, and a real click on it opens the thread in the comments
// column beside the plan and marks it seen at the service. With the plan tab in front, the
// session's composer shows the plan chip, whose remove button comes under the pointer; in a
// narrow pane a comment sent to chat wraps below it, on screen, and its x takes it out.

#include "../shell/RunningApp.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"
#include "App/CommentsController.h"
#include "App/PlansController.h"
#include "tests/comments/CommentPeers.h"

#include "Features/Comments/Views/CommentThreadRow.h"
#include "Features/Comments/Views/CommentsColumn.h"
#include "Features/Comments/Views/CommentsColumnSlot.h"
#include "Features/Comments/Views/ShareCommentChip.h"
#include "Features/Composer/Model/ComposerModel.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Plans/Views/PlanChip.h"
#include "Features/Plans/Views/PlanPane.h"
#include "PictureProbe.h"
#include "TestArtifacts.h"
#include "UI/Appearance.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QDir>
#include <QUuid>

using namespace quorvel;
using namespace quorvel::test;

class TestPlanCommentsApp : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Started on the path of m_dir, so it has to be gone before that directory is removed.
    std::unique_ptr<RunningApp> m_running;
    QString m_group;
    // Filled once in initTestCase; its url takes the reviewer's comment and its token is the key
    // for the thread, column and active-thread lookups.
    PublishedLink m_plan;

    QString planDir() const { return m_dir->path() + QStringLiteral("/login"); }
    Application *state() const { return m_running->state(); }
    // Looks the pane up afresh on each call and skips hidden ones. It gives null until a pane is
    // on screen, so callers wait for it before using it.
    views::PlanPane *pane() const
    {
        for (views::PlanPane *p : m_running->window()->findChildren<views::PlanPane *>())
            if (p->isVisible())
                return p;
        return nullptr;
    }
    // The stand-in's own record of the link's thread.
    QJsonObject standinThread(const QString &id) const
    {
        // Threads are filed under the link's token. An unknown id gives an empty object, so
        // callers read "unread" with a default of -1: a missing thread then cannot pass for one
        // with 0 unread.
        const QJsonObject all = m_running->service()->standin().control("GET", QStringLiteral("/test/comments")).body;
        for (const QJsonValue &v : all.value(QLatin1String("threads")).toObject().value(m_plan.token).toArray())
            if (v.toObject().value(QLatin1String("id")).toString() == id)
                return v.toObject();
        return {};
    }
    // Finds the first occurrence of the quote and returns its rect in the editor's viewport
    // coordinates, or a null rect when the text lacks it. The height comes from the line the quote
    // starts on, so the quote must be laid out on one line.
    QRect passageRect(views::PlanTextEdit *editor, const QString &quote) const
    {
        QString raw = editor->document()->toRawText();
        // One character is swapped for one character, so an index in this string is also a cursor
        // position in the document. In "ab", a paragraph break and "cd", the quote "cd" is found
        // at 3, which is where the cursor goes.
        raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        const qsizetype at = raw.indexOf(quote);
        if (at < 0)
            return {};
        QTextCursor c(editor->document());
        c.setPosition(int(at));
        const QRect start = editor->cursorRect(c);
        c.setPosition(int(at + quote.size()));
        return QRect(start.topLeft(), QPoint(editor->cursorRect(c).left(), start.bottom()));
    }

    // The part of a widget that is drawn: its rect in the window, cut by every widget it lies in.
    QRect shownRect(QWidget *w) const
    {
        QWidget *window = m_running->window();
        QRect r = w->rect().translated(w->mapTo(window, QPoint()));
        // Each ancestor below the window cuts the rect further. A chip 40 px high in a parent that
        // shows only its upper 20 px comes out 20 px high, and one scrolled wholly out of a parent
        // comes out empty.
        for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
            r &= p->rect().translated(p->mapTo(window, QPoint()));
        return r;
    }
    views::PaneComposer *visibleComposer() const
    {
        for (views::PaneComposer *c : m_running->window()->findChildren<views::PaneComposer *>())
            if (c->isVisible() && c->sessionId() == QLatin1String("s1"))
                return c;
        return nullptr;
    }

    // Opens the first comment thread beside s1's plan and clicks its Send to Chat.
    void sendFirstThreadToChat()
    {
        // A failed check in here returns from this helper only, not from the slot that called it,
        // so each caller looks at currentTestFailed() before going on.
        QWidget *window = m_running->window();
        QTRY_VERIFY(pane()->commentsSlot()->column());
        views::CommentsColumn *column = pane()->commentsSlot()->column();
        QTRY_VERIFY(!column->rows().empty());
        views::CommentThreadRow *row = column->rows().front();
        // A row that is already open, as the first slot may leave it, is not clicked again. The
        // click lands 12 px below the row's top edge.
        if (!row->inputs().isOpen)
            QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, row->mapTo(window, QPoint(row->width() / 2, 12)));
        // The button has to exist, be visible and be enabled first, because a disabled button
        // ignores the click and the wait for a chip would then run out.
        QTRY_VERIFY(row->sendToChatButton() && row->sendToChatButton()->isVisible() && row->sendToChatButton()->isEnabled());
        QAbstractButton *chat = row->sendToChatButton();
        // Sent to the window rather than to the button, so Qt picks the widget under the point as
        // it does for a real pointer; a button covered by something else would not get it.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, chat->mapTo(window, chat->rect().center()));
    }

private slots:
    // A check that fails here makes Qt Test skip all the slots, so they can take the running
    // application and the published plan for granted.
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
        m_dir = std::make_unique<QTemporaryDir>(QDir::homePath() + QStringLiteral("/plan-XXXXXX"));
        // left(8) applies to the UUID's hex digits alone, giving "login-" and 8 digits, so that
        // runs do not share a group name.
        m_group = QStringLiteral("login-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        const QJsonObject scripted = loginPlanSession(planDir(), m_group);
        m_running = std::make_unique<RunningApp>(m_dir->path());
        QVERIFY(m_running->start(scripted.value(QLatin1String("sessions")).toArray()));
        // Wide enough for the plan with its comments column; the narrow composer slot shrinks the
        // window and sets this size again at its end.
        m_running->window()->resize(1800, 900);
        MacLink *link = state()->links().localLink();
        const std::optional<PublishedLink> plan = publishPlan(link->client<MacPublishing>(), QStringLiteral("s1"));
        QVERIFY(plan);
        m_plan = *plan;
    }

    // The application goes first, while the directory it was started on still exists.
    void cleanupTestCase()
    {
        m_running.reset();
        m_dir.reset();
    }

    void aClickOnACommentedPassageOpensItsThread()
    {
        // Posted before the plan tab is opened, so the tab has to fetch the thread itself. The
        // quote must match the plan's text, as passageRect looks for the same words below.
        const Posted posted = postComment(m_plan.url, reviewerComment(QStringLiteral("Ann"), QStringLiteral("Is Friday realistic?"),
                                                                      passageAnchor(QStringLiteral("Ship on Friday"), 4)));
        QCOMPARE(posted.status, 201);
        const QString thread = posted.body.value(QLatin1String("thread")).toString();
        QVERIFY(!thread.isEmpty());
        // Seeing 1 here gives the later check for 0 its meaning: the count fell after the click
        // and was not 0 from the start.
        QTRY_COMPARE_WITH_TIMEOUT(standinThread(thread).value(QLatin1String("unread")).toInt(-1), 1, 10000);

        state()->selection().setSelection(QStringLiteral("s1"));
        state()->plans()->openPlan(*state()->links().localLink()->session(QStringLiteral("s1")));
        // The call toggles, so on an open toolbox it would close it and no pane would show.
        if (!state()->toolbox()->isMainToolboxOpen())
            state()->toolbox()->toggleToolbox();
        QTRY_VERIFY_WITH_TIMEOUT(pane() && pane()->showsEditor(), 20000);
        views::PlanTextEdit *editor = pane()->editor();
        // The passage is marked once the plan's threads are in.
        QTRY_COMPARE_WITH_TIMEOUT(int(editor->commentRanges().size()), 1, 15000);
        QCOMPARE(editor->commentRanges().front().id, thread);
        // Neither the shown state nor the column exists yet, so their appearance further down
        // comes from the click.
        QVERIFY(!state()->comments()->commentsColumnShown().count(m_plan.token));
        QVERIFY(!pane()->commentsSlot()->column());
        const QRect passage = passageRect(editor, QStringLiteral("Ship on Friday"));
        QVERIFY(!passage.isEmpty());
        // Gives the window time to paint the mark before the picture is taken.
        QTest::qWait(100);
        const QImage before = test::picture(m_running->window());
        // This passage carries no comment, so its ground is the colour to compare the marked one
        // with, taken from the same picture.
        const QRect plain = passageRect(editor, QStringLiteral("Build the form"));
        const QColor base = detail::area(before, m_running->window(), editor->viewport(), plain).ground;
        const QColor marked = detail::area(before, m_running->window(), editor->viewport(), passage).ground;
        // The mark must differ visibly from the plain ground and must not lean to red: a ground of
        // #e0e8ff passes the second test (blue 255, red 224), while #ffe8c0 fails it (192 against
        // 255). A failure prints the marked colour, then the plain one.
        QVERIFY2(colourDistance(marked, base) > 8 && marked.blue() >= marked.red(), qPrintable(marked.name() + base.name()));
        saveArtifact(m_running->window(), QStringLiteral("plan-comments-app-marked-light"));

        // Cleared first, so that finding it true after the click shows that the click set it.
        state()->presentation().setBrowserFocused(false);
        // passageRect already answers in viewport coordinates, so the point needs no mapping when
        // the viewport gets the click.
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, passage.center());
        QTRY_VERIFY(state()->comments()->commentsColumnShown().count(m_plan.token));
        QCOMPARE(state()->comments()->activeCommentThread().at(m_plan.token), thread);
        QVERIFY(state()->presentation().isBrowserFocused());
        QTRY_VERIFY(pane()->commentsSlot()->column());
        views::CommentsColumn *column = pane()->commentsSlot()->column();
        // The column can be there before its rows are, so the row is waited for separately, and
        // then its opening.
        QTRY_VERIFY(column->row(thread));
        QTRY_VERIFY(column->row(thread)->inputs().isOpen);
        // Seen at the service.
        QTRY_COMPARE_WITH_TIMEOUT(standinThread(thread).value(QLatin1String("unread")).toInt(-1), 0, 10000);
        for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            QTest::qWait(150);
            saveArtifact(m_running->window(),
                         QStringLiteral("plan-comments-app-opened-") + (scheme == ui::ColorScheme::light ? QStringLiteral("light") : QStringLiteral("dark")));
        }
        // Back to light, since the next slots save their pictures without choosing a scheme.
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
    }

    // In a pane too narrow for the plan chip and a comment's chip side by side, "Send to Chat"
    // puts the comment's chip on a second row that the field makes room for: the chip is on
    // screen, its x takes it out, and the next prompt goes without the comment.
    void aSentCommentsChipWrapsInsideANarrowComposer()
    {
        QWidget *window = m_running->window();
        const QSize wide = window->size();
        window->resize(1100, 900);
        state()->selection().setSelection(QStringLiteral("s1"));
        state()->plans()->openPlan(*state()->links().localLink()->session(QStringLiteral("s1")));
        QTRY_VERIFY_WITH_TIMEOUT(pane() && pane()->showsEditor(), 20000);
        views::PaneComposer *composer = nullptr;
        // The assignment sits inside the polled condition, so each try looks the composer up again
        // instead of holding on to one found too early.
        QTRY_VERIFY_WITH_TIMEOUT((composer = visibleComposer()) && composer->planChip() && composer->planChip()->isVisible(), 10000);
        sendFirstThreadToChat();
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(composer->shareChips().size(), std::size_t(1));
        views::ShareCommentChip *chip = composer->shareChips().front();
        // The uncut rect in window coordinates; comparing it with shownRect tells whether any part
        // of a widget is clipped.
        const auto whole = [&](QWidget *w) { return w->rect().translated(w->mapTo(window, QPoint())); };
        // Where the chip is drawn: cut by every widget it lies in, it is the whole chip.
        const auto describe = [&] {
            const QRect r = whole(chip), d = shownRect(chip);
            return QStringLiteral("chip %1,%2 %3x%4 shown as %5,%6 %7x%8").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                .arg(d.x()).arg(d.y()).arg(d.width()).arg(d.height()).toLocal8Bit();
        };
        // Emptiness is tested as well as equality, because a chip not yet laid out could have two
        // equal, empty rects.
        QTRY_VERIFY2(!shownRect(chip).isEmpty() && shownRect(chip) == whole(chip), describe().constData());
        QVERIFY2(chip->y() > composer->planChip()->y(),
                 qPrintable(QStringLiteral("the chips share one row in a composer %1 px wide").arg(composer->width())));
        const QRect drawn = shownRect(chip);
        const QRect text = whole(composer->textField());
        // Being unclipped is not enough: the chip must also lie in the drawn part of the composer
        // and leave the text field uncovered.
        QVERIFY(shownRect(composer).contains(drawn));
        QVERIFY(!drawn.intersects(text));
        saveArtifact(composer, QStringLiteral("plan-comments-app-narrow-composer-chips"));

        QAbstractButton *x = chip->removeButton();
        QVERIFY(x && x->isVisible());
        const QRect xShown = shownRect(x);
        QVERIFY(!xShown.isEmpty() && xShown == whole(x));
        // The button was just shown to be wholly on screen, so the centre of its drawn part is a
        // point where a person could click it.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, xShown.center());
        QTRY_VERIFY(composer->shareChips().empty());
        const auto &queued = state()->comments()->queuedShareComments();
        // A session without an entry and one with an empty list both count as nothing queued.
        QVERIFY(!queued.count(QStringLiteral("s1")) || queued.at(QStringLiteral("s1")).empty());

        // Drops the frames gathered so far, so the count of 1 below is for this prompt alone.
        m_running->forgetFrames();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, text.center());
        // Keys sent to the window go to the widget with focus, so typing waits until the text
        // field has it.
        QTRY_VERIFY2(QApplication::focusWidget() == composer->textField(),
                     QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
        for (char c : QByteArrayLiteral("Go on"))
            QTest::keyClick(window->windowHandle(), c);
        QTest::keyClick(window->windowHandle(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(m_running->framesFor(QStringLiteral("input"), QStringLiteral("s1")), 1, 10000);
        for (const QJsonValue &v : m_running->receivedFrames()) {
            const QJsonObject f = v.toObject();
            if (f.value(QLatin1String("type")) != QLatin1String("input"))
                continue;
            // Both halves are needed: the typed words show that this is the prompt just sent, and
            // the absent "share-comments" shows that the removed comment did not travel with it.
            const QString sent = f.value(QLatin1String("text")).toString();
            QVERIFY2(sent.contains(QStringLiteral("Go on")) && !sent.contains(QStringLiteral("share-comments")), qPrintable(sent));
        }
        window->resize(wide);
    }

    // The chip's popover shows the whole thread; its "Remove from Message" closes it and takes
    // the comment's chip off the composer.
    void theThreadPopoverRemovesTheCommentFromTheMessage()
    {
        QWidget *window = m_running->window();
        state()->selection().setSelection(QStringLiteral("s1"));
        state()->plans()->openPlan(*state()->links().localLink()->session(QStringLiteral("s1")));
        QTRY_VERIFY_WITH_TIMEOUT(pane() && pane()->showsEditor(), 20000);
        views::PaneComposer *composer = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((composer = visibleComposer()) != nullptr, 10000);
        // The same thread can be sent again because the slot before took its chip out and left
        // nothing queued.
        sendFirstThreadToChat();
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(composer->shareChips().size(), std::size_t(1));
        // Guarded pointers, here and for the popover, because the removal may destroy the widgets;
        // they turn null then, and the checks below accept either a destroyed or a hidden widget.
        QPointer<views::ShareCommentChip> chip = composer->shareChips().front();
        QTRY_VERIFY(chip->isVisible() && !shownRect(chip).isEmpty());

        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, shownRect(chip).center());
        QTRY_VERIFY(chip->showsThread());
        QTRY_VERIFY(chip->details() && chip->details()->removeButton() && chip->details()->removeButton()->isVisible());
        // Fetched before the click, while the chip is still sure to be there to ask.
        QPointer<QWidget> popover = chip->popover();
        QAbstractButton *remove = chip->details()->removeButton();
        QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
        QTRY_VERIFY(!popover || !popover->isVisible());
        QTRY_VERIFY(composer->shareChips().empty());
        QTRY_VERIFY(!chip || !chip->isVisible());
        const auto &queued = state()->comments()->queuedShareComments();
        QVERIFY(!queued.count(QStringLiteral("s1")) || queued.at(QStringLiteral("s1")).empty());
    }

    void thePlanChipInTheComposer()
    {
        views::PaneComposer *composer = nullptr;
        // The lambda is called anew on each try, so the search repeats until the composer of s1
        // has a visible plan chip.
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            for (views::PaneComposer *c : m_running->window()->findChildren<views::PaneComposer *>())
                if (c->isVisible() && c->sessionId() == QLatin1String("s1"))
                    composer = c;
            return composer && composer->planChip() && composer->planChip()->isVisible();
        }(), 10000);
        views::PlanChip *chip = composer->planChip();
        QCOMPARE(chip->title(), QStringLiteral("Plan"));
        // Parks the pointer in the window's lower left corner, so the chip starts without hover
        // wherever earlier slots left the pointer.
        QTest::mouseMove(m_running->window(), QPoint(5, m_running->window()->height() - 5));
        QTRY_VERIFY(!chip->isHovering());
        QVERIFY(chip->removeButton()->isHidden());
        QTest::mouseMove(chip, chip->rect().center());
        QTRY_VERIFY(chip->isHovering());
        QTRY_VERIFY(chip->removeButton()->isVisible());
        saveArtifact(composer, QStringLiteral("plan-chip-app-hover-light"));
        QTest::mouseClick(chip->removeButton(), Qt::LeftButton);
        // The model gives the chip up first and the composer then drops the widget, so the local
        // chip pointer is not used after this.
        QTRY_VERIFY(!composer->model()->showsPlanChip());
        QTRY_VERIFY(!composer->planChip());
    }

    // A person who only looks at the plan in Preview, pressing Tab to move on, leaves the file
    // as it was: Tab moves the focus out of the text and types nothing into it.
    void tabThroughThePreviewLeavesThePlanAlone()
    {
        const QString path = planDir() + QStringLiteral("/PLAN.md");
        // A file that cannot be opened reads as empty. The check on the first read keeps two
        // failed reads from comparing as equal.
        const auto onDisk = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray before = onDisk();
        QVERIFY(!before.isEmpty());
        state()->selection().setSelection(QStringLiteral("s1"));
        state()->plans()->openPlan(*state()->links().localLink()->session(QStringLiteral("s1")));
        if (!state()->toolbox()->isMainToolboxOpen())
            state()->toolbox()->toggleToolbox();
        QTRY_VERIFY_WITH_TIMEOUT(pane() && pane()->showsEditor(), 20000);
        views::PlanTextEdit *editor = pane()->editor();
        // In a read-only editor Tab could type nothing anyway, so the test would prove nothing
        // before the plan is editable.
        QTRY_VERIFY(!editor->isReadOnly());
        m_running->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_running->window()));
        m_running->forgetFrames();
        const QRect passage = passageRect(editor, QStringLiteral("Build the form"));
        // The event goes to the window this time, so the point is mapped from the viewport to
        // window coordinates.
        QTest::mouseClick(m_running->window()->windowHandle(), Qt::LeftButton, {},
                          editor->viewport()->mapTo(m_running->window(), passage.center()));
        QTRY_COMPARE(QApplication::focusWidget(), editor);
        // One Tab would be enough to leave the text; the further ones check that moving on does
        // not end up back in the editor.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(m_running->window()->windowHandle(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != editor);
        // Longer than the pause after which an edit is saved.
        QTest::qWait(1000);
        QCOMPARE(onDisk(), before);
        // Looks at the editor too, so a tab typed but not saved is still caught.
        QVERIFY(!textOfEditor(editor).contains(QLatin1Char('\t')));
        // Comparing the file alone would miss a write that carried the same text, so no plan.write
        // frame may have been sent at all.
        for (const QJsonValue &v : m_running->receivedFrames())
            QVERIFY2(v.toObject().value(QLatin1String("type")) != QLatin1String("plan.write"),
                     qPrintable(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact)));
    }

private:
    static QString textOfEditor(views::PlanTextEdit *editor) { return editor->document()->toPlainText(); }
};

// Creates the QApplication before the test object and runs its slots. The generated meta-object
// code is included after it because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestPlanCommentsApp)
#include "test_plan_comments_app.moc"
