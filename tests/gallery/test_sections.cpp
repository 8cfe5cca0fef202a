// What each gallery section holds for given sample data: which samples are present, in which
// order, and what their views are given.

#include "Features/Gallery/Views/ComponentSample.h"
#include "Features/Gallery/Views/GalleryCards.h"
#include "Features/Gallery/Views/GalleryChrome.h"
#include "Features/Gallery/Views/GalleryControls.h"
#include "Features/Gallery/Views/GalleryConversations.h"
#include "Features/Gallery/Views/GalleryPromptCards.h"
#include "Features/Gallery/Views/GalleryRows.h"
#include "Features/Gallery/Views/GalleryUsage.h"
#include "Features/Composer/Views/PromptCard.h"
#include "Features/Session/Views/Pane/ActivityFeed.h"
#include "Features/Session/Views/Pane/FeedCards.h"
#include "Features/Session/Views/Pane/PaneHost.h"
#include "Features/Terminal/Views/TerminalView.h"
#include "Link/DemoData.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Typography.h"

#include <QTest>
#include <QTimeZone>

using namespace quorvel;
using namespace Qt::StringLiterals;

namespace {

const QDateTime kNow = QDateTime(QDate(2026, 12, 17), QTime(12, 0), QTimeZone::utc());

QStringList sampleTitles(const ComponentSection *section)
{
    QStringList out;
    for (const ComponentSample *s : section->findChildren<ComponentSample *>())
        out << s->title();
    return out;
}

ComponentSamples without(const QStringList &ids)
{
    ComponentSamples s(kNow, std::nullopt);
    std::erase_if(s.conversations, [&](const auto &c) { return ids.contains(c.session.id); });
    return s;
}

int countStarting(const QStringList &titles, const QString &prefix)
{
    return int(std::count_if(titles.begin(), titles.end(), [&](const QString &t) { return t.startsWith(prefix); }));
}

} // namespace

class TestSections : public QObject {
    Q_OBJECT

    PaneHost m_host;

private slots:
    void initTestCase() { ui::loadFonts(); }

    void conversations()
    {
        const ComponentSamples samples(kNow, std::nullopt);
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
            const auto [feed, status, prompt, fallback] = parts(u"gallery-fallback"_s);
            QVERIFY(!feed && status && !prompt && fallback);
        }
        {
            const auto [feed, status, prompt, fallback] = parts(u"gallery-finished"_s);
            QVERIFY(feed && !status && !prompt && !fallback);
        }

        ComponentSamples none(kNow, std::nullopt);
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
        QTest::newRow("all there") << QStringList() << 26 << 3 << 3 << 5;
        QTest::newRow("no stalled session") << QStringList {u"qv-stall"_s} << 23 << 0 << 3 << 5;
        QTest::newRow("no ended session") << QStringList {u"gallery-ended"_s} << 23 << 3 << 0 << 5;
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
        QCOMPARE(countStarting(titles, u"NowCard"_s), 12);
        QCOMPARE(countStarting(titles, u"StoppedTurnCard"_s), stopped);
        QCOMPARE(countStarting(titles, u"EmptyActivity"_s), empty);
        QCOMPARE(countStarting(titles, u"TrustFolderCard"_s), 2);
        QCOMPARE(countStarting(titles, u"PaneStatusCard"_s), status);
        if (stopped)
            QCOMPARE(titles.mid(12, 3), (QStringList {u"StoppedTurnCard · the computer slept"_s, u"StoppedTurnCard · an error"_s,
                                                      u"StoppedTurnCard · nothing happened for a while"_s}));
    }

    void cardsTagThemselves()
    {
        std::unique_ptr<ComponentSection> section(makeGalleryCards(ComponentSamples(kNow, std::nullopt), &m_host, nullptr));
        const auto stopped = section->findChildren<StoppedTurnCard *>();
        QCOMPARE(stopped.size(), 3);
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
        QCOMPARE(texts, (QStringList {u"Allowed"_s, u"Denied"_s, u"Sent back"_s, u"Answered on the Mac"_s,
                                      u"Too late for the card. Answer in the terminal."_s}));
        QCOMPARE(section->findChildren<PaneReceipt *>().size(), 5);

        std::vector<Prompt> questionsOnly;
        for (const Prompt &p : DemoCanvas::prompts(kNow))
            if (p.kind == Prompt::Kind::question)
                questionsOnly.push_back(p);
        QStringList ids;
        for (const PromptReceipt &r : galleryReceipts(questionsOnly))
            ids << r.id;
        QCOMPARE(ids, (QStringList {u"elsewhere"_s, u"expired"_s}));
        QVERIFY(galleryReceipts({}).empty());
    }

    void chrome()
    {
        const ComponentSamples samples(kNow, std::nullopt);
        std::unique_ptr<ComponentSection> section(makeGalleryChrome(samples, nullptr, &m_host, nullptr));
        const QStringList titles = sampleTitles(section.get());
        QCOMPARE(titles.size(), 24);
        QCOMPARE(titles.mid(22), (QStringList {u"Terminal suggestion"_s, u"Terminal colors"_s}));
        for (const ComponentSample *s : section->findChildren<ComponentSample *>())
            QVERIFY(s->testAttribute(Qt::WA_TransparentForMouseEvents));

        ComponentSamples none(kNow, std::nullopt);
        none.conversations.clear();
        std::unique_ptr<ComponentSection> bare(makeGalleryChrome(none, nullptr, &m_host, nullptr));
        QCOMPARE(sampleTitles(bare.get()).front(), u"Terminal suggestion"_s);
    }

    void terminals()
    {
        QCOMPARE(terminalSuggestionText().size(), 72);
        for (bool light : {true, false}) {
            const TerminalColors c = galleryTerminalColors(light);
            for (const QColor &a : c.ansi)
                QVERIFY(a.isValid());
            QVERIFY(c.selection && c.caretText);
        }
        QVERIFY(galleryTerminalColors(true).background != galleryTerminalColors(false).background);

        TerminalView view;
        view.resize(560, 250);
        view.setColors(galleryTerminalColors(false));
        view.feed(terminalColoursText());
        // The last rows: the warning, an empty line, the prompt and the red arrow with the command.
        const int cursorRow = view.cursorPosition().y();
        QVERIFY(view.rowText(cursorRow).startsWith(u"\u276F xcodebuild"_s));
        QVERIFY(view.rowText(cursorRow - 1).startsWith(u"quorvel-mac on main"_s));
        QVERIFY(view.rowText(cursorRow - 2).trimmed().isEmpty());
        QVERIFY(view.rowText(cursorRow - 3).startsWith(u"warning: 1 test skipped"_s));

        TerminalView suggestion;
        suggestion.resize(520, 120);
        suggestion.feed(terminalSuggestionText());
        QVERIFY(suggestion.rowText(suggestion.cursorPosition().y()).startsWith(u"\u276F git p"_s));
        QCOMPARE(suggestion.cursorPosition().x(), 7);
    }

    void usage()
    {
        const std::vector<PlanLimit> limits = galleryLimits(kNow);
        QCOMPARE(limits.size(), size_t(4));
        QCOMPARE(limits[3].agent, AgentKind::codex());
        QCOMPARE(limits[3].minutes, qint64(10080));
        QCOMPARE(limits[3].resetsAt, kNow.addSecs(172800));
        std::unique_ptr<ComponentSection> section(makeGalleryUsage(kNow, nullptr));
        QCOMPARE(sampleTitles(section.get()),
                 (QStringList {u"With limits"_s, u"No limits yet"_s, u"Asking"_s, u"No limits on this daemon"_s}));
    }

    void rows()
    {
        const QStringList all {u"AskedRow"_s, u"AskedRow · with attachments"_s, u"AskedRow · with a quote and an element"_s,
                               u"PastRow"_s, u"PastRow · a table"_s, u"PastRow · headings and code"_s, u"StoppedRow"_s,
                               u"ResumedDivider"_s};
        std::unique_ptr<ComponentSection> section(makeGalleryRows(ComponentSamples(kNow, std::nullopt), nullptr));
        QCOMPARE(sampleTitles(section.get()), all);
        // The two timeline rows: the first draws its line on, the second does not.
        const auto past = section->findChildren<QWidget *>(u"PastRow"_s);
        QVERIFY(past.size() >= 2);
        QCOMPARE(past[0]->property("railContinues").toBool(), true);
        QCOMPARE(past[1]->property("railContinues").toBool(), false);

        QStringList withoutAttached = all;
        withoutAttached.removeAt(1);
        std::unique_ptr<ComponentSection> fewer(makeGalleryRows(without({u"gallery-attached"_s}), nullptr));
        QCOMPARE(sampleTitles(fewer.get()), withoutAttached);
    }

    void controls()
    {
        std::unique_ptr<ComponentSection> section(makeGalleryControls(nullptr));
        QCOMPARE(sampleTitles(section.get()), (QStringList {u"MacSwitch · off"_s, u"MacSwitch · on"_s, u"MacSwitch · changing"_s,
                                                            u"ResizeLine"_s, u"ListeningWave"_s}));
    }
};

QTEST_MAIN(TestSections)
#include "test_sections.moc"
