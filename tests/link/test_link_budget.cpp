// The link's byte budget, through the link's own door: frames handed to dispatch as the
// connection hands them over. What the frames leave is charged; past the budget the oldest of
// what no pane shows goes first, a shown feed keeps its newest entries, a text is kept cut short
// with its full length noted, and a prompt that comes before its session's listing waits for it.

#include "LinkValues.h"
#include "Features/CommandCenter/Model/MacCommandCenterThread.h"
#include "Features/Plans/Model/MacPlans.h"
#include "Link/LinkBudget.h"
#include "Link/LinkResponder.h"
#include "Link/MacLink.h"
#include "Protocol/DaemonInfo.h"
#include "LinkClients/FeatureClients.h"

#include <QTest>

using namespace quorvel;

namespace {

using quorvel::test::desk;
using quorvel::test::session;

void list(MacLink &link, const QStringList &ids)
{
    std::vector<Session> sessions;
    for (const QString &id : ids)
        sessions.push_back(session(id));
    link.dispatch(DaemonFrame::Sessions {sessions});
}

// `count` entries of `chars` characters each, numbered from `from`.
void feed(MacLink &link, const QString &sessionId, int count, qsizetype chars, int from = 0)
{
    Activity activity;
    activity.sessionId = sessionId;
    for (int i = 0; i < count; ++i) {
        ActivityEntry e;
        e.text = QStringLiteral("entry %1 ").arg(from + i) + QString(chars, QLatin1Char('x'));
        e.at = QDateTime::currentDateTimeUtc();
        activity.entries.push_back(e);
    }
    link.dispatch(DaemonFrame::Activity {activity});
}

Prompt prompt(const QString &sessionId, const QString &id, const QString &detail = QStringLiteral("npm test"))
{
    Prompt p;
    p.sessionId = sessionId;
    p.promptId = id;
    p.since = QDateTime::currentDateTimeUtc();
    p.tool = QStringLiteral("Bash");
    p.detail = detail;
    return p;
}

} // namespace

class TestLinkBudget : public QObject {
    Q_OBJECT

private slots:
    void capText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("kept");
        QTest::newRow("within the cap") << QStringLiteral("short") << 8 << QStringLiteral("short");
        QTest::newRow("cut, its length noted") << QStringLiteral("0123456789ab") << 4 << QStringLiteral("0123\u2026 (12 characters in all)");
        QTest::newRow("a long length in groups of three") << QString(1234567, QLatin1Char('a')) << 2 << QStringLiteral("aa\u2026 (1,234,567 characters in all)");
        // A character outside the basic plane is never cut in half.
        QTest::newRow("never half a pair") << (QStringLiteral("abc") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("tail")) << 4
                                           << QStringLiteral("abc\u2026 (9 characters in all)");
    }

    void capText()
    {
        QFETCH(QString, text);
        QFETCH(int, max);
        QFETCH(QString, kept);
        const bool cut = text != kept;
        QCOMPARE(LinkBudget::capText(text, max), cut);
        QCOMPARE(text, kept);
    }

    // A cut text is known by its length and marker, and matched only by the text it was cut from.
    void cutTextsAreKnown_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max");
        QTest::addColumn<qint64>("length"); // the full length it notes, or -1 for a whole text
        QTest::newRow("whole") << QStringLiteral("short") << 8 << qint64(-1);
        QTest::newRow("cut") << QStringLiteral("0123\u2026 (12 characters in all)") << 4 << qint64(12);
        QTest::newRow("cut, grouped") << QStringLiteral("aa\u2026 (1,234,567 characters in all)") << 2 << qint64(1234567);
        // Within the cap a marker is the person's own words.
        QTest::newRow("a marker within the cap") << QStringLiteral("x\u2026 (12 characters in all)") << 64 << qint64(-1);
        QTest::newRow("typed after the marker") << QStringLiteral("0123\u2026 (12 characters in all)!") << 4 << qint64(-1);
    }

    void cutTextsAreKnown()
    {
        QFETCH(QString, text);
        QFETCH(int, max);
        QFETCH(qint64, length);
        QCOMPARE(LinkBudget::cutLength(text, max), length < 0 ? std::nullopt : std::optional(length));
    }

    void cutFromAndMarkers()
    {
        const QString whole = QStringLiteral("0123456789ab");
        QString kept = whole;
        QVERIFY(LinkBudget::capText(kept, 4));
        QVERIFY(LinkBudget::isCutFrom(kept, whole, 4));
        // Only the kept beginning and the length tell: a text that differs past the cut cuts alike.
        QVERIFY(LinkBudget::isCutFrom(kept, QStringLiteral("0123456789ac"), 4));
        QVERIFY(!LinkBudget::isCutFrom(kept, QStringLiteral("x123456789ab"), 4));
        QVERIFY(!LinkBudget::isCutFrom(kept, whole + u'c', 4));
        QVERIFY(!LinkBudget::isCutFrom(whole, whole, 4));
        // An edited cut text keeps its marker wherever the typing went.
        QVERIFY(LinkBudget::carriesCutMarker(QStringLiteral("typed ") + kept + QStringLiteral(" more"), 4));
        QVERIFY(!LinkBudget::carriesCutMarker(QStringLiteral("x\u2026 (3 characters in all)"), 4));
        QVERIFY(!LinkBudget::carriesCutMarker(whole, 4));
        // The budget's own cap.
        QString big(LinkBudget::kMaxTextChars + 10, u'a');
        QVERIFY(LinkBudget::capText(big));
        QCOMPARE(LinkBudget::cutLength(big), std::optional<qint64>(LinkBudget::kMaxTextChars + 10));
        QVERIFY(LinkBudget::carriesCutMarker(big.left(100) + big.right(40)));
    }

    // What a frame leaves is kept cut short: a 3,000,000-character feed entry and prompt detail
    // keep their first kMaxTextChars characters, and their length.
    void oneFrameCannotFillTheBudget()
    {
        MacLink link(desk());
        list(link, {QStringLiteral("a")});
        feed(link, QStringLiteral("a"), 1, 3000000);
        link.dispatch(DaemonFrame::Prompt {prompt(QStringLiteral("a"), QStringLiteral("p1"), QString(3000000, QLatin1Char('y')))});
        const QString &text = link.activity().at(QStringLiteral("a")).entries.back().text;
        QVERIFY(text.size() < LinkBudget::kMaxTextChars + 64);
        QVERIFY(text.endsWith(QStringLiteral("\u2026 (3,000,008 characters in all)")));
        QVERIFY(link.prompts().prompt(QStringLiteral("a"))->detail->size() < LinkBudget::kMaxTextChars + 64);
        // The two texts at two bytes a character, and little beside them: a small part of the
        // limit.
        QVERIFY(link.budget().used() < 2 * (2 * LinkBudget::kMaxTextChars) + 64 * 1024);
        QVERIFY(link.budget().used() < LinkBudget::kLimitBytes / 8);
    }

    // Texts at the cap fill a shown session's feed, its open prompts and the command center's
    // thread past the budget: each keeps its newest within its share, the newest entry always,
    // and the budget holds.
    void shownStoresKeepTheirNewestWithinTheBudget_data()
    {
        QTest::addColumn<QString>("store");
        QTest::newRow("feed") << QStringLiteral("feed");
        QTest::newRow("prompts") << QStringLiteral("prompts");
        QTest::newRow("command center") << QStringLiteral("command center");
    }

    void shownStoresKeepTheirNewestWithinTheBudget()
    {
        QFETCH(QString, store);
        MacLink link(desk());
        attachFeatureClients(link);
        // Room for eight texts at the cap.
        link.budget().setLimit(8 * 2 * LinkBudget::kMaxTextChars);
        list(link, {QStringLiteral("shown")});
        link.subscribe(QStringLiteral("shown"));
        link.setShown(MacLink::ShownPlace::panes, {QStringLiteral("shown")});
        const QString pad(LinkBudget::kMaxTextChars + 1000, QLatin1Char('x'));
        const int count = 20;
        for (int i = 0; i < count; ++i) {
            if (store == QLatin1String("feed")) {
                feed(link, QStringLiteral("shown"), 1, pad.size(), i);
            } else if (store == QLatin1String("prompts")) {
                Prompt p = prompt(QStringLiteral("shown"), QStringLiteral("p%1").arg(i), QStringLiteral("run %1 ").arg(i) + pad);
                p.since = QDateTime::currentDateTimeUtc().addSecs(i);
                link.dispatch(DaemonFrame::Prompt {p});
            } else {
                CommandCenterEntry e;
                e.id = QStringLiteral("e%1").arg(i);
                e.at = QDateTime::currentDateTimeUtc();
                e.kind = QStringLiteral("it");
                e.text = QStringLiteral("said %1 ").arg(i) + pad;
                link.dispatch(DaemonFrame::CommandCenterEntry {e});
            }
            QVERIFY2(link.budget().used() <= link.budget().limit(), qPrintable(QString::number(link.budget().used())));
        }
        const QString last = QString::number(count - 1) + u' ';
        if (store == QLatin1String("feed")) {
            const auto &entries = link.activity().at(QStringLiteral("shown")).entries;
            QVERIFY(entries.size() > 1 && entries.size() < size_t(count));
            QVERIFY(entries.back().text.startsWith(QStringLiteral("entry ") + last));
            QVERIFY(entries.back().text.endsWith(QStringLiteral(" characters in all)")));
        } else if (store == QLatin1String("prompts")) {
            const int kept = link.prompts().count(QStringLiteral("shown"));
            QVERIFY(kept > 1 && kept < count);
            // The one its card shows, the oldest, and the newest.
            QCOMPARE(link.prompts().prompt(QStringLiteral("shown"))->promptId, QStringLiteral("p0"));
            QCOMPARE(link.prompts().all.back().promptId, QStringLiteral("p%1").arg(count - 1));
        } else {
            const auto &entries = link.client<MacCommandCenterThread>()->entries();
            QVERIFY(entries.size() > 1 && entries.size() < size_t(count));
            QCOMPARE(entries.back().id, QStringLiteral("e%1").arg(count - 1));
            // The thread's end, without a gap.
            for (size_t i = 0; i < entries.size(); ++i)
                QCOMPARE(entries[i].id, QStringLiteral("e%1").arg(count - int(entries.size()) + int(i)));
        }
    }

    // Past the budget the oldest feed of a session no pane shows goes first; the shown
    // session's stays.
    void oldestUnshownFirst()
    {
        MacLink link(desk());
        link.budget().setLimit(3 * 1024 * 1024);
        list(link, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("shown")});
        link.subscribe(QStringLiteral("shown"));
        link.setShown(MacLink::ShownPlace::panes, {QStringLiteral("shown")});
        feed(link, QStringLiteral("shown"), 4, 100000);
        feed(link, QStringLiteral("a"), 4, 100000);
        feed(link, QStringLiteral("b"), 4, 100000);
        QCOMPARE(link.activity().size(), size_t(3));
        // Over the budget: the shown feed is the oldest, but a's goes.
        feed(link, QStringLiteral("b"), 4, 100000, 4);
        QVERIFY(link.budget().used() <= link.budget().limit());
        QVERIFY(!link.activity().count(QStringLiteral("a")));
        QCOMPARE(link.activity().at(QStringLiteral("shown")).entries.size(), size_t(4));
        QCOMPARE(link.activity().at(QStringLiteral("b")).entries.back().text.left(8), QStringLiteral("entry 7 "));
    }

    // A subscribed session whose pane is off the row's view is not shown: past the budget its
    // feed goes before the one on screen, and it is kept again once a place shows it.
    void subscribedOffScreenGoesFirst()
    {
        MacLink link(desk());
        // The frames the link sends, by type.
        struct Sent : LinkResponder {
            QStringList *types;
            explicit Sent(QStringList *t) : types(t) {}
            void take(const ClientFrame &frame) override { *types << frame.type(); }
        };
        QStringList sent;
        DaemonInfo info;
        info.id = QStringLiteral("desk");
        info.name = QStringLiteral("Desk");
        info.version = QStringLiteral("1");
        link.serve(std::make_unique<Sent>(&sent), info);
        link.budget().setLimit(3 * 1024 * 1024);
        list(link, {QStringLiteral("off"), QStringLiteral("shown")});
        link.subscribe(QStringLiteral("off"));
        link.subscribe(QStringLiteral("shown"));
        link.setShown(MacLink::ShownPlace::panes, {QStringLiteral("shown")});
        feed(link, QStringLiteral("off"), 8, 100000);
        feed(link, QStringLiteral("shown"), 4, 100000);
        feed(link, QStringLiteral("shown"), 4, 100000, 4);
        QVERIFY(link.budget().used() <= link.budget().limit());
        QVERIFY(!link.activity().count(QStringLiteral("off")));
        QCOMPARE(link.activity().at(QStringLiteral("shown")).entries.size(), size_t(8));
        // The shelf shows it now, and the pane in view leaves: what was given back is asked for
        // again, and the shelf's is kept.
        const qsizetype subscribes = sent.count(QStringLiteral("subscribe"));
        link.setShown(MacLink::ShownPlace::shelf, {QStringLiteral("off")});
        QCOMPARE(sent.count(QStringLiteral("subscribe")), subscribes + 1);
        link.setShown(MacLink::ShownPlace::panes, {});
        feed(link, QStringLiteral("off"), 4, 100000);
        feed(link, QStringLiteral("off"), 4, 100000, 4);
        QVERIFY(link.budget().used() <= link.budget().limit());
        QVERIFY(!link.activity().count(QStringLiteral("shown")));
        QCOMPARE(link.activity().at(QStringLiteral("off")).entries.size(), size_t(8));
    }

    // Only when nothing else is left: the shown feed keeps its newest entries.
    void shownFeedKeepsItsNewest()
    {
        MacLink link(desk());
        link.budget().setLimit(4 * 1024 * 1024);
        list(link, {QStringLiteral("shown")});
        link.subscribe(QStringLiteral("shown"));
        link.setShown(MacLink::ShownPlace::panes, {QStringLiteral("shown")});
        feed(link, QStringLiteral("shown"), 150, 20000);
        const auto &entries = link.activity().at(QStringLiteral("shown")).entries;
        QCOMPARE(entries.size(), MacLink::kShownEntries);
        QCOMPARE(entries.back().text.left(10), QStringLiteral("entry 149 "));
        QVERIFY(link.budget().used() <= link.budget().limit());
    }

    // A prompt before its session's listing waits, and shows once the session is listed;
    // at most kMaxEarlyPrompts wait, the oldest going first.
    void earlyPromptsWaitForTheirListing()
    {
        MacLink link(desk());
        list(link, {QStringLiteral("a")});
        for (int i = 0; i < int(MacLink::kMaxEarlyPrompts) + 6; ++i)
            link.dispatch(DaemonFrame::Prompt {prompt(QStringLiteral("new-%1").arg(i), QStringLiteral("p%1").arg(i))});
        QVERIFY(link.prompts().all.empty());
        QCOMPARE(link.earlyPrompts().size(), MacLink::kMaxEarlyPrompts);
        QCOMPARE(link.earlyPrompts().front().promptId, QStringLiteral("p6"));
        // Listed by an update, then by a whole list.
        link.dispatch(DaemonFrame::SessionUpdated {session(QStringLiteral("new-69"))});
        QVERIFY(link.prompts().prompt(QStringLiteral("new-69")));
        list(link, {QStringLiteral("a"), QStringLiteral("new-69"), QStringLiteral("new-10")});
        QVERIFY(link.prompts().prompt(QStringLiteral("new-10")));
        QCOMPARE(link.prompts().all.size(), size_t(2));
        QCOMPARE(link.earlyPrompts().size(), MacLink::kMaxEarlyPrompts - 2);
        // One the service closes meanwhile never shows.
        link.dispatch(DaemonFrame::PromptClosed {PromptClosed {QStringLiteral("new-20"), QStringLiteral("p20"), PromptClosed::Reason::answered}});
        list(link, {QStringLiteral("a"), QStringLiteral("new-69"), QStringLiteral("new-10"), QStringLiteral("new-20")});
        QVERIFY(!link.prompts().prompt(QStringLiteral("new-20")));
    }

    // A feature client charges the same budget: the command center's entries, of which the
    // newest its page shows stay.
    void clientsChargeTheLinksBudget()
    {
        MacLink link(desk());
        attachFeatureClients(link);
        link.budget().setLimit(8 * 1024 * 1024);
        for (int i = 0; i < 60; ++i) {
            CommandCenterEntry e;
            e.id = QStringLiteral("e%1").arg(i);
            e.at = QDateTime::currentDateTimeUtc();
            e.kind = QStringLiteral("it");
            e.text = QString(200000, QLatin1Char('z'));
            link.dispatch(DaemonFrame::CommandCenterEntry {e});
        }
        const auto *thread = link.client<MacCommandCenterThread>();
        QVERIFY(link.budget().used() <= link.budget().limit());
        QVERIFY(thread->heldBytes() > 0);
        QCOMPARE(thread->entries().back().id, QStringLiteral("e59"));
        QVERIFY(thread->entries().size() >= MacCommandCenterThread::kShownEntries);
        QVERIFY(thread->entries().size() < 60);
        QVERIFY(thread->entries().back().text.size() < LinkBudget::kMaxTextChars + 64);
    }

    // What a client kept before it was attached moves to the link's budget with it, and leaves
    // the budget it had of its own.
    void aClientsChargesMoveToItsLinksBudget()
    {
        MacLink link(desk());
        auto *plans = new MacPlans;
        PlanFile file;
        file.sessionId = QStringLiteral("s1");
        file.file = QStringLiteral("plan.md");
        file.text = QString(5000, QLatin1Char('p'));
        file.modified = QDateTime::currentDateTimeUtc();
        plans->follow(file.sessionId);
        plans->received(file);
        const qint64 held = plans->heldBytes();
        QVERIFY(held > 0);
        const LinkBudget &own = plans->budget();
        QCOMPARE(own.used(), held);
        const qint64 before = link.budget().used();
        link.attach(plans);
        QCOMPARE(&plans->budget(), &link.budget());
        QCOMPARE(plans->heldBytes(), held);
        QCOMPARE(link.budget().used(), before + held);
    }
};

QTEST_GUILESS_MAIN(TestLinkBudget)
#include "test_link_budget.moc"
