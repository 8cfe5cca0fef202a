/*
 * Checks the table of sample conversations that ComponentSamples builds from a moment, an optional
 * hero picture and demo data. Each test builds a table of its own from one fixed moment, so no
 * test depends on another or on the clock, and times can be compared exactly. The tests read the
 * table back in order, look samples up by id and compare single fields; one takes demo data away
 * first and checks what disappears with it. Prompts with attachments go through the parser for
 * sent prompts, which ties the sample text to the format that parser reads.
 */
#include "Features/Composer/Model/SentPrompt.h"
#include "Features/Gallery/Views/ComponentSamples.h"

#include <QTest>
#include <QTimeZone>

#include <set>

using namespace quorvel;
using namespace Qt::StringLiterals;

namespace {

// The seconds and milliseconds are not zero, so a table that rounded its moment would fail the
// comparison with s.now.
const QDateTime kNow = QDateTime(QDate(2026, 12, 17), QTime(12, 0, 7, 250), QTimeZone::utc());

// The 22 titles in table order. A new sample has to be entered here at its place, and the number
// of ids in tableOrderAndIds raised with it.
const QStringList kTitles {
    u"Working"_s, u"Working, nothing said yet"_s, u"Working, with a step"_s, u"Working, step done"_s,
    u"Needs you: a question"_s, u"Needs you: a permission"_s, u"Needs you: a plan"_s, u"Done"_s, u"Error"_s,
    u"Stopped partway"_s, u"In the background"_s, u"Stopped by you"_s, u"Resumed from a past conversation"_s,
    u"A prompt with attachments"_s, u"Pushed"_s, u"Push rejected"_s, u"Just started: ready"_s,
    u"Just started: starting"_s, u"Just started: trust this folder?"_s, u"Ended, nothing said"_s,
    u"No activity feed: a shell"_s, u"No activity feed, needs you"_s};

QStringList titles(const ComponentSamples &s)
{
    QStringList out;
    for (const auto &c : s.conversations)
        out << c.title;
    return out;
}

} // namespace

class TestSamples : public QObject {
    Q_OBJECT

private slots:
    void tableOrderAndIds()
    {
        const ComponentSamples s(kNow, std::nullopt);
        QCOMPARE(s.now, kNow);
        QCOMPARE(titles(s), kTitles);
        std::set<QString> ids;
        for (const auto &c : s.conversations)
            ids.insert(c.session.id);
        // The set drops duplicates, so 22 ids left for 22 conversations means that no two share
        // one.
        QCOMPARE(int(ids.size()), 22);

        const std::vector<Session> sessions = s.sessions();
        // QCOMPARE leaves the test on failure, so the loop below does not index past the shorter
        // list.
        QCOMPARE(sessions.size(), s.conversations.size());
        QCOMPARE(sessions.front().id, u"qv-site"_s);
        for (size_t i = 0; i < sessions.size(); ++i)
            QCOMPARE(sessions[i].id, s.conversations[i].session.id);
    }

    void lookUp_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::newRow("ended") << u"gallery-ended"_s << u"Ended, nothing said"_s;
        QTest::newRow("demo-backed") << u"qv-deploy"_s << u"In the background"_s;
        // An empty title stands for "nothing may be found"; lookUp turns it into the expected
        // has_value().
        QTest::newRow("unknown") << u"gallery-nothing"_s << QString();
        QTest::newRow("letter case counts") << u"Gallery-Ended"_s << QString();
    }
    void lookUp()
    {
        QFETCH(QString, id);
        QFETCH(QString, title);
        const auto found = ComponentSamples(kNow, std::nullopt).conversation(id);
        QCOMPARE(found.has_value(), !title.isEmpty());
        if (found)
            QCOMPARE(found->title, title);
    }

    // Only the slot of a missing demo session goes; a missing prompt leaves its slot bare.
    void missingDemoData()
    {
        ComponentSamples::Demo demo = ComponentSamples::Demo::standard(kNow);
        // The session taken away backs the first sample, "Working". The prompts taken away are the
        // demo question and every plan, whose sessions stay.
        std::erase_if(demo.sessions, [](const Session &s) { return s.id == u"qv-site"_s; });
        std::erase_if(demo.prompts, [](const Prompt &p) { return p.promptId == u"p-demo-question"_s || p.kind == Prompt::Kind::plan; });
        const ComponentSamples s(kNow, std::nullopt, demo);
        QStringList expected = kTitles;
        // Of 22 titles 21 stay, in their old order: the samples that lost only a prompt are still
        // listed.
        expected.removeFirst();
        QCOMPARE(titles(s), expected);
        QCOMPARE(s.conversations.front().title, u"Working, nothing said yet"_s);
        QVERIFY(!s.conversation(u"qv-quorvel"_s)->prompt);
        QVERIFY(!s.conversation(u"gallery-plan"_s)->prompt);
        // The prompt of this session was not erased, so it must still be there.
        QVERIFY(s.conversation(u"qv-api"_s)->prompt);
    }

    void fields()
    {
        const ComponentSamples s(kNow, std::nullopt);
        QStringList waiting, noActivity, notReady;
        // The samples that deviate are collected by title and compared as whole lists, so a sample
        // that wrongly joins them fails the test as much as one that is absent.
        for (const auto &c : s.conversations) {
            if (c.waiting != 0)
                waiting << c.title;
            if (!c.hasActivity)
                noActivity << c.title;
            if (!(c.startup == ClaudeStartup::ready()))
                notReady << c.title;
        }
        QCOMPARE(waiting, QStringList {u"Needs you: a permission"_s});
        QCOMPARE(noActivity, (QStringList {u"No activity feed: a shell"_s, u"No activity feed, needs you"_s}));
        QCOMPARE(notReady, (QStringList {u"Just started: starting"_s, u"Just started: trust this folder?"_s}));
        QCOMPARE(s.conversation(u"gallery-trust"_s)->startup,
                 ClaudeStartup::trustFolder(std::vector<KeyName> {KeyName::up, KeyName::enter}));

        const auto plan = s.conversation(u"gallery-plan"_s);
        QVERIFY(plan->prompt);
        QCOMPARE(plan->prompt->kind, Prompt::Kind::plan);
        QCOMPARE(plan->prompt->sessionId, u"gallery-plan"_s);
        QCOMPARE(s.conversation(u"qv-quorvel"_s)->prompt->promptId, u"p-demo-question"_s);

        // Idle and shell sessions have no demo feed; a made session can have one.
        QVERIFY(s.conversation(u"qv-scratch"_s)->entries.empty());
        QCOMPARE(s.conversation(u"qv-scratch"_s)->session.agent, AgentKind::claude());
        QVERIFY(s.conversation(u"qv-dev"_s)->entries.empty());
        QCOMPARE(s.conversation(u"gallery-finished"_s)->entries.size(), size_t(6));
        QVERIFY(!s.conversation(u"qv-site"_s)->entries.empty());

        const auto step = s.conversation(u"gallery-step"_s)->session.step;
        QVERIFY(step && !step->done);
        // 14 seconds before 12:00:07.250 is 11:59:53.250.
        QCOMPARE(step->at, kNow.addSecs(-14));
        const auto fallback = s.conversation(u"gallery-fallback"_s)->session;
        QCOMPARE(fallback.agent, AgentKind::codex());
        QVERIFY(!fallback.model);
    }

    void resumedDividerPlace()
    {
        const auto c = ComponentSamples(kNow, std::nullopt).conversation(u"gallery-resumed"_s);
        QVERIFY(c && c->session.resumedAt);
        QCOMPARE(c->entries.size(), size_t(4));
        // 11400 seconds are 3 hours and 10 minutes, so the first entry is from 08:50:07.250. The
        // strict comparisons below put the moment of resuming between the second and the third
        // entry, with no tie that could move the divider.
        QCOMPARE(c->entries.front().at, kNow.addSecs(-11400));
        QVERIFY(c->entries[1].at < *c->session.resumedAt);
        QVERIFY(*c->session.resumedAt < c->entries[2].at);
        QVERIFY(!c->session.resumedFrom);
    }

    void attachmentsReadBack_data()
    {
        QTest::addColumn<std::optional<QString>>("hero");
        QTest::addColumn<QString>("picture");
        // No file is made at this path: the test follows the path as text, from the constructor
        // through the prompt to the parsed result.
        QTest::newRow("hero picture") << std::optional<QString>(u"/cache/hero-mock.png"_s) << u"/cache/hero-mock.png"_s;
        QTest::newRow("no hero picture") << std::optional<QString>() << ComponentSamples::fallbackPicture();
    }
    void attachmentsReadBack()
    {
        QFETCH(std::optional<QString>, hero);
        QFETCH(QString, picture);
        const auto c = ComponentSamples(kNow, hero).conversation(u"gallery-attached"_s);
        QVERIFY(c);
        QCOMPARE(c->entries.front().kind, ActivityEntry::Kind::asked);
        // Parsing the sample's text shows that its attachments are written in the form the
        // application reads back; what is left after taking them out must be exactly the typed
        // sentence.
        const SentPrompt read = SentPrompt::parse(c->entries.front().text);
        QCOMPARE(read.canvas, std::optional<QString>(u"/Users/demo/projects/website/.quorvel/canvas"_s));
        QCOMPARE(read.elements.size(), size_t(1));
        QCOMPARE(read.imagePaths, QStringList {picture});
        QCOMPARE(read.filePaths, (QStringList {u"/Users/demo/Documents/hero-brief.pdf"_s,
                                               u"/Users/demo/projects/website/src/pages/index.astro"_s}));
        QCOMPARE(read.text, u"Make the hero match this mock, and use the copy from the brief."_s);
    }

    void pushEntries()
    {
        const ComponentSamples s(kNow, std::nullopt);
        const ActivityEntry pushed = s.conversation(u"gallery-pushed"_s)->entries.back();
        QCOMPARE(pushed.kind, ActivityEntry::Kind::push);
        QCOMPARE(pushed.commits->size(), size_t(2));
        QCOMPARE(pushed.commits->at(0).hash, u"a1f3c9e"_s);
        // The two push entries are opposites: a push that went through has commits and no failure,
        // a rejected one has a reason and no commits.
        QVERIFY(!pushed.failed);
        const ActivityEntry rejected = s.conversation(u"gallery-rejected"_s)->entries.back();
        QCOMPARE(rejected.failed, std::optional<QString>(u"behind"_s));
        QVERIFY(!rejected.commits);
    }
};

QTEST_MAIN(TestSamples)
#include "test_samples.moc"
