// The comments client against the stand-in over a real WebSocket: following, the welcome's
// owner name and lists, replies and resolutions kept by the service, the service's pushed
// lists and counts, time-outs, a lost connection and refusals.

#include "LinkClients/FeatureClients.h"
#include "CommentPeers.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// A missing key, or a frame that is not an object, reads as an empty string, so a wrong frame
// fails the comparison instead of stopping the run.
QString str(const QJsonValue &frame, const char *key) { return frame.toObject().value(QLatin1String(key)).toString(); }

// The tests compare the whole key list, so a frame with one field too many fails just like a frame
// with one too few.
QStringList keysOf(const QJsonValue &frame)
{
    QStringList keys = frame.toObject().keys();
    keys.sort();
    return keys;
}

} // namespace

// Each test makes its own service and link, either through startConnected() or by hand when it
// must act before the connection stands. Nothing carries over between tests except the project
// folder.
class TestCommentsClient : public QObject {
    Q_OBJECT

    QTemporaryDir m_project;
    // Declared ahead of m_link, so that on destruction too the link goes before the service it
    // talks to.
    std::unique_ptr<ShareService> m_service;
    std::unique_ptr<MacLink> m_link;

    // Looked up anew on each call, so no test holds a client pointer past the reset of m_link. It
    // needs m_link to be set.
    MacComments *comments() const { return m_link->client<MacComments>(); }

    // Gives false when the service does not start or no connected link comes back, so callers wrap
    // it in QVERIFY and end there. The extra arguments go to the service as they are.
    bool startConnected(const QStringList &extraArgs = {})
    {
        m_service = std::make_unique<ShareService>();
        // The qualified name calls the start of LinkService itself, whatever ShareService declares
        // under the same name.
        if (!m_service->LinkService::start({}, {}, planScript(m_project.path()), extraArgs))
            return false;
        m_link = m_service->connectedLink(LinkClock::system());
        return m_link != nullptr;
    }

private slots:
    // Qt Test runs this after each test function, also after one that failed half way, so both
    // pointers may still be null here.
    void cleanup()
    {
        // The link goes first, while its service still exists.
        m_link.reset();
        m_service.reset();
    }

    // Builds the link by hand, not with startConnected(), because the follows have to happen
    // before the connection does.
    void welcomeAsksTheOwnerNameThenListsEachFollowedToken()
    {
        m_service = std::make_unique<ShareService>();
        QVERIFY(m_service->LinkService::start({}, {}, planScript(m_project.path())));
        m_link = std::unique_ptr<MacLink>(makeLink(m_service->record(), LinkClock::system()));
        // Set before connect(), so that the first attempt already runs with the short timings.
        m_link->setConnectionTimings(fastTimings());

        // Not connected: remembered, nothing sent; a reply fails at once.
        comments()->follow(QStringLiteral("AAAABBBBCCCCDDDD"));
        comments()->follow(QStringLiteral("EEEEFFFFGGGGHHHH"));
        // The first token a second time. Two lists, not three, must go out after the welcome.
        comments()->follow(QStringLiteral("AAAABBBBCCCCDDDD"));
        auto early = comments()->reply(QStringLiteral("AAAABBBBCCCCDDDD"), QStringLiteral("c1"), QStringLiteral("hi"));
        // Checked with no wait in between: the failure has to be there when reply() returns, not
        // after a turn of the event loop.
        QVERIFY(early.isFinished());
        QCOMPARE(early.result().sentence(), QStringLiteral("Not connected to Studio."));

        m_link->connect();
        QVERIFY(waitConnected(*m_link));
        // Three follow() calls with two different tokens make two list requests.
        QTRY_COMPARE(m_service->received(QStringLiteral("comments.list")).size(), 2);
        QTRY_VERIFY(comments()->ownerName().has_value());
        const QJsonArray sent = m_service->received();
        QJsonArray mine;
        // The service records the frames of the whole link, so those of other features are
        // filtered out. The prefix "comment" takes in both "comments.list" and the single
        // "comment." actions.
        for (const QJsonValue &f : sent)
            if (str(f, "type").startsWith(QLatin1String("comment")) || str(f, "type") == QLatin1String("owner.name"))
                mine.append(f);
        QCOMPARE(mine.size(), 3);
        QCOMPARE(str(mine[0], "type"), QStringLiteral("owner.name"));
        QCOMPARE(keysOf(mine[0]), (QStringList {"id", "type"}));
        // The first id of the connection belongs to the name request. The reply that failed
        // earlier used up no number.
        QCOMPARE(str(mine[0], "id"), QStringLiteral("cm_1"));
        // The order of the two tokens is left open, so they are compared as a set, while the ids
        // must run on in sending order.
        QSet<QString> tokens;
        QStringList ids;
        for (int i = 1; i < 3; ++i) {
            QCOMPARE(keysOf(mine[i]), (QStringList {"id", "token", "type"}));
            tokens.insert(str(mine[i], "token"));
            ids << str(mine[i], "id");
        }
        QCOMPARE(tokens, (QSet<QString> {QStringLiteral("AAAABBBBCCCCDDDD"), QStringLiteral("EEEEFFFFGGGGHHHH")}));
        QCOMPARE(ids, (QStringList {QStringLiteral("cm_2"), QStringLiteral("cm_3")}));

        // Neither token is published: each list comes with the service's complaint.
        QTRY_COMPARE(comments()->errors().size(), size_t(2));
        QCOMPARE(comments()->errors().at(QStringLiteral("AAAABBBBCCCCDDDD")), QStringLiteral("This link is not published."));
        // A refused token still gets an entry with an empty list. Without the entry at() would
        // throw.
        QVERIFY(comments()->threads().at(QStringLiteral("AAAABBBBCCCCDDDD")).empty());

        // Following again sends nothing; a new token one list with the next id.
        comments()->follow(QStringLiteral("EEEEFFFFGGGGHHHH"));
        comments()->follow(QStringLiteral("IIIIJJJJKKKKLLLL"));
        QTRY_COMPARE(m_service->received(QStringLiteral("comments.list")).size(), 3);
        QCOMPARE(str(m_service->received(QStringLiteral("comments.list"))[2], "id"), QStringLiteral("cm_4"));
    }

    // One thread's whole life in order: opened, listed, answered, seen, answered by the owner,
    // resolved and reopened. Each step builds on the state the last one left, so the steps cannot
    // be swapped.
    void reviewersThreadsRepliesAndResolutions()
    {
        QVERIFY(startConnected());
        const auto plan = publishPlan(m_link->client<MacPublishing>());
        QVERIFY(plan);
        const QString token = plan->token;

        // A reviewer opens a thread on a passage of the plan.
        const Posted first = postComment(plan->url, reviewerComment(QStringLiteral("Pat"), QStringLiteral("Too soon?"),
                                                                    passageAnchor(QStringLiteral("Ship on Friday"), 2)));
        QCOMPARE(first.status, 201);
        const QString threadId = first.body.value(QLatin1String("thread")).toString();
        // The comment that opens a thread shares its id with the thread.
        QCOMPARE(first.body.value(QLatin1String("comment")).toString(), threadId);

        // The published list carries the counts before any thread is loaded.
        QTRY_VERIFY(m_link->client<MacPublishing>()->linkForPlanSession(QStringLiteral("qv-1"))->comments.has_value());
        // Open threads first, then unread comments. The pair goes from 1, 1 to 1, 0 once the
        // thread is seen, and to 0, 0 once it is resolved.
        QCOMPARE(*m_link->client<MacPublishing>()->linkForPlanSession(QStringLiteral("qv-1"))->comments, (LinkComments {1, 1}));

        comments()->follow(token);
        // Waits for the entry itself first, since at() on the next line throws for a token that
        // has no list yet.
        QTRY_COMPARE(comments()->threads().count(token), size_t(1));
        QTRY_COMPARE(comments()->threads().at(token).size(), size_t(1));
        {
            const CommentThread &t = comments()->threads().at(token).front();
            QCOMPARE(t.id, threadId);
            QCOMPARE(t.unread, qint64(1));
            QCOMPARE(t.comments.size(), size_t(1));
            QCOMPARE(t.comments[0].author, (CommentAuthor {QStringLiteral("r-Pat"), QStringLiteral("Pat"), false}));
            QCOMPARE(t.anchor, (CommentAnchor {CommentAnchor::Passage {QStringLiteral("Ship on Friday"), std::nullopt, std::nullopt, 2}}));
        }

        // A later reply reaches the client that listed the token without it asking.
        m_service->forget();
        QCOMPARE(postComment(plan->url, reviewerComment(QStringLiteral("Bo"), QStringLiteral("Agreed"), inThread(threadId))).status, 201);
        QTRY_COMPARE(comments()->threads().at(token).front().comments.size(), size_t(2));
        // Both reviewers' comments are unread by now, Pat's and Bo's, so the thread's number
        // counts comments.
        QCOMPARE(comments()->threads().at(token).front().unread, qint64(2));
        // The record was emptied just before the post, so an empty result shows that the new list
        // was pushed and not asked for.
        QVERIFY(m_service->received(QStringLiteral("comments.list")).isEmpty());

        // Seen: zero at once, one frame without id.
        comments()->markSeen(token, threadId);
        // Compared without a wait: the client clears its own number before the service can have
        // reacted.
        QCOMPARE(comments()->threads().at(token).front().unread, qint64(0));
        QTRY_COMPARE(m_service->received(QStringLiteral("comment.seen")).size(), 1);
        // Without an id there is no answer to match, so nothing waits for one.
        QCOMPARE(keysOf(m_service->received(QStringLiteral("comment.seen"))[0]), (QStringList {"thread", "token", "type"}));
        // This number comes back from the service through the publishing client, hence the wait.
        // One thread stays open although nothing in it is unread, which is why the pair is 1, 0
        // and not 0, 0.
        QTRY_COMPARE(*m_link->client<MacPublishing>()->linkForPlanSession(QStringLiteral("qv-1"))->comments, (LinkComments {1, 0}));

        // The owner's name, then a reply that the service keeps as the owner's.
        auto named = comments()->setOwnerName(QStringLiteral("  Olga "));
        QVERIFY(settled(named));
        // The blanks around the name are gone in the answer. A missing name is compared as an
        // empty string, so it fails the test without an empty optional being read.
        QCOMPARE(named.result().value() ? *named.result().value() : QString(), QStringLiteral("Olga"));
        auto replied = comments()->reply(token, threadId, QStringLiteral("Moving it to Monday."));
        QVERIFY(settled(replied));
        QVERIFY(replied.result().ok());
        const CommentThread answered = replied.result().value()->front();
        QCOMPARE(answered.comments.back().text, QStringLiteral("Moving it to Monday."));
        // The name comes from the setOwnerName() call above, so that call has to settle before the
        // reply is sent.
        QCOMPARE(answered.comments.back().author, (CommentAuthor {QStringLiteral("owner"), QStringLiteral("Olga"), true}));
        // The answer's list and the client's stored list must be the same by the time the future
        // has settled.
        QCOMPARE(comments()->threads().at(token), *replied.result().value());
        // Asks the service for its own store, so that this check does not rest on the client's
        // copy.
        const QJsonObject kept = m_service->control("GET", QStringLiteral("/test/comments"));
        const QJsonArray keptComments = kept.value(QLatin1String("threads")).toObject().value(token).toArray()[0].toObject().value(QLatin1String("comments")).toArray();
        // Pat's opening comment, Bo's answer and the owner's reply, in that order, which makes
        // index 2 the owner's.
        QCOMPARE(keptComments.size(), 3);
        QVERIFY(keptComments[2].toObject().value(QLatin1String("author")).toObject().value(QLatin1String("owner")).toBool());

        // Resolve, then reopen.
        auto resolved = comments()->resolve(token, threadId, true);
        QVERIFY(settled(resolved));
        QVERIFY(resolved.result().ok());
        // Read right after the future settles, so the client must have updated its threads by
        // then.
        QVERIFY(comments()->threads().at(token).front().resolved);
        QCOMPARE(comments()->threads().at(token).front().resolvedBy->owner, true);
        QTRY_COMPARE(*m_link->client<MacPublishing>()->linkForPlanSession(QStringLiteral("qv-1"))->comments, (LinkComments {0, 0}));
        auto reopened = comments()->resolve(token, threadId, false);
        QVERIFY(settled(reopened));
        QVERIFY(!comments()->threads().at(token).front().resolved);
        // Reopening clears who resolved the thread as well as the flag.
        QVERIFY(!comments()->threads().at(token).front().resolvedBy);
        const QJsonArray resolves = m_service->received(QStringLiteral("comment.resolve"));
        QCOMPARE(keysOf(resolves[0]), (QStringList {"id", "resolved", "thread", "token", "type"}));
    }

    // Bodies sent as raw bytes, since some of them could not be built from a well-formed comment.
    void badPostsAreRefusedAndKeepTheList_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("not json") << QByteArray("{nope") << 400;
        QTest::newRow("no author") << QByteArray(R"({"text":"x","anchor":{"kind":"other"}})") << 400;
        QTest::newRow("as the owner") << QByteArray(R"({"author":{"id":"owner","name":"Me"},"text":"x","anchor":{"kind":"other"}})") << 400;
        QTest::newRow("no anchor") << QByteArray(R"({"author":{"id":"r","name":"R"},"text":"x"})") << 400;
        QTest::newRow("board without x") << QByteArray(R"({"author":{"id":"r","name":"R"},"text":"x","anchor":{"kind":"board","file":"a","y":1}})") << 400;
        // The status is 404 here, not 400, because the body can be read but names a thread that
        // does not exist.
        QTest::newRow("unknown thread") << QByteArray(R"({"author":{"id":"r","name":"R"},"text":"x","thread":"nope"})") << 404;
        // The text is two blanks, so blank text counts as empty.
        QTest::newRow("empty text") << QByteArray(R"({"author":{"id":"r","name":"R"},"text":"  ","anchor":{"kind":"other"}})") << 400;
    }
    void badPostsAreRefusedAndKeepTheList()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QVERIFY(startConnected());
        const auto plan = publishPlan(m_link->client<MacPublishing>());
        QVERIFY(plan);
        // One good post comes first, so the list has something to keep. Its anchor kind, "pin", is
        // accepted and comes back as the "other" anchor at the end.
        QCOMPARE(postComment(plan->url, reviewerComment(QStringLiteral("Ann"), QStringLiteral("fine"), {{QStringLiteral("anchor"), QJsonObject {{QStringLiteral("kind"), QStringLiteral("pin")}}}})).status, 201);

        QNetworkAccessManager network;
        QUrl url = plan->url;
        // Comments are posted below the shared page's own path.
        url.setPath(url.path() + QStringLiteral("/comments"));
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply *reply = network.post(request, body);
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        reply->deleteLater();

        // Followed only after the refused post, so the first list loaded would already show a
        // comment that had slipped in.
        comments()->follow(plan->token);
        QTRY_COMPARE(comments()->threads().count(plan->token), size_t(1));
        QCOMPARE(comments()->threads().at(plan->token).size(), size_t(1));
        QVERIFY(comments()->threads().at(plan->token).front().anchor.isOther());
    }

    void aReplyWithoutAnswerFailsAfterTheTimeOut()
    {
        QVERIFY(startConnected());
        // Shortens the wait to 300 ms to keep the test quick.
        comments()->setAnswerTimeout(std::chrono::milliseconds(300));
        // The service still receives such a frame but gives no answer, so only the client's own
        // timer can end the reply.
        m_service->quiet({QStringLiteral("comment.reply")});
        auto reply = comments()->reply(QStringLiteral("AAAABBBBCCCCDDDD"), QStringLiteral("c1"), QStringLiteral("hello"));
        QVERIFY(settled(reply));
        QCOMPARE(reply.result().sentence(), QStringLiteral("Studio did not answer."));
        // The kind of failure is compared too, since other code may go by it and not by the
        // sentence.
        QCOMPARE(*reply.result().failure(), FeatureFailure::noAnswer(QStringLiteral("Studio")));
    }

    // Two requests of different kinds are left open, so the drop has to fail every waiting one and
    // not just the latest.
    void aLostConnectionFailsWhatWaits()
    {
        QVERIFY(startConnected());
        m_service->quiet({QStringLiteral("comment.reply"), QStringLiteral("owner.name")});
        auto reply = comments()->reply(QStringLiteral("AAAABBBBCCCCDDDD"), QStringLiteral("c1"), QStringLiteral("hello"));
        auto named = comments()->setOwnerName(QStringLiteral("Olga"));
        // The drop has to wait until the reply has reached the service. Otherwise the test could
        // pass on a request that was never sent.
        QTRY_COMPARE(m_service->received(QStringLiteral("comment.reply")).size(), 1);
        m_service->drop();
        QVERIFY(settled(reply));
        QVERIFY(settled(named));
        QCOMPARE(reply.result().sentence(), QStringLiteral("Not connected to Studio."));
        QCOMPARE(named.result().sentence(), QStringLiteral("Not connected to Studio."));
    }

    void refusalsGoByTheirRef()
    {
        QVERIFY(startConnected());
        auto gone = comments()->reply(QStringLiteral("AAAABBBBCCCCDDDD"), QStringLiteral("nope"), QStringLiteral("hello"));
        QVERIFY(settled(gone));
        QCOMPARE(*gone.result().failure(), FeatureFailure::refused(QStringLiteral("That comment thread is gone.")));

        // A refused list with no id is taken and leaves nothing behind.
        const size_t errors = comments()->errors().size();
        m_service->pushText("{'type':'error','code':'bad_frame','message':'No.','ref':'comments.list'}");
        // Frames on one socket arrive in order, so once this answer is here the pushed error has
        // been read as well. That makes the count below meaningful without a fixed pause.
        auto after = comments()->resolve(QStringLiteral("AAAABBBBCCCCDDDD"), QStringLiteral("nope"), true);
        QVERIFY(settled(after));
        QCOMPARE(after.result().sentence(), QStringLiteral("That comment thread is gone."));
        QCOMPARE(comments()->errors().size(), errors);
    }

    // Started without the feature, the service is connected but does not offer comments, so the
    // client must refuse by itself and send nothing.
    void aServiceWithoutCommentsAsksForAnUpdate()
    {
        QVERIFY(startConnected({QStringLiteral("--without"), QStringLiteral("comments")}));
        QVERIFY(!comments()->isOffered());
        auto reply = comments()->reply(QStringLiteral("AAAABBBBCCCCDDDD"), QStringLiteral("c1"), QStringLiteral("hello"));
        QVERIFY(reply.isFinished());
        QCOMPARE(reply.result().sentence(), QStringLiteral("Update Quorvel on Studio: run quorvel update there."));
        comments()->follow(QStringLiteral("AAAABBBBCCCCDDDD"));
        // A frame that must not come cannot be waited for, so this leaves 100 ms in which a wrong
        // one would show up.
        QTest::qWait(100);
        QVERIFY(m_service->received(QStringLiteral("comments.list")).isEmpty());
    }
};

// Runs the tests with an event loop, which the sockets and futures need, but without a GUI.
QTEST_GUILESS_MAIN(TestCommentsClient)
#include "test_comments_client.moc"
