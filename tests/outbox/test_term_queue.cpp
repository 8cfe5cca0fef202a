/*
 * Checks how terminal input, opens, size changes and closes are queued, merged and written, and
 * where output coming back is taken. The merge table drives a bare TermQueue; the other tests
 * drive TermStreams through LinkSide, whose hooks play the connection and keep the frames it would
 * have written. The drain runs from the event loop, so a test makes its calls, lets settle() turn
 * the loop and then compares frames; whatever is called before settle() can still merge in the
 * queue. The last tests hand output to the streams' routes, where the current registration of a
 * session decides whether it is fed to a parser, left to the owner or dropped.
 */
#include "Features/Terminal/Core/TerminalParser.h"
#include "Link/TermQueue.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QtTest>

#include <memory>

using namespace quorvel;

namespace {

// Describes an item the way the merge table writes it.
QString describe(const TermQueue::Item &item)
{
    // Input is described by its length alone; merging() compares the bytes themselves separately.
    if (const auto *input = std::get_if<TermQueue::Input>(&item))
        return QStringLiteral("in %1 %2").arg(input->sessionId).arg(input->bytes.size());
    const ClientFrame &f = std::get<ClientFrame>(item);
    if (const auto *o = f.as<ClientFrame::TermOpen>())
        return QStringLiteral("open %1 %2 %3").arg(o->sessionId).arg(o->cols).arg(o->rows);
    if (const auto *r = f.as<ClientFrame::TermResize>())
        return QStringLiteral("resize %1 %2 %3").arg(r->sessionId).arg(r->cols).arg(r->rows);
    if (const auto *c = f.as<ClientFrame::TermClose>())
        return QStringLiteral("close %1").arg(c->sessionId);
    return f.type();
}

// The link's side of the streams: its connection and the frames that connection wrote.
struct LinkSide {
    // Two flags, because a link can count as connected while it has no connection object to write
    // to. The hooks read them at each call, so a test may flip them at any point, but the LinkSide
    // must stay where it is while streams use it.
    bool connected = true;
    bool hasConnection = true;
    std::vector<ClientFrame> written;
    // Called inside the hand-over of each frame, after it was recorded, so a test can act while
    // the drain is in the middle of a turn.
    std::function<void(const ClientFrame &)> onSend;

    TermStreams::Hooks hooks()
    {
        return {
            .send = [this](const ClientFrame &f) {
                // A frame handed over without a connection vanishes, so written holds only what
                // could have reached a service.
                if (connected && hasConnection)
                    written.push_back(f);
                if (onSend)
                    onSend(f);
            },
            .isConnected = [this] { return connected; },
            .hasConnection = [this] { return hasConnection; },
        };
    }

    QStringList frames() const
    {
        QStringList out;
        for (const auto &f : written)
            out << QString::fromUtf8(f.encode());
        return out;
    }
};

// Lets the drain run until it has emptied the queue.
void settle(TermStreams &streams)
{
    // The bound turns a drain that never ends into a failure instead of a hang. The check returns
    // only from settle(), so the calling test carries on after it fails.
    for (int i = 0; i < 1000 && streams.isDraining(); ++i)
        QCoreApplication::processEvents();
    QVERIFY(!streams.isDraining());
}

QString json(const char *fixture)
{
    return QString::fromUtf8(test::jq(fixture));
}

// The sink keeps the pointer, so the log must live as long as output can be delivered. The reset
// flag is written as 1 or 0, as in "out hi 1".
TermSink recordingSink(QStringList *log)
{
    return TermSink {
        .output = [log](const QByteArray &data, bool reset) { *log << QStringLiteral("out %1 %2").arg(QString::fromUtf8(data)).arg(reset); },
        .closed = [log](const QString &reason) { *log << QStringLiteral("closed %1").arg(reason); },
    };
}

// A link whose streams hold one registration, "A" at 80 x 24, its open already written.
struct OpenedStream {
    // The order of the members matters: the hooks capture the address of link, so it has to exist
    // before streams is built from them and outlive it.
    LinkSide link;
    TermStreams streams {link.hooks()};
    QStringList log;

    OpenedStream()
    {
        streams.registerStream("A", recordingSink(&log), 80, 24);
        settle(streams);
    }
};

} // namespace

class TestTermQueue : public QObject {
    Q_OBJECT

private slots:
    // Each row: the calls made on an empty queue, and the items it holds afterwards.
    //   "in S n"           typed bytes of session S, n of them
    //   "resize S c r"     a size change
    //   "open S c r", "close S"   other frames, appended as they are
    void merging_data()
    {
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("items");

        // Only the last item can be added to, and only if it is input of the same session: 5 + 1 +
        // 1 + 1 gives one item of 8.
        QTest::newRow("keystrokes join the last input of the session")
            << QStringList {"in A 5", "in A 1", "in A 1", "in A 1"} << QStringList {"in A 8"};
        // The paste first fills the waiting item: 65536 - 100 = 65436 bytes go there, 84564 are
        // left, a second item takes 65536 and the third the remaining 19028.
        QTest::newRow("paste onto 100 queued bytes")
            << QStringList {"in A 100", "in A 150000"} << QStringList {"in A 65536", "in A 65536", "in A 19028"};
        // 150000 - 2 x 65536 = 18928 for the last item.
        QTest::newRow("paste into an empty queue")
            << QStringList {"in A 150000"} << QStringList {"in A 65536", "in A 65536", "in A 18928"};
        QTest::newRow("a full item is not added to")
            << QStringList {"in A 65536", "in A 1"} << QStringList {"in A 65536", "in A 1"};
        QTest::newRow("an item one byte short takes one byte")
            << QStringList {"in A 65535", "in A 3"} << QStringList {"in A 65536", "in A 2"};
        // An exact multiple must not leave an empty item at the end.
        QTest::newRow("exactly twice the limit")
            << QStringList {"in A 131072"} << QStringList {"in A 65536", "in A 65536"};
        // Joining these would move the last two bytes ahead of the size change, and the program in
        // the terminal would read them at the old size.
        QTest::newRow("no merging across a size change")
            << QStringList {"in A 3", "resize A 80 24", "in A 2"} << QStringList {"in A 3", "resize A 80 24", "in A 2"};
        QTest::newRow("no merging across another session")
            << QStringList {"in A 2", "in B 2", "in A 2"} << QStringList {"in A 2", "in B 2", "in A 2"};
        QTest::newRow("no merging across an open")
            << QStringList {"in A 2", "open A 80 24", "in A 2"} << QStringList {"in A 2", "open A 80 24", "in A 2"};
        // Only the final size counts when nothing was queued in between, so the later one
        // overwrites the item in place.
        QTest::newRow("two size changes in a row keep the later")
            << QStringList {"resize A 80 24", "resize A 100 30"} << QStringList {"resize A 100 30"};
        QTest::newRow("three size changes in a row keep the last")
            << QStringList {"resize A 80 24", "resize A 90 24", "resize A 100 30"} << QStringList {"resize A 100 30"};
        // The change for B lies between the two for A, so the first is no longer the last item and
        // stays.
        QTest::newRow("size changes of A, B, A all stay")
            << QStringList {"resize A 80 24", "resize B 80 24", "resize A 90 30"}
            << QStringList {"resize A 80 24", "resize B 80 24", "resize A 90 30"};
        QTest::newRow("a size change that is not last is never replaced")
            << QStringList {"resize A 80 24", "in A 1", "resize A 90 30"}
            << QStringList {"resize A 80 24", "in A 1", "resize A 90 30"};
        QTest::newRow("an open is not a size change")
            << QStringList {"open A 80 24", "resize A 90 30"} << QStringList {"open A 80 24", "resize A 90 30"};
        // An empty item would go out as a term.input frame without data.
        QTest::newRow("empty input adds nothing") << QStringList {"in A 0"} << QStringList {};
        QTest::newRow("empty input after an open")
            << QStringList {"open A 80 24", "in A 0"} << QStringList {"open A 80 24"};
        QTest::newRow("bytes queued before a close leave first")
            << QStringList {"in A 4", "close A", "in A 1"} << QStringList {"in A 4", "close A", "in A 1"};
    }

    // Replays the row's calls, then checks two things: how the bytes were cut into items, and that
    // joining the items again gives what was typed.
    void merging()
    {
        QFETCH(QStringList, calls);
        QFETCH(QStringList, items);

        TermQueue queue;
        QByteArray typed; // every byte typed, in call order
        // Runs on from one call to the next, so neighbouring calls carry different bytes: "in A 5"
        // gets the values 32 to 36 and the "in A 1" after it gets 37. Pieces joined in the wrong
        // order there would show in the last comparison.
        char next = 0;
        for (const QString &call : calls) {
            const QStringList w = call.split(u' ');
            if (w[0] == u"in") {
                // Left uninitialised because the loop below writes each byte.
                QByteArray bytes(w[2].toInt(), Qt::Uninitialized);
                for (char &c : bytes)
                    c = char(next++ % 97 + 32);
                typed += bytes;
                queue.appendInput(w[1], bytes);
            } else if (w[0] == u"resize") {
                queue.appendResize(w[1], w[2].toInt(), w[3].toInt());
            } else if (w[0] == u"open") {
                queue.append(ClientFrame::TermOpen {w[1], w[2].toInt(), w[3].toInt()});
            } else if (w[0] == u"close") {
                queue.append(ClientFrame::TermClose {w[1]});
            }
        }

        QStringList got;
        QByteArray carried;
        // Items are joined across sessions too. That works because the queue never reorders, so
        // its bytes are in call order whichever session they belong to.
        for (const auto &item : queue.items) {
            got << describe(item);
            if (const auto *input = std::get_if<TermQueue::Input>(&item))
                carried += input->bytes;
        }
        QCOMPARE(got, items);
        QCOMPARE(carried, typed);
    }

    void itemsLeaveAsFrames()
    {
        TermQueue queue;
        queue.appendInput("A", "ls\r");
        queue.append(ClientFrame::TermOpen {"A", 80, 24});
        // The queue holds raw bytes, and frame() makes the term.input out of them: "ls\r" becomes
        // bHMN in base64. Other items are already frames and keep their content.
        QCOMPARE(QString::fromUtf8(TermQueue::frame(queue.items[0]).encode()),
                 json("{'data':'bHMN','sessionId':'A','type':'term.input'}"));
        QCOMPARE(QString::fromUtf8(TermQueue::frame(queue.items[1]).encode()),
                 json("{'cols':80,'rows':24,'sessionId':'A','type':'term.open'}"));
        QVERIFY(queue.takeFirst());
        QVERIFY(queue.takeFirst());
        // Taking from an empty queue gives nothing back, which is how a caller can tell that it
        // has reached the end.
        QVERIFY(!queue.takeFirst());
        QVERIFY(queue.isEmpty());
    }

    // ---- streams and the drain --------------------------------------------------------------

    void drainSendsInOrderAndMerges()
    {
        LinkSide link;
        TermStreams streams(link.hooks());
        QStringList log;
        streams.registerStream("A", recordingSink(&log), 80, 24);
        // Registering while connected queues the open and schedules the drain, but writes nothing
        // yet.
        QVERIFY(streams.isDraining());
        // The drain runs after the caller is done: keystrokes made now join one frame.
        streams.sendInput("A", "l");
        streams.sendInput("A", "s");
        streams.sendInput("A", "\r");
        QVERIFY(link.written.empty());
        settle(streams);
        QCOMPARE(link.frames(), (QStringList {
                                    json("{'cols':80,'rows':24,'sessionId':'A','type':'term.open'}"),
                                    json("{'data':'bHMN','sessionId':'A','type':'term.input'}"),
                                }));
    }

    void keystrokesDuringHandOverMerge()
    {
        LinkSide link;
        TermStreams streams(link.hooks());
        QStringList log;
        streams.registerStream("A", recordingSink(&log), 80, 24);
        // While the open is handed over, three keystrokes come in, one event each.
        bool typed = false;
        // The hook runs again for the merged input, so the flag keeps the keys from being posted a
        // second time.
        link.onSend = [&](const ClientFrame &) {
            if (typed)
                return;
            typed = true;
            // Posted, not called, so that each key arrives as an event of its own after the open's
            // turn has ended. The drain must let these run before it takes the next item;
            // otherwise they would leave as up to three frames instead of the single "abc" (YWJj).
            for (const char *key : {"a", "b", "c"})
                QMetaObject::invokeMethod(&streams, [&streams, key] { streams.sendInput("A", key); }, Qt::QueuedConnection);
        };
        settle(streams);
        QCOMPARE(link.frames(), (QStringList {
                                    json("{'cols':80,'rows':24,'sessionId':'A','type':'term.open'}"),
                                    json("{'data':'YWJj','sessionId':'A','type':'term.input'}"),
                                }));
    }

    void oneDrainAtATime()
    {
        LinkSide link;
        TermStreams streams(link.hooks());
        QStringList log;
        streams.registerStream("A", recordingSink(&log), 80, 24);
        streams.registerStream("B", recordingSink(&log), 80, 24);
        streams.registerStream("C", recordingSink(&log), 80, 24);
        streams.drain();
        streams.drain();
        // The registrations had already started a drain. The extra calls neither start another nor
        // add anything to the queue, which holds the three opens.
        QCOMPARE(streams.queue().items.size(), size_t(3));

        // One drain hands over one frame per turn of the event loop; a second drain would have
        // handed over two by the time this marker, posted after the drain calls, runs.
        size_t atMarker = 0;
        QMetaObject::invokeMethod(&streams, [&] { atMarker = link.written.size(); }, Qt::QueuedConnection);
        settle(streams);
        // The order of events is one drain turn, the marker, then the remaining turns, so exactly
        // the open for A has been written here.
        QCOMPARE(atMarker, size_t(1));
        QCOMPARE(link.written.size(), size_t(3));
        QCOMPARE(link.written[0].as<ClientFrame::TermOpen>()->sessionId, QStringLiteral("A"));
        QCOMPARE(link.written[1].as<ClientFrame::TermOpen>()->sessionId, QStringLiteral("B"));
        QCOMPARE(link.written[2].as<ClientFrame::TermOpen>()->sessionId, QStringLiteral("C"));

        // Once it found the queue empty it has ended, and a new call starts a new drain.
        streams.sendInput("B", "x");
        // If the draining flag stayed set after the queue ran empty, this input would wait
        // forever.
        QVERIFY(streams.isDraining());
        settle(streams);
        QCOMPARE(link.written.size(), size_t(4));
    }

    void aLetterOnAnIdleQueueGoesBeforeQueuedWork()
    {
        OpenedStream opened;
        auto &[link, streams, log] = opened;
        QCOMPARE(link.written.size(), size_t(1));

        // What the window has queued already: a flood's decoded frames, its delivery. The letter
        // typed after them is written before the first of them runs.
        std::vector<size_t> seen;
        // Each marker notes how many frames were written when it ran; at this point that is one,
        // the open.
        for (int i = 0; i < 3; ++i)
            QMetaObject::invokeMethod(&streams, [&] { seen.push_back(link.written.size()); }, Qt::QueuedConnection);
        streams.sendInput("A", "x");
        // Even on an idle queue, sendInput() does not write within the call.
        QVERIFY(link.written.size() == 1);
        settle(streams);
        // Two means the open and the letter. A drain that lined up behind the markers would have
        // given 1, 1, 1.
        QCOMPARE(seen, (std::vector<size_t> {2, 2, 2}));
        QCOMPARE(link.frames().last(), json("{'data':'eA==','sessionId':'A','type':'term.input'}"));

        // Once a drain runs it keeps one frame per turn behind what was queued before it: a long
        // paste does not hold the window's other work back.
        streams.sendInput("A", QByteArray(TermQueue::kMaxInputBytes * 3, 'p'));
        seen.clear();
        QMetaObject::invokeMethod(&streams, [&] { seen.push_back(link.written.size()); }, Qt::QueuedConnection);
        settle(streams);
        // Open, letter and the first piece of the paste make 3: the marker ran after one turn. The
        // other two pieces follow it and bring the total to 5.
        QCOMPARE(seen, (std::vector<size_t> {3}));
        QCOMPARE(link.written.size(), size_t(5));
    }

    void noDrainWithoutConnection()
    {
        LinkSide link;
        link.hasConnection = false;
        TermStreams streams(link.hooks());
        QStringList log;
        streams.registerStream("A", recordingSink(&log), 80, 24); // connected, but no object
        QVERIFY(!streams.isDraining());
        // The open stays queued although no drain runs for it.
        QCOMPARE(streams.queue().items.size(), size_t(1));
    }

    void inputIsDroppedUnlessRegisteredAndConnected()
    {
        LinkSide link;
        TermStreams streams(link.hooks());
        streams.sendInput("A", "x"); // not registered
        // Input for a session without a registration is not kept for a later one.
        QVERIFY(streams.queue().isEmpty());

        QStringList log;
        streams.registerStream("A", recordingSink(&log), 80, 24);
        settle(streams);
        link.connected = false;
        streams.sendInput("A", "x");
        // While disconnected a close queues no frame either; this token belongs to no
        // registration, so "A" stays registered as well.
        streams.close("A", QUuid::createUuid());
        QVERIFY(streams.queue().isEmpty());
        QVERIFY(!streams.isDraining());
    }

    void sizeChanges()
    {
        OpenedStream opened;
        auto &[link, streams, log] = opened;

        // Layout may report the same size again and again, and sending each report would only be
        // noise on the wire.
        streams.resize("A", 80, 24); // the size already recorded
        streams.resize("B", 90, 30); // not registered
        QVERIFY(streams.queue().isEmpty());
        QVERIFY(!streams.isDraining());

        streams.resize("A", 100, 30);
        streams.resize("A", 120, 40);
        settle(streams);
        // The first frame is the open from OpenedStream, so mid(1) skips it. Both changes were
        // queued before the drain ran, and only 120 x 40 is left of them.
        QCOMPARE(link.frames().mid(1), (QStringList {json("{'cols':120,'rows':40,'sessionId':'A','type':'term.resize'}")}));

        // While disconnected the size is recorded, nothing queued; the welcome opens at it.
        link.connected = false;
        streams.resize("A", 132, 50);
        QVERIFY(streams.queue().isEmpty());
        QCOMPARE(streams.terms().at("A").cols, 132);
        QCOMPARE(streams.terms().at("A").rows, 50);
        link.connected = true;
        // reopen() takes the size from the registration, so the open alone brings the service up
        // to date and no resize has to follow.
        streams.reopen(true);
        settle(streams);
        QCOMPARE(link.frames().last(), json("{'cols':132,'rows':50,'sessionId':'A','type':'term.open'}"));
    }

    void closingWithATokenOfTheSession()
    {
        LinkSide link;
        TermStreams streams(link.hooks());
        QStringList log;
        // A second registration of a session replaces the first and gets its own token. A holder
        // of the older token may still close late, and that must not end the stream of its
        // successor.
        const QUuid older = streams.registerStream("A", recordingSink(&log), 80, 24);
        const QUuid current = streams.registerStream("A", recordingSink(&log), 80, 24);
        QVERIFY(older != current);
        settle(streams);
        // Counted here so that the comparison below does not depend on how many frames the two
        // registrations caused.
        const size_t before = link.written.size();

        streams.close("A", older);
        QVERIFY(streams.terms().contains("A"));
        QVERIFY(streams.queue().isEmpty());

        // Typed just before the close: the close is queued behind the input and does not discard
        // it, so "q" (cQ==) still reaches the service first.
        streams.sendInput("A", "q");
        streams.close("A", current);
        QVERIFY(!streams.terms().contains("A"));
        settle(streams);
        QCOMPARE(link.frames().mid(int(before)), (QStringList {
                                                     json("{'data':'cQ==','sessionId':'A','type':'term.input'}"),
                                                     json("{'sessionId':'A','type':'term.close'}"),
                                                 }));
    }

    void lossDropsQueuedInputAndWelcomeReopens()
    {
        LinkSide link;
        TermStreams streams(link.hooks());
        QStringList log;
        // B is registered before A on purpose: the reopening below goes by session id, not by
        // order of registration.
        streams.registerStream("B", recordingSink(&log), 100, 30);
        streams.registerStream("A", recordingSink(&log), 80, 24);
        settle(streams);
        link.written.clear();

        streams.sendInput("A", "lost");
        link.connected = false;
        // The link calls this when it loses the connection. Old keystrokes must not turn up in a
        // terminal that is opened anew.
        streams.clearQueue();
        settle(streams);
        QVERIFY(link.written.empty());

        link.connected = true;
        streams.reopen(true);
        settle(streams);
        QCOMPARE(link.frames(), (QStringList {
                                    json("{'cols':80,'rows':24,'sessionId':'A','type':'term.open'}"),
                                    json("{'cols':100,'rows':30,'sessionId':'B','type':'term.open'}"),
                                }));

        // A service that does not stream terminals: the queue is emptied, nothing opened.
        streams.sendInput("A", "x");
        // The input had already started a drain. It finds the queue empty on its turn and ends
        // without writing, so the count stays at the two opens.
        streams.reopen(false);
        QVERIFY(streams.queue().isEmpty());
        settle(streams);
        QCOMPARE(link.written.size(), size_t(2));
    }

    void outputReachesTheRegisteredSink()
    {
        LinkSide link;
        TermStreams streams(link.hooks());
        QStringList log;
        streams.registerStream("A", recordingSink(&log), 80, 24);
        streams.deliverOutput("A", "hi", true);
        streams.deliverClosed("A", "exited");
        // A closed notice does not end the registration: later output still reaches the sink, and
        // only close() with the token, or a new registration, takes it away.
        streams.deliverOutput("A", "more", false);
        streams.deliverOutput("Z", "nobody", false);
        streams.deliverClosed("Z", "nobody");
        QCOMPARE(log, (QStringList {"out hi 1", "closed exited", "out more 0"}));
        QVERIFY(streams.terms().contains("A"));
    }

    // Output as the connection's reader hands it to the streams' routes: "A" is routed to a
    // parser, "B" only has a sink (its frames stay the owner's), nothing else is registered.
    // Each row: the batch's frames ("S text", "S! text" for a reset), what became of each
    // (fed, owner, dropped) and the first row of A's screen after it.
    void aBatchIsFedOnTheReadersSide_data()
    {
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<QStringList>("routing");
        QTest::addColumn<QString>("screen");
        QTest::newRow("a stream's frames join, the others are left")
            << QStringList {"A one", "B x", "Z y", "A two"} << QStringList {"fed", "owner", "dropped", "fed"} << "onetwo";
        // "old" is wiped by the reset, then "new" and "er" join to "newer". Frames before the
        // reset still count as fed.
        QTest::newRow("a reset clears what came before it in the batch")
            << QStringList {"A old", "A! new", "A er"} << QStringList {"fed", "fed", "fed"} << "newer";
        // The literal is split because a hex escape takes every hex digit after it, and the c and
        // f of "cfresh" would become part of it. ESC c is the terminal's own full reset, so this
        // frame asks for one both in its flag and in its data.
        QTest::newRow("the reset a stream starts with is made once")
            << QStringList {"A old", "A! \x1b" "cfresh"} << QStringList {"fed", "fed"} << "fresh";
    }

    void aBatchIsFedOnTheReadersSide()
    {
        QFETCH(QStringList, frames);
        QFETCH(QStringList, routing);
        QFETCH(QString, screen);
        LinkSide link;
        TermStreams streams(link.hooks());
        QStringList log;
        // Without a pool the parser parses as it is fed, on the calling thread.
        const auto parser = term::ParsedTerminal::make(20, 3, 100, nullptr);
        TermSink routed = recordingSink(&log);
        routed.parser = parser;
        const QUuid token = streams.registerStream("A", routed, 20, 3);
        streams.registerStream("B", recordingSink(&log), 20, 3);

        // Filled completely before the batch takes pointers into it; growing the vector afterwards
        // could move its elements and leave them dangling.
        std::vector<DaemonFrame::TermOutput> outputs;
        for (const QString &f : frames) {
            // The text is split at the first space only. "A! new" gives the session word "A!", of
            // which left(1) is the id "A" and the exclamation mark sets the reset flag.
            const QString session = f.section(QLatin1Char(' '), 0, 0);
            const QByteArray data = f.section(QLatin1Char(' '), 1).toUtf8();
            outputs.push_back({session.left(1), data, session.endsWith(QLatin1Char('!'))});
        }
        std::vector<const DaemonFrame::TermOutput *> batch;
        for (const auto &o : outputs)
            batch.push_back(&o);
        const auto answers = streams.routes()->route(batch);
        QStringList kinds;
        for (const auto &a : answers) {
            kinds << (a.kind == TermRoutes::Routing::fed ? "fed" : a.kind == TermRoutes::Routing::owner ? "owner" : "dropped");
            // The token names the registration that was fed, so that the word sent back through
            // deliverFed() can be checked against the current one.
            if (a.kind == TermRoutes::Routing::fed)
                QCOMPARE(a.token, token);
        }
        QCOMPARE(kinds, routing);
        // The answers say only where the bytes were sent; the screen shows that they were parsed
        // too, and in batch order.
        QCOMPARE(QString::fromStdString(parser->lock()->row(0).text(true)), screen);
        // Nothing reached a sink's output: the routed bytes went to the parser.
        QVERIFY(log.isEmpty());
    }

    void aRouteEndsWithItsRegistration()
    {
        LinkSide link;
        TermStreams streams(link.hooks());
        QStringList log;
        const auto first = term::ParsedTerminal::make(20, 3, 100, nullptr);
        const auto second = term::ParsedTerminal::make(20, 3, 100, nullptr);
        TermSink sink = recordingSink(&log);
        sink.parser = first;
        const QUuid old = streams.registerStream("A", sink, 20, 3);
        sink.parser = second;
        // The same session is registered with another parser, and from here the route must lead to
        // the second one. The first one's empty row below shows that it was cut off.
        const QUuid now = streams.registerStream("A", sink, 20, 3);
        const DaemonFrame::TermOutput output {"A", "hi", false};
        auto answers = streams.routes()->route({&output});
        QCOMPARE(answers.at(0).token, now);
        QCOMPARE(QString::fromStdString(first->lock()->row(0).text(true)), QString());
        QCOMPARE(QString::fromStdString(second->lock()->row(0).text(true)), QStringLiteral("hi"));
        // The old token closes nothing; the current one ends the route.
        streams.close("A", old);
        // Routing is the check here: had the old token ended the registration, this would be
        // dropped.
        QCOMPARE(streams.routes()->route({&output}).at(0).kind, TermRoutes::Routing::fed);
        streams.close("A", now);
        QCOMPARE(streams.routes()->route({&output}).at(0).kind, TermRoutes::Routing::dropped);
        // The reader's word reaches only the current registration's sink.
        bool heard = false;
        // Set before the registration below, so that the sink handed over there has it.
        sink.fed = [&](bool) { heard = true; };
        const QUuid again = streams.registerStream("A", sink, 20, 3);
        // This token was current until its close and is now stale, so a report still on its way
        // for the closed stream is ignored.
        streams.deliverFed("A", now, false);
        QVERIFY(!heard);
        streams.deliverFed("A", again, false);
        QVERIFY(heard);
    }

    void drainEndsWithItsOwner()
    {
        LinkSide link;
        auto owner = std::make_unique<QObject>();
        // Owned by its parent, so it is deleted with owner and needs no delete here.
        auto *streams = new TermStreams(link.hooks(), owner.get());
        QStringList log;
        streams->registerStream("A", recordingSink(&log), 80, 24);
        streams->sendInput("A", "x");
        // Destroys the streams while an open and an input are queued and a drain turn is pending.
        // That turn must end with them; if it still ran, it would touch a deleted object or write
        // a frame.
        owner.reset();
        // A few turns of the loop give a leftover drain the chance to run. settle() cannot be
        // used, as there are no streams left to ask.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        QVERIFY(link.written.empty());
    }
};

// The drain needs an event loop but no window, so the core application is enough, and the test
// runs without a display.
QTEST_GUILESS_MAIN(TestTermQueue)
#include "test_term_queue.moc"
