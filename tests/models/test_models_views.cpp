// The chips of a pane header and their popovers, on a demo link driven by hand: which chips
// show, their tones, clicks and hover looks, the summary's sections and minute refresh, the
// model popover's closing when the agent asks, and screenshots in both appearances.

#include "Features/Models/Views/ModelViews.h"
#include "Features/Session/Views/Pane/PaneHeader.h"
#include "LinkClients/DemoResponder.h"
#include "LinkClients/DemoLink.h"
#include "LinkClients/FeatureClients.h"
#include "Link/MacLink.h"
#include "UI/Appearance.h"
#include "UI/Captions.h"
#include "UI/Palette.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Controls/MiniSpinner.h"
#include "UI/Typography.h"
#include "tests/support/PictureProbe.h"
#include "tests/support/TestArtifacts.h"
#include "tests/support/TestSupport.h"

#include <QEnterEvent>
#include <QPointer>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

namespace {

// Half past a minute, so the next full minute is 30 seconds away; resetLineGoesAtTheMinute counts
// on that distance.
const QDateTime t0(QDate(2026, 12, 14), QTime(10, 0, 30), QTimeZone::utc());

// The default context is 74000 of 200000 tokens, 37 percent used and 63 percent left, a figure the
// tests and pictures come back to.
Session session(const char *id, const char *agent = "claude", std::optional<SessionContext> context = SessionContext {74000, 200000},
                std::optional<QString> model = QStringLiteral("Sonnet 5.5"), SessionStatus status = SessionStatus::idle)
{
    Session s;
    s.id = QString::fromLatin1(id);
    s.name = s.id;
    s.agent = {QString::fromLatin1(agent)};
    s.cwd = QStringLiteral("/home/me/src/web-shop");
    s.status = status;
    s.statusSince = t0;
    s.createdAt = t0;
    s.title = QStringLiteral("Fix the checkout total rounding");
    s.model = model;
    // An effort is set only along with a model, so a session without a model reports neither.
    if (model)
        s.effort = QStringLiteral("high");
    s.context = context;
    return s;
}

// Reads the palette role that Qt labels draw their words with, so it suits widgets that set their
// colour through the palette.
QColor textColor(const QWidget *label)
{
    return label->palette().color(QPalette::WindowText);
}

// A limit without a reset time shows no reset line; tests about that line pass one in.
PlanLimit limit(const char *agent, qint64 minutes, double used, std::optional<QDateTime> resetsAt = std::nullopt)
{
    return PlanLimit {.agent = {QString::fromLatin1(agent)}, .minutes = minutes, .usedPercent = used, .resetsAt = resetsAt, .at = t0};
}

// Sends the enter or leave event straight to the widget. The handler has run when this returns,
// and the real pointer has no part in the result.
void hover(QWidget *w, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), w->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(w, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(w, &leave);
    }
}

} // namespace

// Most tests build a link with demo(), put one widget on it and read the widget back through
// accessors or object names. The link is declared before the widgets that point to it, so it is
// destroyed after them. Renaming an object name in the views breaks the lookups here.
class TestModelsViews : public QObject {
    Q_OBJECT

private:
    // One clock serves the whole run, and nothing here sets it back, so advances add up from one
    // test to the next. Links and usage clocks keep a pointer to it, and it outlives them as a
    // member of the test object.
    ManualClock m_clock;

    // Returns a link that already knows the given sessions and has no open prompts. The caller
    // owns it and must keep it longer than any view built on it.
    std::unique_ptr<MacLink> demo(std::vector<Session> sessions)
    {
        PairedDaemon d;
        d.id = QStringLiteral("demo");
        d.name = QStringLiteral("Studio");
        return std::unique_ptr<MacLink>(demoLink(d, sessions, std::vector<Prompt> {}, &m_clock));
    }

    // Derives the wall time from the manual clock, so advancing m_clock moves both the refresh
    // timers and the time that the texts are worked out from. The fixed zone and locale keep texts
    // such as "10:01 am" the same on every machine.
    UsageClock manualUsageClock()
    {
        return UsageClock {&m_clock, [this] { return t0.addMSecs(m_clock.now().count()); }, QTimeZone::utc(), QLocale(QStringLiteral("en_US"))};
    }

    // No limits at all and an empty list are different states here: the first means they have not
    // arrived yet, the second that there are none. With offers set to false neither is shown.
    UsageSummary::Values values(std::optional<SessionContext> context, bool offers, std::optional<std::vector<PlanLimit>> limits)
    {
        return UsageSummary::Values {context, QStringLiteral("Sonnet 5.5"), offers, std::move(limits), DemoResponder::agents(), false, true};
    }

private slots:
    void initTestCase()
    {
        // Runs once before the tests. Expected colours are read with current(), which depends on
        // the appearance, so a fixed light scheme is needed before the first table is built.
        ui::loadFonts();
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
    }

    void headerChips_data()
    {
        QTest::addColumn<QString>("agent");
        QTest::addColumn<bool>("hasContext");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("contextChip");
        QTest::addColumn<bool>("modelChip");
        // The context chip depends only on whether the session reports a context. The model chip
        // needs an agent that offers models and a session that is not gone.
        QTest::newRow("claude with context") << "claude" << true << int(SessionStatus::idle) << true << true;
        QTest::newRow("claude without context") << "claude" << false << int(SessionStatus::working) << false << true;
        QTest::newRow("codex offers no models") << "codex" << true << int(SessionStatus::idle) << true << false;
        // A gone session keeps its context figure but has no model left to change.
        QTest::newRow("gone") << "claude" << true << int(SessionStatus::gone) << true << false;
    }
    void headerChips()
    {
        QFETCH(QString, agent);
        QFETCH(bool, hasContext);
        QFETCH(int, status);
        QFETCH(bool, contextChip);
        QFETCH(bool, modelChip);
        const Session s = session("s1", agent.toLatin1().constData(), hasContext ? std::optional(SessionContext {1, 2}) : std::nullopt,
                                  QStringLiteral("Sonnet 5.5"), SessionStatus(status));
        auto link = demo({s});
        PaneHeader header(link.get(), nullptr);
        header.setState(s, true, std::nullopt);
        // A chip that does not apply is absent and not merely hidden: the accessor returns null.
        QCOMPARE(header.contextChip() != nullptr, contextChip);
        QCOMPARE(header.modelChip() != nullptr, modelChip);
    }

    void chipsFollowTheSessionAndTheWelcome()
    {
        // Before the computer's welcome the standard agents offer no models.
        PairedDaemon d;
        // The link is built by hand because one from demo() offers the models from the start, as
        // headerChips relies on.
        d.id = QStringLiteral("studio");
        d.name = QStringLiteral("Studio");
        MacLink link(d, &m_clock);
        attachFeatureClients(link);
        PaneHeader header(&link, nullptr);
        Session s = session("s1");
        header.setState(s, false, std::nullopt);
        // The context comes with the session itself, so its chip does not have to wait for the
        // agents.
        QVERIFY(header.contextChip());
        QVERIFY(!header.modelChip());
        link.setAgents(DemoResponder::agents());
        // No new setState call comes before this check: the header has to react to the link's
        // change of agents by itself.
        QVERIFY(header.modelChip());
        // Open chips go with their session's context and its agent's models.
        header.modelChip()->toggle();
        header.contextChip()->toggle();
        // QPointer becomes null when the widget is deleted. That makes it possible to check below
        // that a popover is really gone, where a plain pointer would dangle.
        QPointer<QWidget> modelPopover = header.modelChip()->popover();
        QPointer<QWidget> usagePopover = header.contextChip()->popover();
        QVERIFY(modelPopover && usagePopover);
        s.context.reset();
        header.setState(s, false, std::nullopt);
        QVERIFY(!header.contextChip());
        // The deletion may need a turn of the event loop, hence the retrying check.
        QTRY_VERIFY(!usagePopover);
        // Going back to the standard agents takes the models away again, and the open popover has
        // to go along with its chip.
        link.setAgents(AgentCapabilities::standard());
        QVERIFY(!header.modelChip());
        QTRY_VERIFY(!modelPopover);
    }

    void contextChipTones_data()
    {
        QTest::addColumn<qint64>("used");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        // A window of size zero must not lead to a division: it counts as nothing left, in the
        // critical colour.
        QTest::newRow("no window") << qint64(5) << qint64(0) << "0%" << ui::Palette::red.color();
        // 180 of 200 used leaves 10 percent, the last value in red. 160 leaves 20, the last in
        // orange, and 158 leaves 21, the first in the quiet colour.
        QTest::newRow("10 left") << qint64(180) << qint64(200) << "10%" << ui::Palette::red.color();
        QTest::newRow("20 left") << qint64(160) << qint64(200) << "20%" << ui::Palette::orange.color();
        QTest::newRow("21 left") << qint64(158) << qint64(200) << "21%" << ui::Palette::inkSecondary.current();
        QTest::newRow("all left") << qint64(0) << qint64(200) << "100%" << ui::Palette::inkSecondary.current();
    }
    void contextChipTones()
    {
        QFETCH(qint64, used);
        QFETCH(qint64, size);
        QFETCH(QString, text);
        QFETCH(QColor, color);
        const Session s = session("s1", "claude", SessionContext {used, size});
        auto link = demo({s});
        ContextButton chip(link.get(), s);
        QCOMPARE(chip.percent()->text(), text);
        QCOMPARE(chip.percent()->color(), color);
        // chopped(1) cuts off the percent sign, so "10%" becomes "10" and the spoken name says
        // "percent" in words.
        QCOMPARE(chip.accessibleName(), QStringLiteral("Context: ") + text.chopped(1) + QStringLiteral(" percent left. Shows usage"));
        QCOMPARE(chip.toolTip(), QStringLiteral("Context left, and plan limits"));
    }

    void chipClicksAndHover()
    {
        const Session s = session("s1");
        auto link = demo({s});
        QWidget host;
        // The host widget owns the chip as its parent, so the chip goes away with it.
        auto *chip = new ModelButton(link.get(), s, false, &host);
        host.resize(200, 40);
        chip->move(10, 10);
        // The host has no layout, so the chip needs a size by hand; without one the click further
        // down might miss it.
        chip->resize(chip->sizeHint());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(chip->label()->text(), QStringLiteral("Sonnet 5.5"));
        QCOMPARE(chip->accessibleName(), QStringLiteral("Model: Sonnet 5.5. Change"));
        QCOMPARE(chip->toolTip(), QStringLiteral("Choose the model of this session"));
        QVERIFY(!chip->fill());
        QCOMPARE(chip->label()->inkColor(), ui::Palette::inkSecondary.current());

        // Hovering adds a light fill and darkens the label. Opening replaces the fill with a
        // bolder one, which takes priority over the hover fill while the pointer is still on the
        // chip.
        hover(chip, true);
        QCOMPARE(chip->fill(), std::optional<ui::ThemedColor>(ui::Palette::line));
        QCOMPARE(chip->label()->inkColor(), ui::Palette::ink.current());
        QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(chip->isOpen());
        QVERIFY(chip->modelPopover());
        QCOMPARE(chip->fill(), std::optional<ui::ThemedColor>(ui::Palette::lineBold));
        // The open look stays while the pointer is away.
        hover(chip, false);
        // repaint() draws at once, without waiting for the event loop, so the ink read next
        // belongs to the state after the pointer has left.
        chip->repaint();
        QCOMPARE(chip->fill(), std::optional<ui::ThemedColor>(ui::Palette::lineBold));
        QCOMPARE(chip->label()->inkColor(), ui::Palette::ink.current());
        // The pointer has already left, so closing has to return the chip to its plain look and
        // not to the hover look.
        chip->toggle();
        QVERIFY(!chip->isOpen());
        QVERIFY(!chip->fill());
        chip->repaint();
        QCOMPARE(chip->label()->inkColor(), ui::Palette::inkSecondary.current());

        // A claude session that reports no model is named by its agent; one the computer does
        // not list keeps its own name.
        chip->setSession(session("s1", "claude", std::nullopt, std::nullopt), false);
        QCOMPARE(chip->label()->text(), QStringLiteral("Claude"));
        QCOMPARE(chip->accessibleName(), QStringLiteral("Choose a model"));
        // The agent's name stands in only for a missing model. A model name that the list does not
        // know is still shown as reported.
        chip->setSession(session("s1", "claude", std::nullopt, QStringLiteral("Unlisted 9")), false);
        QCOMPARE(chip->label()->text(), QStringLiteral("Unlisted 9"));
    }

    void contextFigureAndBarTones_data()
    {
        QTest::addColumn<qint64>("used");
        QTest::addColumn<QString>("figure");
        QTest::addColumn<QColor>("figureColor");
        QTest::addColumn<QColor>("barColor");
        // The figure's words take the status colour's text tone; the bar keeps the colour.
        QTest::newRow("10 left") << qint64(180000) << "10%" << ui::ThemedColor(ui::Palette::red).forWords().current() << ui::Palette::red.color();
        QTest::newRow("20 left") << qint64(160000) << "20%" << ui::ThemedColor(ui::Palette::orange).forWords().current()
                                 << ui::Palette::orange.color();
        QTest::newRow("21 left") << qint64(158000) << "21%" << ui::Palette::ink.current() << ui::Palette::inkSecondary.current();
        QTest::newRow("63 left") << qint64(74000) << "63%" << ui::Palette::ink.current() << ui::Palette::inkSecondary.current();
    }
    void contextFigureAndBarTones()
    {
        QFETCH(qint64, used);
        QFETCH(QString, figure);
        QFETCH(QColor, figureColor);
        QFETCH(QColor, barColor);
        // Limits are switched off so that the context is the only section with a figure and a bar.
        UsageSummary summary(values(SessionContext {used, 200000}, false, std::nullopt), manualUsageClock());
        auto *big = summary.findChild<ui::ElidedLabel *>("usage-context-figure");
        QVERIFY(big);
        QCOMPARE(big->text(), figure);
        QCOMPARE(textColor(big), figureColor);
        auto *bar = summary.findChild<UsageBar *>("usage-context-bar");
        QVERIFY(bar);
        QCOMPARE(bar->color(), barColor);
        // The bar shows the share left and not the share used: "10%" becomes 0.1.
        QCOMPARE(bar->shownFraction(), figure.chopped(1).toInt() / 100.0);
        // Only this row checks the words beside the figure. The token counts use the short form,
        // so 74000 of 200000 reads "74k of 200k".
        if (used == 74000) {
            QVERIFY(summary.shownTexts().contains(QStringLiteral("left \u00B7 74k of 200k")));
            QCOMPARE(summary.findChild<QWidget *>("usage-context")->accessibleName(), QStringLiteral("63 percent left, left \u00B7 74k of 200k"));
        }
    }

    void limitTones_data()
    {
        QTest::addColumn<double>("used");
        QTest::addColumn<QColor>("color");
        // Red starts at exactly 90 percent used and orange at exactly 80. The value 79.9 would
        // round to 80 but stays quiet, since the tone does not follow the rounded figure.
        QTest::newRow("90") << 90.0 << ui::Palette::red.color();
        QTest::newRow("80") << 80.0 << ui::Palette::orange.color();
        QTest::newRow("79.9") << 79.9 << ui::Palette::inkSecondary.current();
    }
    void limitTones()
    {
        QFETCH(double, used);
        QFETCH(QColor, color);
        UsageSummary summary(values(std::nullopt, true, std::vector<PlanLimit> {limit("claude", 300, used)}), manualUsageClock());
        // The row's object name is made of the agent and the window's minutes, so each limit can
        // be found by itself.
        auto *row = summary.findChild<QWidget *>("usage-limit-claude-300");
        QVERIFY(row);
        // Words in the colour's text tone, the bar in the colour itself.
        QCOMPARE(textColor(row->findChild<QWidget *>("usage-used")), ui::ThemedColor(color).forWords().current());
        QCOMPARE(row->findChild<UsageBar *>("usage-bar")->color(), color);
    }

    void barClamps()
    {
        UsageBar bar(1.5, ui::Palette::red, 6);
        QCOMPARE(bar.shownFraction(), 1.0);
        // A fraction outside 0 to 1 is held at the nearer end, both in the constructor and in
        // setFraction.
        bar.setFraction(-0.2, ui::Palette::red);
        QCOMPARE(bar.shownFraction(), 0.0);
        // NaN compares false with both ends, so a plain range check would let it through. It has
        // to be turned into an empty bar.
        bar.setFraction(std::nan(""), ui::Palette::red);
        QCOMPARE(bar.shownFraction(), 0.0);
    }

    void summarySections()
    {
        // Without the limits feature only the context shows, whatever the limits hold.
        UsageSummary summary(values(std::nullopt, false, std::vector<PlanLimit> {limit("claude", 300, 10)}), manualUsageClock());
        // Without a context the section stays and says when a figure will come.
        QVERIFY(summary.shownTexts().contains(QStringLiteral("Shows after the agent's next reply.")));
        QVERIFY(!summary.findChild<QWidget *>("usage-limit-claude-300"));
        // Limits are offered but have not arrived, so the section shows that it is loading. The
        // empty list below is an answer, and it replaces the loading line with the one for no
        // limits.
        summary.setValues(values(std::nullopt, true, std::nullopt));
        QVERIFY(summary.findChild<QWidget *>("usage-loading"));
        summary.setValues(values(std::nullopt, true, std::vector<PlanLimit> {}));
        QVERIFY(summary.findChild<QWidget *>("usage-no-limits"));
        QVERIFY(!summary.findChild<QWidget *>("usage-loading"));

        // From a link: the model, else the agent's name; an unknown session has no label.
        Session named = session("s1");
        // Neither model nor context, so the label has to fall back to the agent's name, "Codex".
        Session bare = session("s2", "codex", std::nullopt, std::nullopt);
        auto link = demo({named, bare});
        QCOMPARE(UsageSummary::Values::of(*link, "s1", true).modelLabel, std::optional<QString>("Sonnet 5.5"));
        QCOMPARE(UsageSummary::Values::of(*link, "s2", true).modelLabel, std::optional<QString>("Codex"));
        const auto unknown = UsageSummary::Values::of(*link, "nobody", true);
        QVERIFY(!unknown.modelLabel && !unknown.context);
        // Plan limits belong to the computer's agents and not to a session, so they are there even
        // for an unknown session id.
        QVERIFY(unknown.offersLimits && unknown.limits);
        // A computer whose record names no system is this machine's kind, so not a Mac.
        QVERIFY(!unknown.isMac);
    }

    void resetLineGoesAtTheMinute()
    {
        // Now is 10:00:30; the window resets at 10:01:20.
        const QDateTime base = t0.addMSecs(m_clock.now().count());
        UsageClock clock = manualUsageClock();
        // The reset is placed relative to the clock's present time, but the text checked below
        // names 10:01. That holds only while no earlier test has advanced m_clock, so a test that
        // does belongs after this one.
        UsageSummary summary(values(std::nullopt, true, std::vector<PlanLimit> {limit("claude", 300, 42, base.addSecs(50))}), clock);
        // Looks the label up afresh each time, since a refresh may delete or replace it and a kept
        // pointer would then dangle.
        auto reset = [&] { return summary.findChild<ui::ElidedLabel *>("usage-reset"); };
        QVERIFY(reset());
        QCOMPARE(reset()->text(), QStringLiteral("Resets at 10:01 am"));
        // The first full minute comes 30 seconds after the start. The reset is still 20 seconds
        // ahead, so the line stays.
        m_clock.advance(30s); // 10:01:00
        QVERIFY(reset());
        m_clock.advance(30s); // 10:01:30, past the reset, no boundary yet
        QVERIFY(reset());
        m_clock.advance(30s); // 10:02:00
        // The summary looks at the time again only at full minutes, so a reset at 10:01:20 leaves
        // the display at 10:02:00.
        QVERIFY(!reset());
        // Only the reset line goes; the limit itself keeps its row.
        QVERIFY(summary.findChild<QWidget *>("usage-limit-claude-300"));
    }

    void modelPopoverClosesWhenTheAgentAsks()
    {
        const Session s = session("s1");
        auto link = demo({s});
        Prompt asked;
        asked.sessionId = QStringLiteral("s1");
        asked.promptId = QStringLiteral("p1");
        asked.since = t0;
        asked.kind = Prompt::Kind::permission;
        ModelButton chip(link.get(), s, false);
        chip.toggle();
        QVERIFY(chip.isOpen());
        // The prompt is for the same session as the chip and arrives while its popover is open.
        // That arrival is what closes the popover.
        link->addPrompt(asked);
        QTRY_VERIFY(!chip.isOpen());
        // A prompt already open when the popover opens does not close it.
        chip.toggle();
        QVERIFY(chip.isOpen());
        // Gives a wrongly queued close time to run; without the wait the check would pass too
        // early to prove anything.
        QTest::qWait(50);
        QVERIFY(chip.isOpen());
        chip.close();
    }

    void rowHoverAndBlockedRows()
    {
        const Session idle = session("s1");
        // s1 is idle and may change its model, while s2 is working and so shows the blocked form
        // of the same popover.
        auto link = demo({idle, session("s2", "claude", std::nullopt, QStringLiteral("Opus 5.5"), SessionStatus::working)});
        ModelPopover popover(link.get(), "s1");
        popover.show();
        QWidget *a = popover.row("Fable 5.1");
        QWidget *b = popover.row("Opus 5.5");
        QVERIFY(a && b);
        hover(a, true);
        QCOMPARE(popover.hovered(), std::optional<QString>("Fable 5.1"));
        // The next row's enter may come before the last row's leave.
        hover(b, true);
        // A late leave from the first row may clear the hover only if that row still holds it.
        // Clearing it regardless would lose the second row's highlight.
        hover(a, false);
        QCOMPARE(popover.hovered(), std::optional<QString>("Opus 5.5"));
        hover(b, false);
        QCOMPARE(popover.hovered(), std::nullopt);
        // Four segments of one width across the track, "xhigh" read as XHigh.
        popover.adjustSize();
        // The widths are read after adjustSize has laid the popover out; before that they would
        // mean nothing.
        QWidget *low = popover.segment("low");
        QWidget *xhigh = popover.segment("xhigh");
        QVERIFY(low && xhigh);
        QCOMPARE(xhigh->accessibleName(), QStringLiteral("XHigh"));
        // One pixel of difference is allowed, because the track's width need not divide evenly by
        // four.
        QVERIFY(qAbs(low->width() - xhigh->width()) <= 1);

        ModelPopover working(link.get(), "s2");
        working.show();
        QCOMPARE(working.messages(), QStringList {"Claude is working. Choose a model when its turn is over."});
        QVERIFY(!working.findChild<QWidget *>("model-section")->isEnabled());
        QVERIFY(!working.findChild<QWidget *>("effort-track")->isEnabled());
        // Goes through the popover's own click path although the section is disabled, so the
        // popover itself has to refuse it. The short wait lets a wrongly sent switch show up in
        // the link's list.
        working.clickModel("Fable 5.1");
        QTest::qWait(20);
        QVERIFY(link->modelSwitches().empty());
        hover(working.row("Fable 5.1"), true);
        // Hovering a blocked row must not make it look chosen.
        QVERIFY(!working.row("Fable 5.1")->property("selected").toBool());
        // A model without efforts has no effort section.
        link->dispatch(DaemonFrame {DaemonFrame::SessionUpdated {session("s1", "claude", std::nullopt, QStringLiteral("Haiku 4.5"))}});
        // The update reuses the id s1, so it changes the session under the popover that is still
        // open. That popover has to drop both the effort track and the rule that separates it.
        QTRY_VERIFY(!popover.findChild<QWidget *>("effort-track"));
        QVERIFY(!popover.findChild<QWidget *>("effort-rule"));
    }

    // ---- screenshots ------------------------------------------------------------------------

    void pictures_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void pictures()
    {
        QFETCH(bool, dark);
        // The scheme is set before any widget or palette is made, since colours read with
        // current() are taken at that moment.
        ui::EffectiveAppearance::instance().setChosenScheme(dark ? ui::ColorScheme::dark : ui::ColorScheme::light);
        const QString look = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        const Session idle = session("s1");
        const Session working = session("s2", "claude", SessionContext {181000, 200000}, QStringLiteral("Opus 5.5"), SessionStatus::working);
        auto link = demo({idle, working});

        QWidget frame;
        frame.setAutoFillBackground(true);
        QPalette pal = frame.palette();
        // Gives the frame the surface colour of the chosen scheme, so the header is pictured on a
        // matching background in dark as well as in light.
        pal.setColor(QPalette::Window, ui::Palette::surface.current());
        frame.setPalette(pal);
        frame.resize(520, PaneHeader::height);
        auto *header = new PaneHeader(link.get(), nullptr, &frame);
        header->resize(520, PaneHeader::height);
        header->setState(idle, true, std::nullopt);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        saveArtifact(&frame, QStringLiteral("models-header") + look);
        // Saving a picture checks nothing by itself. This makes sure the title was really drawn,
        // and on failure it prints the words the frame does show.
        QVERIFY2(textInk(picture(&frame), &frame, QStringLiteral("Fix the checkout total rounding")) >= 40, qPrintable(shownWords(&frame)));

        {
            ModelPopover popover(link.get(), "s1");
            popover.show();
            saveArtifact(&popover, QStringLiteral("models-popover-idle") + look);
            // This image hides the session of the same name inside the block. It is kept to
            // compare with the picture taken once the switch has begun.
            const QImage idle = picture(&popover);
            QVERIFY(inkedPixels(idle, &popover, popover.row("Fable 5.1"), ui::Palette::ink.current()) >= 40);
            QVERIFY(inkedPixels(picture(&popover), &popover, popover.row("Opus 5.5"), ui::Palette::ink.current()) >= 40);
            // This really changes s1: once the demo link has answered, the session runs Opus 5.5,
            // and the usage pictures further down look for that name. Moving the blocks would
            // break them.
            popover.clickModel("Opus 5.5");
            QTRY_VERIFY(popover.spinner());
            saveArtifact(&popover, QStringLiteral("models-popover-switching") + look);
            // The row being switched to is drawn anew.
            QVERIFY(picture(&popover) != idle);
            // The demo link answers after a pause on the manual clock. The switching state
            // therefore lasts for as many pictures as needed and ends only with this advance.
            m_clock.advance(MacLink::kDemoPause);
            QTRY_VERIFY(!popover.switcher()->isSwitching());
            // The error is set by hand on the switcher, so the failed look can be pictured without
            // a request that fails.
            popover.switcher()->setError(QStringLiteral("Your computer did not answer."));
            QTRY_COMPARE(popover.messages().size(), 1);
            saveArtifact(&popover, QStringLiteral("models-popover-failed") + look);
            // The message is laid out when the popover takes its new height: read once drawn.
            QTRY_VERIFY2(textInk(picture(&popover), &popover, QStringLiteral("Your computer did not answer.")) >= 40, qPrintable(shownWords(&popover)));
        }
        {
            ModelPopover popover(link.get(), "s2");
            popover.show();
            saveArtifact(&popover, QStringLiteral("models-popover-blocked") + look);
            QTRY_VERIFY2(textInk(picture(&popover), &popover, QStringLiteral("Claude is working.")) >= 40, qPrintable(shownWords(&popover)));
        }
        // The shares 11, 84 and 92 bring all three tones into one picture. The resets lie 4 h 12
        // min, 4 days and 3 h 40 min after t0, so both the time-only and the weekday text appear.
        // The list is out of order on purpose, to show the grouping.
        const std::vector<PlanLimit> limits {limit("codex", 300, 11, t0.addSecs(15120)), limit("claude", 10080, 84, t0.addSecs(345600)),
                                             limit("claude", 300, 92, t0.addSecs(13200))};
        // The three states of the limits: not arrived, arrived but empty, and filled.
        for (const auto &[name, shown] : std::initializer_list<std::pair<const char *, std::optional<std::vector<PlanLimit>>>> {
                 {"loading", std::nullopt}, {"no-limits", std::vector<PlanLimit> {}}, {"limits", limits}}) {
            // Set before the popover is built, so it opens in the state to be pictured and not in
            // the one from the last turn of the loop.
            link->setLimits(shown);
            UsagePopover popover(link.get(), "s1", manualUsageClock());
            popover.show();
            QCOMPARE(popover.width(), 300);
            saveArtifact(&popover, QStringLiteral("models-usage-") + QLatin1String(name) + look);
            // Whatever the limits, the popover reads: its model and, with limits, their figures.
            QVERIFY2(textInk(picture(&popover), &popover, QStringLiteral("Opus 5.5")) >= 40, qPrintable(shownWords(&popover)));
            // Only the filled state has a figure to look for. Two digits leave less ink than a
            // model's name, hence the lower threshold.
            if (shown && !shown->empty())
                QVERIFY2(textInk(picture(&popover), &popover, QStringLiteral("92")) >= 15, qPrintable(shownWords(&popover)));
        }
        // Returns to the light scheme of initTestCase, which the expected colours of the other
        // tests are read in.
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
    }
};

// Widgets need a full QApplication and a platform plugin, unlike the rules test, which runs
// without a GUI.
QTEST_MAIN(TestModelsViews)
#include "test_models_views.moc"
