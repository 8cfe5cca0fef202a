// The sidebar's pieces on their own: what a session row says and in which colour, the card's
// look in each state, the row menu, the group header's buttons, the command center line, the
// drag badge's words, the live order of a group drag, and the list of an empty computer.

#include "HostContext.h"
#include "tests/sidebar_model/SidebarFixtures.h"

#include "Features/Sidebar/Views/CustomSidebarSplit.h"
#include "Features/Sidebar/Model/SidebarSettings.h"
#include "Features/Sidebar/Views/SidebarCards.h"
#include "Features/Sidebar/Views/SidebarToolbar.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/Toolbox/Model/ToolboxRefs.h"
#include "Features/Sidebar/Views/SidebarRow.h"
#include "UI/Captions.h"
#include "UI/Typography.h"
#include "Features/Sidebar/Views/SidebarToolRows.h"
#include "Features/Sidebar/Views/SidebarView.h"
#include "LinkClients/DemoLink.h"
#include "LinkClients/FeatureClients.h"
#include "Link/MacLink.h"
#include "UI/Controls/Switch.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "tests/support/PictureProbe.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QScrollArea>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;
using Kind = Prompt::Kind;

// QTest::addColumn and QFETCH handle a column through Qt's meta-type system, which these macros
// make the types known to. They stand at file scope because the macro specialises a Qt template,
// which can't be done inside the unnamed namespace below.
Q_DECLARE_METATYPE(Session)
Q_DECLARE_METATYPE(std::optional<Prompt::Kind>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Takes the session by value, so a base session shared by several data rows stays as it was.
// Leaving out the third argument also clears a waiting reason the session already carried.
Session withStatus(Session s, SessionStatus status, std::optional<WaitingFor> waiting = std::nullopt)
{
    s.status = status;
    s.waitingFor = waiting;
    return s;
}

// The tint column holds a plain QColor, so the themed colour is resolved while the data row is
// built. The test resolves the row's tint with the same current() call, which makes the two
// comparable.
QColor rgb(const ui::ThemedColor &c)
{
    return c.current();
}

// Sets the id and the name and leaves the rest at its defaults. Both come back in the checks: the
// name in the status bar's "Reconnecting to Desk…", the id in what the host is asked to restyle.
PairedDaemon daemon(const QString &id, const QString &name)
{
    PairedDaemon d;
    d.id = id;
    d.name = name;
    return d;
}

// Presses go through the window, as the pointer's do, so that the press trackers see them.
void clickAt(QWidget *w, QPoint local, Qt::MouseButton button = Qt::LeftButton)
{
    // The point is given in the widget's own coordinates and mapped to its top-level window. The
    // window has to be shown first, since windowHandle() is null until the native window exists;
    // that is why callers wait for exposure.
    QWidget *top = w->window();
    QTest::mouseClick(top->windowHandle(), button, {}, w->mapTo(top, local));
}

} // namespace

// Qt Test runs the private slots as test functions, and a slot ending in _data supplies the rows
// for the slot of the same name. Tests build their own host and widgets, but
// SettingsStore::standard() is shared between them, so a test that depends on a setting writes or
// removes its key before it reads anything.
class TestSidebarViews : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test. The fonts have to be in place by then,
    // because later tests measure text and expect it to fit, wrap or be cut at given widths.
    void initTestCase() { ui::loadFonts(); }

    // The word is optional so that a row can expect no word at all, which differs from an empty
    // string. An empty "asking" means that no prompt is open for the session.
    void stateWordAndTint_data()
    {
        QTest::addColumn<Session>("session");
        QTest::addColumn<std::optional<Prompt::Kind>>("asking");
        QTest::addColumn<std::optional<QString>>("word");
        QTest::addColumn<QColor>("tint");

        const Session idle = S("a");
        // The session itself is idle here, so the word and the gold can come from nothing but the
        // open prompt: a prompt takes precedence over the session's status.
        QTest::newRow("question on an idle session") << idle << std::optional(Kind::question)
                                                     << std::optional<QString>("Question") << rgb(ui::Palette::gold);
        QTest::newRow("permission") << idle << std::optional(Kind::permission) << std::optional<QString>("Permission")
                                    << rgb(ui::Palette::gold);
        QTest::newRow("idle") << idle << std::optional<Kind>() << std::optional<QString>("Idle") << rgb(ui::Palette::inkMuted);
        QTest::newRow("gone") << withStatus(idle, SessionStatus::gone) << std::optional<Kind>()
                              << std::optional<QString>("Gone") << rgb(ui::Palette::inkFaint);
        QTest::newRow("working") << withStatus(idle, SessionStatus::working) << std::optional<Kind>()
                                 << std::optional<QString>("Working") << rgb(ui::Palette::blue);
        // The tasks are default-built, since the count is what the wording needs. The status stays
        // working, yet the background wording replaces "Working".
        Session two = withStatus(idle, SessionStatus::working);
        two.background = std::vector<BackgroundTask>(2);
        QTest::newRow("two background tasks") << two << std::optional<Kind>()
                                              << std::optional<QString>(QStringLiteral("In the background · 2 tasks"))
                                              << rgb(ui::Palette::blue);
        // Copied from the two-task session, so the task count is the one difference. It pins the
        // singular: "1 task", not "1 tasks".
        Session one = two;
        one.background = std::vector<BackgroundTask>(1);
        QTest::newRow("one background task") << one << std::optional<Kind>()
                                             << std::optional<QString>(QStringLiteral("In the background · 1 task"))
                                             << rgb(ui::Palette::blue);
        Session planning = withStatus(idle, SessionStatus::working);
        // The plan is an optional and has to be filled before its flag is set through the arrow;
        // writing through an empty optional is undefined behaviour.
        planning.plan = SessionPlan {};
        planning.plan->planning = true;
        // Planning changes the tint and not the word: compared with the plain working row,
        // "Working" stays and blue becomes gold.
        QTest::newRow("planning is gold") << planning << std::optional<Kind>() << std::optional<QString>("Working")
                                          << rgb(ui::Palette::gold);
        QTest::newRow("done has no word") << withStatus(idle, SessionStatus::waiting, WaitingFor::done)
                                          << std::optional<Kind>() << std::optional<QString>() << rgb(ui::Palette::green);
        // The reason for the stop is a field of its own, and the expected text joins it to the
        // state after a middle dot.
        Session slept = withStatus(idle, SessionStatus::waiting, WaitingFor::stopped);
        slept.stoppedBecause = StoppedBecause::sleep;
        QTest::newRow("slept") << slept << std::optional<Kind>()
                               << std::optional<QString>(QStringLiteral("Stopped partway · Computer slept"))
                               << rgb(ui::Palette::gold);
    }
    // Word and tint are worked out by two separate static functions. Both get the same session and
    // prompt, so a state handled in one and forgotten in the other fails on its own row.
    void stateWordAndTint()
    {
        QFETCH(Session, session);
        QFETCH(std::optional<Prompt::Kind>, asking);
        QFETCH(std::optional<QString>, word);
        QFETCH(QColor, tint);
        QCOMPARE(SidebarRow::stateWord(session, asking), word);
        QCOMPARE(SidebarRow::tint(session, asking).current(), tint);
    }

    void titleGlyphAndAccessibility()
    {
        // One session is changed step by step, and the checks depend on the order: "api" is
        // expected while no title is set, and the title takes over once there is one.
        Session s = S("a").named("api");
        QCOMPARE(SidebarRow::title(s), QStringLiteral("api"));
        s.title = QStringLiteral("Fix the login");
        QCOMPARE(SidebarRow::title(s), QStringLiteral("Fix the login"));
        // With a prompt open, the last part of the spoken label says what is wanted from the user,
        // in longer words than the "Question" the row shows; without one it is the state word.
        QCOMPARE(SidebarRow::accessibilityLabel(s, Kind::question), QStringLiteral("Fix the login, Claude, Question to answer"));
        QCOMPARE(SidebarRow::accessibilityLabel(s, std::nullopt), QStringLiteral("Fix the login, Claude, Idle"));
        // The session is still idle, but an open prompt makes the glyph take the inputs of a
        // session waiting for an answer. It shows nothing as running in the background.
        const RowGlyphInputs asked = SidebarRow::glyphInputs(s, Kind::plan);
        QCOMPARE(asked.status, SessionStatus::waiting);
        QCOMPARE(asked.waitingFor, std::optional(WaitingFor::answer));
        QVERIFY(!asked.inBackground);
        s.lastLine = QStringLiteral("$ make");
        QCOMPARE(SidebarRow::accessibilityValue(s), QStringLiteral("$ make"));
        // The last line is still set, so this shows the precedence: the summary is read out when
        // there is one, and the last line stands in for it otherwise.
        s.summary = QStringLiteral("Short");
        QCOMPARE(SidebarRow::accessibilityValue(s), QStringLiteral("Short"));
    }

    // Short of room the title keeps half the line: the state word gives way at its end, never
    // the session's name to a few letters; with room both show whole.
    void titleKeepsHalfTheLine_data()
    {
        // Both rows use the same title and state word and differ in width alone, so the narrow one
        // has to cut text and the wide one must not.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("whole");
        QTest::newRow("a narrow sidebar") << 230 << false;
        QTest::newRow("a wide one") << 520 << true;
    }
    void titleKeepsHalfTheLine()
    {
        QFETCH(int, width);
        QFETCH(bool, whole);
        Session s = withStatus(S("a"), SessionStatus::working);
        s.title = QStringLiteral("Search the docs for refunds");
        s.background = std::vector<BackgroundTask>(1);
        SidebarRow row(s);
        // The height follows from the width, so it is asked for at the width under test. The title
        // and the word are then fitted to that size.
        row.resize(width, row.heightForWidth(width));
        // The word is compared in the form ui::Overline::shown gives it, since that is what the
        // row reports as drawn; the raw words needn't match it.
        const QString word = ui::Overline::shown(QStringLiteral("In the background \u00b7 1 task"));
        if (whole) {
            QCOMPARE(row.shownTitle(), *s.title);
            QCOMPARE(row.drawnWord(), word);
            return;
        }
        const QFontMetricsF title(ui::Typography::bodyStrong.font());
        // Half the room beside the status glyph, less a letter the ellipsis takes the place of.
        const qreal half = (width - 48) / 2.0;
        // At a width of 230, half is (230 - 48) / 2 = 91, so the shown title must measure at least
        // 67 pixels. The title is passed as the failure message, to show how much of it was left.
        QVERIFY2(title.horizontalAdvance(row.shownTitle()) >= half - 24, qPrintable(row.shownTitle()));
        // The ellipsis at the end of the word proves that the state word gave way, and that the
        // title did not get its room in some other way.
        QVERIFY(row.drawnWord().endsWith(QChar(0x2026)));
    }

    // Follows one row from no detail text to too much of it: the blank line keeps the card at its
    // standard content height, and a long summary is held to two lines.
    void detailLine()
    {
        Session s = S("a");
        SidebarRow row(s);
        row.resize(300, row.heightForWidth(300));
        // An empty last line keeps its height as one space.
        QCOMPARE(row.detailLines(), QStringList {QStringLiteral(" ")});
        QCOMPARE(row.heightForWidth(300), SidebarRow::cardContentHeight());
        s.summary = QStringLiteral("one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
                                   "fifteen sixteen seventeen eighteen nineteen twenty twenty-one twenty-two twenty-three");
        // The row keeps its width of 300, and the lines are worked out again from the new session.
        // The summary is long enough to need more than two lines, so the second must end in an
        // ellipsis.
        row.set(s, std::nullopt);
        const QStringList lines = row.detailLines();
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
    }

    // A summary the agent wrote in markdown shows its words without the marks, on the row as
    // drawn; the accessibility value reads the same words.
    void summaryShowsPlainWords_data()
    {
        // The rows go from inline marks to whole blocks, because blocks need something put between
        // them once their line breaks are gone.
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("shown");
        QTest::newRow("code and strong") << "Fixed the form in `web-shop`. I went with **tidy up around it**."
                                         << "Fixed the form in web-shop. I went with tidy up around it.";
        // The heading and the list items are joined by bullets, the emphasis marks go, and the
        // link keeps its text and loses its address.
        QTest::newRow("heading and list") << "## Done\n\n- one *small* change\n- [the docs](https://example.com/docs)"
                                          << "Done \u2022 one small change \u2022 the docs";
        QTest::newRow("plain") << "Nothing to strip here" << "Nothing to strip here";
        // A code block follows its lead-in after a plain space, without a bullet. The fences and
        // the language tag after the opening fence are both dropped.
        QTest::newRow("code block") << "Run:\n\n```sh\nnpm test\n```" << "Run: npm test";
    }
    void summaryShowsPlainWords()
    {
        QFETCH(QString, summary);
        QFETCH(QString, shown);
        Session s = S("a");
        s.summary = summary;
        SidebarRow row(s);
        // The width has to leave room for the whole text in the detail lines, since the comparison
        // below expects every word and no ellipsis.
        row.resize(600, row.heightForWidth(600));
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        // The text may wrap, so the lines are joined with a space and runs of white space are
        // collapsed. The check then holds wherever the line breaks fall.
        QCOMPARE(row.detailLines().join(QLatin1Char(' ')).simplified(), shown);
        QCOMPARE(SidebarRow::accessibilityValue(s), shown);
        // The words are drawn on the detail line.
        const QImage picture = row.grab().toImage();
        // The strip starts two text lines above the bottom edge, where the detail text is drawn,
        // so ink from the title line higher up doesn't count.
        const int top = row.height() - 2 * QFontMetrics(ui::Typography::subheadline.font()).lineSpacing();
        // detailLines() reports what should be shown; this looks at the picture itself. More than
        // 20 pixels in the secondary ink are asked for, so a few stray ones can't pass for text.
        QVERIFY(test::inkedPixels(picture, &row, &row, ui::Palette::inkSecondary.current(), QRect(0, top, row.width(), row.height() - top)) > 20);
    }

    // paintFor works out the colours without a widget, so combinations of states can be checked
    // directly. The three flags of Look are used here in the order selected, placeholder, leaving;
    // the second argument says whether a drag is over the card.
    void cardLook()
    {
        using Look = SidebarRowButton::Look;
        const auto plain = SidebarRowButton::paintFor(Look {}, false);
        QCOMPARE(plain.background, ui::Palette::raised.current());
        QCOMPARE(plain.border, ui::Palette::lineStrong.current());
        QCOMPARE(plain.borderWidth, 1.0);
        const auto selected = SidebarRowButton::paintFor(Look {true, false, false}, false);
        QCOMPARE(selected.background, ui::Palette::line.current());
        QCOMPARE(selected.border, ui::Palette::lineBold.current());
        // Selected and targeted: the targeted look.
        const auto both = SidebarRowButton::paintFor(Look {true, false, false}, true);
        QCOMPARE(both.background, ui::Palette::goldWash.current());
        QCOMPARE(both.border, ui::Palette::gold.color());
        QCOMPARE(both.borderWidth, 1.5);
        // Placeholder and targeted: the wash with the placeholder's edge.
        const auto placeholder = SidebarRowButton::paintFor(Look {false, true, false}, true);
        QCOMPARE(placeholder.background, ui::Palette::goldWash.current());
        // QColor::rgb() leaves the alpha out, so the hue is compared here and the strength on its
        // own in the next check.
        QCOMPARE(placeholder.border.rgb(), ui::Palette::gold.color().rgb());
        // QColor keeps its alpha as an integer, so 0.45 comes back slightly off. Both sides are
        // floats, which QCOMPARE compares with a tolerance.
        QCOMPARE(placeholder.border.alphaF(), 0.45f);
        // A leaving placeholder carries both flags. It loses its fill altogether and its edge
        // changes from gold to the muted ink.
        const auto leaving = SidebarRowButton::paintFor(Look {false, true, true}, false);
        QCOMPARE(leaving.background, QColor(Qt::transparent));
        QCOMPARE(leaving.border.rgb(), ui::Palette::inkMuted.current().rgb());
    }

    // The menu is built from the session and all its neighbours, so one list covers the cases: g1
    // has one live and one gone member, g2 a single session, g3 three, g4 nobody but a gone one,
    // and "lone" has no group.
    void rowMenu()
    {
        using K = SidebarRowMenu::Item::Kind;
        const auto sessions = list({S("a").group("g1"), S("b").group("g1").gone(), S("c").group("g2").named("docs"),
                                    S("d").group("g3").groupName("Web"), S("e").group("g3"), S("f").group("g3"),
                                    S("lone"), S("old").group("g4").gone()});
        // A grouped session whose only companion is gone: no own-group item.
        auto items = SidebarRowMenu::items(sessions[0], sessions, false);
        // A failed QCOMPARE leaves the test function, so checking the size first protects the
        // indexing below.
        QCOMPARE(items.size(), size_t(3));
        QCOMPARE(items[0].kind, K::groupWith);
        // A group of one is offered under its session's name, "docs"; a larger one under the
        // group's name with its count, "Web (3)". The session's own group, the ungrouped session
        // and the group with none but a gone member are not offered.
        QCOMPARE(items[0].entries, (std::vector<std::pair<QString, QString>> {{"docs", "g2"}, {"Web (3)", "g3"}}));
        QCOMPARE(items[1].kind, K::divider);
        QCOMPARE(items[2].title, QStringLiteral("End Session"));
        // Shares its group: the own-group item follows.
        items = SidebarRowMenu::items(sessions[3], sessions, false);
        // Session d shares g3 with e and f, so it can leave them. The item comes straight after
        // the group entry, at the index where the first session's menu had its divider.
        QCOMPARE(items[1].title, QStringLiteral("Move to Its Own Group"));
        // Gone: only the remove item.
        items = SidebarRowMenu::items(sessions[1], sessions, true);
        QCOMPARE(items.size(), size_t(1));
        QCOMPARE(items[0].title, QStringLiteral("Remove Session"));
        // Nothing to group with and nobody to share with: no divider opens the menu.
        const auto alone = list({S("x")});
        items = SidebarRowMenu::items(alone[0], alone, false);
        QCOMPARE(items.size(), size_t(1));
        QCOMPARE(items[0].kind, K::end);
    }

    // Takes one header from a group with no live member to one that can be added to and renamed,
    // then drops a session on it. The buttons' state builds up along the way, so the order of the
    // steps matters.
    void groupHeader()
    {
        SessionGroup group;
        group.id = QStringLiteral("g");
        group.members = list({S("a").group("g").gone(), S("b").group("g").gone()});
        // The group is put together by hand, so its lead has to be set here as well.
        group.lead = group.members[0];
        // The header's owner takes what is dropped on it as the test says.
        struct Owner final : SidebarRowOwner {
            std::vector<SessionDragItem> got;
            QMenu *sessionCardMenu(const SidebarRowButton *, QWidget *) override { return nullptr; }
            QMenu *toolRowMenu(const SidebarToolRow *, QWidget *) override { return nullptr; }
            bool takeSessionDrop(const SidebarRowButton *, const std::vector<SessionDragItem> &) override { return false; }
            bool takeGroupDrop(const SidebarGroupHeader *, const std::vector<SessionDragItem> &items) override
            {
                got = items;
                // Refusing the drop while keeping the items lets the test tell two things apart:
                // that the owner was asked, and that its answer reached the event.
                return false;
            }
            bool takeToolDrop(const SidebarToolRow *, const std::vector<SessionDragItem> &, bool) override { return false; }
        } owner;
        // The header gets a pointer to its owner. The owner is declared first, so it is destroyed
        // after the header.
        SidebarGroupHeader header(&owner, group);
        header.resize(300, header.sizeHint().height());
        header.show();
        QVERIFY(QTest::qWaitForWindowExposed(&header));
        // isHidden() reports whether the button itself was hidden, whatever the state of its
        // parents, so the result doesn't depend on the window.
        QVERIFY(header.addButton()->isHidden());
        QVERIFY(header.moreButton()->isHidden());
        int selects = 0, adds = 0;
        QObject::connect(&header, &SidebarGroupHeader::selected, [&] { ++selects; });
        QObject::connect(&header, &SidebarGroupHeader::addAsked, [&] { ++adds; });
        header.setOffersAdd(true);
        group.members[1].status = SessionStatus::idle;
        // Two things have changed before the check that follows: the header was told to offer
        // adding, and the group now has a member that isn't gone. The edited group reaches the
        // header through this call.
        header.setGroup(group);
        QVERIFY(!header.addButton()->isHidden());
        QCOMPARE(header.addButton()->toolTip(), QStringLiteral("New session in app"));
        header.setCanRename(true);
        QVERIFY(!header.moreButton()->isHidden());
        QCOMPARE(header.moreButton()->toolTip(), QStringLiteral("Rename app"));
        QCOMPARE(header.moreButton()->accessibleName(), QStringLiteral("More for app"));
        // Pressing the add button selects the group too.
        clickAt(header.addButton(), QPoint(14, 14));
        // Exactly one of each: a single press must reach both signals, and neither may fire twice.
        QCOMPARE(selects, 1);
        QCOMPARE(adds, 1);
        QCOMPARE(header.moreButton()->menu()->actions().first()->text(), QStringLiteral("Rename Group…"));

        // Dragged items over the header light it; the drop answers what the owner answers.
        const std::vector<SessionDragItem> &got = owner.got;
        QMimeData mime;
        // The drag data is written as the item's JSON under the app's own type. Just the session
        // id is filled in, and it must come back unchanged after the header has read it.
        mime.setData(SessionDragItem::mimeType, SessionDragItem {QStringLiteral("s9"), {}, {}}.toJson());
        QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &mime, Qt::LeftButton, {});
        // The events are sent straight to the header, since a real drag would run the platform's
        // own loop. Enter has to come before the drop: it sets the highlight that the drop then
        // clears.
        QCoreApplication::sendEvent(&header, &enter);
        QVERIFY(header.isTargeted());
        QDropEvent drop(QPointF(5, 5), Qt::MoveAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&header, &drop);
        QVERIFY(!header.isTargeted());
        QVERIFY(!drop.isAccepted());
        QCOMPARE(got.size(), size_t(1));
        QCOMPARE(got[0].sessionId, std::optional<QString>(QStringLiteral("s9")));
    }

    void commandCenterLine_data()
    {
        // The phase travels as an int and is cast back in the test, which spares registering the
        // enum as a column type. An empty kind means that there are no lines at all.
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        const int ready = int(VoicePhaseKind::ready), listening = int(VoicePhaseKind::listening),
                  failed = int(VoicePhaseKind::failed);
        // Muting matters more than the phase's own word here, so "Active, but muted" is expected
        // in place of a word for listening.
        QTest::newRow("muted listening") << listening << true << true << false << "" << std::optional<QString>() << ""
                                         << "Active, but muted";
        QTest::newRow("not offered") << ready << false << false << false << "" << std::optional<QString>() << ""
                                     << "Ask what your sessions are doing";
        // A failed phase has no line of its own: the text falls through to what applies without a
        // conversation, which is "Thinking…" while busy.
        QTest::newRow("failed falls back") << failed << false << true << true << "" << std::optional<QString>() << ""
                                           << "Thinking…";
        QTest::newRow("no lines") << ready << false << true << false << "" << std::optional<QString>() << ""
                                  << "Tell a session what to do";
        QTest::newRow("sent") << ready << false << true << false << "sent" << std::optional<QString>("api") << "x"
                              << "Sent to api";
        // Without a title the sentence still has to read well, so "a session" takes the name's
        // place; the finished row below does the same at the start of its sentence.
        QTest::newRow("sent untitled") << ready << false << true << false << "sent" << std::optional<QString>() << "x"
                                       << "Sent to a session";
        QTest::newRow("finished untitled") << ready << false << true << false << "finished" << std::optional<QString>()
                                           << "" << "A session is done";
        // The leading blank lines are skipped and the text ends at the next line break, so
        // "\n\nFirst words\nmore" gives "First words".
        QTest::newRow("answer") << ready << false << true << false << "it" << std::optional<QString>()
                                << "\n\nFirst words\nmore" << "First words";
    }
    void commandCenterLine()
    {
        QFETCH(int, phase);
        QFETCH(bool, muted);
        QFETCH(bool, offered);
        QFETCH(bool, busy);
        QFETCH(QString, kind);
        QFETCH(std::optional<QString>, title);
        QFETCH(QString, text);
        QFETCH(QString, line);
        std::vector<CommandCenterEntry> lines;
        // With no kind the list stays empty, which brings out the lines used when there is nothing
        // to report.
        if (!kind.isEmpty()) {
            CommandCenterEntry e;
            e.kind = kind;
            e.title = title;
            e.text = text;
            lines.push_back(e);
        }
        // Every row passes true for the argument between muted and offered, so the rows vary the
        // other inputs and leave that one fixed.
        QCOMPARE(SidebarCommandCenterRow::statusLine(VoicePhase {VoicePhaseKind(phase), {}}, muted, true, offered, busy, lines),
                 line);
    }

    // The command center row's secondary-click menu, and its line while muted.
    void commandCenterMenu_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<double>("cost");
        QTest::addColumn<QStringList>("titles");
        const QString settings = QStringLiteral("Settings\u2026");
        QTest::newRow("ready") << int(VoicePhaseKind::ready) << false << 0.0
                               << QStringList({"Today $0.00", "-", "Open Command Center", "-", settings});
        // The cost is rounded to cents, 3.456 to $3.46. With the page shown the item offers to
        // close it, and a failed phase has no conversation to end.
        QTest::newRow("failed is not live") << int(VoicePhaseKind::failed) << true << 3.456
                                            << QStringList({"Today $3.46", "-", "Close Command Center", "-", settings});
        // A negative cost is shown as zero, -2.0 as $0.00. A paused conversation still counts as
        // live, so the end item appears.
        QTest::newRow("paused is live") << int(VoicePhaseKind::paused) << false << -2.0
                                        << QStringList({"Today $0.00", "-", "Open Command Center", "End Conversation", "-", settings});
    }
    void commandCenterMenu()
    {
        QFETCH(int, phase);
        QFETCH(bool, shown);
        QFETCH(double, cost);
        QFETCH(QStringList, titles);
        QStringList got;
        // Dividers become "-", so one comparison covers the titles, their order and the places of
        // the dividers.
        for (const auto &item : CommandCenterMenuItems::items(shown, VoicePhase {VoicePhaseKind(phase), {}}, cost))
            got << (item.kind == CommandCenterMenuItems::Item::Kind::divider ? QStringLiteral("-") : item.title);
        QCOMPARE(got, titles);
    }

    // Drives the row inside a real view: first the menu and what its items do to the host, then
    // how the row follows the host's voice phase.
    void commandCenterRowMenuAndMute()
    {
        // Link, host and view are declared in this order because each is given a pointer to the
        // one before; they are destroyed the other way round.
        MacLink link(daemon(QStringLiteral("c1"), QStringLiteral("Desk")));
        attachFeatureClients(link);
        HostContext host(&link);
        SidebarView view(&host);
        view.resize(360, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        SidebarCommandCenterRow *row = view.commandCenterRow();
        // A right click opens the menu and leaves the page as it was.
        clickAt(row, QPoint(20, 10), Qt::RightButton);
        // A left click on this row opens the page, so this makes sure that the right button
        // doesn't do so too.
        QVERIFY(!host.commandCenter);
        QTRY_VERIFY(QApplication::activePopupWidget());
        // An open popup takes the mouse input of the whole application, so it is closed before the
        // test goes on.
        QApplication::activePopupWidget()->close();

        // Built without a parent, so the unique_ptr is the menu's owner. This second menu is used
        // without being shown, which lets its actions be triggered directly.
        std::unique_ptr<QMenu> menu(row->buildMenu(nullptr));
        QStringList titles;
        for (QAction *a : menu->actions())
            titles << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(titles.first(), QStringLiteral("Today $0.00"));
        QVERIFY(!menu->actions().first()->isEnabled());
        // Index 2 because the separators count as actions: the cost line is 0, a separator 1, the
        // open item 2.
        menu->actions().at(2)->trigger();
        QVERIFY(host.commandCenter);
        menu->actions().last()->trigger();
        QVERIFY(host.settingsOpen);

        // Listening with the microphone muted: gold and "Active, but muted"; ending it from the
        // menu asks the controller.
        host.phase = VoicePhase {VoicePhaseKind::listening, {}};
        host.muted = true;
        // The phase and the muted flag are plain fields, so setting them announces nothing; this
        // signal is what tells the row to update. The check after it retries, as the update may
        // take a turn of the event loop.
        emit host.changed();
        QTRY_COMPARE(row->shownStatus(), QStringLiteral("Active, but muted"));
        QVERIFY(row->isLive());
        QCOMPARE(row->accessibleName(), QStringLiteral("Command Center, Active, but muted"));
        // Muting does not change the other live phases' words.
        host.phase = VoicePhase {VoicePhaseKind::thinking, {}};
        emit host.changed();
        QTRY_COMPARE(row->shownStatus(), QStringLiteral("Thinking"));
        // The menu built earlier holds the items of an idle phase. It has to be built anew for the
        // end item to appear, now at index 3, right after the open or close item.
        menu.reset(row->buildMenu(nullptr));
        QCOMPARE(menu->actions().at(3)->text(), QStringLiteral("End Conversation"));
        menu->actions().at(3)->trigger();
        QCOMPARE(host.ended, 1);
    }

    // A move names the session, the group it goes to and a place in that group. The sessions cover
    // the wordings a target can have: a single session, a named group of three, and a group whose
    // one member is gone.
    void badgeTexts()
    {
        const auto sessions = list({S("a").group("g1"), S("b").group("g1"), S("c").group("g2").named("docs"),
                                    S("d").group("g3"), S("e").group("g3"), S("f").group("g3").groupName("Web"),
                                    S("x").group("g4").gone()});
        using M = SessionDrop::Move;
        QCOMPARE(SidebarView::badgeText(std::nullopt, sessions), std::optional<QString>());
        // A move without a group means leaving the present one, so the badge says "Own group".
        QCOMPARE(SidebarView::badgeText(M {"a", {}, {}}, sessions), std::optional<QString>("Own group"));
        // Session a is already in g1, so this merely changes its place there, and no badge is
        // shown.
        QCOMPARE(SidebarView::badgeText(M {"a", QString("g1"), 1}, sessions), std::optional<QString>());
        QCOMPARE(SidebarView::badgeText(M {"a", QString("g2"), {}}, sessions), std::optional<QString>("Group with docs"));
        // The group has three members, so it is joined by name; the name is found although just
        // the last member, f, carries it.
        QCOMPARE(SidebarView::badgeText(M {"a", QString("g3"), {}}, sessions), std::optional<QString>("Join Web"));
        QCOMPARE(SidebarView::badgeText(M {"a", QString("g4"), {}}, sessions), std::optional<QString>("Join group"));
    }

    void liveOrder()
    {
        const auto groups = SessionGroup::groups(list({S("a").group("g1"), S("b").group("g2"), S("c").group("g3")}));
        auto ids = [](const std::vector<SessionGroup> &gs) {
            QStringList out;
            for (const auto &g : gs)
                out << g.id;
            return out;
        };
        // The place counts in the list without the dragged group: with g1 taken out, g2 and g3
        // remain, and 9 is past their end, so g1 goes last.
        QCOMPARE(ids(SidebarView::liveOrder(groups, QString("g1"), 9)), QStringList({"g2", "g3", "g1"}));
        QCOMPARE(ids(SidebarView::liveOrder(groups, QString("g3"), 0)), QStringList({"g3", "g1", "g2"}));
        // Without a place, or with an id that no group has, the order comes back unchanged.
        QCOMPARE(ids(SidebarView::liveOrder(groups, QString("g3"), std::nullopt)), QStringList({"g1", "g2", "g3"}));
        QCOMPARE(ids(SidebarView::liveOrder(groups, QString("nope"), 0)), QStringList({"g1", "g2", "g3"}));
    }

    // The drop layout from the reported frames: a group whose header reported none is left
    // out, members without a frame are left out, and the dragged session's placeholder is a
    // row of the group it joins, at the joining place or at the end.
    void dropLayoutFromFrames_data()
    {
        QTest::addColumn<int>("joinAt"); // -1: no move
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("no move") << -1 << QStringList {"a", "b"};
        QTest::newRow("at the top") << 0 << QStringList {"d", "a", "b"};
        QTest::newRow("between") << 1 << QStringList {"a", "d", "b"};
        QTest::newRow("past the end") << 9 << QStringList {"a", "b", "d"};
    }

    void dropLayoutFromFrames()
    {
        QFETCH(int, joinAt);
        QFETCH(QStringList, rows);
        // The link is declared before the host and the view that use it, so it outlives them both.
        std::unique_ptr<MacLink> link(demoLink(daemon(QStringLiteral("c1"), QStringLiteral("Desk")),
                                                    list({S("a").group("g1").order(0), S("b").group("g1").order(1), S("c").group("g1").order(2),
                                                          S("d").group("g2").order(0), S("e").group("g2").order(1)}),
                                                    std::nullopt));
        HostContext host(link.get());
        SidebarView view(&host);
        // The frames are keyed by kind and id: "h:" for a group's header, "m:" for a member's
        // card, "p:" for the placeholder of the dragged session. They are written in directly, so
        // the layout is tested without laying out or showing the view.
        SessionDragState *drag = view.drag();
        // c has no frame yet, nor has g2's header; e's card has one all the same.
        drag->frames = {{"h:g1", QRectF(0, 100, 300, 24)}, {"m:a", QRectF(0, 124, 300, 50)}, {"m:b", QRectF(0, 174, 300, 50)},
                        {"m:d", QRectF(0, 300, 300, 50)}, {"m:e", QRectF(0, 350, 300, 50)}, {"p:d", QRectF(0, 224, 300, 50)}};
        drag->setDraggingId(QStringLiteral("d"));
        // With -1 no move is set, and the dragged session must not appear in g1 even though its
        // placeholder has a frame.
        if (joinAt >= 0)
            drag->setMove(SessionDrop::Move {"d", QString("g1"), joinAt});
        const SessionDrop::Layout layout = view.dropLayout(link.get());
        // Group g2 drops out for want of a header frame, although d and e have card frames; g1
        // stays, with its top taken from its header at 100.
        QCOMPARE(layout.groups.size(), size_t(1));
        QCOMPARE(layout.groups[0].id, QStringLiteral("g1"));
        QCOMPARE(layout.groups[0].top, 100.0);
        QStringList shown;
        for (const SessionDrop::Layout::Row &row : layout.groups[0].cards)
            shown << row.id;
        QCOMPARE(shown, rows);
        // The row takes the placeholder's frame at 224, not the frame of d's own card at 300. The
        // index is valid because the rows were compared just before.
        if (joinAt >= 0)
            QCOMPARE(layout.groups[0].cards[size_t(rows.indexOf("d"))].frame, QRectF(0, 224, 300, 50));
        QVERIFY(layout.singles.empty());
        QVERIFY(!layout.zone);
    }

    // An empty computer: the command center row, the rule and the invitation, nothing else.
    void emptyComputer()
    {
        // No sessions are given to this link and it is never connected, which yields both the
        // empty list and the "Reconnecting" status bar further down.
        MacLink link(daemon(QStringLiteral("c1"), QStringLiteral("Desk")));
        attachFeatureClients(link);
        HostContext host(&link);
        SidebarView view(&host);
        view.resize(360, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.measuredHeight(), 600.0);
        QVERIFY(view.emptyRow()->isVisible());
        QVERIFY(view.shownGroups().empty());
        QCOMPARE(view.emptyRow()->toolTip(), QStringLiteral("Start a new group with a new session"));
        // Pressed four pixels from the right edge, so the row has to answer across its whole width
        // and not just on its words.
        clickAt(view.emptyRow(), QPoint(view.emptyRow()->width() - 4, 10));
        QVERIFY(host.newGroup);
        QCOMPARE(view.commandCenterRow()->shownStatus(), QStringLiteral("Ask what your sessions are doing"));
        // Clicking the row opens the page and shades it; clicking again closes it.
        clickAt(view.commandCenterRow(), QPoint(20, 10));
        QVERIFY(host.commandCenter);
        QVERIFY(view.commandCenterRow()->isShown());
        clickAt(view.commandCenterRow(), QPoint(20, 10));
        QVERIFY(!host.commandCenter);

        // The status bar of a computer that is not this one and is not connected.
        QCOMPARE(view.statusBar()->title(), QStringLiteral("Reconnecting to Desk…"));
        QCOMPARE(view.statusBar()->statusLine(), std::optional<QString>(QStringLiteral("Can’t be reached")));
        QCOMPARE(view.statusBar()->accessibleName(), QStringLiteral("Reconnecting to Desk, computer menu"));
        std::unique_ptr<QMenu> menu(view.statusBar()->buildMenu(nullptr));
        QStringList titles;
        for (QAction *a : menu->actions())
            titles << (a->isSeparator() ? QStringLiteral("-") : a->text());
        // The whole menu is compared, dividers included, because the steps below trigger its
        // actions by index.
        QCOMPARE(titles, QStringList({"Can’t be reached", "Rename and Color…", "Show This Computer", "-", "Add Computer…"}));
        menu->actions().at(1)->trigger();
        QCOMPARE(host.restyling, std::optional<QString>("c1"));
        menu->actions().at(2)->trigger();
        // The calls are counted because showing this computer passes no id: an empty "shown" alone
        // would look the same as never having been asked.
        QCOMPARE(host.shownCalls, 1);
        QCOMPARE(host.shown, std::optional<QString>());
        // As this computer: the pairing item first.
        host.local = &link;
        // The menu is built again because its items depend on which computer is the local one. No
        // change signal is sent first, so both the menu and the status line have to read the host
        // at the time of the call.
        menu.reset(view.statusBar()->buildMenu(nullptr));
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Pair a Phone or Computer…"));
        menu->actions().first()->trigger();
        QVERIFY(host.pairing);
        QVERIFY(!view.statusBar()->statusLine());
    }

    void splitLayout_data()
    {
        QTest::addColumn<qreal>("room");
        QTest::addColumn<qreal>("stored");
        QTest::addColumn<qreal>("sidebar");
        QTest::addColumn<qreal>("detail");
        // The detail keeps 360 and the edge takes 1, so the sidebar gets 1200 - 360 - 1 = 839 of
        // the 1000 asked for.
        QTest::newRow("wide window, large setting") << 1200.0 << 1000.0 << 839.0 << 360.0;
        // Here 600 - 361 would leave 239, less than the sidebar's minimum of 300. The sidebar's
        // minimum wins, and the detail gets the remaining 299.
        QTest::newRow("600 wide") << 600.0 << 600.0 << 300.0 << 299.0;
        // The minimum holds even when it is wider than the room; the detail then stops at zero and
        // does not go negative.
        QTest::newRow("250 wide") << 250.0 << 600.0 << 300.0 << 0.0;
        QTest::newRow("setting of 100") << 1200.0 << 100.0 << 300.0 << 899.0;
    }
    void splitLayout()
    {
        QFETCH(qreal, room);
        QFETCH(qreal, stored);
        QFETCH(qreal, sidebar);
        QFETCH(qreal, detail);
        CustomSidebarLayout layout {stored, false};
        // With three children the frames come back in the order sidebar, edge, detail.
        const auto frames = layout.place(QRectF(0, 0, room, 500), 3);
        QCOMPARE(frames[0].width(), sidebar);
        QCOMPARE(frames[1].width(), 1.0);
        QCOMPARE(frames[2].width(), detail);
        QCOMPARE(frames[2].left(), sidebar + 1);
        // Hidden: sidebar and edge lie left of the bounds, the detail fills them.
        layout.isHidden = true;
        const auto hidden = layout.place(QRectF(0, 0, room, 500), 3);
        // The edge ends exactly at the left bound, so nothing of it or of the sidebar shows, and
        // the detail starts at 0 without a gap for the edge.
        QCOMPARE(hidden[1].right(), 0.0);
        QCOMPARE(hidden[2], QRectF(0, 0, room, 500));
        // Two children: only the first, filling the bounds.
        QCOMPARE(layout.place(QRectF(0, 0, room, 500), 2), (std::vector<QRectF> {QRectF(0, 0, room, 500)}));
    }

    // Follows the stored width through a drag, a narrower window, hiding and an unusable value.
    // The steps share one split and one setting, so later ones start from what earlier ones left.
    void splitDrag()
    {
        // Written before the split is made, so that it opens at a known width and not at one left
        // by an earlier run.
        SettingsStore::standard()->setValue(settings::customSidebarWidth.key(), 320.0);
        CustomSidebarSplit split(new QWidget, new QWidget);
        split.resize(1200, 500);
        split.show();
        QVERIFY(QTest::qWaitForWindowExposed(&split));
        QCOMPARE(split.sidebar()->width(), 320);
        QWindow *window = split.windowHandle();
        const QPoint edge = split.edge()->geometry().center();
        QTest::mousePress(window, Qt::LeftButton, {}, edge);
        QTest::mouseMove(window, edge + QPoint(20, 0));
        QTest::mouseMove(window, edge + QPoint(50, 0));
        // The moves went to 20 and then 50 from the press, and the width is 320 + 50 = 370. The
        // offset is measured from where the press began; adding up the moves would give 390.
        QCOMPARE(split.dragWidth(), std::optional<qreal>(370));
        QCOMPARE(split.sidebar()->width(), 370);
        // During the drag the new width lives in the split alone; the setting is written on
        // release.
        QCOMPARE(SettingsStore::standard()->value(settings::customSidebarWidth.key()).toDouble(), 320.0);
        QTest::mouseRelease(window, Qt::LeftButton, {}, edge + QPoint(50, 0));
        QCOMPARE(SettingsStore::standard()->value(settings::customSidebarWidth.key()).toDouble(), 370.0);
        QVERIFY(!split.dragWidth());
        // From 370 this asks for -130. Ending the drag stores the minimum of 300, so an
        // out-of-range width doesn't reach the setting.
        split.dragChanged(-500);
        split.dragEnded();
        QCOMPARE(SettingsStore::standard()->value(settings::customSidebarWidth.key()).toDouble(), 300.0);
        // A narrow window shows less without changing the setting.
        SettingsStore::standard()->setValue(settings::customSidebarWidth.key(), 800.0);
        split.resize(900, 500);
        // The layout rule again: 900 - 360 - 1 = 539.
        QTRY_COMPARE(split.sidebar()->width(), 539);
        QCOMPARE(SettingsStore::standard()->value(settings::customSidebarWidth.key()).toDouble(), 800.0);
        // Hiding slides the sidebar out and gives the detail the whole width.
        split.setSidebarHidden(true);
        // Hiding takes a while, so the end state is waited for and not read at once.
        QTRY_COMPARE(split.detail()->geometry(), QRect(0, 0, 900, 500));
        QTRY_VERIFY(split.sidebar()->isHidden());
        QVERIFY(split.sidebar()->testAttribute(Qt::WA_TransparentForMouseEvents));
        // A value that isn't a number must not turn into a width of 0; the default of 600 is used
        // in its place.
        SettingsStore::standard()->setValue(settings::customSidebarWidth.key(), QStringLiteral("wide"));
        QCOMPARE(split.storedWidth(), 600.0);
    }

    void addMenu()
    {
        // Left at its defaults, the inputs describe nothing selected. All four entries are still
        // listed, and a new session is the one thing that can be added.
        AddMenu::Inputs nothing;
        auto items = AddMenu::items(nothing);
        QCOMPARE(items.size(), size_t(4));
        QStringList titles;
        for (const auto &i : items)
            titles << i.title;
        QCOMPARE(titles, QStringList({"Session", "Browser", "Canvas", "Terminal"}));
        QVERIFY(items[0].enabled);
        QVERIFY(!items[1].enabled && !items[2].enabled && !items[3].enabled);

        // A group with sessions on another computer: the browser can open, the canvas can't and
        // says why in its tooltip, and the terminal waits for its own permission flag.
        AddMenu::Inputs other;
        other.selectedGroupHasSessions = true;
        other.hasCurrentGroup = true;
        other.showsThisComputer = false;
        other.frontTool = Tool::browser;
        items = AddMenu::items(other);
        QVERIFY(items[1].enabled && items[1].checked);
        QVERIFY(!items[2].enabled);
        QCOMPARE(items[2].toolTip, QStringLiteral("The canvas is for this computer's sessions"));
        QVERIFY(!items[3].enabled);
        other.canOpenTerminal = true;
        // There is one front tool, so the check mark moves from the browser to the terminal and
        // never sits on both.
        other.frontTool = Tool::terminal;
        items = AddMenu::items(other);
        QVERIFY(items[3].enabled && items[3].checked && !items[1].checked);

        // Not ready: nothing opens. Ready: choosing Browser toggles the browser.
        bool ready = false;
        std::optional<Tool> toggled;
        // The lambdas hold references to the locals above, which are declared before the button
        // and so outlive it. Readiness is asked for on opening, which is why changing the flag is
        // enough for the second open().
        AddMenuButton button(AddMenu::Host {[&] { return ready; }, [&] { return other; }, [] {},
                                            [&](Tool t) { toggled = t; }, [] {}, nullptr});
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QVERIFY(!button.open());
        ready = true;
        QMenu *menu = button.open();
        QVERIFY(menu);
        menu->actions().at(1)->trigger();
        QCOMPARE(toggled, std::optional(Tool::browser));
        menu->close();
        QCOMPARE(button.toolTip(), QStringLiteral("Add a session, a browser or a terminal to this group"));
    }

    void toolbarButtons()
    {
        // Built without a link: these buttons' texts and the new-group action need no computer.
        HostContext host;
        SidebarToolbarButton search(SidebarToolbarButton::Kind::search, &host);
        QCOMPARE(search.toolTip(), QStringLiteral("Search sessions, conversations, folders and actions"));
        SidebarToolbarButton toggle(SidebarToolbarButton::Kind::toggleSidebar, &host);
        QCOMPARE(toggle.text(), QStringLiteral("Hide Sidebar"));
        QCOMPARE(SidebarToolbarButton::title(SidebarToolbarButton::Kind::toggleSidebar, false), QStringLiteral("Show Sidebar"));
        // The shortcut comes ready-made with its leading space and brackets, and is appended as it
        // stands.
        QCOMPARE(SidebarToolbarButton::help(SidebarToolbarButton::Kind::toggleSidebar, false, QStringLiteral(" (Ctrl+S)")),
                 QStringLiteral("Show the sidebar (Ctrl+S)"));
        SidebarToolbarButton newGroup(SidebarToolbarButton::Kind::newGroup, &host);
        newGroup.click();
        QVERIFY(host.newGroup);

        // Removing the key brings out the default, which is to show the tools. A value left by an
        // earlier run would hide it.
        SettingsStore::standard()->remove(settings::sidebarShowsTools.key());
        SidebarSettingsView settings;
        QVERIFY(settings.toggle()->isChecked());
        // Changing the switch writes the setting at once, with no separate saving step, so the
        // static reader sees it straight away.
        settings.toggle()->setChecked(false);
        QVERIFY(!SidebarSettingsView::showsTools());
        QCOMPARE(SettingsStore::standard()->value(settings::sidebarShowsTools.key()).toBool(), false);
    }

    // No shown computer: nothing at all.
    void noComputer()
    {
        // The host has no link, so the view has no computer to show. The window itself is shown
        // and exposed first; otherwise its children would count as invisible in any case.
        HostContext host;
        SidebarView view(&host);
        view.resize(360, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(!view.scrollArea()->isVisible());
        QVERIFY(!view.statusBar()->isVisible());
    }
};

// Supplies main() with the application object that widgets need, and runs the slots. The moc file
// is included below because the Q_OBJECT class is defined in this source file, and it has to
// follow the class.
QTEST_MAIN(TestSidebarViews)
#include "test_sidebar_views.moc"
