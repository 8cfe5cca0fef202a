// Sync never wedges: the stand-in sends ten thousand valid frames in a seeded random order
// (sessions updated before they are listed, duplicated and dropped updates, prompts closed that
// were never opened, activity of removed sessions, lost connections in between). The link must
// keep going, and once the service has sent its full session list and its open prompts again,
// the link's sessions and open prompts equal the service's.
//
// The seed is printed; set QUORVEL_SEED to replay a run.

#include "LinkClients/FeatureClients.h"
#include "LinkPeers.h"
#include "TestSupport.h"

#include <QProcessEnvironment>
#include <QTest>

#include <map>
#include <random>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// What the service holds, as the test's own model of it.
struct Truth {
    // Both maps are ordered by id, so the lists built from them and the session picked for a
    // prompt depend only on the contents, and a replayed seed meets the same order.
    std::map<QString, QJsonObject> sessions;
    std::map<QString, QJsonObject> prompts; // by prompt id

    QJsonArray sessionList() const
    {
        QJsonArray out;
        for (const auto &[id, s] : sessions)
            out.append(s);
        return out;
    }
    QJsonArray promptList() const
    {
        QJsonArray out;
        for (const auto &[id, p] : prompts)
            out.append(p);
        return out;
    }
    // A prompt cannot outlive its session here: removing "s7" also drops each prompt whose
    // sessionId is "s7". The loop goes on from the iterator that erase returns, because the erased
    // one is no longer valid.
    void remove(const QString &sessionId)
    {
        sessions.erase(sessionId);
        for (auto it = prompts.begin(); it != prompts.end();)
            it = it->second.value(QLatin1String("sessionId")).toString() == sessionId ? prompts.erase(it) : std::next(it);
    }
};

// Source of all random choices of a run. They come from one engine, so adding, removing or
// reordering a draw changes everything after it, and an old seed then replays a different storm.
class Storm {
public:
    explicit Storm(quint64 seed) : m_random(seed) {}

    // Gives 0 to n - 1. The distribution needs a range that is not empty, so n must be at least 1;
    // callers that draw from a container check it first.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    bool chance(int percent) { return below(100) < percent; }

    // Only 40 session ids and 120 prompt ids for ten thousand frames, so updates, removals and
    // closings keep meeting ids already used, removed or not yet listed.
    QString sessionId() { return QStringLiteral("s%1").arg(below(40)); }
    QString promptId() { return QStringLiteral("p%1").arg(below(120)); }

    QJsonObject session(const QString &id)
    {
        static const char *statuses[] = {"waiting", "working", "idle", "gone"};
        QJsonObject s = sessionJson(id, QString::fromLatin1(statuses[below(4)]),
                                    wire::formatDate(QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(below(86400))));
        s.insert(QLatin1String("lastLine"), QStringLiteral("line %1").arg(below(1000)));
        // The group is left out more often than not, so a later update of the same session can
        // take its group away as well as change it.
        if (chance(30))
            s.insert(QLatin1String("group"), QStringLiteral("g%1").arg(below(5)));
        return s;
    }
    QJsonObject prompt(const QString &sessionId, const QString &promptId)
    {
        return typed("prompt", promptJson(sessionId, promptId,
                                          wire::formatDate(QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(below(3600)))));
    }
    // Holds zero to three entries, so an empty activity occurs too, and about one in five is
    // marked full.
    QJsonObject activity(const QString &sessionId)
    {
        QJsonArray entries;
        for (int i = below(4); i > 0; --i)
            entries.append(QJsonObject {{"kind", "said"}, {"text", QStringLiteral("word %1").arg(below(100))}, {"at", "2026-01-01T10:00:00.000Z"}});
        QJsonObject a {{"sessionId", sessionId}, {"entries", entries}};
        if (chance(20))
            a.insert("full", true);
        return typed("activity", a);
    }
    // The sequence number is drawn afresh for each screen, so it can repeat or go backwards from
    // one frame of a session to the next.
    QJsonObject screen(const QString &sessionId)
    {
        return typed("screen", {{"sessionId", sessionId}, {"seq", below(1000)}, {"cols", 80}, {"rows", 1},
                                {"lines", QJsonArray {QStringLiteral("$ %1").arg(below(100))}}, {"cursor", QJsonObject {{"row", 0}, {"col", 0}}}});
    }

private:
    std::mt19937_64 m_random;
};

} // namespace

class TestLinkSync : public QObject {
    Q_OBJECT

private slots:
    void syncNeverWedges()
    {
        // An unset variable or one that is not a number leaves this false, and the run draws its
        // own seed. The seed is printed before anything can fail.
        bool given = false;
        quint64 seed = qEnvironmentVariable("QUORVEL_SEED").toULongLong(&given);
        if (!given)
            seed = std::random_device {}();
        qInfo("seed: %llu (replay with QUORVEL_SEED=%llu)", static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed));
        Storm storm(seed);

        LinkService service;
        QVERIFY(service.start());
        MacLink link(service.record());
        attachFeatureClients(link);
        link.setConnectionTimings(fastTimings());
        link.connect();
        QVERIFY(waitConnected(link));

        Truth truth;
        QJsonArray batch;
        QJsonObject lastUpdate;
        int losses = 0;
        const int total = 10000;

        // Sends the collected frames as one push and starts an empty batch; nothing is pushed when
        // there is nothing to send.
        auto flush = [&] {
            if (!batch.isEmpty())
                service.push(batch);
            batch = QJsonArray();
        };
        // What must hold at any moment of the storm, even while the link lags behind the truth: no
        // id twice, and the sessions in the order sortSessions gives. A copy is sorted and
        // compared, so the link's own list is not touched.
        auto checkShape = [&] {
            std::set<QString> ids;
            for (const Session &s : link.sessions())
                QVERIFY2(ids.insert(s.id).second, qPrintable(QStringLiteral("seed %1: a session is listed twice").arg(seed)));
            std::vector<Session> sorted = link.sessions();
            MacLink::sortSessions(sorted);
            QVERIFY2(sorted == link.sessions(), qPrintable(QStringLiteral("seed %1: sessions out of order").arg(seed)));
            std::set<QString> promptIds;
            for (const Prompt &p : link.prompts().all)
                QVERIFY2(promptIds.insert(p.promptId).second, qPrintable(QStringLiteral("seed %1: a prompt is open twice").arg(seed)));
        };

        for (int n = 0; n < total; ++n) {
            // Shares of a hundred: 28 updates, 5 duplicates, 7 removals, 3 full lists, 15 prompts,
            // 12 closings, 15 activities, 10 screens, 4 group orders and 1 lost connection, so a
            // run loses its connection about a hundred times.
            const int roll = storm.below(100);
            if (roll < 28) {
                // An update, of a listed session or of one never listed before.
                const QString id = storm.sessionId();
                QJsonObject s = storm.session(id);
                // The truth takes the update before the drop is decided, so a dropped one leaves
                // the link behind until a later frame tells it. It is also kept as lastUpdate, so
                // the duplicate branch may still deliver it late, even after its session was
                // removed.
                truth.sessions[id] = s;
                lastUpdate = typed("session.updated", {{"session", s}});
                if (storm.chance(10))
                    continue; // dropped on the way
                batch.append(lastUpdate);
            } else if (roll < 33) {
                if (!lastUpdate.isEmpty())
                    batch.append(lastUpdate); // duplicated
            } else if (roll < 40) {
                const QString id = storm.sessionId();
                truth.remove(id);
                batch.append(typed("session.removed", {{"sessionId", id}}));
            } else if (roll < 43) {
                batch.append(typed("sessions", {{"sessions", truth.sessionList()}}));
            } else if (roll < 58) {
                // Prompts are opened only for sessions the service holds; with none there is
                // nothing to draw from, and below(0) has no valid range.
                if (truth.sessions.empty())
                    continue;
                auto it = truth.sessions.begin();
                std::advance(it, storm.below(int(truth.sessions.size())));
                const QString promptId = storm.promptId();
                const QJsonObject frame = storm.prompt(it->first, promptId);
                QJsonObject stored = frame;
                // The stored prompt has no type, as the service's state wants the bare object; the
                // resync at the end wraps it again.
                stored.remove(QLatin1String("type"));
                // One prompt id belongs to one session; reopening moves it.
                truth.prompts[promptId] = stored;
                batch.append(frame);
            } else if (roll < 70) {
                // Closing an open prompt, or one that was never opened.
                const QString promptId = storm.promptId();
                const auto open = truth.prompts.find(promptId);
                // An open prompt is closed under its own session; an unknown one gets a random
                // session, so the closing names a pair the link never saw.
                const QString sessionId = open != truth.prompts.end() ? open->second.value("sessionId").toString() : storm.sessionId();
                truth.prompts.erase(promptId);
                batch.append(typed("prompt.closed", {{"sessionId", sessionId}, {"promptId", promptId}, {"reason", storm.chance(50) ? "answered" : "elsewhere"}}));
            } else if (roll < 85) {
                batch.append(storm.activity(storm.sessionId())); // removed sessions too
            } else if (roll < 95) {
                batch.append(storm.screen(storm.sessionId()));
            } else if (roll < 99) {
                QJsonArray order;
                for (int g = storm.below(4); g > 0; --g)
                    order.append(QStringLiteral("g%1").arg(storm.below(5)));
                batch.append(typed("groups", {{"order", order}}));
            } else {
                // A lost connection: the service keeps its truth and tells it on the welcome.
                flush();
                // The frames collected so far went out first, and the state is set before the
                // drop, so the next welcome already carries the current truth.
                service.setState(truth.sessionList(), truth.promptList());
                service.drop();
                ++losses;
                // The loss must be seen before waiting for the connection, or the old connection
                // would still count as the new one.
                QVERIFY2(QTest::qWaitFor([&] { return !link.isConnected(); }, 5000), qPrintable(QStringLiteral("seed %1").arg(seed)));
                QVERIFY2(waitConnected(link), qPrintable(QStringLiteral("seed %1: no reconnection").arg(seed)));
                settle(50);
            }
            // Frames travel in pushes of 250, and the shape is checked after each, once the link
            // has had a moment to take them in.
            if (batch.size() >= 250) {
                flush();
                settle(5);
                checkShape();
            }
        }
        flush();

        // The service says it all again: its full list and its open prompts.
        service.setState(truth.sessionList(), truth.promptList());
        // The list goes first, so the sessions are known before the prompts that belong to them
        // arrive.
        QJsonArray resync {typed("sessions", {{"sessions", truth.sessionList()}})};
        for (const QJsonValue &p : truth.promptList())
            resync.append(typed("prompt", p.toObject()));
        service.push(resync);

        // The expected state goes through the wire decoder and sortSessions too, so whole decoded
        // sessions are compared in the link's order, not raw JSON.
        std::vector<Session> expected;
        for (const QJsonValue &v : truth.sessionList())
            expected.push_back(wire::wireDecoder.decode<Session>(v));
        MacLink::sortSessions(expected);
        OpenPrompts expectedPrompts;
        for (const QJsonValue &v : truth.promptList())
            expectedPrompts.add(wire::wireDecoder.decode<Prompt>(v));

        // Sessions and prompts must match at the same moment; the frames arrive through the event
        // loop, so the comparison is polled.
        const bool synced = QTest::qWaitFor([&] { return link.sessions() == expected && link.prompts() == expectedPrompts; }, 20000);
        QVERIFY2(synced, qPrintable(QStringLiteral("seed %1: %2 sessions and %3 prompts on the link, %4 and %5 on the service")
                                        .arg(seed)
                                        .arg(link.sessions().size())
                                        .arg(link.prompts().all.size())
                                        .arg(expected.size())
                                        .arg(expectedPrompts.all.size())));
        QVERIFY(link.isConnected());
        qInfo("%d frames, %d lost connections", total, losses);
    }
};

QTEST_MAIN(TestLinkSync)
#include "test_link_sync.moc"
