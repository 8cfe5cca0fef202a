// The session panes of the assembled application against the stand-in, with real clicks and
// keys at the window: the note a prompt card opens takes what is typed next and goes out as the
// answer's feedback, even when the click also selected its pane, and Escape closes it; Tab and
// Shift+Tab round the window stop in the selected pane and outside the panes, never in another
// pane, and leave the selection, the panes and the sidebar as they were.

#include "RunningApp.h"
#include "App/Selection.h"

#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Composer/Views/PromptCard.h"
#include "Features/Session/Views/Pane/GroupPanes.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Features/Sidebar/Views/SidebarCards.h"
#include "Features/Session/Model/SessionViewMode.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QVariantAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace quorvel::views;

namespace {

QJsonObject asking(const QString &id, const QJsonObject &prompt)
{
    return {{QStringLiteral("session"), standinSession(id, QStringLiteral("waiting"), QStringLiteral("g"))},
            {QStringLiteral("prompts"), QJsonArray {prompt}}};
}

} // namespace

// Each test calls start() for its own application and cleanup() tears it down, so no selection,
// open note or recorded frame passes from one test or data row to the next.
class TestPanesKeysApp : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Null until start() has run. window(), state() and the lookups built on them dereference it
    // unchecked, so a test calls start() first.
    std::unique_ptr<RunningApp> m_running;

    MainWindow *window() const { return m_running->window(); }
    Application *state() const { return m_running->state(); }
    // Finds the card by its prompt's id among the visible ones, and gives null while none shows.
    // Cards appear some time after the application starts, so tests poll this inside QTRY_VERIFY
    // before they keep the pointer.
    PanePromptCard *card(const QString &promptId) const
    {
        for (PanePromptCard *c : window()->findChildren<PanePromptCard *>())
            if (c->isVisible() && c->prompt().promptId == promptId)
                return c;
        return nullptr;
    }
    // Matches on the session's id and skips hidden composers. Null means that no composer for that
    // session is on screen yet.
    PaneComposer *composer(const QString &id) const
    {
        for (PaneComposer *c : window()->findChildren<PaneComposer *>())
            if (c->isVisible() && c->sessionId() == id)
                return c;
        return nullptr;
    }
    // A click where the target shows on screen; false when something else lies there.
    [[nodiscard]] bool click(QWidget *target)
    {
        // The panes may still be springing to the selected one: a person clicks once they rest.
        const auto resting = [&] {
            // A view without a spring counts as resting; one running spring is enough to keep the
            // click waiting.
            for (GroupPanesView *panes : window()->findChildren<GroupPanesView *>())
                if (panes->scrollSpring() && panes->scrollSpring()->state() == QAbstractAnimation::Running)
                    return false;
            return true;
        };
        if (!QTest::qWaitFor(resting, 3000))
            return false;
        // As a person would, scroll the panes (or the sidebar) until the target is in sight.
        for (QWidget *w = target->parentWidget(); w; w = w->parentWidget())
            if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
                // Goes from the innermost scroll area outwards. Zero margins scroll no further
                // than needed to show the target, and the events processed after each step let
                // that scroll settle before the next area out is asked.
                scroll->ensureWidgetVisible(target, 0, 0);
                QCoreApplication::processEvents();
            }
        const auto shows = [&] {
            // childAt gives the deepest widget at the target's centre, which for a text field is
            // its viewport, so a descendant counts as a hit too. When nothing lies there the
            // result is null, isAncestorOf(nullptr) is false, and the wait goes on.
            QWidget *hit = window()->childAt(target->mapTo(window(), target->rect().center()));
            return hit == target || target->isAncestorOf(hit);
        };
        if (!QTest::qWaitFor(shows, 3000))
            return false;
        // The position is worked out after the waits, since the target may have moved while they
        // ran. The events go to the window's handle rather than to the widget, so Qt's own
        // delivery picks the receiver, with the focus and selection changes that a real click
        // brings.
        const QPoint at = target->mapTo(window(), target->rect().center());
        QTest::mouseMove(window()->windowHandle(), at);
        QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, at);
        return true;
    }
    // Keys go to the window, not to a chosen field, so the text lands wherever the keyboard focus
    // really is; that is what the note tests check. toLatin1() turns a character outside Latin-1
    // into 0, so the text must stay within it.
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(window()->windowHandle(), c.toLatin1());
    }
    // Starts three sessions: s1 waits on a plan (pp1), s2 on a permission (p2), and s3 is idle
    // with no prompt. False means that the application did not start or its window did not become
    // active in time.
    bool start()
    {
        m_running = std::make_unique<RunningApp>(m_dir->path());
        const QJsonArray sessions {
            asking(QStringLiteral("s1"), {{QStringLiteral("promptId"), QStringLiteral("pp1")}, {QStringLiteral("since"), QStringLiteral("now-1m")},
                                          {QStringLiteral("kind"), QStringLiteral("plan")}, {QStringLiteral("plan"), QStringLiteral("# Plan: Login\n\n1. Build the form\n")}}),
            asking(QStringLiteral("s2"), {{QStringLiteral("promptId"), QStringLiteral("p2")}, {QStringLiteral("since"), QStringLiteral("now-1m")},
                                          {QStringLiteral("kind"), QStringLiteral("permission")}, {QStringLiteral("tool"), QStringLiteral("Bash")},
                                          {QStringLiteral("detail"), QStringLiteral("make deploy")}}),
            QJsonObject {{QStringLiteral("session"), standinSession(QStringLiteral("s3"), QStringLiteral("idle"), QStringLiteral("g"))}}};
        if (!m_running->start(sessions))
            return false;
        // The view mode is a stored setting, so it is written here whatever an earlier run left
        // behind.
        sessionViewMode::write(SessionViewMode::activity);
        window()->resize(1700, 900);
        // QApplication::focusWidget() is null until the application has an active window, so the
        // focus checks depend on this step.
        window()->activateWindow();
        return QTest::qWaitForWindowActive(window());
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
    }
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup()
    {
        // The application goes before the directory it was started on, because resetting m_dir
        // deletes that folder.
        m_running.reset();
        m_dir.reset();
    }

    void aNoteTypedAfterTheCardOpensItIsTheFeedback_data()
    {
        // "session" and "prompt" name the pane and its card; "byLink" chooses which of the card's
        // buttons opens the note, the link when true and the secondary button when false.
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<bool>("byLink");
        QTest::newRow("Deny and say what to do instead") << "s2" << "p2" << true;
    }
    void aNoteTypedAfterTheCardOpensItIsTheFeedback()
    {
        QFETCH(QString, session);
        QFETCH(QString, prompt);
        QFETCH(bool, byLink);
        QVERIFY(start());
        // Another pane is selected: the click on the card selects this one as well.
        state()->selection().setSelection(QStringLiteral("s3"));
        QTRY_VERIFY_WITH_TIMEOUT(card(prompt) && composer(session), 10000);
        PanePromptCard *c = card(prompt);
        QVERIFY(!c->showsNote());
        // Drops the frames recorded during startup, so the answer found and the inputs counted
        // below come from this test's own clicks and keys.
        m_running->forgetFrames();
        QVERIFY(click(byLink ? static_cast<QWidget *>(c->linkButton()) : c->secondaryButton()));
        QTRY_VERIFY(c->showsNote());
        QTRY_COMPARE(state()->selection().selection(), std::optional<QString>(session));
        // A turn for the pane's late focus, then the person types.
        QTest::qWait(100);
        type(QStringLiteral("keep the old form"));
        QCOMPARE(c->noteField()->toPlainText(), QStringLiteral("keep the old form"));
        // An empty composer shows that the pane's selection did not pull the keyboard away from
        // the note.
        QVERIFY(composer(session)->textField()->toPlainText().isEmpty());
        // The same secondary button now sends the answer, carrying the note's text as its
        // feedback.
        QVERIFY(click(c->secondaryButton()));
        QJsonObject answer;
        // The lambda is called anew at each poll and rereads the received frames, keeping the last
        // prompt.answer it meets.
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            for (const QJsonValue &v : m_running->receivedFrames())
                if (v.toObject().value(QLatin1String("type")) == QLatin1String("prompt.answer"))
                    answer = v.toObject();
            return !answer.isEmpty();
        }(), 10000);
        QCOMPARE(answer.value(QLatin1String("promptId")).toString(), prompt);
        // The default of true makes a missing or non-boolean "allow" fail the comparison instead
        // of passing as a denial.
        QCOMPARE(answer.value(QLatin1String("allow")).toBool(true), false);
        QCOMPARE(answer.value(QLatin1String("feedback")).toString(), QStringLiteral("keep the old form"));
        // No input frame went out, so the typed words reached the session only as feedback and not
        // as a prompt.
        QCOMPARE(m_running->framesFor(QStringLiteral("input"), session), 0);
    }

    // Escape in the note closes it and sends nothing: the card is back as it was, its link
    // showing, and a note opened again starts empty.
    void escapeClosesTheNote()
    {
        QVERIFY(start());
        QTRY_VERIFY_WITH_TIMEOUT(card(QStringLiteral("p2")), 10000);
        PanePromptCard *c = card(QStringLiteral("p2"));
        m_running->forgetFrames();
        QVERIFY(click(c->linkButton()));
        QTRY_VERIFY(c->showsNote());
        // The typed keys follow the focus, so the note must hold it first. The cast gives both
        // sides of the comparison the same pointer type.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(c->noteField()));
        type(QStringLiteral("not this"));
        QTest::keyClick(window()->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!c->showsNote());
        QVERIFY(!c->noteField()->isVisible());
        QVERIFY(c->linkButton()->isVisible());
        QCOMPARE(c->secondaryButton()->text(), QStringLiteral("Deny"));
        // Focus must stay on the card or inside it. Losing it altogether fails as well, since
        // isAncestorOf(nullptr) is false.
        QVERIFY(QApplication::focusWidget() == c || c->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(click(c->linkButton()));
        QTRY_VERIFY(c->showsNote());
        // The "not this" typed before Escape must not come back.
        QCOMPARE(c->noteField()->toPlainText(), QString());
        // Leaves time for a late frame to arrive, without which the zero counts below would prove
        // little.
        QTest::qWait(200);
        QCOMPARE(m_running->framesFor(QStringLiteral("prompt.answer"), QStringLiteral("s2")), 0);
        // Nor was Escape passed on to the session as a key press.
        QCOMPARE(m_running->framesFor(QStringLiteral("key"), QStringLiteral("s2")), 0);
        QVERIFY(card(QStringLiteral("p2")));
    }

    void tabFromAComposerLeavesTheSelection_data()
    {
        QTest::addColumn<QString>("from");
        // Starts from both ends of the listed sessions, s1 with a prompt card in its pane and s3
        // without one.
        QTest::newRow("first pane") << "s1";
        QTest::newRow("last pane") << "s3";
    }
    void tabFromAComposerLeavesTheSelection()
    {
        QFETCH(QString, from);
        QVERIFY(start());
        SidebarRowButton *row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            for (SidebarRowButton *r : window()->findChildren<SidebarRowButton *>())
                if (r->session().id == from && r->isVisible())
                    row = r;
            return row != nullptr;
        }(), 10000);
        QVERIFY(click(row));
        QTRY_COMPARE(state()->selection().selection(), std::optional<QString>(from));
        QTRY_VERIFY(composer(from));
        QVERIFY(click(composer(from)->textField()));
        QTRY_COMPARE(QApplication::focusWidget(), composer(from)->textField());
        // Compares four views of the selection: the model, the selected panes, the selected
        // sidebar rows and the pane holding the keyboard. The lists are compared whole, so none or
        // two selected fails too. With s1 selected and the focus in s3's pane, the first three
        // agree but keyboardIn is "s3", so the result is false. The description is written on
        // success as well.
        const auto agree = [&](QString *why) {
            QStringList panes, rows;
            for (PaneView *p : window()->findChildren<PaneView *>())
                if (p->isVisible() && p->isSelected())
                    panes << p->session().id;
            for (SidebarRowButton *r : window()->findChildren<SidebarRowButton *>())
                if (r->isVisible() && r->look().isSelected)
                    rows << r->session().id;
            QString keyboardIn;
            // Climbs from the focused widget to the nearest pane around it; keyboardIn stays empty
            // when there is none, as in the sidebar.
            for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
                if (auto *p = qobject_cast<PaneView *>(w)) {
                    keyboardIn = p->session().id;
                    break;
                }
            *why = QStringLiteral("selection %1, panes %2, sidebar %3, keyboard in %4 (%5)")
                       .arg(state()->selection().selection().value_or(QString()), panes.join(u','), rows.join(u','), keyboardIn,
                            QApplication::focusWidget() ? QString::fromLatin1(QApplication::focusWidget()->metaObject()->className()) : QString());
            // The keyboard is in the selected pane or outside every pane, never in another.
            return state()->selection().selection() == from && panes == QStringList {from}
                && rows == QStringList {from} && (keyboardIn == from || keyboardIn.isEmpty());
        };
        QString why;
        QVERIFY2(agree(&why), qPrintable(why));
        // Nor do the panes scroll to another.
        GroupPanesView *panes = nullptr;
        for (GroupPanesView *p : window()->findChildren<GroupPanesView *>())
            if (p->isVisible())
                panes = p;
        QVERIFY(panes && panes->scroller());
        // The resting position before the first Tab, which each Tab below must leave unchanged.
        const int scrolled = panes->scroller()->horizontalScrollBar()->value();
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(window()->windowHandle(), Qt::Key_Tab);
            // A short turn of the event loop, so that a selection change or scroll set off by the
            // key can show before the check.
            QTest::qWait(30);
            QVERIFY2(agree(&why), qPrintable(QStringLiteral("after Tab %1: ").arg(i + 1) + why));
            QCOMPARE(panes->scroller()->horizontalScrollBar()->value(), scrolled);
        }
        for (int i = 0; i < 30; ++i) {
            // Qt names Shift+Tab Key_Backtab, with the Shift modifier still set. This walk begins
            // where the thirty Tabs ended, not back at the composer.
            QTest::keyClick(window()->windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
            QTest::qWait(30);
            QVERIFY2(agree(&why), qPrintable(QStringLiteral("after Shift+Tab %1: ").arg(i + 1) + why));
        }
    }
};

QTEST_MAIN(TestPanesKeysApp)
#include "test_panes_keys_app.moc"
