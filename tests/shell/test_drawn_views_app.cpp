// What the panes and the sidebar draw in the assembled application against the stand-in
// service, probed on screen: a plan prompt's viewer and its opening the plan tab, the idle
// glyph's moon, the header's model words without a model picker, the focus ring of a typed
// answer, the second lines and tips of the sidebar's plan and changes rows, the gold wash of a
// session dragged over a pane, and a drop reaching the composer on screen.

#include "RunningApp.h"
#include "App/Presentation.h"
#include "App/Drafts.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"

#include "Features/Composer/Model/ComposerAttachments.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Composer/Views/PromptCard.h"
#include "Features/Feed/Views/FeedCards.h"
#include "Features/Feed/Views/StatusGlyph.h"
#include "Features/Models/Views/ModelViews.h"
#include "Features/Comments/Views/CommentsButton.h"
#include "Features/Plans/Views/PlanPane.h"
#include "Features/Plans/Views/PlanPublish.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Controls/SegmentSwitch.h"
#include "Features/Session/Views/Pane/PaneHeader.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Publishing/Model/MacPublishing.h"
#include "Features/Sidebar/Views/SidebarToolRows.h"
#include "App/PlansController.h"
#include "tests/support/PictureProbe.h"
#include "tests/support/ShownText.h"
#include "tests/support/TestArtifacts.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QHelpEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QMimeData>
#include <QDropEvent>
#include <QToolTip>
#include <QTemporaryDir>
#include <QTest>
#include <QMenu>
#include <QToolButton>

#include <cmath>

using namespace quorvel;
using namespace quorvel::test;
using namespace quorvel::views;
using namespace Qt::StringLiterals;
namespace P = ui::Palette;

namespace {

QJsonObject session(const QString &id, const QString &status, const QString &group, const QString &agent = u"claude"_s)
{
    QJsonObject s = standinSession(id, status, group);
    s.insert("agent", agent);
    return s;
}

QJsonObject withContext(QJsonObject s)
{
    s.insert("context", QJsonObject {{"used", 74000}, {"size", 200000}});
    return s;
}

QJsonObject withChanges(QJsonObject s)
{
    s.insert("changes", QJsonObject {{"ahead", 0}, {"behind", 0}, {"commits", 1}, {"files", 3}, {"added", 10}, {"removed", 2}});
    return s;
}

// How many pixels of the part stand apart from the colour most of it has by that much.
int markedPixels(const QImage &shot, QWidget *window, QWidget *part, int distance)
{
    const QPoint at = pictured(shot, window, part, QPointF(0, 0));
    const QRect r = QRect(at, (QSizeF(part->size()) * shot.devicePixelRatio()).toSize()).intersected(shot.rect());
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[shot.pixel(x, y)];
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            most = it.value(), ground = it.key();
    int n = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (colourDistance(QColor::fromRgb(it.key()), QColor::fromRgb(ground)) >= distance)
            n += it.value();
    return n;
}

// How far the ink of a widget's picture is from its mirror image, left to right: 0 for a ring
// or any shape with an upright axis, towards 1 for a shape leaning one way.
double mirrorDifference(const QImage &shot, QWidget *window, QWidget *part, int *inked)
{
    const qreal dpr = shot.devicePixelRatio();
    const QRect r(QPointF(QPointF(part->mapTo(window, QPoint(0, 0))) * dpr).toPoint(), (QSizeF(part->size()) * dpr).toSize());
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[shot.pixel(x, y)];
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            most = it.value(), ground = it.key();
    const auto ink = [&](int x, int y) { return colourDistance(QColor::fromRgb(shot.pixel(x, y)), QColor::fromRgb(ground)); };
    double total = 0, difference = 0;
    *inked = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const int here = ink(x, y);
            total += here;
            *inked += here > 60;
            difference += std::abs(here - ink(r.left() + r.right() - x, y));
        }
    return total > 0 ? difference / total : 0;
}

} // namespace

class TestDrawnViewsApp : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<RunningApp> m_running;

    Application *state() const { return m_running->state(); }
    MainWindow *window() const { return m_running->window(); }
    QString planDir() const { return m_dir.path() + u"/project"_s; }
    PaneView *pane(const QString &id) const
    {
        for (PaneView *p : window()->findChildren<PaneView *>())
            if (p->isVisible() && p->session().id == id)
                return p;
        return nullptr;
    }
    SidebarToolRow *toolRow(const ToolTab &tab) const
    {
        for (SidebarToolRow *r : window()->findChildren<SidebarToolRow *>())
            if (r->isVisible() && r->tab() == tab)
                return r;
        return nullptr;
    }
    // The tip a row shows with the pointer resting at that point.
    QString tipAt(SidebarToolRow *row, QPoint at) const
    {
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, at, row->mapToGlobal(at));
        QApplication::sendEvent(row, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
    PanePromptCard *card(const QString &promptId) const
    {
        for (PanePromptCard *c : window()->findChildren<PanePromptCard *>())
            if (c->isVisible() && c->prompt().promptId == promptId)
                return c;
        return nullptr;
    }
    // The widget lies inside the window's picture, where a click reaches it.
    bool onScreen(QWidget *w) const
    {
        return w && w->isVisible() && !w->visibleRegion().isEmpty()
            && window()->rect().contains(QRect(w->mapTo(window(), QPoint(0, 0)), w->size()).center());
    }
    // Scrolls every scroller around the widget until it is in view, as a person would.
    static void reveal(QWidget *w)
    {
        for (QWidget *up = w->parentWidget(); up; up = up->parentWidget())
            if (auto *scroll = qobject_cast<QScrollArea *>(up))
                scroll->ensureWidgetVisible(w, 0, 0);
    }
    void click(QWidget *w)
    {
        reveal(w);
        QTRY_VERIFY_WITH_TIMEOUT(onScreen(w), 10000);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(u"Quorvel"_s);
        ui::loadFonts();
        SettingsStore::standard()->remove(settings::groupBrowsers.key());
        QDir().mkpath(planDir());
        QFile plan(planDir() + u"/PLAN.md"_s);
        QVERIFY(plan.open(QIODevice::WriteOnly));
        plan.write("# Plan: Login\n\nRewrite the login form.\n\n1. Build the form\n2. Ship on Friday\n");
        plan.close();
        QJsonObject planning = session(u"planner"_s, u"waiting"_s, u"gp"_s);
        planning.insert("cwd", planDir());
        planning.insert("waitingFor", "answer");
        const QJsonObject planEntry {
            {"session", planning},
            {"planFile", planDir() + u"/PLAN.md"_s},
            {"prompts", QJsonArray {QJsonObject {{"promptId", "pp1"}, {"kind", "plan"}, {"since", "now-1m"},
                                                 {"plan", "# Plan: Login\n\nRewrite the login form.\n\n1. Build the form\n2. Ship on Friday\n"}}}}};
        QJsonObject asking = session(u"asker"_s, u"waiting"_s, u"gq"_s);
        asking.insert("waitingFor", "answer");
        const QJsonObject askEntry {
            {"session", asking},
            {"prompts", QJsonArray {QJsonObject {{"promptId", "q1"}, {"kind", "question"}, {"since", "now-1m"},
                                                 {"questions", QJsonArray {QJsonObject {{"question", "Which format?"}, {"multiSelect", false},
                                                                                        {"options", QJsonArray {QJsonObject {{"label", "Markdown"}},
                                                                                                                QJsonObject {{"label", "HTML"}}}}}}}}}}};
        m_running = std::make_unique<RunningApp>(m_dir.path());
        QVERIFY(m_running->start({planEntry, askEntry, session(u"sleeper"_s, u"idle"_s, u"gi"_s),
                                  withContext(session(u"coder"_s, u"idle"_s, u"gc"_s, u"codex"_s)),
                                  withContext(session(u"ended"_s, u"gone"_s, u"ge"_s)),
                                  withChanges(withContext(session(u"picker"_s, u"idle"_s, u"gm"_s)))},
                                 std::nullopt, {{"tokens", QJsonArray {"dev-token"}}}));
        window()->resize(1400, 900);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }
    void cleanupTestCase()
    {
        deleteToolWindows();
        m_running.reset();
    }

    // A plan tab's row in the sidebar is titled by its plan from the start, before its pane
    // ever shows, and keeps that title once the pane shows: one title.
    void thePlanRowHasOneTitle()
    {
        const ToolTab tab {Tool::plan, u"planner"_s};
        // Another group's session selected: the plan tab opens in its group's toolbox, not shown.
        state()->selection().setSelection(u"sleeper"_s);
        state()->browsers()->show(tab, u"gp"_s);
        SidebarToolRow *row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((row = toolRow(tab)), 10000);
        QVERIFY(!window()->findChild<PlanPane *>() || !window()->findChild<PlanPane *>()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(row->content().title, u"Login"_s, 10000);
        reveal(row);
        QTRY_VERIFY(onScreen(row));
        // Shown: the same title.
        state()->selection().setSelection(u"planner"_s);
        state()->browsers()->show(tab, u"gp"_s);
        PlanPane *plan = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((plan = window()->findChild<PlanPane *>()) && onScreen(plan), 10000);
        QTRY_VERIFY((row = toolRow(tab)));
        QCOMPARE(row->content().title, u"Login"_s);
        QTest::qWait(200);
        QCOMPARE(row->content().title, u"Login"_s);
    }

    // A plan prompt in a pane shows the plan's gist with View Plan and Build; View Plan,
    // clicked, brings the session's plan tab to the front.
    void aPlanPromptOffersItsViewer()
    {
        state()->selection().setSelection(u"planner"_s);
        PanePromptCard *c = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((c = card(u"pp1"_s)) && c->secondaryButton() && c->secondaryButton()->text() == u"View Plan"_s, 10000);
        QCOMPARE(c->primaryButton()->text(), u"Build"_s);
        const QStringList shown = shownTexts(c);
        QVERIFY2(shown.contains(u"Rewrite the login form."_s), qPrintable(shown.join(u" | "_s)));
        QVERIFY2(!shown.join(u' ').contains(u"Ship on Friday"_s), qPrintable(shown.join(u" | "_s)));
        saveArtifact(window(), u"pane-plan-prompt-viewer"_s);

        click(c->secondaryButton());
        const auto planTab = std::optional(ToolboxController::FrontToolTab {u"gp"_s, ToolTab {Tool::plan, u"planner"_s}});
        QTRY_COMPARE_WITH_TIMEOUT(state()->toolbox()->frontToolTab(), planTab, 10000);
        PlanPane *plan = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((plan = window()->findChild<PlanPane *>()) && onScreen(plan), 10000);
        // The prompt stays open: viewing answers nothing.
        QVERIFY(card(u"pp1"_s));
        // The click's own selection of its pane comes a turn after its release: it lands here,
        // not in the next case.
        QTRY_COMPARE(state()->selection().selection(), std::optional<QString>(u"planner"_s));
        QTest::qWait(50);
    }

    // An idle session's glyph is the sleeping moon, a shape that leans one way, not the
    // icon set's upright circle.
    void theIdleGlyphIsTheMoon()
    {
        state()->selection().setSelection(u"sleeper"_s);
        PaneView *p = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((p = pane(u"sleeper"_s)) && onScreen(p->header()->glyph()), 10000);
        QTest::qWait(50);
        const QImage shot = picture(window());
        int inked = 0;
        const double leaning = mirrorDifference(shot, window(), p->header()->glyph(), &inked);
        QVERIFY2(inked >= 12, qPrintable(QString::number(inked)));
        QVERIFY2(leaning > 0.5, qPrintable(QString::number(leaning)));
        QVERIFY(inkedPixels(shot, window(), p->header()->glyph(), P::inkMuted.current()) >= 8);
    }

    // Without a model picker the header names the model, else the agent, in plain text after
    // the context chip and its dot; with one, the chip stands there.
    void theHeaderNamesTheModel_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("words");
        QTest::newRow("an agent that lists no models") << u"coder"_s << u"Codex"_s;
        QTest::newRow("an ended session") << u"ended"_s << u"Claude"_s;
        QTest::newRow("a model picker") << u"picker"_s << QString();
    }
    void theHeaderNamesTheModel()
    {
        QFETCH(QString, id);
        QFETCH(QString, words);
        state()->selection().setSelection(id);
        PaneView *p = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((p = pane(id)) && onScreen(p->header()), 10000);
        PaneHeader *header = p->header();
        QTRY_VERIFY(header->contextChip() && onScreen(header->contextChip()));
        auto *dot = header->findChild<PaneLabel *>(u"ChipsDot"_s);
        QVERIFY(dot && onScreen(dot));
        QTest::qWait(50);
        const QImage shot = picture(window());
        saveArtifact(header, u"pane-header-"_s + id);
        QVERIFY(markedPixels(shot, window(), dot, 60) >= 2);
        if (words.isEmpty()) {
            QVERIFY(header->modelChip() && onScreen(header->modelChip()));
            QVERIFY(!header->modelLabel());
            return;
        }
        QVERIFY(!header->modelChip());
        PaneLabel *model = header->modelLabel();
        QVERIFY(model && onScreen(model));
        QCOMPARE(model->shownText(), words);
        // After the dot, on the chips' line.
        QVERIFY(model->mapTo(header, QPoint(0, 0)).x() > dot->mapTo(header, QPoint(0, 0)).x());
        QVERIFY(inkedPixels(shot, window(), model, P::inkMuted.current()) >= 20);
    }

    // The typed answer's field draws a gold outline on its edge while it has the keyboard,
    // and none once the keyboard has gone elsewhere.
    // The pane's model chooser is a stop of the Tab chain from the composer, named, with a
    // ring while it has the keyboard; Return opens its chooser.
    void theModelChooserIsATabStop()
    {
        state()->selection().setSelection(u"picker"_s);
        PaneView *p = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((p = pane(u"picker"_s)) && onScreen(p->header()) && p->header()->modelChip(), 10000);
        ModelButton *chip = p->header()->modelChip();
        auto *composer = p->findChild<PaneComposer *>();
        QVERIFY(composer);
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        click(composer->textField());
        QTRY_VERIFY(composer->textField()->hasFocus());
        // The click's selection asks for the composer once more, a turn later.
        QTest::qWait(300);
        QVERIFY(composer->textField()->hasFocus());
        const QImage before = picture(window());
        bool reached = false;
        for (int i = 0; i < 60 && !reached; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached = QApplication::focusWidget() == chip;
        }
        QVERIFY(reached);
        QVERIFY(!chip->accessibleName().isEmpty());
        QTest::qWait(50);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(chip));
        const QImage after = picture(window());
        QVERIFY(inkedPixels(after, window(), chip, P::gold.color()) > inkedPixels(before, window(), chip, P::gold.color()));
        QTest::keyClick(chip, Qt::Key_Return);
        QTRY_VERIFY(chip->isOpen());
        chip->close();
    }

    void theTypedAnswerShowsItsFocusRing()
    {
        state()->selection().setSelection(u"asker"_s);
        PanePromptCard *c = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((c = card(u"q1"_s)), 10000);
        auto *field = c->findChild<QLineEdit *>(u"prompt-typed-0"_s);
        QVERIFY(field);
        QWidget *surface = field->parentWidget();
        QWidget *around = surface->parentWidget();
        auto *composer = pane(u"asker"_s)->findChild<PaneComposer *>();
        QVERIFY(composer);
        window()->activateWindow();
        click(composer->textField());
        QTRY_VERIFY(composer->textField()->hasFocus());
        reveal(field);
        QTRY_VERIFY(onScreen(field));
        click(field);
        QTRY_VERIFY(field->hasFocus());
        QTest::qWait(50);
        const QRect edge = surface->geometry().adjusted(-1, -1, 1, 1);
        const QImage focused = picture(window());
        saveArtifact(focused, u"pane-typed-answer-focused"_s);
        click(composer->textField());
        QTRY_VERIFY(!field->hasFocus());
        QTest::qWait(50);
        QCOMPARE(surface->geometry().adjusted(-1, -1, 1, 1), edge);
        const QImage unfocused = picture(window());
        // The pixels of the field's edge that are gold with the keyboard there and not after.
        int goldened = 0;
        for (int y = edge.top(); y <= edge.bottom(); ++y)
            for (int x = edge.left(); x <= edge.right(); ++x) {
                const QColor is = colourAt(focused, window(), around, QPointF(x, y));
                const QColor was = colourAt(unfocused, window(), around, QPointF(x, y));
                goldened += colourDistance(is, was) >= 30 && colourDistance(is, P::gold.color()) < colourDistance(was, P::gold.color());
            }
        // Round the whole field: at least its two long edges, and nothing inside it.
        QVERIFY2(goldened >= 2 * surface->width(), qPrintable(QString::number(goldened)));
        QVERIFY2(goldened <= 2 * (surface->width() + surface->height()) * 3, qPrintable(QString::number(goldened)));
    }


    // The plan row names the plan's file as its computer sent it, with the whole path as its
    // tip; once published, its globe says so when the pointer rests on it.
    void thePlanRowReadsThePlanFile()
    {
        const ToolTab tab {Tool::plan, u"planner"_s};
        state()->selection().setSelection(u"planner"_s);
        state()->plans()->openPlan(*state()->links().localLink()->session(u"planner"_s));
        SidebarToolRow *row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((row = toolRow(tab)) && row->content().secondLine == std::optional<QString>(u"PLAN.md"_s), 10000);
        reveal(row);
        QTRY_VERIFY(onScreen(row));
        const QString path = planDir() + u"/PLAN.md"_s;
        QTRY_COMPARE_WITH_TIMEOUT(tipAt(row, QPoint(30, row->height() / 2)), path, 10000);
        QTest::qWait(50);
        const QImage shot = picture(window());
        // The second line is drawn under the title.
        QVERIFY(inkedPixels(shot, window(), row, P::inkMuted.current(), QRect(0, row->height() / 2, row->width(), row->height() / 2)) >= 20);

        MacPublishing *publishing = state()->links().localLink()->client<MacPublishing>();
        QVERIFY(publishing);
        publishing->publishPlan(u"planner"_s, std::nullopt, false);
        QTRY_VERIFY_WITH_TIMEOUT(row->content().published.has_value(), 10000);
        QTRY_VERIFY(!row->globeRect().isEmpty());
        QCOMPARE(tipAt(row, row->globeRect().center().toPoint()), u"Published to a secret link"_s);
        QCOMPARE(tipAt(row, QPoint(30, row->height() / 2)), path);
        QToolTip::hideText();
    }

    // Published, in a toolbox too narrow for the whole plan bar: the title keeps a few words,
    // no control of the bar runs into another (the publish button gives up its word, then the
    // view switch gives way to an entry of the ··· menu), and the ··· button draws no menu arrow.
    void aNarrowPlanBarKeepsItsTitleAndItsControlsApart()
    {
        const ToolTab tab {Tool::plan, u"planner"_s};
        state()->selection().setSelection(u"planner"_s);
        state()->plans()->openPlan(*state()->links().localLink()->session(u"planner"_s));
        PlanPane *plan = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((plan = window()->findChild<PlanPane *>()) && onScreen(plan), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(plan->bar()->publishButton()->link().has_value(), 10000);
        const QSize was = window()->size();
        window()->resize(980, 620);
        QTRY_VERIFY(plan->bar()->width() < 520);
        QTest::qWait(100);
        PlanBar *bar = plan->bar();
        QVERIFY2(bar->titleLabel()->shownText().size() >= 3, qPrintable(bar->titleLabel()->shownText()));
        // The file's line keeps the file's name whole: its folder gives way first, from its start.
        const QString file = bar->fileLabel()->shownText();
        QVERIFY2(file.endsWith(u"PLAN.md"_s), qPrintable(file));
        QVERIFY2(file == bar->fileLabel()->text() || file.startsWith(u'\u2026'), qPrintable(file));
        QList<QWidget *> controls {static_cast<QWidget *>(bar->viewSwitch()), static_cast<QWidget *>(bar->publishButton()),
                                   static_cast<QWidget *>(bar->moreButton())};
        if (bar->commentsButton())
            controls << bar->commentsButton();
        controls.removeIf([](QWidget *w) { return !w->isVisible(); });
        // The view switch may have given way: its choice is then in the ··· menu.
        if (!bar->viewSwitch()->isVisible()) {
            QStringList items;
            for (QAction *a : bar->moreMenu()->actions())
                items << a->text();
            QVERIFY2(items.contains(u"Markdown"_s) || items.contains(u"Preview"_s), qPrintable(items.join(u", "_s)));
        }
        for (qsizetype i = 0; i < controls.size(); ++i) {
            QVERIFY(QRect(QPoint(), bar->size()).contains(controls[i]->geometry()));
            for (qsizetype j = i + 1; j < controls.size(); ++j)
                QVERIFY2(!controls[i]->geometry().intersects(controls[j]->geometry()),
                         qPrintable(controls[i]->metaObject()->className() + u" and "_s + controls[j]->metaObject()->className()));
        }
        QVERIFY(bar->moreButton()->styleSheet().contains(u"menu-indicator"_s));
        window()->resize(was);
    }

    // The changes row's second line is the lead of the session's changes.
    void theChangesRowHasItsSecondLine()
    {
        const ToolTab tab {Tool::changes, u"picker"_s};
        state()->selection().setSelection(u"picker"_s);
        state()->browsers()->show(tab, u"gm"_s);
        SidebarToolRow *row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((row = toolRow(tab)), 10000);
        reveal(row);
        QTRY_VERIFY(onScreen(row));
        QCOMPARE(row->content().secondLine, std::optional<QString>(u"3 files changed"_s));
        QTest::qWait(50);
        QVERIFY(inkedPixels(picture(window()), window(), row, P::inkMuted.current(),
                            QRect(0, row->height() / 2, row->width(), row->height() / 2)) >= 20);
    }

    // A session dragged over a pane turns the pane's ground to the gold wash, framed in gold;
    // leaving takes both away.
    void aSessionDraggedOverAPaneWashesIt()
    {
        state()->selection().setSelection(u"picker"_s);
        PaneView *p = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((p = pane(u"picker"_s)) && onScreen(p), 10000);
        const auto washed = [&] {
            QTest::qWait(50);
            const QImage shot = picture(window());
            int n = 0;
            for (int y = 0; y < p->height(); y += 2)
                for (int x = 0; x < p->width(); x += 2)
                    n += colourDistance(colourAt(shot, window(), p, QPointF(x, y)), P::goldWash.current()) <= 6;
            return n;
        };
        const int before = washed();
        std::unique_ptr<QMimeData> mime(PaneHeader::dragData(u"sleeper"_s));
        QDragEnterEvent enter(p->rect().center(), Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(p, &enter);
        QVERIFY(enter.isAccepted());
        const int during = washed();
        saveArtifact(window(), u"pane-session-drag-wash"_s);
        // A good share of the pane, where its own ground shows between its views.
        QVERIFY2(during - before >= (p->width() / 2) * (p->height() / 2) / 10, qPrintable(QString::number(during) + u" "_s + QString::number(before)));
        QVERIFY(inkedPixels(picture(window()), window(), p, P::gold.color(), QRect(0, 0, p->width(), 6)) >= p->width() / 2);
        QDragLeaveEvent leave;
        QApplication::sendEvent(p, &leave);
        QCOMPARE(washed(), before);
    }

    // A file dropped on a pane goes through the session's inbox to the session's composer on
    // screen: while the toolbox fills the window, the chat strip's, not the hidden pane's.
    void aDropReachesTheComposerOnScreen()
    {
        state()->selection().setSelection(u"picker"_s);
        PaneView *p = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((p = pane(u"picker"_s)), 10000);
        auto *paneComposer = p->findChild<PaneComposer *>();
        QVERIFY(paneComposer);
        const QString notes = m_dir.filePath(u"notes.txt"_s);
        QFile f(notes);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("steps");
        f.close();
        const size_t had = paneComposer->attachments()->attachments().size();

        if (!state()->toolbox()->isToolboxShown())
            state()->toolbox()->toggleToolbox();
        QTRY_VERIFY(state()->toolbox()->isToolboxShown());
        state()->presentation().setBrowserFullScreen(true);
        QTRY_VERIFY(!onScreen(paneComposer));
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(notes)});
        QDragEnterEvent enter(QPoint(40, 40), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(p, &enter);
        QDropEvent drop(QPointF(40, 40), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(p, &drop);
        QVERIFY(drop.isAccepted());
        const auto holder = [&]() -> PaneComposer * {
            for (PaneComposer *c : window()->findChildren<PaneComposer *>())
                if (c != paneComposer && onScreen(c))
                    for (const ComposerAttachment &a : c->attachments()->attachments())
                        if (a.name == u"notes.txt"_s)
                            return c;
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(holder(), 10000);
        QCOMPARE(paneComposer->attachments()->attachments().size(), had);
        QCOMPARE(state()->drafts().attachmentInbox().count(u"picker"_s), size_t(0));
        saveArtifact(window(), u"pane-drop-full-screen"_s);
        state()->presentation().setBrowserFullScreen(false);
    }
};

QTEST_MAIN(TestDrawnViewsApp)
#include "test_drawn_views_app.moc"
