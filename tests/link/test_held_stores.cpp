// Every store a peer's frames fill, flooded through the link's own door past a small budget:
// what the budget is charged is what the heap really holds, within a stated tolerance; what the
// window does not show is given back, and what it shows is never dropped.
//
// The real bytes are glibc's own count (mallinfo2: the chunks in use and the mapped ones) from
// before the first frame to after the last, every frame made and freed in between, so what
// stays is what the link and its clients hold. The tolerance covers what is held beside the
// stores (the budget's own book of keys, the sessions' list) and the allocator's caches.

#include "LinkValues.h"
#include "Features/Changes/Model/MacChanges.h"
#include "Features/CommandCenter/Model/MacCommandCenterThread.h"
#include "Features/Plans/Model/MacPlans.h"
#include "Features/Publishing/Model/MacPublishing.h"
#include "Features/Voice/Model/MacVoiceKeys.h"
#include "Link/LinkBudget.h"
#include "Link/MacLink.h"
#include "LinkClients/FeatureClients.h"
#include "tests/registries/PlanTitleCard.h"

#include <QTest>

#include <malloc.h>

using namespace quorvel;

namespace {

// What the heap holds now: chunks in use in every arena, and mapped blocks.
qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

using quorvel::test::desk;
using quorvel::test::session;

// A text of `chars` characters that starts with `head`, as the wire decoder makes one: its
// block holds what it needs.
QString text(const QString &head, qsizetype chars)
{
    QString t = head + QString(std::max<qsizetype>(0, chars - head.size()), QLatin1Char('x'));
    t.squeeze();
    return t;
}

// The shown session and the ones no pane shows.
const QString kShown = QStringLiteral("shown");
QString unshown(int i)
{
    return QStringLiteral("other-%1").arg(i);
}

constexpr int kUnshown = 6;
// Small enough that each flood goes well past it.
constexpr qint64 kLimit = 6 * 1024 * 1024;
// A megabyte of characters a text: the service's worst.
constexpr qsizetype kHuge = 1000000;

// A computer's list of links or providers: each long, together well inside the limit.
constexpr int kListed = 12;
constexpr qsizetype kListedChars = 100000;

// More than a row of any terminal shows (MacLink::kMaxRowChars and its marker).
constexpr qsizetype kWidestRow = 4096 + 64;

// Sessions listed beside the test's own, each text past what the sidebar keeps of one.
constexpr int kManySessions = 200;
constexpr qsizetype kSessionText = 4096;

// Real and charged bytes agree within this part of the real ones, and this much beside.
constexpr double kTolerance = 0.10;
constexpr qint64 kSlack = 256 * 1024;

} // namespace

class TestHeldStores : public QObject {
    Q_OBJECT

private slots:
    void floodedStores_data()
    {
        QTest::addColumn<QString>("store");
        QTest::newRow("activity") << QStringLiteral("activity");
        QTest::newRow("prompts") << QStringLiteral("prompts");
        QTest::newRow("screens with million-character rows") << QStringLiteral("screens");
        QTest::newRow("plans, one kept cut") << QStringLiteral("plans");
        QTest::newRow("plan titles (a new tool kind)") << QStringLiteral("titles");
        QTest::newRow("command center thread past its shown entries") << QStringLiteral("thread");
        QTest::newRow("command center thread sent whole, kept to its newest") << QStringLiteral("thread whole");
        QTest::newRow("changes lists of the tab that asked last") << QStringLiteral("changes lists");
        QTest::newRow("changes of commits of the tab that asked last") << QStringLiteral("changes commits");
        QTest::newRow("changes diffs with million-character lines") << QStringLiteral("changes diffs");
        QTest::newRow("published links, each kept whole") << QStringLiteral("publishing");
        QTest::newRow("voice providers, each kept whole") << QStringLiteral("voice");
        QTest::newRow("group order, conversations and limits, each kept whole") << QStringLiteral("lists");
        QTest::newRow("sessions, listed again and again") << QStringLiteral("sessions");
        QTest::newRow("prompts of a session that left the screen") << QStringLiteral("prompts off screen");
        QTest::newRow("prompts before their session's listing") << QStringLiteral("early prompts");
    }

    void floodedStores()
    {
        QFETCH(QString, store);
        MacLink link(desk());
        // A plan frame goes to the first client that takes it: the titles' row has theirs first.
        if (store == QLatin1String("titles"))
            test::attachPlanTitles(link);
        attachFeatureClients(link);
        if (store != QLatin1String("titles"))
            test::attachPlanTitles(link);
        link.budget().setLimit(kLimit);
        {
            std::vector<Session> sessions {session(kShown)};
            for (int i = 0; i < kUnshown; ++i)
                sessions.push_back(session(unshown(i)));
            link.dispatch(DaemonFrame::Sessions {sessions});
        }
        link.subscribe(kShown);
        link.setShown(MacLink::ShownPlace::panes, {kShown});
        auto *plans = link.client<MacPlans>();
        auto *thread = link.client<MacCommandCenterThread>();
        auto *titles = link.client<test::MacPlanTitles>();
        QVERIFY(plans && thread && titles);
        // Read earlier, then no longer followed: only the shown session's plan is.
        plans->follow(kShown);
        for (int i = 0; i < kUnshown; ++i)
            plans->follow(unshown(i));

        const qint64 chargedBefore = link.budget().used();
        const qint64 realBefore = heapInUse();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The unshown sessions first, each well past a share, then the shown one past the whole.
        const auto feed = [&](const QString &sessionId, int round) {
            Activity activity;
            activity.sessionId = sessionId;
            for (int i = 0; i < 4; ++i) {
                ActivityEntry e;
                e.text = text(QStringLiteral("entry %1.%2 ").arg(round).arg(i), kHuge);
                e.at = now.addSecs(round);
                activity.entries.push_back(e);
            }
            link.dispatch(DaemonFrame::Activity {activity});
        };
        auto *changes = link.client<MacChanges>();
        QVERIFY(changes);
        changes->setOffered(true);
        // Each session's changes are asked for by its tab, then answered: the tab that asked last
        // shows its own.
        const auto floodChanges = [&](const QString &sessionId, int round) {
            ChangesList list;
            list.sessionId = sessionId;
            const auto files = [&](int count) {
                for (int i = 0; i < count; ++i)
                    list.files.push_back(ChangedFile {.path = text(QStringLiteral("src/%1/%2/").arg(round).arg(i), 500),
                                                      .status = ChangeStatus::modified, .from = {}, .added = i, .removed = 0});
            };
            if (store == QLatin1String("changes lists")) {
                changes->askList(sessionId);
                files(1500);
                link.dispatch(DaemonFrame::Changes {list});
            } else if (store == QLatin1String("changes commits")) {
                list.commit = QStringLiteral("c%1").arg(round);
                changes->askList(sessionId, list.commit);
                files(600);
                link.dispatch(DaemonFrame::Changes {list});
            } else {
                FileDiff diff;
                diff.sessionId = sessionId;
                diff.path = QStringLiteral("f%1.txt").arg(round);
                changes->askDiff(MacChanges::DiffKey::of(diff), sessionId);
                diff.lines.push_back(DiffLine {.kind = DiffLine::Kind::hunk, .text = QStringLiteral("@@ -1 +1 @@"), .old = {}, .newLine = {}});
                for (int i = 0; i < 2; ++i)
                    diff.lines.push_back(DiffLine {.kind = DiffLine::Kind::added, .text = text(QStringLiteral("line %1.%2 ").arg(round).arg(i), kHuge),
                                                   .old = {}, .newLine = i + 1});
                for (int i = 0; i < 2000; ++i)
                    diff.lines.push_back(DiffLine {.kind = DiffLine::Kind::context, .text = text(QStringLiteral("same %1 ").arg(i), 24),
                                                   .old = i + 1, .newLine = i + 3});
                link.dispatch(DaemonFrame::ChangesDiff {diff});
            }
        };
        const auto flood = [&](const QString &sessionId, int round) {
            if (store.startsWith(QLatin1String("changes"))) {
                floodChanges(sessionId, round);
            } else if (store == QLatin1String("thread whole")) {
                // The whole thread again each round, far past the budget.
                CommandCenterThread whole;
                whole.date = QStringLiteral("today");
                for (int i = 0; i < 200; ++i) {
                    CommandCenterEntry e;
                    e.id = QStringLiteral("r%1-%2").arg(round).arg(i);
                    e.at = now.addSecs(i);
                    e.kind = QStringLiteral("it");
                    e.text = text(QStringLiteral("said %1.%2 ").arg(round).arg(i), 20000);
                    whole.entries.push_back(e);
                }
                link.dispatch(DaemonFrame::CommandCenterThread {whole});
            } else if (store == QLatin1String("lists")) {
                // The link's own lists, each sent again each round, beside feeds that bring the
                // budget past its limit.
                std::vector<QString> order;
                std::vector<Conversation> conversations;
                std::vector<PlanLimit> limits;
                for (int i = 0; i < kListed; ++i) {
                    order.push_back(text(QStringLiteral("group %1.%2 ").arg(round).arg(i), kListedChars / 4));
                    Conversation c;
                    c.id = QStringLiteral("c%1").arg(i);
                    c.cwd = QStringLiteral("/tmp");
                    c.title = text(QStringLiteral("talk %1.%2 ").arg(round).arg(i), kListedChars);
                    c.updatedAt = now.addSecs(round);
                    conversations.push_back(c);
                    PlanLimit l;
                    l.agent = AgentKind::claude();
                    l.minutes = 300 + i;
                    l.usedPercent = round;
                    l.at = now.addSecs(round);
                    limits.push_back(l);
                }
                link.dispatch(DaemonFrame::Groups {order});
                link.dispatch(DaemonFrame::Conversations {conversations});
                link.dispatch(DaemonFrame::Limits {limits});
                feed(sessionId, round);
            } else if (store == QLatin1String("publishing") || store == QLatin1String("voice")) {
                // The computer's one list, sent again each round, beside feeds that bring the
                // budget past its limit.
                if (store == QLatin1String("publishing")) {
                    PublishedList list;
                    for (int i = 0; i < kListed; ++i) {
                        PublishedLink l;
                        l.token = QStringLiteral("t%1").arg(i);
                        l.kind = QStringLiteral("canvas");
                        l.cwd = QStringLiteral("/tmp");
                        l.folder = QStringLiteral("/tmp/c%1").arg(i);
                        l.title = text(QStringLiteral("link %1.%2 ").arg(round).arg(i), kListedChars);
                        l.url = QUrl(QStringLiteral("https://example.test/p/t%1").arg(i));
                        l.created = now;
                        l.updated = now;
                        list.links.push_back(l);
                    }
                    link.dispatch(DaemonFrame::Published {list});
                } else {
                    std::vector<VoiceProviderInfo> providers;
                    for (int i = 0; i < kListed; ++i) {
                        VoiceProviderInfo p;
                        p.id = QStringLiteral("p%1").arg(i);
                        p.name = text(QStringLiteral("provider %1.%2 ").arg(round).arg(i), kListedChars);
                        p.uses = {QStringLiteral("talk")};
                        providers.push_back(p);
                    }
                    link.dispatch(DaemonFrame::Voice {providers});
                }
                feed(sessionId, round);
            } else if (store == QLatin1String("activity")) {
                feed(sessionId, round);
            } else if (store == QLatin1String("sessions")) {
                // The whole list with new texts, then again with only its dates moved.
                std::vector<Session> sessions {session(kShown)};
                for (int i = 0; i < kUnshown; ++i)
                    sessions.push_back(session(unshown(i)));
                for (int i = 0; i < kManySessions; ++i) {
                    Session s = session(QStringLiteral("listed-%1").arg(i));
                    s.name = text(QStringLiteral("name %1.%2 ").arg(round).arg(i), kSessionText);
                    s.lastLine = text(QStringLiteral("line %1.%2 ").arg(round).arg(i), kSessionText);
                    s.title = text(QStringLiteral("title %1.%2 ").arg(round).arg(i), kSessionText);
                    s.summary = text(QStringLiteral("summary %1.%2 ").arg(round).arg(i), kSessionText);
                    s.groupName = text(QStringLiteral("group %1.%2 ").arg(round).arg(i), kSessionText);
                    s.statusSince = now.addSecs(i);
                    s.createdAt = s.statusSince;
                    sessions.push_back(s);
                }
                link.dispatch(DaemonFrame::Sessions {sessions});
                for (Session &s : sessions)
                    s.statusSince = s.statusSince.addSecs(1);
                link.dispatch(DaemonFrame::Sessions {sessions});
                feed(sessionId, round);
            } else if (store == QLatin1String("early prompts")) {
                for (int i = 0; i < 4; ++i) {
                    Prompt p;
                    p.sessionId = QStringLiteral("early-%1-%2").arg(round).arg(i);
                    p.promptId = QStringLiteral("early-p%1-%2").arg(round).arg(i);
                    p.since = now.addSecs(round * 4 + i);
                    p.tool = QStringLiteral("Bash");
                    p.detail = text(QStringLiteral("run %1.%2 ").arg(round).arg(i), kHuge);
                    link.dispatch(DaemonFrame::Prompt {p});
                }
                feed(sessionId, round);
            } else if (store.startsWith(QLatin1String("prompts"))) {
                for (int i = 0; i < 4; ++i) {
                    Prompt p;
                    p.sessionId = sessionId;
                    p.promptId = QStringLiteral("%1-p%2").arg(sessionId).arg(round * 4 + i);
                    p.since = now.addSecs(round * 4 + i);
                    p.tool = QStringLiteral("Bash");
                    p.detail = text(QStringLiteral("run %1 ").arg(round * 4 + i), kHuge);
                    link.dispatch(DaemonFrame::Prompt {p});
                }
            } else if (store == QLatin1String("screens")) {
                Screen s;
                s.sessionId = sessionId;
                s.seq = round;
                s.cols = 120;
                s.rows = 6;
                for (int i = 0; i < 6; ++i)
                    s.lines.push_back(text(QStringLiteral("row %1.%2 ").arg(round).arg(i), kHuge));
                link.dispatch(DaemonFrame::Screen {s});
            } else if (store == QLatin1String("plans") || store == QLatin1String("titles")) {
                PlanFile file;
                file.sessionId = sessionId;
                file.file = QStringLiteral("plan.md");
                file.folder = QStringLiteral("/tmp");
                file.text = text(QStringLiteral("# Plan %1 of %2\n").arg(round).arg(sessionId), kHuge);
                if (store == QLatin1String("titles"))
                    file.text = text(QStringLiteral("# Plan %1 of %2 ").arg(round).arg(sessionId), kHuge);
                file.modified = now;
                link.dispatch(DaemonFrame::Plan {file});
                // One plan a session is little: the shown session's feed brings the budget past
                // its limit.
                if (sessionId == kShown) {
                    Activity activity;
                    activity.sessionId = kShown;
                    for (int i = 0; i < 4; ++i) {
                        ActivityEntry e;
                        e.text = text(QStringLiteral("entry %1.%2 ").arg(round).arg(i), kHuge);
                        e.at = now.addSecs(round);
                        activity.entries.push_back(e);
                    }
                    link.dispatch(DaemonFrame::Activity {activity});
                }
            } else {
                for (int i = 0; i < 8; ++i) {
                    CommandCenterEntry e;
                    e.id = QStringLiteral("e%1").arg(round * 8 + i);
                    e.at = now.addSecs(round * 8 + i);
                    e.kind = QStringLiteral("you");
                    e.text = text(QStringLiteral("typed %1 ").arg(round * 8 + i), 100000);
                    link.dispatch(DaemonFrame::CommandCenterEntry {e});
                }
            }
        };
        for (int i = 0; i < kUnshown; ++i) {
            if (i == 2)
                for (int j = 0; j < kUnshown; ++j)
                    plans->unfollow(unshown(j));
            flood(unshown(i), i);
        }
        for (int round = 0; round < 6; ++round)
            flood(kShown, 10 + round);
        if (store == QLatin1String("prompts off screen")) {
            // The pane shows another session now, whose prompts bring the budget past its limit.
            link.setShown(MacLink::ShownPlace::panes, {unshown(1)});
            for (int round = 0; round < 6; ++round)
                flood(unshown(1), 20 + round);
        }

        const qint64 charged = link.budget().used() - chargedBefore;
        const qint64 real = heapInUse() - realBefore;
        qInfo("%s: charged %lld, real %lld bytes", qPrintable(store), qlonglong(charged), qlonglong(real));
        QVERIFY2(link.budget().used() <= link.budget().limit(), qPrintable(QString::number(link.budget().used())));
        QVERIFY2(qAbs(real - charged) <= qint64(kTolerance * double(real)) + kSlack,
                 qPrintable(QStringLiteral("charged %1, real %2").arg(charged).arg(real)));

        // What shows stays, what does not was given back.
        if (store == QLatin1String("thread whole")) {
            // Its page's newest entries, the thread's end.
            const auto &entries = thread->entries();
            QCOMPARE(entries.size(), MacCommandCenterThread::kShownEntries);
            for (size_t i = 0; i < entries.size(); ++i)
                QCOMPARE(entries[i].id, QStringLiteral("r15-%1").arg(200 - int(entries.size()) + int(i)));
        } else if (store == QLatin1String("changes lists")) {
            QVERIFY(changes->lists().count(kShown));
            QCOMPARE(changes->lists().at(kShown).files.size(), size_t(1500));
            QVERIFY(changes->lists().at(kShown).files.front().path.startsWith(QStringLiteral("src/15/0/")));
            QVERIFY(!changes->lists().count(unshown(0)));
        } else if (store == QLatin1String("changes commits")) {
            QVERIFY(changes->commitFiles().count(kShown));
            const auto &commits = changes->commitFiles().at(kShown);
            QCOMPARE(commits.size(), size_t(6));
            for (int round = 10; round < 16; ++round)
                QCOMPARE(commits.at(QStringLiteral("c%1").arg(round)).size(), size_t(600));
            QVERIFY(!changes->commitFiles().count(unshown(0)));
        } else if (store == QLatin1String("changes diffs")) {
            size_t shown = 0;
            for (const auto &[key, diff] : changes->diffs()) {
                QVERIFY(key.sessionId != unshown(0));
                if (key.sessionId != kShown)
                    continue;
                ++shown;
                QCOMPARE(diff.lines.size(), size_t(2003));
                // Cut as an entry's text is, its length noted.
                QVERIFY(diff.lines[1].text.size() < LinkBudget::kMaxTextChars + 64);
                QVERIFY(diff.lines[1].text.endsWith(QStringLiteral("(1,000,000 characters in all)")));
            }
            QCOMPARE(shown, size_t(6));
            // What was given back is no longer asked for: its answer is not kept.
            FileDiff again;
            again.sessionId = unshown(0);
            again.path = QStringLiteral("f0.txt");
            link.dispatch(DaemonFrame::ChangesDiff {again});
            QVERIFY(!changes->diffs().count(MacChanges::DiffKey::of(again)));
        } else if (store == QLatin1String("activity")) {
            const auto &entries = link.activity().at(kShown).entries;
            QVERIFY(entries.back().text.startsWith(QStringLiteral("entry 15.3 ")));
            QVERIFY(!link.activity().count(unshown(0)));
        } else if (store == QLatin1String("prompts")) {
            // A session no pane shows keeps the one prompt its card shows; the shown one keeps
            // that and its newest.
            QCOMPARE(link.prompts().count(unshown(0)), 1);
            QCOMPARE(link.prompts().prompt(unshown(0))->promptId, unshown(0) + QStringLiteral("-p0"));
            QCOMPARE(link.prompts().prompt(kShown)->promptId, kShown + QStringLiteral("-p40"));
            QCOMPARE(link.prompts().all.back().promptId, kShown + QStringLiteral("-p63"));
        } else if (store == QLatin1String("prompts off screen")) {
            // The session that left keeps only the prompt its card shows, its oldest; the one the
            // pane shows now keeps its oldest and its newest.
            QCOMPARE(link.prompts().count(kShown), 1);
            QCOMPARE(link.prompts().prompt(kShown)->promptId, kShown + QStringLiteral("-p40"));
            QVERIFY(link.prompts().count(unshown(1)) > 1);
            QCOMPARE(link.prompts().prompt(unshown(1))->promptId, unshown(1) + QStringLiteral("-p4"));
            QCOMPARE(link.prompts().all.back().promptId, unshown(1) + QStringLiteral("-p103"));
            QCOMPARE(link.prompts().count(unshown(0)), 1);
        } else if (store == QLatin1String("sessions")) {
            // Every session stays listed, each text cut to one line's worth.
            QCOMPARE(link.sessions().size(), size_t(1 + kUnshown + kManySessions));
            int many = 0;
            for (const Session &s : link.sessions()) {
                if (!s.id.startsWith(QStringLiteral("listed-")))
                    continue;
                ++many;
                const QString i = s.id.mid(7);
                QVERIFY(s.name.startsWith(QStringLiteral("name 15.%1 ").arg(i)));
                QVERIFY(s.name.size() < LinkBudget::kMaxLineChars + 64);
                QVERIFY(s.name.endsWith(QStringLiteral(" characters in all)")));
                QVERIFY(s.groupName && s.groupName->size() < LinkBudget::kMaxLineChars + 64);
            }
            QCOMPARE(many, kManySessions);
            QVERIFY(!link.activity().count(unshown(0)));
        } else if (store == QLatin1String("early prompts")) {
            // The newest waits, cut; the oldest went, and what waits is bounded by its own cap.
            const auto &early = link.earlyPrompts();
            QVERIFY(!early.empty() && early.size() < size_t(4 * (6 + kUnshown)));
            QCOMPARE(early.back().promptId, QStringLiteral("early-p15-3"));
            QVERIFY(early.back().detail && early.back().detail->endsWith(QStringLiteral("(1,000,000 characters in all)")));
            qint64 waiting = 0;
            for (const Prompt &p : early)
                waiting += heldBytes(p);
            QVERIFY(waiting <= MacLink::kMaxEarlyPromptBytes);
            QVERIFY(!link.prompts().prompt(QStringLiteral("early-15-3")));
        } else if (store == QLatin1String("screens")) {
            const Screen &screen = link.screens().at(kShown);
            QVERIFY(screen.lines.front().startsWith(QStringLiteral("row 15.0 ")));
            // Wider than any terminal, and far short of the million characters sent.
            QVERIFY(screen.lines.front().size() < kWidestRow);
            QVERIFY(screen.lines.front().endsWith(QStringLiteral("(1,000,000 characters in all)")));
        } else if (store == QLatin1String("plans")) {
            // The followed plan stays cut, its length known; plans no longer followed went.
            QVERIFY(plans->files().count(kShown));
            QVERIFY(plans->files().at(kShown).text.startsWith(QStringLiteral("# Plan 15 of shown")));
            QCOMPARE(plans->cutLength(kShown), std::optional<qint64>(kHuge));
            QVERIFY(!plans->files().count(unshown(0)));
            QVERIFY(!plans->cutLength(unshown(0)));
        } else if (store == QLatin1String("titles")) {
            QVERIFY(titles->title(kShown));
            QVERIFY(titles->title(kShown)->startsWith(QStringLiteral("Plan 15 of shown")));
            QVERIFY(!titles->title(unshown(0)));
        } else if (store == QLatin1String("lists")) {
            QVERIFY(!link.activity().count(unshown(0)));
            QVERIFY(link.groupOrder() && link.conversations() && link.limits());
            QCOMPARE(link.groupOrder()->size(), size_t(kListed));
            QCOMPARE(link.conversations()->size(), size_t(kListed));
            QCOMPARE(link.limits()->size(), size_t(kListed));
            for (int i = 0; i < kListed; ++i) {
                QCOMPARE(link.groupOrder()->at(i).size(), kListedChars / 4);
                QVERIFY(link.groupOrder()->at(i).startsWith(QStringLiteral("group 15.%1 ").arg(i)));
                QCOMPARE(link.conversations()->at(i).title.size(), kListedChars);
                QVERIFY(link.conversations()->at(i).title.startsWith(QStringLiteral("talk 15.%1 ").arg(i)));
                QCOMPARE(link.limits()->at(i).usedPercent, 15.0);
            }
        } else if (store == QLatin1String("publishing") || store == QLatin1String("voice")) {
            // The list shows whole, each text as sent; the feeds no pane shows went.
            QVERIFY(!link.activity().count(unshown(0)));
            QVERIFY(link.activity().count(kShown));
            std::vector<QString> texts;
            if (store == QLatin1String("publishing")) {
                const auto &links = link.client<MacPublishing>()->links();
                QVERIFY(links);
                for (const PublishedLink &l : *links)
                    texts.push_back(l.title);
            } else {
                const auto &providers = link.client<MacVoiceKeys>()->providers();
                QVERIFY(providers);
                for (const VoiceProviderInfo &p : *providers)
                    texts.push_back(p.name);
            }
            QCOMPARE(texts.size(), size_t(kListed));
            for (int i = 0; i < kListed; ++i) {
                QCOMPARE(texts[i].size(), kListedChars);
                QVERIFY(texts[i].startsWith(QStringLiteral(" 15.%1 ").arg(i).prepend(
                    store == QLatin1String("publishing") ? QStringLiteral("link") : QStringLiteral("provider"))));
            }
        } else {
            const auto &entries = thread->entries();
            QVERIFY(entries.size() >= MacCommandCenterThread::kShownEntries);
            QVERIFY(entries.size() < 8 * size_t(6 + kUnshown));
            QCOMPARE(entries.back().id, QStringLiteral("e127"));
            // The thread's end, without a gap.
            for (size_t i = 0; i < entries.size(); ++i)
                QCOMPARE(entries[i].id, QStringLiteral("e%1").arg(128 - int(entries.size()) + int(i)));
        }
    }
};

QTEST_GUILESS_MAIN(TestHeldStores)
#include "test_held_stores.moc"
