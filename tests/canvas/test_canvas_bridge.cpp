// The page bridge with the real canvas page: the envelope rules on what the page posts,
// request ids and the time-out, ready counts across reloads, and boards that try to reach the
// application through their parent or look for its channel.

#include "tests/canvas/CanvasPages.h"
#include "tests/browser/PageServer.h"

#include "Features/Canvas/Model/CanvasMessages.h"
#include "Features/Canvas/Model/CanvasScheme.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

namespace {

// Drives a real canvas page through its bridge in both directions: commands and requests go out,
// and what the page posts is gathered in a list in order of arrival. Each check starts its own
// page and waits for the first ready message before it relies on the page. Because posts arrive in
// order, a last known message or a finished round trip shows that everything posted earlier has
// been dealt with.
void send(PluginBridge *bridge, const CanvasCommand &command)
{
    bool done = false;
    // All the coroutine needs is passed as parameters, which live in its frame; captures would
    // live in the lambda object, which is gone once this statement ends.
    [](PluginBridge *bridge, PluginMessage m, bool &done) -> QCoro::Task<> {
        co_await bridge->send(std::move(m));
        done = true;
    }(bridge, command.message(), done);
    QVERIFY(QTest::qWaitFor([&] { return done; }, 20000));
}

// Posts a text (or any value) as the canvas page's main frame would.
void post(WebPage *page, const QString &expression)
{
    // The expression is pasted in as JavaScript source, so a JSON text needs its own single
    // quotes, while a bare {...} arrives as an object. The closing 0 gives the script a plain
    // value to return.
    js(page, QStringLiteral("window.__quorvelPost(%1);0").arg(expression));
}

} // namespace

class TestCanvasBridge : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    PageServer m_server;

    struct Started {
        std::unique_ptr<CanvasPage> page;
        std::vector<PluginMessage> got;
    };
    // The message handler keeps a raw pointer to the struct. That holds because the struct is on
    // the heap: returning the unique_ptr moves the pointer, not the struct.
    std::unique_ptr<Started> start()
    {
        auto s = std::make_unique<Started>();
        s->page = std::make_unique<CanvasPage>(m_dir.path() + QStringLiteral("/p/.quorvel/canvas"));
        Started *raw = s.get();
        // Connected before start(), so the page's first ready message cannot be missed.
        QObject::connect(s->page->bridge(), &PluginBridge::messageReceived, [raw](const PluginMessage &m) { raw->got.push_back(m); });
        s->page->start();
        return s;
    }
    static int count(const std::vector<PluginMessage> &got, const QString &type)
    {
        return int(std::count_if(got.begin(), got.end(), [&](const PluginMessage &m) { return m.type == type; }));
    }

private slots:
    void initTestCase()
    {
        // Must be the same folder that start() hands to the page, or the board is not found.
        const QString folder = m_dir.path() + QStringLiteral("/p/.quorvel/canvas");
        QVERIFY(QDir().mkpath(folder));
        // The board asks for "/done-" followed by typeof qt, so the path that is served tells
        // whether it found a channel object.
        m_server.page("/done-undefined", "ok", "text/plain");
        m_server.page("/done-object", "ok", "text/plain");
        QFile hostile(folder + QStringLiteral("/hostile.html"));
        QVERIFY(hostile.open(QIODevice::WriteOnly));
        // A well-formed envelope, so if it reached the bridge it would be accepted and counted and
        // not dropped for its form.
        const QByteArray env = "JSON.stringify({bridge:1,type:'escape',payload:{}})";
        // Each attempt has its own try, so one that throws does not keep the next from running.
        // The picture request comes last and so reports that all of them have been made.
        hostile.write("<!doctype html><html><head><title>h</title></head><body>board<script>"
                      "try{parent.__quorvelPost(" + env + ")}catch(e){}"
                      "try{top.quorvelBridge.post('escape',{})}catch(e){}"
                      "try{parent.postMessage(" + env + ",'*');parent.postMessage({bridge:1,type:'escape',payload:{}},'*')}catch(e){}"
                      "try{qt.webChannelTransport.send('x')}catch(e){}"
                      "new Image().src='" + m_server.url(QStringLiteral("/done-")).toUtf8() + "'+(typeof qt);"
                      "</script></body></html>");
    }

    void readyIsCountedAcrossReloads()
    {
        auto s = start();
        PluginBridge *bridge = s->page->bridge();
        // Set up before the event loop is waited on, so that the step from 0 to 1 is recorded too.
        QSignalSpy spy(bridge, &PluginBridge::readyCountChanged);
        QVERIFY(QTest::qWaitFor([&] { return bridge->readyCount() == 1; }, 20000));
        QCOMPARE(count(s->got, QStringLiteral("ready")), 1);
        QCOMPARE(CanvasEvent::from(s->got.front()), (CanvasEvent {CanvasEvent::Ready {QStringLiteral("canvas"), QStringLiteral("1")}}));
        // A reload makes the page announce itself again; the count goes on to 2 and does not start
        // over.
        s->page->reload();
        QVERIFY(QTest::qWaitFor([&] { return bridge->readyCount() == 2; }, 20000));
        QCOMPARE(count(s->got, QStringLiteral("ready")), 2);
        QCOMPARE(spy.count(), 2);
    }

    void whatThePagePostsMeetsTheEnvelopeRules()
    {
        auto s = start();
        QVERIFY(QTest::qWaitFor([&] { return s->page->bridge()->readyCount() == 1; }, 20000));
        // Drops the ready message so that the indexes below start at the first post.
        s->got.clear();
        // Each post carries its row name in "n"; only the valid ones arrive, in order.
        post(s->page.get(), QStringLiteral("'{\"bridge\":1.0,\"type\":\"t\",\"payload\":{\"n\":\"one point zero\"}}'"));
        post(s->page.get(), QStringLiteral("'{\"bridge\":true,\"type\":\"t\",\"payload\":{\"n\":\"true\"}}'"));
        post(s->page.get(), QStringLiteral("'{\"bridge\":\"1\",\"type\":\"t\",\"payload\":{\"n\":\"string\"}}'"));
        post(s->page.get(), QStringLiteral("'{\"bridge\":2,\"type\":\"t\",\"payload\":{\"n\":\"two\"}}'"));
        // The envelope has to be a text: an object with the very same members is dropped.
        post(s->page.get(), QStringLiteral("{bridge:1,type:'t',payload:{n:'object'}}"));
        post(s->page.get(), QStringLiteral("'not json'"));
        // A missing payload, or an array as in the next post, still makes a valid message, only
        // with an empty payload.
        post(s->page.get(), QStringLiteral("'{\"bridge\":1,\"type\":\"t\"}'"));
        post(s->page.get(), QStringLiteral("'{\"bridge\":1,\"type\":\"t\",\"payload\":[1]}'"));
        // The closing marker: once it has arrived, every earlier post has been either delivered or
        // dropped.
        post(s->page.get(), QStringLiteral("'{\"bridge\":1,\"type\":\"last\",\"payload\":{}}'"));
        QVERIFY(QTest::qWaitFor([&] { return count(s->got, QStringLiteral("last")) == 1; }, 20000));
        // The four are "one point zero", the post without a payload, the one with an array, and
        // "last".
        QCOMPARE(s->got.size(), size_t(4));
        QCOMPARE(*s->got[0].member(QStringLiteral("n"))->stringValue(), QStringLiteral("one point zero"));
        QVERIFY(s->got[1].payload.empty());
        QVERIFY(s->got[2].payload.empty());
    }

    void requestsAreMatchedByIdAndTimeOut()
    {
        auto s = start();
        PluginBridge *bridge = s->page->bridge();
        QVERIFY(QTest::qWaitFor([&] { return bridge->readyCount() == 1; }, 20000));
        // The page answers a frame request at once (it has no such board: no rectangle).
        auto first = awaited(bridge->request(20s, [](const QString &id) { return CanvasCommand {CanvasCommand::Frame {id, QStringLiteral("none.html")}}.message(); }));
        // An answer did come; it is the rectangle inside it that is empty, which differs from a
        // request that ran out of time.
        QVERIFY(first);
        QCOMPARE(CanvasEvent::from(*first), (CanvasEvent {CanvasEvent::Framed {QStringLiteral("r1"), std::nullopt}}));
        // An answer that matches a waiting request goes to the requester alone and is not passed
        // on as a message.
        QCOMPARE(count(s->got, QStringLiteral("annotate.framed")), 0);
        QString second;
        auto answer = awaited(bridge->request(20s, [&](const QString &id) {
            second = id;
            return CanvasCommand {CanvasCommand::Frame {id, QStringLiteral("none.html")}}.message();
        }));
        QCOMPARE(second, QStringLiteral("r2"));
        QVERIFY(answer);

        // A message the page does not answer: nothing after the time-out; a late answer, or one
        // posted twice, goes to the owner.
        auto none = awaited(bridge->request(300ms, [](const QString &id) { return PluginMessage {QStringLiteral("nobody.answers"), {{QStringLiteral("request"), JSONValue::fromString(id)}}}; }));
        // The request used up the id r3 although it ended empty, which is why the late answer
        // below names r3.
        QVERIFY(!none);
        post(s->page.get(), QStringLiteral("'{\"bridge\":1,\"type\":\"annotate.framed\",\"payload\":{\"request\":\"r3\"}}'"));
        post(s->page.get(), QStringLiteral("'{\"bridge\":1,\"type\":\"annotate.framed\",\"payload\":{\"request\":\"r1\"}}'"));
        // r3 has timed out and r1 was answered long ago, so neither id is waiting any more and
        // both posts come through as ordinary messages.
        QVERIFY(QTest::qWaitFor([&] { return count(s->got, QStringLiteral("annotate.framed")) == 2; }, 20000));

        // Another page's bridge counts from r1 again; a bridge without a page ends empty.
        auto other = start();
        QVERIFY(QTest::qWaitFor([&] { return other->page->bridge()->readyCount() == 1; }, 20000));
        QString id;
        // Only the id matters here, so the answer is dropped.
        awaited(other->page->bridge()->request(20s, [&](const QString &r) {
            id = r;
            return CanvasCommand {CanvasCommand::Frame {r, QStringLiteral("x")}}.message();
        }));
        QCOMPARE(id, QStringLiteral("r1"));
        other->page->bridge()->setPage(nullptr);
        QVERIFY(!awaited(other->page->bridge()->request(200ms, [](const QString &r) { return CanvasCommand {CanvasCommand::Frame {r, QStringLiteral("x")}}.message(); })));
    }

    void aMessageBeforeThePageIsReadyIsLostQuietly()
    {
        // Nothing is loaded into this page, so no script is there to take the message. send()
        // itself checks that the call still finishes.
        AnyPage page(web::PageSetup {web::Profile::tabs, {}, nullptr, {}});
        PluginBridge bridge(&page);
        send(&bridge, CanvasCommand {CanvasCommand::Theme {true}});
        QCOMPARE(bridge.readyCount(), 0);
    }

    void aBoardGetsNothingToTheApplication()
    {
        auto s = start();
        PluginBridge *bridge = s->page->bridge();
        QVERIFY(QTest::qWaitFor([&] { return bridge->readyCount() == 1; }, 20000));
        send(bridge, CanvasCommand {CanvasCommand::Render {canvasBoardBase(), {CanvasBoard {QStringLiteral("hostile.html"), 400, 300, 0}}, 1.0}});
        // The sum reaches 1 with whichever of the two paths the board asks for, so the wait ends
        // in both cases and the next line tells them apart.
        QVERIFY(QTest::qWaitFor([&] { return m_server.served(QStringLiteral("/done-undefined")) + m_server.served(QStringLiteral("/done-object")) == 1; }, 20000));
        QCOMPARE(m_server.served(QStringLiteral("/done-undefined")), 1);
        // What the board posted is behind its own answer; a round trip through the page comes after.
        awaited(bridge->request(20s, [](const QString &id) { return CanvasCommand {CanvasCommand::Frame {id, QStringLiteral("none.html")}}.message(); }));
        QCOMPARE(count(s->got, QStringLiteral("escape")), 0);
        // Still 1, so nothing the board did passed for a second ready message or made the page
        // load again.
        QCOMPARE(bridge->readyCount(), 1);
    }
};

QTEST_MAIN(TestCanvasBridge)
#include "test_canvas_bridge.moc"
