// The canvas page's message catalogue and the bridge's envelope, against texts written by hand:
// every command's envelope, the events' rules, marks and elements with their defaults, and the
// comment bubbles made from threads.

#include "Features/Canvas/Model/CanvasMessages.h"
#include "Features/Canvas/Model/BoardSize.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace quorvel;
using namespace quorvel::CanvasAnnotate;
using C = CanvasCommand;
using E = CanvasEvent;

// Compares both directions of the canvas protocol with JSON written out by hand: commands are
// turned into envelopes and matched as whole texts, and envelopes are read back into events, marks
// and elements. It also covers the bubbles built from comment threads and the size read from a
// board's HTML. Commands serve as a column in a test table, which is why the type is declared to
// Qt's meta-type system here, at global scope. No page or window takes part.
Q_DECLARE_METATYPE(quorvel::CanvasCommand)

namespace {

// Reads in two steps, envelope first and event second, and gives nothing when either refuses. The
// refused texts in the event checks are valid envelopes, so there it is the event's own rule that
// is met.
std::optional<E> decoded(const char *json)
{
    const auto message = pluginEnvelope::read(QString::fromUtf8(json));
    return message ? E::from(*message) : std::nullopt;
}

// Every comment of the thread gets the same author and text, with the ids c0, c1 and so on; a
// count of 0 gives a thread without comments.
CommentThread threadOf(const char *id, CommentAnchor anchor, const QString &name, bool owner, const QString &text,
                     int comments = 1, qint64 unread = 0, bool resolved = false)
{
    CommentThread t;
    t.id = QString::fromLatin1(id);
    t.anchor = anchor;
    for (int i = 0; i < comments; ++i)
        t.comments.push_back(ThreadComment {QStringLiteral("c%1").arg(i), CommentAuthor {QStringLiteral("u"), name, owner}, text, {}});
    t.unread = unread;
    t.resolved = resolved;
    return t;
}

CommentAnchor onBoard(const char *file, double x, double y)
{
    CommentAnchor a;
    a.value = CommentAnchor::Board {QString::fromUtf8(file), x, y, std::nullopt};
    return a;
}

} // namespace

class TestCanvasMessages : public QObject {
    Q_OBJECT

private slots:
    // The whole text is compared, so the form counts as well: no spaces, and members in
    // alphabetical order at each level, whatever order the command holds them in.
    void commandsHaveTheirEnvelopes_data()
    {
        QTest::addColumn<CanvasCommand>("command");
        QTest::addColumn<QString>("json");
        QTest::newRow("theme light") << C {C::Theme {false}} << R"({"bridge":1,"payload":{"scheme":"light"},"type":"theme"})";
        QTest::newRow("theme dark") << C {C::Theme {true}} << R"({"bridge":1,"payload":{"scheme":"dark"},"type":"theme"})";
        QTest::newRow("host") << C {C::Host {true}} << R"({"bridge":1,"payload":{"annotate":true},"type":"host"})";
        // A zoom without a value is written as null and not left out, and an empty list of boards
        // stays an empty array.
        QTest::newRow("render empty") << C {C::Render {QStringLiteral("quorvel-canvas://canvas/b/"), {}, std::nullopt}}
                                      << R"({"bridge":1,"payload":{"base":"quorvel-canvas://canvas/b/","boards":[],"zoom":null},"type":"canvas.render"})";
        // The name is the file without its extension, and the revision is the number after a
        // leading R: "R12b · Login.htm" gives "R12b · Login" and 12. A file without such a start,
        // like notes.html, has revision 0.
        QTest::newRow("render boards")
            << C {C::Render {QStringLiteral("b/"),
                             {CanvasBoard {QStringLiteral("R12b · Login.htm"), 390, 844, 1700000000.5}, CanvasBoard {QStringLiteral("notes.html"), 1280, 800, 0}},
                             0.5}}
            << QStringLiteral(R"({"bridge":1,"payload":{"base":"b/","boards":[)"
                              R"({"file":"R12b · Login.htm","height":844,"modified":1700000000.5,"name":"R12b · Login","revision":12,"width":390},)"
                              R"({"file":"notes.html","height":800,"modified":0,"name":"notes","revision":0,"width":1280}],"zoom":0.5},"type":"canvas.render"})");
        // With no extension to take off, the name is the whole file name.
        QTest::newRow("render without extension")
            << C {C::Render {QStringLiteral("b/"), {CanvasBoard {QStringLiteral("R2 plain"), 10, 20, 0}}, std::nullopt}}
            << R"({"bridge":1,"payload":{"base":"b/","boards":[{"file":"R2 plain","height":20,"modified":0,"name":"R2 plain","revision":2,"width":10}],"zoom":null},"type":"canvas.render"})";
        QTest::newRow("set zoom") << C {C::SetZoom {1.25}} << R"({"bridge":1,"payload":{"zoom":1.25},"type":"canvas.setZoom"})";
        QTest::newRow("fit") << C {C::SetZoom {std::nullopt}} << R"({"bridge":1,"payload":{"zoom":null},"type":"canvas.setZoom"})";
        // Whole numbers are written without a decimal point, and 5.5 keeps its fraction.
        QTest::newRow("cover") << C {C::Cover {{QRectF(10, 20, 300, 40), QRectF(0, 0, 5.5, 6)}}}
                               << R"({"bridge":1,"payload":{"rects":[{"height":40,"width":300,"x":10,"y":20},{"height":6,"width":5.5,"x":0,"y":0}]},"type":"canvas.cover"})";
        // Having no tool is written as null, and the ink is sent all the same.
        QTest::newRow("set tool none") << C {C::SetTool {std::nullopt, Ink::green}} << R"({"bridge":1,"payload":{"ink":"green","tool":null},"type":"annotate.setTool"})";
        QTest::newRow("set tool pen") << C {C::SetTool {Tool::pen, Ink::red}} << R"({"bridge":1,"payload":{"ink":"red","tool":"pen"},"type":"annotate.setTool"})";
        // Written as "hand" here, while the page's own event calls the same tool "select"; see the
        // annotate.tool events below.
        QTest::newRow("set tool hand") << C {C::SetTool {Tool::hand, Ink::blue}} << R"({"bridge":1,"payload":{"ink":"blue","tool":"hand"},"type":"annotate.setTool"})";
        QTest::newRow("add note") << C {C::AddNote {Ink::yellow}} << R"({"bridge":1,"payload":{"ink":"yellow"},"type":"annotate.addNote"})";
        QTest::newRow("remove") << C {C::Remove {QStringLiteral("m1")}} << R"({"bridge":1,"payload":{"id":"m1"},"type":"annotate.remove"})";
        // The ids keep the order they were given in and are not sorted.
        QTest::newRow("mark sent") << C {C::MarkSent {{QStringLiteral("b"), QStringLiteral("a")}}} << R"({"bridge":1,"payload":{"ids":["b","a"]},"type":"annotate.markSent"})";
        QTest::newRow("frame") << C {C::Frame {QStringLiteral("r3"), QStringLiteral("Hero.html")}} << R"({"bridge":1,"payload":{"file":"Hero.html","request":"r3"},"type":"annotate.frame"})";
        QTest::newRow("comments")
            << C {C::Comments {{CommentBubble {QStringLiteral("t1"), QStringLiteral("a.html"), 12, 34.5, QStringLiteral("AB"), 2, true, false, QStringLiteral("Ann: hi")}}, true}}
            << R"({"bridge":1,"payload":{"shown":true,"threads":[{"active":false,"count":2,"file":"a.html","id":"t1","initials":"AB","title":"Ann: hi","unread":true,"x":12,"y":34.5}]},"type":"comments.render"})";
        QTest::newRow("reveal") << C {C::RevealComment {QStringLiteral("t9")}} << R"({"bridge":1,"payload":{"id":"t9"},"type":"comments.reveal"})";
        // A command without data still carries a payload, as an empty object.
        QTest::newRow("undo") << C {C::Undo {}} << R"({"bridge":1,"payload":{},"type":"annotate.undo"})";
        QTest::newRow("clear") << C {C::Clear {}} << R"({"bridge":1,"payload":{},"type":"annotate.clear"})";
        QTest::newRow("restore") << C {C::Restore {}} << R"({"bridge":1,"payload":{},"type":"annotate.restore"})";
    }
    void commandsHaveTheirEnvelopes()
    {
        QFETCH(CanvasCommand, command);
        QFETCH(QString, json);
        QCOMPARE(pluginEnvelope::write(command.message()).value_or(QStringLiteral("<none>")), json);
    }

    void anEnvelopeWithANumberThatIsNotFiniteIsNotWritten()
    {
        // JSON has no way to write infinity or NaN, so the envelope is refused as a whole.
        QVERIFY(!pluginEnvelope::write(C {C::SetZoom {std::numeric_limits<double>::infinity()}}.message()));
        // The number sits inside a rectangle inside a list, so the refusal has to reach nested
        // values too.
        QVERIFY(!pluginEnvelope::write(C {C::Cover {{QRectF(0, 0, std::nan(""), 1)}}}.message()));
    }

    // The bridge member must be the number 1 and type must be a string; the payload is the lenient
    // part. The member count is compared only for valid rows, so the 0 in the others has no
    // effect.
    void envelopesFromThePage_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("payloadMembers");
        QTest::newRow("one") << R"({"bridge":1,"type":"x","payload":{"a":1}})" << true << 1;
        QTest::newRow("one point zero") << R"({"bridge":1.0,"type":"x","payload":{"a":1,"b":2}})" << true << 2;
        // A boolean does not pass for the number 1, although many conversions would make it so.
        QTest::newRow("true") << R"({"bridge":true,"type":"x","payload":{}})" << false << 0;
        QTest::newRow("string one") << R"({"bridge":"1","type":"x","payload":{}})" << false << 0;
        QTest::newRow("two") << R"({"bridge":2,"type":"x","payload":{}})" << false << 0;
        QTest::newRow("no bridge") << R"({"type":"x","payload":{}})" << false << 0;
        QTest::newRow("no type") << R"({"bridge":1,"payload":{}})" << false << 0;
        // The payload is missing too, but the "no payload" row shows that this alone is allowed,
        // so the type is what fails here.
        QTest::newRow("type not a string") << R"({"bridge":1,"type":3})" << false << 0;
        QTest::newRow("no payload") << R"({"bridge":1,"type":"x"})" << true << 0;
        // A payload that is not an object counts as empty; the message itself is kept.
        QTest::newRow("payload array") << R"({"bridge":1,"type":"x","payload":[1,2]})" << true << 0;
        // Unknown members beside the three are ignored and do not add to the payload.
        QTest::newRow("other members") << R"({"bridge":1,"type":"x","payload":{"a":1},"extra":5})" << true << 1;
        QTest::newRow("not json") << "bridge 1" << false << 0;
        QTest::newRow("array") << R"([{"bridge":1,"type":"x"}])" << false << 0;
    }
    void envelopesFromThePage()
    {
        QFETCH(QString, json);
        QFETCH(bool, valid);
        QFETCH(int, payloadMembers);
        const auto message = pluginEnvelope::read(json);
        QCOMPARE(message.has_value(), valid);
        if (message) {
            QCOMPARE(message->type, QStringLiteral("x"));
            QCOMPARE(int(message->payload.size()), payloadMembers);
        }
    }

    void eventsAndTheirRules()
    {
        QCOMPARE(decoded(R"({"bridge":1,"type":"ready","payload":{"plugin":"canvas"}})"), (E {E::Ready {QStringLiteral("canvas"), QString()}}));
        QCOMPARE(decoded(R"({"bridge":1,"type":"ready","payload":{"plugin":"canvas","version":"2"}})"), (E {E::Ready {QStringLiteral("canvas"), QStringLiteral("2")}}));
        // An optional member of the wrong type is treated as missing: the number 2 gives an empty
        // version, not "2". The plugin name is required, so the two texts after this one give no
        // event.
        QCOMPARE(decoded(R"({"bridge":1,"type":"ready","payload":{"plugin":"canvas","version":2}})"), (E {E::Ready {QStringLiteral("canvas"), QString()}}));
        QVERIFY(!decoded(R"({"bridge":1,"type":"ready","payload":{}})"));
        QVERIFY(!decoded(R"({"bridge":1,"type":"ready","payload":{"version":"1"}})"));
        QCOMPARE(decoded(R"({"bridge":1,"type":"canvas.shown","payload":{"zoom":0.5}})"), (E {E::Shown {0.5}}));
        QCOMPARE(decoded(R"({"bridge":1,"type":"canvas.zoomed","payload":{"zoom":2}})"), (E {E::Zoomed {2}}));
        QCOMPARE(decoded(R"({"bridge":1,"type":"canvas.fitted","payload":{"zoom":0.25}})"), (E {E::Fitted {0.25}}));
        // The zoom is required and must be a number; neither a string nor a boolean is converted.
        QVERIFY(!decoded(R"({"bridge":1,"type":"canvas.shown","payload":{"zoom":"1"}})"));
        QVERIFY(!decoded(R"({"bridge":1,"type":"canvas.fitted","payload":{"zoom":true}})"));
        QCOMPARE(decoded(R"({"bridge":1,"type":"annotate.tool","payload":{"tool":"select"}})"), (E {E::ToolChosen {Tool::hand}}));
        QCOMPARE(decoded(R"({"bridge":1,"type":"annotate.tool","payload":{"tool":"comment"}})"), (E {E::ToolChosen {Tool::comment}}));
        // An unknown tool refuses the whole event; there is no tool to fall back on.
        QVERIFY(!decoded(R"({"bridge":1,"type":"annotate.tool","payload":{"tool":"laser"}})"));
        QCOMPARE(decoded(R"({"bridge":1,"type":"annotate.framed","payload":{"request":"r1","rect":{"x":1,"y":2,"width":3,"height":4}}})"),
                 (E {E::Framed {QStringLiteral("r1"), QRectF(1, 2, 3, 4)}}));
        // With its height missing the rectangle is dropped, but the event stays. That way the
        // request r1 still gets its answer, one that says there is no frame.
        QCOMPARE(decoded(R"({"bridge":1,"type":"annotate.framed","payload":{"request":"r1","rect":{"x":1,"y":2,"width":3}}})"),
                 (E {E::Framed {QStringLiteral("r1"), std::nullopt}}));
        QCOMPARE(decoded(R"({"bridge":1,"type":"annotate.framed","payload":{"request":"r2","rect":[1,2,3,4]}})"), (E {E::Framed {QStringLiteral("r2"), std::nullopt}}));
        // Without a request id the answer could not be matched to anything, so even a complete
        // rectangle does not save it.
        QVERIFY(!decoded(R"({"bridge":1,"type":"annotate.framed","payload":{"rect":{"x":1,"y":2,"width":3,"height":4}}})"));
        QCOMPARE(decoded(R"({"bridge":1,"type":"comments.open","payload":{"id":"t1"}})"), (E {E::OpenComment {QStringLiteral("t1")}}));
        QVERIFY(!decoded(R"({"bridge":1,"type":"comments.open","payload":{"id":1}})"));
        // The fraction is cut off toward zero: 3.7 gives 3 here, and -2.5 gives -2 in the next
        // text.
        QCOMPARE(decoded(R"({"bridge":1,"type":"canvas.revisionMenu","payload":{"revision":3.7,"x":10,"y":20}})"),
                 (E {E::RevisionMenu {3, QPointF(10, 20)}}));
        QCOMPARE(decoded(R"({"bridge":1,"type":"canvas.revisionMenu","payload":{"revision":-2.5,"x":0,"y":0}})"), (E {E::RevisionMenu {-2, QPointF(0, 0)}}));
        // 1e300 does not fit an int, and converting it directly would be undefined in C++; it is
        // held to the largest int.
        QCOMPARE(decoded(R"({"bridge":1,"type":"canvas.revisionMenu","payload":{"revision":1e300,"x":0,"y":0}})")->as<E::RevisionMenu>()->revision,
                 std::numeric_limits<int>::max());
        QVERIFY(!decoded(R"({"bridge":1,"type":"canvas.revisionMenu","payload":{"revision":3,"x":10}})"));
        // This event has no data, so whatever the payload holds is ignored, and it may be missing.
        QCOMPARE(decoded(R"({"bridge":1,"type":"escape","payload":{"any":[1]}})"), (E {E::Escape {}}));
        QCOMPARE(decoded(R"({"bridge":1,"type":"escape"})"), (E {E::Escape {}}));
        // Type names are matched with their case.
        QVERIFY(!decoded(R"({"bridge":1,"type":"Escape","payload":{}})"));
        // A type the application sends is no event when it comes from the page.
        QVERIFY(!decoded(R"({"bridge":1,"type":"canvas.render","payload":{}})"));
    }

    void marksAndTheirDefaults()
    {
        // The second mark has neither kind nor file and is left out alone; the first is kept.
        const auto two = decoded(R"({"bridge":1,"type":"annotate.marks","payload":{"marks":[{"id":"a","kind":"ink","file":"x.html"},{"id":"b"}]}})");
        Mark first;
        first.id = QStringLiteral("a");
        first.kind = Mark::Kind::ink;
        // A mark without a board name of its own takes the file's name for it.
        first.file = first.board = QStringLiteral("x.html");
        QCOMPARE(two, (E {E::Marks {{first}}}));
        // An entry that is not an object empties the whole list, so the good mark before it is
        // lost as well. An object with members missing, as above, costs only itself.
        QCOMPARE(decoded(R"({"bridge":1,"type":"annotate.marks","payload":{"marks":[{"id":"a","kind":"ink","file":"x"},"s"]}})"), (E {E::Marks {}}));
        // Missing marks, or marks that are not an array, still give an event, with an empty list.
        QCOMPARE(decoded(R"({"bridge":1,"type":"annotate.marks","payload":{}})"), (E {E::Marks {}}));
        QCOMPARE(decoded(R"({"bridge":1,"type":"annotate.marks","payload":{"marks":{"id":"a"}}})"), (E {E::Marks {}}));

        const auto full = decoded(R"({"bridge":1,"type":"annotate.marks","payload":{"marks":[{"id":"c","kind":"comment","file":"R2 · Hero.html",)"
                                R"("board":"Hero","color":"blue","text":"Bigger","n":3.9,"x":-10.5,"y":"7","element":{"tag":"button",)"
                                R"("selector":"#go","width":160.7,"height":60,"text":"Sign in","attributes":["id=go"],"classes":"primary big"}},)"
                                R"({"id":"d","kind":"note","file":"f","color":"purple","element":{"selector":"x"}},)"
                                R"({"id":"e","kind":"note","file":"f","element":{"tag":"p","attributes":["a",1],"width":"9"}},)"
                                R"({"id":"f","kind":"laser","file":"f"}]}})");
        QVERIFY(full);
        // A reference into the decoded event, so full has to stay alive as long as marks is used.
        const auto &marks = full->as<E::Marks>()->marks;
        // Four marks were sent; the last has the unknown kind "laser" and is left out.
        QCOMPARE(marks.size(), size_t(3));
        QCOMPARE(marks[0].kind, Mark::Kind::comment);
        QCOMPARE(marks[0].board, QStringLiteral("Hero"));
        QCOMPARE(marks[0].color, Ink::blue);
        QCOMPARE(marks[0].text, QStringLiteral("Bigger"));
        // Numbers lose their fraction toward zero, 3.9 to 3 and -10.5 to -10, and the string "7"
        // is not read as a number, so y is 0.
        QCOMPARE(marks[0].number, 3);
        QCOMPARE(marks[0].x, -10);
        QCOMPARE(marks[0].y, 0);
        QCOMPARE(marks[0].element,
                 (Element {QStringLiteral("button"), QStringLiteral("#go"), 160, 60, QStringLiteral("Sign in"), {QStringLiteral("id=go")}, QStringLiteral("primary big")}));
        // "purple" is no known ink, so the mark falls back to red and is not dropped.
        QCOMPARE(marks[1].color, Ink::red);
        // An element needs its tag; without one the element is dropped and the mark stays.
        QVERIFY(!marks[1].element);
        // The missing selector is filled with the tag, "p". One entry that is not a string empties
        // the whole attribute list, and the width "9", being a string, gives 0.
        QCOMPARE(marks[2].element, (Element {QStringLiteral("p"), QStringLiteral("p"), 0, 0, QString(), {}, QString()}));
    }

    void bubblesFromThreads()
    {
        CommentAnchor passage;
        passage.value = CommentAnchor::Passage {QStringLiteral("quote"), std::nullopt, std::nullopt, std::nullopt};
        // The 80th character as seen is an e followed by a combining accent, two UTF-16 units. A
        // cut after 80 units would keep the e and lose its accent.
        const QString longText = QString(79, QLatin1Char('a')) + QStringLiteral("e\u0301zzz");
        // The first three must not give a bubble: one is resolved, one is tied to a passage and
        // not to a board, and one has no comments.
        const std::vector<CommentThread> threads {
            threadOf("resolved", onBoard("a.html", 1, 2), QStringLiteral("Ann"), false, QStringLiteral("x"), 1, 0, true),
            threadOf("passage", passage, QStringLiteral("Ann"), false, QStringLiteral("x")),
            threadOf("empty", onBoard("a.html", 1, 2), QStringLiteral("Ann"), false, QStringLiteral("x"), 0),
            threadOf("owner", onBoard("b.html", 10, 20.5), QStringLiteral(" \t"), true, QStringLiteral("Make it blue"), 2, 1),
            threadOf("ann", onBoard("c.html", 3, 4), QStringLiteral("  Ann Lee Moe "), false, longText, 1, 0),
            threadOf("nobody", onBoard("c.html", 0, 0), QString(), false, QStringLiteral("hi"))};
        // "ann" is the id of the open thread, not an author's name.
        const auto bubbles = CommentBubble::bubbles(threads, QStringLiteral("ann"));
        QCOMPARE(bubbles.size(), size_t(3));
        // The author's name is only white space, so the owner is shown as "Owner" with the initial
        // O. One unread comment is enough to set the unread flag.
        QCOMPARE(bubbles[0], (CommentBubble {QStringLiteral("owner"), QStringLiteral("b.html"), 10, 20.5, QStringLiteral("O"), 2, true, false,
                                             QStringLiteral("Owner: Make it blue")}));
        // The outer spaces are trimmed and the first two words count: Ann Lee Moe gives AL.
        QCOMPARE(bubbles[1].initials, QStringLiteral("AL"));
        QVERIFY(bubbles[1].active);
        QVERIFY(!bubbles[1].unread);
        // 80 characters as seen: the accented e is one.
        QCOMPARE(bubbles[1].title, QStringLiteral("Ann Lee Moe: ") + QString(79, QLatin1Char('a')) + QStringLiteral("e\u0301"));
        // Without a name and without being the owner, the author is shown as "Someone".
        QCOMPARE(bubbles[2].title, QStringLiteral("Someone: hi"));
        // With no thread open, the same thread is not active.
        QVERIFY(!CommentBubble::bubbles(threads, std::nullopt)[1].active);
    }

    // A size that cannot be used or is not found gives 1280 by 800, for both sides together.
    void stillSizes_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::newRow("times") << R"(<head><meta name="board" content="1920 × 1080"></head>)" << 1920.0 << 1080.0;
        // Only double quotes are recognised, and the next row shows that name has to come before
        // content.
        QTest::newRow("single quotes") << "<meta name='board' content='1920x1080'>" << 1280.0 << 800.0;
        QTest::newRow("content first") << R"(<meta content="1920x1080" name="board">)" << 1280.0 << 800.0;
        QTest::newRow("small") << R"(<meta name="board" content="5x5">)" << 5.0 << 5.0;
        // One side of 0 makes the whole size unusable, so the 600 is not kept either.
        QTest::newRow("zero") << R"(<meta name="board" content="0x600">)" << 1280.0 << 800.0;
        // Each side is held to 8000 on its own, and neither keeps its proportion to the other.
        QTest::newRow("huge") << R"(<meta name="board" content="90000x12000">)" << 8000.0 << 8000.0;
        QTest::newRow("none") << "<p>hi</p>" << 1280.0 << 800.0;
        // Only the beginning of the text is searched; 9000 spaces push the tag beyond it.
        QTest::newRow("too late") << QString(9000, QLatin1Char(' ')) + R"(<meta name="board" content="10x10">)" << 1280.0 << 800.0;
    }
    void stillSizes()
    {
        QFETCH(QString, html);
        QFETCH(double, width);
        QFETCH(double, height);
        QCOMPARE(boardSize(html), std::make_pair(width, height));
    }
};

QTEST_GUILESS_MAIN(TestCanvasMessages)
#include "test_canvas_messages.moc"
