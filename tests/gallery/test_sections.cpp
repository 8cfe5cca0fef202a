// What each gallery section holds for given sample data: which samples are present, in which
// order, and what their views are given.

#include "Features/Gallery/Views/ComponentSample.h"
#include "Features/Gallery/Views/GalleryCards.h"
#include "Features/Gallery/Views/GalleryChrome.h"
#include "Features/Gallery/Views/GalleryControls.h"
#include "Features/Launcher/Views/AgentSetupCard.h"
#include "Features/Onboarding/Views/OnboardingKit.h"
#include "Features/Gallery/Views/GalleryConversations.h"
#include "Features/Gallery/Views/GalleryPromptCards.h"
#include "Features/Gallery/Views/GalleryRows.h"
#include "Features/Gallery/Views/GalleryUsage.h"
#include "Features/Gallery/Views/GalleryChanges.h"
#include "Features/Gallery/Views/GalleryComments.h"
#include "Features/Browser/Views/AgentBrowserShield.h"
#include "Features/Terminal/Views/TerminalPane.h"
#include "Features/Gallery/Views/GalleryPublish.h"
#include "Features/Publishing/Views/PublishPopover.h"
#include "Features/Comments/Model/MacComments.h"
#include "Features/Comments/Views/CommentMessage.h"
#include "Features/Comments/Views/CommentThreadRow.h"
#include "Features/Comments/Views/CommentsButton.h"
#include "Features/Comments/Views/ShareCommentChip.h"
#include "LinkClients/DemoLink.h"
#include "Link/MacLink.h"
#include "Features/Gallery/Views/GalleryTypedCommandCenter.h"
#include "Features/Gallery/Views/GalleryUpdates.h"
#include "Features/Changes/Views/ChangesLineButton.h"
#include "Features/Changes/Views/ChangesRows.h"
#include "Features/Changes/Views/PushCard.h"
#include "Features/CommandCenter/Model/MacCommandCenterThread.h"
#include "Features/CommandCenter/Views/CommandCenterTypedComposer.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Onboarding/Views/UpdateBar.h"
#include "Features/Sidebar/Views/SidebarToolRows.h"
#include "Features/Terminal/Model/TerminalTheme.h"
#include "Features/Terminal/Views/TerminalSuggestions.h"
#include "UI/Appearance.h"
#include "Features/Composer/Views/PromptCard.h"
#include "Features/Session/Views/Pane/ActivityFeed.h"
#include "Features/Feed/Views/FeedCards.h"
#include "Features/Feed/Views/PaneHost.h"
#include "Features/Terminal/Views/TerminalView.h"
#include "LinkClients/DemoData.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Typography.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimeZone>

using namespace quorvel;
using namespace Qt::StringLiterals;

namespace {

// A round noon in UTC, so the offsets used below are easy to read: 240 seconds earlier is 11:56.
const QDateTime kNow = QDateTime(QDate(2026, 12, 17), QTime(12, 0), QTimeZone::utc());

// Gives the titles in the order of the child widgets. Tests that compare the whole list therefore
// also fix the order in which a section holds its samples.
QStringList sampleTitles(const ComponentSection *section)
{
    QStringList out;
    for (const ComponentSample *s : section->findChildren<ComponentSample *>())
        out << s->title();
    return out;
}

// Takes conversations out of the finished table and leaves the demo data behind it alone. An id
// that is not in the table removes nothing, so a misspelt one gives the full table.
ComponentSamples without(const QStringList &ids)
{
    ComponentSamples s(kNow, std::nullopt);
    std::erase_if(s.conversations, [&](const auto &c) { return ids.contains(c.session.id); });
    return s;
}

// The rows have no meta-object of their own, so their type is asked of the language.
template <typename T>
QList<T *> ofType(const QWidget *root)
{
    // Finds T and the classes derived from it, at any depth, but does not look at the root itself.
    QList<T *> out;
    for (QWidget *w : root->findChildren<QWidget *>())
        if (auto *t = dynamic_cast<T *>(w))
            out << t;
    return out;
}

int countStarting(const QStringList &titles, const QString &prefix)
{
    return int(std::count_if(titles.begin(), titles.end(), [&](const QString &t) { return t.startsWith(prefix); }));
}

} // namespace

// The pane host is shared by the tests and handed to sections and views by pointer. As a member it
// outlives them, since each test destroys its own widgets before it returns.
class TestSections : public QObject {
    Q_OBJECT

    SamplePaneHost m_host;

private slots:
    void initTestCase() { ui::loadFonts(); }

    void conversations()
    {
        const ComponentSamples samples(kNow, std::nullopt);
        // Made without a parent, so the pointer owns the section. Tests that need a shown window
        // pass that window as the parent instead and leave the deleting to it.
        std::unique_ptr<ComponentSection> section(makeGalleryConversations(samples, &m_host, nullptr));
        QCOMPARE(sampleTitles(section.get()).size(), 22);
        QCOMPARE(sampleTitles(section.get()).front(), u"Working"_s);

        // The feed, or the status card; then the foot the pane would choose.
        const auto parts = [&](const QString &id) {
            GalleryConversation view(*samples.conversation(id), &m_host);
            return std::tuple(view.findChild<PaneActivity *>() != nullptr, view.findChild<PaneStatusCard *>() != nullptr,
                              view.findChild<views::PanePromptCard *>(), view.findChild<PaneFallbackCard *>() != nullptr);
        };
        {
            const auto [feed, status, prompt, fallback] = parts(u"qv-api"_s);
            QVERIFY(feed && !status && prompt && !fallback);
            QCOMPARE(prompt->waiting(), 1);
        }
        {
            // A session that needs the user but has no activity feed: the status card takes the
            // feed's place and the fallback card that of the prompt card.
            const auto [feed, status, prompt, fallback] = parts(u"gallery-fallback"_s);
            QVERIFY(!feed && status && !prompt && fallback);
        }
        {
            const auto [feed, status, prompt, fallback] = parts(u"gallery-finished"_s);
            QVERIFY(feed && !status && !prompt && !fallback);
        }

        ComponentSamples none(kNow, std::nullopt);
        // A table without conversations must give a section without samples, not a failure.
        none.conversations.clear();
        std::unique_ptr<ComponentSection> empty(makeGalleryConversations(none, &m_host, nullptr));
        QVERIFY(sampleTitles(empty.get()).isEmpty());
    }

    void cards_data()
    {
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("stopped");
        QTest::addColumn<int>("empty");
        QTest::addColumn<int>("status");
        // The groups add up to 25: 12 NowCard, 3 stopped, 3 empty, 2 trust and 5 status cards. The
        // 26th sample belongs to none of them and is the one that goes in the row "no deploy".
        QTest::newRow("all there") << QStringList() << 26 << 3 << 3 << 5;
        QTest::newRow("no stalled session") << QStringList {u"qv-stall"_s} << 23 << 0 << 3 << 5;
        QTest::newRow("no ended session") << QStringList {u"gallery-ended"_s} << 23 << 3 << 0 << 5;
        // The status cards need both the fallback and the shell session: with either one gone all
        // five go, and 26 becomes 21.
        QTest::newRow("no fallback session") << QStringList {u"gallery-fallback"_s} << 21 << 3 << 3 << 0;
        QTest::newRow("no shell session") << QStringList {u"qv-dev"_s} << 21 << 3 << 3 << 0;
        QTest::newRow("no deploy") << QStringList {u"qv-deploy"_s} << 25 << 3 << 3 << 5;
    }
    void cards()
    {
        QFETCH(QStringList, missing);
        QFETCH(int, count);
        QFETCH(int, stopped);
        QFETCH(int, empty);
        QFETCH(int, status);
        std::unique_ptr<ComponentSection> section(makeGalleryCards(without(missing), &m_host, nullptr));
        const QStringList titles = sampleTitles(section.get());
        QCOMPARE(titles.size(), count);
        // The NowCard and TrustFolderCard counts are written out and not taken from the row,
        // because none of the removed sessions may change them.
        QCOMPARE(countStarting(titles, u"NowCard"_s), 12);
        QCOMPARE(countStarting(titles, u"StoppedTurnCard"_s), stopped);
        QCOMPARE(countStarting(titles, u"EmptyActivity"_s), empty);
        QCOMPARE(countStarting(titles, u"TrustFolderCard"_s), 2);
        QCOMPARE(countStarting(titles, u"PaneStatusCard"_s), status);
        // The stopped cards come right after the first twelve samples, at positions 12 to 14.
        // Without the stalled session there are none, and other cards stand at those positions.
        if (stopped)
            QCOMPARE(titles.mid(12, 3), (QStringList {u"StoppedTurnCard · the computer slept"_s, u"StoppedTurnCard · an error"_s,
                                                      u"StoppedTurnCard · nothing happened for a while"_s}));
    }

    void cardsTagThemselves()
    {
        std::unique_ptr<ComponentSection> section(makeGalleryCards(ComponentSamples(kNow, std::nullopt), &m_host, nullptr));
        const auto stopped = section->findChildren<StoppedTurnCard *>();
        QCOMPARE(stopped.size(), 3);
        // The place is kept as a number in a property that is looked up by name, so card and
        // reader have to spell the name alike; an unknown property would read as 0.
        QCOMPARE(stopped.front()->property("quorvel.componentPlace").toInt(), int(ui::ComponentTagPlace::above));
    }

    void promptCards()
    {
        const ComponentSamples samples(kNow, std::nullopt);
        std::unique_ptr<ComponentSection> section(makeGalleryPromptCards(samples, nullptr));
        QCOMPARE(sampleTitles(section.get()),
                 (QStringList {u"PanePromptCard · question"_s, u"PanePromptCard · permission"_s, u"PanePromptCard · plan"_s,
                               u"PanePromptCard · plan in the toolbox"_s, u"PanePromptCard · more waiting"_s,
                               u"PanePromptCard · sending"_s, u"PaneFallbackCard"_s, u"PaneReceipt"_s}));
        QStringList texts;
        for (const PromptReceipt &r : galleryReceipts(DemoCanvas::prompts(kNow)))
            texts << r.text;
        // The receipts in the order shown, made from the full set of demo prompts.
        QCOMPARE(texts, (QStringList {u"Allowed"_s, u"Denied"_s, u"Sent back"_s, u"Answered on the computer"_s,
                                      u"Too late for the card. Answer in the terminal."_s}));
        // The five receipts share the single sample titled "PaneReceipt", which is why the list of
        // titles has one entry for them.
        QCOMPARE(section->findChildren<PaneReceipt *>().size(), 5);

        // Receipts are made only for prompts that are there. With the questions alone, two of the
        // five remain.
        std::vector<Prompt> questionsOnly;
        for (const Prompt &p : DemoCanvas::prompts(kNow))
            if (p.kind == Prompt::Kind::question)
                questionsOnly.push_back(p);
        QStringList ids;
        for (const PromptReceipt &r : galleryReceipts(questionsOnly))
            ids << r.id;
        QCOMPARE(ids, (QStringList {u"elsewhere"_s, u"expired"_s}));
        // Without prompts there are no receipts at all, not even the two that the questions gave.
        QVERIFY(galleryReceipts({}).empty());
    }

    void chrome()
    {
        const ComponentSamples samples(kNow, std::nullopt);
        std::unique_ptr<ComponentSection> section(makeGalleryChrome(samples, nullptr, &m_host, nullptr));
        const QStringList titles = sampleTitles(section.get());
        // Of the 26 samples the first 22 come from the conversations. The last four do not, and
        // they are what remains below when the table is empty.
        QCOMPARE(titles.size(), 26);
        QCOMPARE(titles.mid(22),
                 (QStringList {u"Terminal tab"_s, u"Terminal suggestion"_s, u"Terminal colors"_s, u"AgentBrowserShield"_s}));
        // Only the shield takes clicks and hovering.
        for (const ComponentSample *s : section->findChildren<ComponentSample *>())
            QCOMPARE(s->testAttribute(Qt::WA_TransparentForMouseEvents), s->title() != u"AgentBrowserShield"_s);

        ComponentSamples none(kNow, std::nullopt);
        // Leaves the terminal and shield samples alone, in their usual order. terminalTheme counts
        // on this when it takes the suggestion by its position.
        none.conversations.clear();
        std::unique_ptr<ComponentSection> bare(makeGalleryChrome(none, nullptr, &m_host, nullptr));
        QCOMPARE(sampleTitles(bare.get()).front(), u"Terminal tab"_s);
        QCOMPARE(sampleTitles(bare.get()).size(), 4);
    }

    void chromeTerminalTab_data()
    {
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<QString>("firstTab");
        // With the demo shell gone the tab falls back to another shell sample, so the terminal
        // sample stays in both rows.
        QTest::newRow("the demo shell") << QStringList() << u"qv-dev"_s;
        QTest::newRow("no shell session") << QStringList {u"qv-dev"_s} << u"gallery-shell"_s;
    }
    void chromeTerminalTab()
    {
        QFETCH(QStringList, missing);
        QFETCH(QString, firstTab);
        const ComponentSamples samples = without(missing);
        QWidget window;
        auto *section = makeGalleryChrome(samples, nullptr, &m_host, &window);
        // The window has no layout, so the section gets its size by hand: 1200 wide and as high as
        // that width asks for. The window then takes the same height, so that no sample lies
        // outside it, where it could be without content.
        section->resize(1200, section->heightForWidth(1200));
        window.resize(1200, section->height());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Stays null when no sample has the title, which the check after the loop catches before
        // the pointer is used.
        ComponentSample *tab = nullptr;
        for (ComponentSample *s : section->findChildren<ComponentSample *>())
            if (s->title() == u"Terminal tab"_s)
                tab = s;
        QVERIFY(tab && tab->content());
        const auto rows = ofType<SidebarToolRow>(tab->content());
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0]->tab(), (ToolTab {Tool::terminal, firstTab}));
        QCOMPARE(rows[0]->group(), u"gallery"_s);
        QVERIFY(rows[0]->isSelected());
        // The first column serves as the expected value too: the demo shell, with nothing missing,
        // has a second line, and the session that replaces it has none.
        QCOMPARE(rows[0]->content().secondLine.has_value(), missing.isEmpty());
        QCOMPARE(rows[1]->tab(), (ToolTab {Tool::terminal, u"gallery-waiting"_s}));
        QVERIFY(!rows[1]->isSelected());
        // The expected title is asked of the function that words it, so a new wording for a
        // terminal without a title does not break this test.
        QCOMPARE(rows[1]->content().title, ToolRowContent::terminalTitle(std::nullopt));
        QCOMPARE(ui::componentName(rows[1]), u"SidebarTerminalRow"_s);
        const QList<TerminalUnavailable *> unavailable = tab->content()->findChildren<TerminalUnavailable *>();
        // The same view in its two states, starting first and not starting second.
        QCOMPARE(unavailable.size(), 2);
        QVERIFY(unavailable[0]->isStarting());
        QVERIFY(!unavailable[1]->isStarting());
        QCOMPARE(unavailable[0]->height(), 120);

        ComponentSample *shieldSample = nullptr;
        for (ComponentSample *s : section->findChildren<ComponentSample *>())
            if (s->title() == u"AgentBrowserShield"_s)
                shieldSample = s;
        QVERIFY(shieldSample && shieldSample->content());
        auto *shield = shieldSample->content()->findChild<AgentBrowserShield *>();
        QVERIFY(shield);
        QCOMPARE(shield->session(), u"Rate limit the login route"_s);
        QCOMPARE(shieldSample->content()->height(), 280);
        // In the gallery the button leads nowhere: the shield must still be there after the click.
        // isVisible() can tell this only because the window has been shown.
        shield->button()->click();
        QVERIFY(shield->isVisible());
    }

    void terminals()
    {
        // The fixed length catches a character lost from or added to the text that is fed to the
        // terminal below.
        QCOMPARE(terminalSuggestionText().size(), 72);
        for (bool light : {true, false}) {
            const TerminalColors c = galleryTerminalColors(light);
            for (const QColor &a : c.ansi)
                QVERIFY(a.isValid());
            QVERIFY(c.selection && c.caretText);
        }
        // Guards against both schemes getting the same colours, which the checks inside the loop
        // would let pass.
        QVERIFY(galleryTerminalColors(true).background != galleryTerminalColors(false).background);

        TerminalView view;
        view.resize(560, 250);
        view.setColors(galleryTerminalColors(false));
        view.feed(terminalColoursText());
        // The last rows: the warning, an empty line, the prompt and the red arrow with the command.
        const int cursorRow = view.cursorPosition().y();
        // Rows are counted upwards from the cursor, so the check does not depend on how many rows
        // fit into the view's height. It needs the text to end on the command's own row, without a
        // line break after it.
        QVERIFY(view.rowText(cursorRow).startsWith(u"\u276F xcodebuild"_s));
        QVERIFY(view.rowText(cursorRow - 1).startsWith(u"quorvel-mac on main"_s));
        QVERIFY(view.rowText(cursorRow - 2).trimmed().isEmpty());
        QVERIFY(view.rowText(cursorRow - 3).startsWith(u"warning: 1 test skipped"_s));

        TerminalView suggestion;
        suggestion.resize(520, 120);
        suggestion.feed(terminalSuggestionText());
        QVERIFY(suggestion.rowText(suggestion.cursorPosition().y()).startsWith(u"\u276F git p"_s));
        // The arrow, a space, "git", a space and "p" fill the seven columns 0 to 6, so the cursor
        // waits in column 7, where the suggested rest of the command would begin.
        QCOMPARE(suggestion.cursorPosition().x(), 7);
    }

    void usage()
    {
        const std::vector<PlanLimit> limits = galleryLimits(kNow);
        QCOMPARE(limits.size(), size_t(4));
        QCOMPARE(limits[3].agent, AgentKind::codex());
        // 10080 minutes are seven days of 1440 minutes, so this is a weekly limit. It resets
        // 172800 seconds, or two days, after kNow.
        QCOMPARE(limits[3].minutes, qint64(10080));
        QCOMPARE(limits[3].resetsAt, kNow.addSecs(172800));
        std::unique_ptr<ComponentSection> section(makeGalleryUsage(kNow, nullptr));
        QCOMPARE(sampleTitles(section.get()),
                 (QStringList {u"With limits"_s, u"No limits yet"_s, u"Asking"_s, u"No limits on this daemon"_s}));
    }

    void rows()
    {
        // The full list in order. Further down the second entry is taken out by its position, so a
        // title put in before it has to move that index as well.
        const QStringList all {u"AskedRow"_s, u"AskedRow · with attachments"_s, u"AskedRow · with a quote and an element"_s,
                               u"PastRow"_s, u"PastRow · a table"_s, u"PastRow · headings and code"_s, u"StoppedRow"_s,
                               u"ResumedDivider"_s};
        std::unique_ptr<ComponentSection> section(makeGalleryRows(ComponentSamples(kNow, std::nullopt), nullptr));
        QCOMPARE(sampleTitles(section.get()), all);
        // The two timeline rows: the first draws its line on, the second does not.
        const auto past = section->findChildren<QWidget *>(u"PastRow"_s);
        // Checked first because both positions are read next.
        QVERIFY(past.size() >= 2);
        QCOMPARE(past[0]->property("railContinues").toBool(), true);
        QCOMPARE(past[1]->property("railContinues").toBool(), false);

        QStringList withoutAttached = all;
        withoutAttached.removeAt(1);
        // Only the sample that shows this conversation goes; the other rows do not depend on it.
        std::unique_ptr<ComponentSection> fewer(makeGalleryRows(without({u"gallery-attached"_s}), nullptr));
        QCOMPARE(sampleTitles(fewer.get()), withoutAttached);
    }

    void updates()
    {
        const auto &samples = ComponentSamples::cliUpdateSamples();
        QCOMPARE(samples.size(), size_t(8));
        using K = CLIUpdate::Row::Kind;
        // The last argument decides whether the row can start the update itself: updateRowActions
        // finds the "UpdateCLI" button in sample 0 and no button in sample 1, which differs in its
        // installed version and this flag.
        QCOMPARE(samples[0].row, CLIUpdate::Row::available(u"1.0.47"_s, u"1.0.46"_s, u"Homebrew"_s, true));
        QCOMPARE(samples[1].row, CLIUpdate::Row::available(u"1.0.47"_s, u"1.0.5"_s, u"Homebrew"_s, false));
        QCOMPARE(samples[3].row, CLIUpdate::Row::ready(u"1.0.47"_s, true));
        QCOMPARE(samples[4].row, CLIUpdate::Row::ready(u"1.0.47"_s, false));
        QCOMPARE(samples[6].row, CLIUpdate::Row::failed(u"1.0.47"_s, u"Homebrew was busy"_s, true));
        // The kind none has no row at all, since makeCLIUpdateRow returns null for it, so a sample
        // of that kind would have nothing to show.
        for (const auto &sample : samples)
            QVERIFY(sample.row.kind != K::none);

        std::unique_ptr<ComponentSection> section(makeGalleryUpdates(nullptr));
        QCOMPARE(sampleTitles(section.get()),
                 (QStringList {u"CLIUpdateRow · Out"_s, u"CLIUpdateRow · Out · too old to install itself"_s, u"CLIUpdateRow · Installing"_s,
                               u"CLIUpdateRow · Ready · starts by itself"_s, u"CLIUpdateRow · Ready · started in Terminal"_s,
                               u"CLIUpdateRow · Starting"_s, u"CLIUpdateRow · Failed"_s, u"CLIUpdateRow · Needs sudo"_s}));
        // Each row is 300 wide whatever the column, and names itself for the outline.
        section->resize(1200, section->heightForWidth(1200));
        for (ComponentSample *sample : section->findChildren<ComponentSample *>()) {
            // Stays null when no widget in the sample carries the component name; that is reported
            // with the sample's title, so it is clear which one failed.
            QWidget *row = nullptr;
            for (QWidget *w : sample->findChildren<QWidget *>())
                if (ui::componentName(w) == u"CLIUpdateRow"_s)
                    row = w;
            QVERIFY2(row, qPrintable(sample->title()));
            // Equal minimum and maximum fix the width, so a layout can neither stretch nor squeeze
            // the row.
            QCOMPARE(row->minimumWidth(), 300);
            QCOMPARE(row->maximumWidth(), 300);
        }
    }

    // The row's buttons call the actions it is given: in the sidebar the updater's, here none.
    void updateRowActions_data()
    {
        // The index points into cliUpdateSamples(), so a change in the order of those samples has
        // to be followed here. "button" is an object name, and an empty one means that the row
        // must have no button.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("installs");
        QTest::addColumn<int>("restarts");
        QTest::newRow("update") << 0 << u"UpdateCLI"_s << 1 << 0;
        QTest::newRow("no button when too old") << 1 << QString() << 0 << 0;
        QTest::newRow("restart") << 3 << u"RestartCLI"_s << 0 << 1;
        QTest::newRow("started by hand") << 4 << QString() << 0 << 0;
        // Trying again calls the install action once more; there is no third action for it.
        QTest::newRow("try again") << 6 << u"TryAgainCLI"_s << 1 << 0;
    }

    void updateRowActions()
    {
        QFETCH(int, index);
        QFETCH(QString, button);
        QFETCH(int, installs);
        QFETCH(int, restarts);
        // The lambdas count through references to these two. The row is declared after them and so
        // is destroyed first, which keeps the references valid for as long as a button can call
        // them.
        int installed = 0, restarted = 0;
        std::unique_ptr<QWidget> row(onboarding::makeCLIUpdateRow(ComponentSamples::cliUpdateSamples()[size_t(index)].row,
                                                                  [&] { ++installed; }, [&] { ++restarted; }, nullptr));
        QVERIFY(row);
        const auto buttons = row->findChildren<QAbstractButton *>();
        // Where no button is expected there may be none of any name, not just none of the known
        // ones.
        if (button.isEmpty()) {
            QVERIFY(buttons.isEmpty());
        } else {
            auto *b = row->findChild<QAbstractButton *>(button);
            QVERIFY(b);
            b->click();
        }
        QCOMPARE(installed, installs);
        QCOMPARE(restarted, restarts);
        // For the kind none the caller gets null and not an empty widget, so code that adds the
        // row to a layout has to check for it.
        QVERIFY(!onboarding::makeCLIUpdateRow(CLIUpdate::Row::none(), [] {}, [] {}, nullptr));
    }

    void changes()
    {
        std::unique_ptr<ComponentSection> section(makeGalleryChanges(kNow, nullptr));
        QCOMPARE(sampleTitles(section.get()),
                 (QStringList {u"With changes"_s, u"Changes and commits waiting"_s, u"Committed, no remote"_s, u"Committed on a new branch"_s,
                               u"Unpushed"_s, u"Unpushed and behind"_s, u"Pushing"_s, u"Line, its tab in front"_s,
                               u"Changes tab, sidebar row"_s, u"Tab rows"_s, u"Push card: pushed"_s, u"Push card: rejected"_s}));
        const QList<ComponentSample *> samples = section->findChildren<ComponentSample *>();
        // Every fixed state gives a line; the first and the eighth differ only in being open.
        for (int i = 0; i < 8; ++i) {
            // The first eight samples each hold one line button. Only the one at index 7 is open,
            // the sample titled "Line, its tab in front".
            auto *line = samples[i]->content()->findChild<views::ChangesLineButton *>();
            QVERIFY2(line, qPrintable(samples[i]->title()));
            QCOMPARE(line->isOpen(), i == 7);
            QCOMPARE(line->maximumWidth(), 420);
        }
        QCOMPARE(samples[7]->content()->findChild<views::ChangesLineButton *>()->line(),
                 samples[0]->content()->findChild<views::ChangesLineButton *>()->line());
        // State and sample share their index here: number 6 is "Pushing" in the list of titles as
        // well.
        QCOMPARE(galleryChangesStates()[6].second.pushing, std::optional(true));

        auto *tabRow = samples[8]->content()->findChild<SidebarToolRow *>();
        QVERIFY(tabRow);
        QVERIFY(tabRow->isSelected());
        // The row itself lets the mouse through, so the selected look cannot be clicked away in
        // the gallery.
        QVERIFY(tabRow->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(tabRow->content().tool, Tool::changes);
        QCOMPARE(ui::componentName(tabRow), u"SidebarChangesRow"_s);

        // The tab's rows in order; the commits 4 and 50 minutes before `now`.
        QWidget *rows = samples[9]->content();
        QCOMPARE(ofType<views::ChangesSectionHeader>(rows).size(), 3);
        // The file and commit rows are found by their C++ type; the loop behind ofType keeps the
        // order of the child widgets, so index 0 is the first row made.
        const auto files = ofType<views::ChangedFileRow>(rows);
        QCOMPARE(files.size(), 3);
        const auto commits = ofType<views::ChangeCommitRow>(rows);
        QCOMPARE(commits.size(), 2);
        // 240 seconds are the 4 minutes, so this commit is from 11:56; the next one, 3000 seconds
        // or 50 minutes back, is from 11:10.
        QCOMPARE(commits[0]->commit().at, kNow.addSecs(-240));
        // Eight characters repeated five times give 40, the length of a full SHA-1 commit hash.
        QCOMPARE(commits[0]->commit().hash, u"a1f3c9e0"_s.repeated(5));
        QVERIFY(!commits[0]->commit().pushed);
        QCOMPARE(commits[1]->commit().at, kNow.addSecs(-3000));
        // The newer commit is not pushed yet and the older one is, so the tab shows both kinds of
        // commit row.
        QVERIFY(commits[1]->commit().pushed);
        // Clicking a row or the line changes nothing in the section.
        files[1]->click();
        commits[0]->click();
        // The count must still be the 12 of the list of titles above.
        QCOMPARE(sampleTitles(section.get()).size(), 12);

        auto *pushed = samples[10]->content()->findChild<views::PushCard *>();
        auto *rejected = samples[11]->content()->findChild<views::PushCard *>();
        QVERIFY(pushed && rejected);
        QCOMPARE(pushed->entry().at, kNow);
        QCOMPARE(pushed->entry().commits->size(), size_t(2));
        QVERIFY(!pushed->failed());
        // The pushed card is given no link, so the sample leads nowhere outside the gallery.
        QVERIFY(!pushed->link());
        QVERIFY(rejected->failed());
        // A rejected push carries no commits at all, unlike a push with an empty list; code that
        // reads them has to test the optional first.
        QVERIFY(!rejected->entry().commits);
        QCOMPARE(rejected->entry().at, kNow);
    }

    void typedCommandCenter()
    {
        QCOMPARE(galleryTenLines().split(u'\n').size(), 10);
        QCOMPARE(galleryTenLines().split(u'\n').back(), u"Line 10 of a long brief, typed with Shift-Return."_s);
        // Four lines more than the ten rows at which the composer stops growing, so the sample has
        // something to scroll.
        QCOMPARE(galleryPastTen().split(u'\n').size(), 14);
        // A line break at the end would make split() return an empty last part and count one line
        // too many.
        QVERIFY(!galleryPastTen().endsWith(u'\n'));
        // Both calls must return the same thread. The section and this test therefore look at one
        // object, and what a chip might send would show up in says() below.
        QCOMPARE(galleryDemoThread(), galleryDemoThread());
        // The sample computer answers it.
        QVERIFY(galleryDemoThread()->isOffered());
        QCOMPARE(galleryDemoThread()->macId(), u"demo"_s);

        QWidget window;
        auto *section = makeGalleryTypedCommandCenter(kNow, &window);
        QCOMPARE(sampleTitles(section),
                 (QStringList {u"Empty, no voice key"_s, u"At ten lines: the cap, Send still at the foot"_s,
                               u"Past ten lines: stays ten rows tall, the words scroll inside"_s,
                               u"The thread, with the feed of every session (working, needs you, finished)"_s}));
        section->resize(1200, section->heightForWidth(1200));
        window.resize(1200, section->height());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QList<ComponentSample *> samples = section->findChildren<ComponentSample *>();
        // Looks the composer up afresh on each call, because a sample's content is destroyed and
        // made again when it leaves the view and comes back. A pointer kept from before would
        // dangle.
        const auto composerOf = [&](int i) { return samples[i]->content()->findChild<CommandCenterTypedComposer *>(); };
        QVERIFY(composerOf(0) && composerOf(1) && composerOf(2));
        QVERIFY(!composerOf(3));
        QCOMPARE(composerOf(0)->text(), QString());
        QCOMPARE(composerOf(1)->text(), galleryTenLines());
        QCOMPARE(composerOf(2)->text(), galleryPastTen());
        QVERIFY(composerOf(0)->keyHintButton());
        QVERIFY(composerOf(0)->keyHintButton()->text().startsWith(u"Want to talk out loud? Add an OpenAI or Gemini key on your computer"_s));
        // Nothing in the section took the focus from the window.
        QVERIFY(!composerOf(1)->field()->hasFocus());

        // Typing in one composer leaves the others alone, and the text outlives the view.
        composerOf(1)->field()->setPlainText(u"Changed"_s);
        // The edit in the second composer may not reach its neighbours: each sample has a text of
        // its own, although they belong to one section.
        QCOMPARE(composerOf(0)->text(), QString());
        QCOMPARE(composerOf(2)->text(), galleryPastTen());
        QTRY_VERIFY(samples[1]->drawn());
        // Leaving the view drops the content at once, and coming back builds a new composer. That
        // "Changed" is still there shows that the text is kept outside the composer widget.
        samples[1]->setInView(false);
        QVERIFY(!samples[1]->content());
        samples[1]->setInView(true);
        QCOMPARE(composerOf(1)->text(), u"Changed"_s);

        // A chip does nothing here.
        auto *chip = samples[0]->content()->findChild<QWidget *>(u"talk-suggestion"_s);
        QVERIFY(chip);
        // A real mouse click on the widget, so the chip's own event handling is part of what is
        // tested.
        QTest::mouseClick(chip, Qt::LeftButton);
        QCOMPARE(composerOf(0)->text(), QString());
        // The chip may neither fill in the composer nor send its text to the shared thread.
        QVERIFY(galleryDemoThread()->says().empty());

        // The thread ends in the thinking row although the demo thread is idle.
        QWidget *thread = samples[3]->content();
        // Shows that the thinking row below is put there by the gallery's sample and does not come
        // from the state of the thread.
        QVERIFY(!galleryDemoThread()->isBusy());
        const auto rows = thread->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        QVERIFY(rows.size() > 2);
        // Asks the layout for its last item instead of taking the last child, because the order of
        // the children need not be the order on the page.
        QCOMPARE(thread->layout()->itemAt(thread->layout()->count() - 1)->widget()->objectName(), u"talk-thinking"_s);
        QCOMPARE(thread->maximumWidth(), 560);
    }

    // The terminals take the shell theme of the scheme, and the suggestion its ghost text.
    void terminalTheme_data()
    {
        QTest::addColumn<bool>("light");
        QTest::newRow("light") << true;
        QTest::newRow("dark") << false;
    }

    void terminalTheme()
    {
        QFETCH(bool, light);
        const TerminalTheme &theme = TerminalTheme::forShell(light);
        const TerminalColors c = galleryTerminalColors(light);
        // The sixteen ANSI colours have to keep the theme's order, because a terminal picks them
        // by number.
        for (size_t i = 0; i < 16; ++i)
            QCOMPARE(c.ansi[i], TerminalTheme::color(theme.ansiHex[i]));
        QCOMPARE(c.background, TerminalTheme::color(theme.backgroundHex));
        QCOMPARE(c.foreground, TerminalTheme::color(theme.textHex));
        // The cursor and selection colours are optional in a theme and are read here without a
        // check, so the shell themes must set both.
        QCOMPARE(c.caret, TerminalTheme::color(*theme.cursorHex));
        // The character under the caret takes the background colour, which keeps it readable on
        // the filled caret.
        QCOMPARE(c.caretText, std::optional(c.background));
        QCOMPARE(c.selection, std::optional(TerminalTheme::color(*theme.selectionHex)));

        // Chosen before the section is made, because a terminal view takes its colours when it is
        // created and, as the end of this test shows, keeps them.
        ui::EffectiveAppearance::instance().setChosenScheme(light ? ui::ColorScheme::light : ui::ColorScheme::dark);
        ComponentSamples none(kNow, std::nullopt);
        // Without conversations the chrome section has only its last four samples, so the terminal
        // suggestion stands at index 1.
        none.conversations.clear();
        QWidget window;
        auto *section = makeGalleryChrome(none, nullptr, &m_host, &window);
        section->resize(1000, section->heightForWidth(1000));
        window.resize(1000, section->height());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QList<ComponentSample *> samples = section->findChildren<ComponentSample *>();
        auto *suggestion = samples[1]->content()->findChild<TerminalView *>();
        // findChild() searches below a widget and not the widget itself, so a sample whose content
        // is the terminal view needs this second try.
        if (!suggestion)
            suggestion = qobject_cast<TerminalView *>(samples[1]->content());
        QVERIFY(suggestion);
        QCOMPARE(suggestion->colors(), c);
        // The ghost text may appear only after a turn of the event loop, so both its existence and
        // its being shown are waited for.
        QTRY_VERIFY(suggestion->findChild<GhostText *>() && suggestion->findChild<GhostText *>()->isVisible());
        auto *ghost = suggestion->findChild<GhostText *>();
        QCOMPARE(ghost->text(), std::optional(galleryGhostText()));
        // The suggested text has to begin exactly at the caret, or it would not read as the
        // continuation of the typed command.
        QCOMPARE(ghost->x(), suggestion->caretFrame().x());
        QCOMPARE(ghost->y(), suggestion->caretFrame().y());
        // A later switch of the scheme does not re-theme a view that exists.
        ui::EffectiveAppearance::instance().setChosenScheme(light ? ui::ColorScheme::dark : ui::ColorScheme::light);
        // Gives a queued change of colours the chance to arrive. Without this the comparison that
        // follows could pass merely because it came too early.
        QCoreApplication::processEvents();
        QCOMPARE(suggestion->colors(), c);
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
    }

    void comments_data()
    {
        // "keep" is how many threads stay from the front of the list, and -1 keeps them all. With
        // resolvedOnly set it is not looked at, so its 0 in the last row has no effect.
        QTest::addColumn<int>("keep");
        QTest::addColumn<bool>("resolvedOnly");
        QTest::addColumn<QStringList>("titles");
        const QString closed = u"Thread, closed"_s, open = u"Thread, open"_s, resolved = u"Resolved, open"_s, passage = u"Plan passage, outdated"_s,
                      field = u"Chip in the field"_s, activity = u"Chip in the activity"_s, count = u"Unread count"_s;
        QTest::newRow("demo data") << -1 << false << QStringList {closed, open, resolved, passage, field, activity, count};
        // Three samples do without the list of threads: the passage, the chip in the activity and
        // the count.
        QTest::newRow("no thread list") << 0 << false << QStringList {passage, activity, count};
        // The first two demo threads are open and the third is resolved, so keeping two removes
        // just the sample for a resolved one.
        QTest::newRow("nothing resolved") << 2 << false << QStringList {closed, open, passage, field, activity, count};
        // One resolved thread is enough for all seven samples: the closed and open ones do not
        // insist on an unresolved thread.
        QTest::newRow("only the resolved thread") << 0 << true << QStringList {closed, open, resolved, passage, field, activity, count};
    }
    void comments()
    {
        QFETCH(int, keep);
        QFETCH(bool, resolvedOnly);
        QFETCH(QStringList, titles);
        std::vector<CommentThread> threads = galleryCommentThreads(kNow);
        if (resolvedOnly)
            std::erase_if(threads, [](const CommentThread &t) { return !t.resolved; });
        else if (keep >= 0)
            threads.resize(std::min<std::size_t>(threads.size(), std::size_t(keep)));
        // The list of threads is handed in here, whereas commentsContent leaves it out and gets
        // the demo threads.
        std::unique_ptr<ComponentSection> section(makeGalleryComments(kNow, nullptr, threads, nullptr));
        QCOMPARE(section->objectName(), u"comments"_s);
        QCOMPARE(sampleTitles(section.get()), titles);
    }

    // What each comments sample is given, and that using a row reaches the demo link only.
    void commentsContent()
    {
        const auto threads = galleryCommentThreads(kNow);
        // The rest of the test relies on this shape: two open threads, then a resolved one, with
        // three comments in the first.
        QCOMPARE(threads.size(), std::size_t(3));
        QVERIFY(!threads[0].resolved && !threads[1].resolved && threads[2].resolved);
        QCOMPARE(threads[0].comments.size(), std::size_t(3));

        PairedDaemon demo;
        demo.id = u"demo"_s;
        demo.name = u"Demo Mac"_s;
        demo.host = u"127.0.0.1"_s;
        demo.port = 7788;
        demo.token = u"demo"_s;
        QWidget window;
        std::unique_ptr<MacLink> link(demoLink(demo, {}, std::vector<Prompt> {}, LinkClock::system(), nullptr));
        auto *section = makeGalleryComments(kNow, link.get(), &window);
        section->resize(1200, section->heightForWidth(1200));
        window.resize(1200, section->height());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QList<ComponentSample *> samples = section->findChildren<ComponentSample *>();
        QCOMPARE(samples.size(), 7);
        // Looked up on each call, so a row that was replaced or lost after a click is noticed
        // instead of being reached through an old pointer.
        const auto rowOf = [&](int i) { return samples[i]->content()->findChild<views::CommentThreadRow *>(); };
        for (int i = 0; i < 4; ++i) {
            QVERIFY2(rowOf(i), qPrintable(samples[i]->title()));
            QCOMPARE(rowOf(i)->width(), 300);
            QCOMPARE(rowOf(i)->inputs().group, u"gallery"_s);
            QCOMPARE(rowOf(i)->inputs().tab, (ToolTab {Tool::canvas, std::nullopt}));
            // The token is the key under which the demo link keeps these threads; resolvedOf below
            // looks them up with the same one.
            QCOMPARE(rowOf(i)->inputs().token, galleryCommentsToken(kNow));
            QCOMPARE(rowOf(i)->inputs().link.data(), link.get());
        }
        // The same board thread closed and open; its place is the revision and the element's label.
        QCOMPARE(rowOf(0)->inputs().thread, threads[0]);
        QCOMPARE(rowOf(1)->inputs().thread, threads[0]);
        QVERIFY(!rowOf(0)->inputs().isOpen);
        QVERIFY(rowOf(1)->inputs().isOpen);
        QCOMPARE(rowOf(0)->inputs().place, std::optional(u"R1A \u00B7 Get started"_s));
        // The three messages are the three comments of threads[0], so an open row leaves none of
        // them out.
        QCOMPARE(rowOf(1)->messages().size(), std::size_t(3));
        QVERIFY(rowOf(1)->showsReplyField());
        // The resolved thread has no element: its place is the revision alone.
        QCOMPARE(rowOf(2)->inputs().thread, threads[2]);
        QCOMPARE(rowOf(2)->inputs().place, std::optional(u"R1A"_s));
        QVERIFY(rowOf(2)->reopenButton());
        // The passage thread: no place, outdated, one comment a day before `now`.
        const CommentThread passage = rowOf(3)->inputs().thread;
        QCOMPARE(passage.id, u"Th8aaaaaaaaaaaaa"_s);
        QVERIFY(!rowOf(3)->inputs().place);
        QVERIFY(rowOf(3)->inputs().isOutdated);
        QVERIFY(rowOf(3)->showsOutdated());
        QCOMPARE(passage.comments.size(), std::size_t(1));
        // A thread takes the id of its first comment, and the made passage thread has to keep to
        // that as well.
        QCOMPARE(passage.comments[0].id, passage.id);
        // The comment is from noon on 16 December, while the thread counts as updated at kNow, a
        // day later.
        QCOMPARE(passage.comments[0].at, kNow.addDays(-1));
        // The second reviewer is the author, and as a reviewer is not the owner of what is
        // commented on.
        QCOMPARE(passage.comments[0].author.id, galleryCommentReviewers(kNow).at(1).id);
        QVERIFY(!passage.comments[0].author.owner);
        QCOMPARE(passage.updated, kNow);

        auto *field = samples[4]->content()->findChild<views::ShareCommentChip *>();
        QVERIFY(field);
        QVERIFY(field->removeButton());
        auto *activity = samples[5]->content()->findChild<views::ShareCommentChip *>();
        QVERIFY(activity);
        // The chip in the field can still be taken out before sending; the one in the activity has
        // been sent and has nothing to remove.
        QVERIFY(!activity->removeButton());
        const auto reviewers = galleryCommentReviewers(kNow);
        QCOMPARE(reviewers.size(), std::size_t(2));
        // section() with 0 and 0 cuts out the first word, so "One Two" gives "One". The first
        // reviewer appears by that word and the second by the full name.
        QVERIFY(activity->titleText().contains(reviewers[0].name.section(u' ', 0, 0) + u", "_s + reviewers[1].name));
        const QList<views::CommentCount *> counts = samples[6]->content()->findChildren<views::CommentCount *>();
        QCOMPARE(counts.size(), 2);
        // One digit and two digits, so both widths of the badge can be seen.
        QCOMPARE(counts[0]->count(), 1);
        QCOMPARE(counts[1]->count(), 12);

        // Dismiss and remove change nothing; reopening goes through the demo link's comments.
        rowOf(1)->dismissButton()->click();
        field->removeButton()->click();
        QCOMPARE(sampleTitles(section).size(), 7);
        QVERIFY(rowOf(1));
        // The link's own comments, so a change made through a row can be read back at its source
        // and not only from what the row shows.
        MacComments *comments = link->client<MacComments>();
        QVERIFY(comments);
        // An id that is not found counts as not resolved. That is why the thread is first shown to
        // be resolved: a wrong id would fail there and not pass the check after the click.
        const auto resolvedOf = [&](const QString &id) {
            for (const CommentThread &t : comments->threads().at(galleryCommentsToken(kNow)))
                if (t.id == id)
                    return t.resolved;
            return false;
        };
        QVERIFY(resolvedOf(threads[2].id));
        rowOf(2)->reopenButton()->click();
        // The change goes through the link and may arrive later, so it is waited for.
        QTRY_VERIFY(!resolvedOf(threads[2].id));
    }

    void publish()
    {
        QWidget window;
        auto *section = makeGalleryPublish(kNow, &window);
        QCOMPARE(section->objectName(), u"publish"_s);
        QCOMPARE(sampleTitles(section),
                 (QStringList {u"Not published"_s, u"Live"_s, u"Uploading"_s, u"Couldn't update"_s, u"Expired"_s}));
        section->resize(1200, section->heightForWidth(1200));
        window.resize(1200, section->height());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QList<ComponentSample *> samples = section->findChildren<ComponentSample *>();
        // What the link in one popover must hold. The first sample has no link, so entry 0 belongs
        // to sample 1 and the loop reads index i - 1.
        struct Expected {
            PublishState state;
            qint64 boards;
            std::optional<QDateTime> expires;
            std::optional<QString> error;
        };
        const std::vector<Expected> expected {
            {PublishState::live, 4, std::nullopt, std::nullopt},
            {PublishState::uploading, 1, std::nullopt, std::nullopt},
            {PublishState::failed, 4, std::nullopt, u"The share host did not answer. Trying again in a minute."_s},
            {PublishState::expired, 4, kNow.addSecs(-3600), std::nullopt},
        };
        auto *none = samples[0]->content()->findChild<PublishPopover *>();
        QVERIFY(none);
        // With nothing published there is no link, and the popover must cope with that.
        QVERIFY(!none->link());
        QVERIFY(!none->isPlan());
        // Collects the tokens of the four links; as a set drops duplicates, four left over means
        // that all differ.
        QSet<QString> tokens;
        for (int i = 1; i < 5; ++i) {
            auto *popover = samples[i]->content()->findChild<PublishPopover *>();
            QVERIFY2(popover, qPrintable(samples[i]->title()));
            const auto link = popover->link();
            QVERIFY2(link, qPrintable(samples[i]->title()));
            const Expected &e = expected[std::size_t(i - 1)];
            QCOMPARE(link->state, e.state);
            QCOMPARE(link->boards, e.boards);
            QCOMPARE(link->expires, e.expires);
            // The chosen expiry goes with the date: only the expired link has one, 3600 seconds
            // before kNow or 11:00, and counts as a seven-day link. The others never expire.
            QCOMPARE(link->expiry, e.expires ? PublishExpiry::sevenDays : PublishExpiry::never);
            QCOMPARE(link->error, e.error);
            QCOMPARE(link->folder, galleryPublishFolder());
            QCOMPARE(link->title, u"quorvel"_s);
            QCOMPARE(link->created, kNow.addSecs(-120));
            QCOMPARE(link->updated, kNow.addSecs(-120));
            QCOMPARE(link->token.size(), 16);
            // Sixteen capital hexadecimal digits and nothing else. The size is compared first
            // because "$" would also match before a line break at the end.
            QVERIFY(QRegularExpression(u"^[0-9A-F]{16}$"_s).match(link->token).hasMatch());
            // The address ends in the token, so the two have to be made together; a new token with
            // an old address would fail here.
            QCOMPARE(link->url.path(), u"/c/"_s + link->token);
            tokens.insert(link->token);
        }
        QCOMPARE(tokens.size(), 4);

        // A switch of appearance builds the popover again in its colours, over the same link.
        QPointer<PublishPopover> before = samples[1]->content()->findChild<PublishPopover *>();
        // Copied before the switch, because the popover it is read from does not survive it.
        const QString token = before->link()->token;
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::dark);
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
        // Already null with no wait between: the old popover is destroyed during the switch
        // itself, so no pointer to it may be kept across a change of scheme.
        QVERIFY(!before);
        auto *after = samples[1]->content()->findChild<PublishPopover *>();
        QVERIFY(after);
        QVERIFY(after->isVisible());
        // Only the view is new. A fresh token here would mean that the link had been made again
        // along with it.
        QCOMPARE(after->link()->token, token);

        // Drawn again: fresh tokens, everything else the same.
        const PublishedLink a = galleryPublishLink(kNow, PublishState::live, 4, std::nullopt, std::nullopt);
        PublishedLink b = galleryPublishLink(kNow, PublishState::live, 4, std::nullopt, std::nullopt);
        QVERIFY(a.token != b.token);
        QVERIFY(a.url != b.url);
        // Once token and address are made equal, the whole links are compared, so another field
        // that changed from call to call would show up here.
        b.token = a.token;
        b.url = a.url;
        QCOMPARE(b, a);
    }

    void controls()
    {
        std::unique_ptr<ComponentSection> section(makeGalleryControls(nullptr));
        QCOMPARE(sampleTitles(section.get()), (QStringList {u"MacSwitch · off"_s, u"MacSwitch · on"_s, u"MacSwitch · changing"_s,
                                                            u"OnboardingStepMark"_s, u"AgentSetupCard · not installed"_s,
                                                            u"AgentSetupCard · signed out"_s, u"ResizeLine"_s, u"ListeningWave"_s}));

        // The four step marks, left to right: 1 not yet, 2 under way, 3 done, 4 failed.
        section->resize(1200, section->heightForWidth(1200));
        // Shown because the positions and the isVisible() checks below need widgets that have been
        // laid out and are on screen. Without a parent the section is a window of its own.
        section->show();
        QList<onboarding::OnboardingStepMark *> marks = section->findChildren<onboarding::OnboardingStepMark *>();
        QCOMPARE(marks.size(), 4);
        // The marks are sorted by where they stand, since the order of the children need not be
        // the order on screen. The positions are taken within the section, so marks with different
        // parents can still be compared.
        std::sort(marks.begin(), marks.end(), [&](const QWidget *a, const QWidget *b) {
            return a->mapTo(section.get(), QPoint()).x() < b->mapTo(section.get(), QPoint()).x();
        });
        QStringList spoken;
        for (const onboarding::OnboardingStepMark *m : marks) {
            spoken << m->accessibleName();
            QCOMPARE(m->size(), QSize(26, 26));
            // An equal height for all four is what makes the order from left to right meaningful:
            // they stand in one row.
            QCOMPARE(m->mapTo(section.get(), QPoint()).y(), marks.front()->mapTo(section.get(), QPoint()).y());
        }
        // The state of a mark is also told in words through its accessible name, so a screen
        // reader does not depend on the drawn sign.
        QCOMPARE(spoken, (QStringList {u"Step 1, not yet"_s, u"Step 2, under way"_s, u"Step 3, done"_s, u"Step 4, failed"_s}));

        // The not-installed card offers Claude Code instead; the signed-out one no other agent.
        const QList<AgentSetupCard *> cards = section->findChildren<AgentSetupCard *>();
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards[0]->title(), u"You\u2019ll need Codex first"_s);
        QCOMPARE(cards[0]->command(), u"brew install --cask codex"_s);
        QCOMPARE(cards[0]->runButton()->text(), u"Install in Terminal"_s);
        QVERIFY(cards[0]->insteadButton()->isVisible());
        QCOMPARE(cards[0]->insteadButton()->text(), u"Use Claude Code"_s);
        QCOMPARE(cards[1]->title(), u"Sign in to Codex first"_s);
        QCOMPARE(cards[1]->command(), u"codex login"_s);
        QCOMPARE(cards[1]->runButton()->text(), u"Sign In in Terminal"_s);
        QVERIFY(!cards[1]->insteadButton()->isVisible());
        // Pressing their buttons changes nothing, and the gallery's cards have no close button.
        for (AgentSetupCard *card : cards) {
            // isHidden() asks whether the button itself was hidden, whatever its parents do, so
            // this holds even where the card is not on screen.
            QVERIFY(card->closeButton()->isHidden());
            // Title and command together stand for the card's state; a press that moved it on to
            // another step would change one of them.
            const QString before = card->title() + card->command();
            // click() works on a hidden button too, so the second card's unseen button is pressed
            // as well and must have no effect either.
            for (QPushButton *b : {card->runButton(), card->insteadButton()})
                b->click();
            QVERIFY(card->isVisible());
            QCOMPARE(card->title() + card->command(), before);
        }
    }
};

QTEST_MAIN(TestSections)
#include "test_sections.moc"
