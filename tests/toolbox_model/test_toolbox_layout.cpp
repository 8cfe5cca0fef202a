// The toolbox layout as a value: its queries, every edit, split and window operation as tables
// of cases (the layout before, the edit, the layout after), its stored forms, and two
// properties over seeded random edit sequences.

#include "LayoutEdits.h"
#include "TestSupport.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <cmath>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Wraps the text in an array because Qt's parser takes only an array or object at the top level;
// any single JSON value can then be given and is taken back out as the first element. A text that
// doesn't parse gives an empty array, and so an undefined value.
QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson("[" + jq(text) + "]").array().first();
}

// Each place's shares added up, absent counted as 1.
std::map<QString, std::pair<size_t, double>> shareTotals(const ToolboxLayout &layout)
{
    // The box count goes with each sum because properties() compares a place only while it has two
    // boxes or more. Counting an absent share as 1 lets a lone box without a share compare with
    // what a split makes of it: main[a,b] totals 1, and main[a]=0.5 N[*b]=0.5 totals 1 as well.
    std::map<QString, std::pair<size_t, double>> out;
    auto total = [](const std::vector<ToolBox> &boxes) {
        double sum = 0;
        for (const ToolBox &b : boxes)
            sum += b.share.value_or(1);
        return sum;
    };
    out[QStringLiteral("main")] = {layout.main.size(), total(layout.main)};
    for (const ToolWindowState &w : layout.windows)
        out[w.id] = {w.boxes.size(), total(w.boxes)};
    return out;
}

} // namespace

// No state passes from one test to the next: each builds its values from text, from literals or
// from a default layout. The tables hold the cases, and the function of the same name without
// "_data" runs once for each row.
class TestToolboxLayout : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a layout, one edit in the words runEdit() reads, the layout expected after it
    // and the answer the edit returns. Both layouts must be in the printer's fixed order, since
    // they are compared as text.
    void edits_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("answer");
        // The answer is left out for edits that return no text. Splits name the new box as
        // place/box, or "-" when refused, and a new window answers with its id.
        auto row = [](const char *name, const char *before, const char *edit, const char *after, const char *answer = "") {
            QTest::newRow(name) << QString::fromUtf8(before) << QString::fromUtf8(edit) << QString::fromUtf8(after)
                                << QString::fromUtf8(answer);
        };
        // Taking a tab out of a box: the shown tab hands the front on.
        row("remove shown middle", "main[a,*b,c]", "boxremove b", "main[a,*c]");
        row("remove last, front elsewhere", "main[a,*b,c]", "boxremove c", "main[a,*b]");
        // The front goes to the next tab if there is one, as in the case of the shown middle tab;
        // here c was the last, so it falls back to b.
        row("remove shown last", "main[a,b,*c]", "boxremove c", "main[a,*b]");
        row("remove only tab", "main[*a]", "boxremove a", "main[]");
        // Without a front the first tab counts as shown. Taking a away therefore writes b as an
        // explicit front, whereas taking the unshown b away in the next case leaves the front
        // unset.
        row("remove first shown, no front", "main[a,b]", "boxremove a", "main[*b]");
        row("remove unshown, no front", "main[a,b]", "boxremove b", "main[a]");
        // A front that is not among the tabs is neither repaired nor cleared by a removal; "!z"
        // stays.
        row("remove stale front stays", "main[a,b,!z]", "boxremove b", "main[a,!z]");
        row("remove missing", "main[a,*b]", "boxremove q", "main[a,*b]");
        row("replace front", "main[a,*b]", "boxreplace b x", "main[a,*x]");
        row("replace other", "main[a,*b]", "boxreplace a x", "main[x,*b]");
        // Box edits by reference: nothing outside the box, no activation, no normalizing.
        row("insert clamps low", "main[a,b]", "insert c main/main -4", "main[*c,a,b]");
        // Index 9 is cut to the end of the two tabs, position 2, just as -4 above becomes 0. The
        // inserted tab also becomes the front.
        row("insert clamps high", "main[a,b]", "insert c main/main 9", "main[a,b,*c]");
        row("insert no box", "main[a,b]", "insert c main/Z 0", "main[a,b]");
        row("reorder keeps front", "main[*a,b,c]", "reorder a main/main 9", "main[b,c,*a]");
        row("reorder not there", "main[a,b]", "reorder q main/main 0", "main[a,b]");
        // The last word names the tab to bring to the front. Without it, as in the next case, the
        // box keeps the front it had.
        row("append with front", "main[*a] w:W x[q]", "append b,c main/main c", "main[a,b,*c] w:W x[q]");
        row("append keeps front", "main[*a]", "append b main/main", "main[*a,b]");
        // Setting the front by reference doesn't check that the box holds the tab, so z is stored
        // and prints as "!z".
        row("front unchecked", "main[a]", "front z main/main", "main[a,!z]");
        row("replace in window", "main[] w:W x[a,*b]", "replace b c W/x", "main[] w:W x[a,*c]");
        // Box edits by reference may leave an empty box behind. The caller has to normalize
        // afterwards, as the "close" step in properties() does.
        row("remove leaves empty box", "main[a] K[b] /row", "remove b main/K", "main[a] K[] /row");
        // Activating.
        row("activate main clears", "main[a] K[b] /row @K w:W x[c] last:W", "activate main/main", "main[a] K[b] /row w:W x[c]");
        // An active first main box is stored as no active box at all, which is why activating
        // main/main prints no "@", while K prints "@K". Activating any main box also clears the
        // last window.
        row("activate other main", "main[a] K[b] /row w:W x[c] last:W", "activate main/K", "main[a] K[b] /row @K w:W x[c]");
        row("activate window box", "main[a] w:W x[b] y[c] /row", "activate W/y", "main[a] w:W x[b] y[c] /row @y last:W");
        row("activate missing", "main[a] K[b] /row @K", "activate main/Z", "main[a] K[b] /row @K");
        // Placing.
        row("place within box", "main[a,b,c]", "place a main/main 2", "main[b,c,*a]");
        row("place low index", "main[a,b]", "place c main/main -3", "main[*c,a,b]");
        row("place high index", "main[a,b]", "place c main/main 99", "main[a,b,*c]");
        row("place no index", "main[a,b]", "place c main/main", "main[a,b,*c]");
        // The target is checked before the tab is taken out: b stays in its window when main has
        // no box Z.
        row("place into no box", "main[a] w:W x[b]", "place b main/Z 0", "main[a] w:W x[b]");
        // Taking b away empties x, so window W goes, and the last window that named it goes too.
        row("place empties window", "main[a] w:W x[b] last:W", "place b main/main", "main[a,*b]");
        row("place into window", "main[a,b]", "place a W/x 0", "main[a,b]");
        // The first main box always ends up with the id "main". K's tabs survive the emptied box,
        // but under that id, so neither K nor an active mark for it remains.
        row("place empties first box", "main[a] K[b] /row", "place a main/K 0", "main[*a,b]");
        // Box main has no front and so shows a. When a leaves, q becomes its explicit front, and
        // the receiving box K becomes active.
        row("place activates", "main[a,q] K[b] /row", "place a main/K 0", "main[*q] K[*a,b] /row @K");
        // Moving beside.
        row("beside after", "main[a,b,c]", "move a c after", "main[b,c,a]");
        // a already stands right before b, so nothing is written, not even a front.
        row("beside before, no change", "main[a,b,c]", "move a b before", "main[a,b,c]");
        // Moving within one box only changes the order: a stays the front although c was moved.
        // Placing by index differs, as "place within box" makes the placed tab the front.
        row("beside keeps front", "main[*a,b,c]", "move c a before", "main[c,*a,b]");
        // Coming from another box, the moved tab does become the front and its new box the active
        // one, and the old box hands its front on to q.
        row("beside from other box", "main[a,q] K[x,b] /row", "move a b before", "main[*q] K[x,*a,b] /row @K");
        row("beside itself", "main[a,b]", "move a a after", "main[a,b]");
        row("beside missing", "main[a,b]", "move a z after", "main[a,b]");
        // Cycling.
        row("cycle forward wraps", "main[a,b,*c]", "cycle main/main 1", "main[*a,b,c]");
        row("cycle back wraps", "main[*a,b,c]", "cycle main/main -1", "main[a,b,*c]");
        row("cycle from first shown", "main[a,b,c]", "cycle main/main 1", "main[a,*b,c]");
        // From index 0 of three tabs, -7 steps land on index 2, since -7 is 2 modulo 3. The C++
        // remainder would be -1, so a step back has to be brought into range.
        row("cycle far", "main[*a,b,c]", "cycle main/main -7", "main[a,b,*c]");
        // With a single tab there is nowhere to go, and no explicit front is written.
        row("cycle one tab", "main[a]", "cycle main/main 1", "main[a]");
        // Cycling changes the front of the box it is given without activating that box, so no "@K"
        // appears.
        row("cycle keeps active", "main[a] K[b,c] /row", "cycle main/K 1", "main[a] K[b,*c] /row");
        // Normalizing.
        row("first empty hands share on", "main[]=0.5 B[b]=0.25 C[c]=0.25 /row @B", "normalize", "main[b]=0.75 C[c]=0.25 /row");
        // An empty box gives its share to the one before it, 0.5 + 0.25 = 0.75. An empty first box
        // has none before it, so in the case above its 0.5 goes to the next, which also takes over
        // the id "main" and with it loses the "@B".
        row("middle empty hands share back", "main[a]=0.5 B[]=0.25 C[c]=0.25 /row", "normalize", "main[a]=0.75 C[c]=0.25 /row");
        // Main keeps one box even when it is empty, while a tool window without tabs is dropped,
        // as "empty window dropped" shows.
        row("lone empty main kept", "main[]", "normalize", "main[]");
        row("two empty keeps second", "main[] B[] /row", "normalize", "main[]");
        // Share and axis mean something only between two boxes, so both go when one is left.
        row("lone box loses share", "main[a]=0.5 B[]=0.5 /column", "normalize", "main[a]");
        row("stale main active", "main[a] @Q", "normalize", "main[a]");
        row("empty window dropped", "main[a] w:W x[] last:W", "normalize", "main[a]");
        // The window loses its empty box, then share, axis and stale active box, but not its
        // frame. Its remaining box keeps the id y: only main's first box is renamed.
        row("window keeps frame", "main[a] w:W x[] y[b]=0.5 /row @x frame:1,2,3,4", "normalize", "main[a] w:W y[b] frame:1,2,3,4");
        row("stale last window", "main[a] last:W", "normalize", "main[a]");
        // Splits.
        row("split off", "main[a,b]", "split b main/main column N", "main[a]=0.5 N[*b]=0.5 /column @N", "main/N");
        // Splitting a box by its only tab would leave the box empty, so it is refused and the
        // layout stays as it was.
        row("split only tab refused", "main[a]", "split a main/main row N", "main[a]", "-");
        // A place has one axis for all its boxes. Main already runs in a row, so a column split is
        // refused even though there is space for another box.
        row("split other axis refused", "main[a]=0.5 K[b]=0.5 /row", "split c main/K column N", "main[a]=0.5 K[b]=0.5 /row", "-");
        // The target's share is halved, 0.5 into 0.25 and 0.25, and the new box goes right after
        // the target rather than at the end. K's share is untouched, so the total stays 1.
        row("split goes after target", "main[a]=0.5 K[b]=0.5 /row", "split c main/main row N",
            "main[a]=0.25 N[*c]=0.25 K[b]=0.5 /row @N", "main/N");
        // Three boxes are the limit of a place.
        row("split three refused", "main[a] K[b] L[c] /row", "split a main/K row N", "main[a] K[b] L[c] /row", "-");
        // First K's 0.5 is halved into 0.25 for K and 0.25 for N. Then the emptied first box hands
        // its 0.5 to K, giving 0.75, and K takes the id "main".
        row("split empties first", "main[a]=0.5 K[b]=0.5 /row", "split a main/K row N", "main[b]=0.75 N[*a]=0.25 /row @N", "main/N");
        // A box without a share splits into 0.5 and 0.5. In a window the split also makes that
        // window the last one.
        row("split in window", "main[q] w:W x[a,b]", "split b W/x row N", "main[q] w:W x[a]=0.5 N[*b]=0.5 /row @N last:W", "W/N");
        row("split no box", "main[a,b]", "split b main/Z row N", "main[a,b]", "-");
        row("split from window into main", "main[a] w:W x[b]", "split b main/main row N", "main[a]=0.5 N[*b]=0.5 /row @N", "main/N");
        // Shares and merging.
        row("shares written", "main[a] K[b] /row", "shares 0.3,0.7 main", "main[a]=0.3 K[b]=0.7 /row");
        // Shares are written only when there is one for each box; two values for three boxes
        // change nothing.
        row("shares count differs", "main[a] K[b] L[c] /row", "shares 0.5,0.5 main", "main[a] K[b] L[c] /row");
        row("shares none for none", "main[a]", "shares none Q", "main[a]");
        row("shares in window", "main[a] w:W x[b] y[c] /row", "shares 0.2,0.8 W", "main[a] w:W x[b]=0.2 y[c]=0.8 /row");
        // The first box keeps its front, and the shares and the axis go with the second box.
        row("merge", "main[a,*b] B[c]=0.5 /row", "merge main", "main[a,*b,c]");
        row("merge one box", "main[a]", "merge main", "main[a]");
        // Tool windows.
        row("new window from window", "main[q] w:W1 x[a] last:W1", "newwindow a W2", "main[q] w:W2 #[*a] last:W2", "W2");
        // Main gives up its only tab and stays as an empty box. The new box gets a random id,
        // printed as "#", so that the expected text can be fixed.
        row("new window from main", "main[*a]", "newwindow a W 1,2,720,560", "main[] w:W #[*a] frame:1,2,720,560 last:W", "W");
        row("new window new tab", "main[a]", "newwindow z W", "main[a] w:W #[*z] last:W", "W");
        // The window's tabs go to the active main box K, in box order. The tab the window was
        // showing, z1 in its active box z, becomes K's front.
        row("close window", "main[m] K[k] /row @K w:W x[x1,y1] z[*z1] @z", "closewindow W", "main[m] K[k,x1,y1,*z1] /row @K");
        // An active box that doesn't exist falls back to the window's first box, so the front
        // taken along is x's q.
        row("close window stale active", "main[m] w:W x[p,*q] y[r] @gone last:W", "closewindow W", "main[m,p,*q,r]");
        row("close missing window", "main[m] w:W x[p]", "closewindow V", "main[m] w:W x[p]");
        // Gathering appends to the first main box even though K is active, and leaves front and
        // active box alone. Closing one window does the opposite on both points.
        row("gather", "main[*m] K[k] /row @K w:W1 x[a] w:W2 y[b,c] last:W2", "gather", "main[*m,a,b,c] K[k] /row @K");
        row("frame stored", "main[] w:W x[a]", "frame W 1,2,3,4", "main[] w:W x[a] frame:1,2,3,4");
        row("frame cleared", "main[] w:W x[a] frame:1,2,3,4", "frame W none", "main[] w:W x[a]");
        row("frame no window", "main[] w:W x[a]", "frame V 1,2,3,4", "main[] w:W x[a]");
    }
    void edits()
    {
        QFETCH(QString, before);
        QFETCH(QString, edit);
        QFETCH(QString, after);
        QFETCH(QString, answer);
        ToolboxLayout layout = layoutNamed(before);
        // Proves the row itself first: if the layout read from "before" doesn't print back the
        // same, the fault lies in the notation or in the order of the row's tokens, not in the
        // edit.
        QCOMPARE(layoutText(layout), before);
        // The edit changes the layout in place; only its answer comes back as text.
        const QString got = runEdit(layout, edit);
        QCOMPARE(layoutText(layout), after);
        QCOMPARE(got, answer);
    }

    void queries()
    {
        // A default layout already has an empty box "main", which is why layoutNamed() clears the
        // boxes before it fills them.
        const ToolboxLayout fresh;
        QCOMPARE(refText(fresh.activeRef()), QStringLiteral("main/main"));
        QVERIFY(!fresh.activeTab());
        QVERIFY(fresh.allTabs().empty() && fresh.mainTabs().empty());

        // Names an active box and a last window that don't exist, so that the queries below have
        // to fall back: the active box to the first main box, the last window to none.
        const ToolboxLayout l = layoutNamed("main[a,b] K[c] /column @Gone w:W1 x[d] w:W2 y[e] z[f,*g] /row @z last:W9");
        QCOMPARE(refText(l.activeRef()), QStringLiteral("main/main"));
        QCOMPARE(refText(l.activeRef(QStringLiteral("W2"))), QStringLiteral("W2/z"));
        QCOMPARE(l.activeTab(QStringLiteral("W2")), std::optional(tabNamed("g")));
        QCOMPARE(refText(l.activeRef(QStringLiteral("Nope"))), QStringLiteral("-"));
        QVERIFY(l.boxes(ToolPlace::inWindow("Nope")).empty());
        // A window that isn't there answers with no boxes and the row axis, the same axis as a
        // place that stores none.
        QCOMPARE(l.axis(ToolPlace::inWindow("Nope")), BoxAxis::row);
        QCOMPARE(l.axis(ToolPlace::inWindow("W1")), BoxAxis::row);
        QCOMPARE(l.axis(ToolPlace::main()), BoxAxis::column);
        QCOMPARE(refText(l.ref(tabNamed("f"))), QStringLiteral("W2/z"));
        QCOMPARE(refText(l.ref(tabNamed("q"))), QStringLiteral("-"));
        QVERIFY(!l.lastWindowId());
        QStringList all;
        for (const ToolTab &t : l.allTabs())
            all << tabWord(t);
        // The order is main's boxes first, then the windows in turn, each box with its tabs as
        // they stand. The sidebar rows are compared with this order in the application's tests.
        QCOMPARE(all, QStringList({"a", "b", "c", "d", "e", "f", "g"}));
        QCOMPARE(l.mainTabs().size(), size_t(3));
        // A front that is not among the tabs doesn't count: the first tab is shown.
        QCOMPARE(boxNamed("k[a,b,!z]").shownTab(), std::optional(tabNamed("a")));
        QVERIFY(!boxNamed("k[]").shownTab());
        QCOMPARE(layoutNamed("main[a] w:W x[b] last:W").lastWindowId(), std::optional<QString>("W"));
    }

    // Tabs and their hashing: equal tabs hash alike; an id never equals no id.
    void tabEquality()
    {
        const ToolTab term {Tool::terminal, QStringLiteral("s")};
        const ToolTab bare {Tool::terminal, std::nullopt};
        QVERIFY(!(term == bare));
        QVERIFY((ToolTab {Tool::canvas, std::nullopt} == ToolTab {Tool::canvas, std::nullopt}));
        // The third tab is built separately but equals the first, so the set keeps two.
        QSet<ToolTab> set {term, bare, ToolTab {Tool::terminal, QStringLiteral("s")}};
        QCOMPARE(set.size(), 2);
        // Unequal values may share a hash in general; these fixed ones must not, which shows that
        // the id takes part in the hash.
        QVERIFY(qHash(term) != qHash(bare));
        QCOMPARE(qHash(BoxRef {ToolPlace::inWindow("w"), "b"}), qHash(BoxRef {ToolPlace::inWindow("w"), "b"}));
        QVERIFY((ToolDropTarget::newWindow(1, 2) == ToolDropTarget::newWindow(1, 2)));
        QVERIFY(!(ToolDropTarget::strip({}, 1) == ToolDropTarget::strip({}, 2)));
        QVERIFY(!(ToolDropTarget::split({}, BoxAxis::row) == ToolDropTarget::split({}, BoxAxis::column)));
    }

    void tabText_data()
    {
        // "decoded" is the text written back, which may differ from the one read, and is empty
        // when nothing could be read. "problem" is then the message, quoting the whole text.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("decoded");
        QTest::addColumn<QString>("problem");
        QTest::newRow("browser") << "browser" << "browser" << "";
        QTest::newRow("empty id dropped") << "canvas:" << "canvas" << "";
        // Only the first colon separates kind from id, so the id here is "a:b".
        QTest::newRow("id with a colon") << "plan:a:b" << "plan:a:b" << "";
        QTest::newRow("two colons") << "terminal::x" << "terminal::x" << "";
        QTest::newRow("leading colon") << ":canvas" << "canvas" << "";
        QTest::newRow("leading colon, no tool") << ":web" << "" << "No tool :web";
        QTest::newRow("empty") << "" << "" << "No tool ";
        QTest::newRow("other case") << "Browser" << "" << "No tool Browser";
        // Read on its own, a tab of an unknown kind is a problem. Inside a stored box the same
        // kind is kept, as the cases in storedForms_data() show.
        QTest::newRow("unknown") << "web:x" << "" << "No tool web:x";
    }
    void tabText()
    {
        QFETCH(QString, text);
        QFETCH(QString, decoded);
        QFETCH(QString, problem);
        DecodeProblem why;
        const auto tab = tabFromJson(text, &why);
        QCOMPARE(tab ? tab->text() : QString(), decoded);
        QCOMPARE(why, problem);
        if (tab) {
            QCOMPARE(toJson(*tab), QJsonValue(decoded));
            // Written text must read back as an equal tab, even where the first reading tidied it:
            // "canvas:" becomes "canvas", which then stays the same.
            QCOMPARE(ToolTab::fromText(toJson(*tab).toString()), tab);
        }
        QVERIFY(!tabFromJson(QJsonValue(3)));
    }

    void canvasIds()
    {
        // A canvas tab without an id stands for the canvas "shared"; tabs of other kinds have no
        // canvas id even when they carry an id.
        QCOMPARE((ToolTab {Tool::canvas, std::nullopt}.canvasId()), std::optional<QString>("shared"));
        QCOMPARE((ToolTab {Tool::canvas, QStringLiteral("c7")}.canvasId()), std::optional<QString>("c7"));
        QVERIFY(!(ToolTab {Tool::browser, QStringLiteral("c7")}.canvasId()));
    }

    void storedForms_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<QString>("problem");
        QTest::newRow("main place") << "place" << "{'main':{}}" << true << "";
        QTest::newRow("window place") << "place" << "{'window':{'_0':'W'}}" << true << "";
        QTest::newRow("both keys") << "place" << "{'main':{},'window':{'_0':'W'}}" << false
                                   << "Invalid number of keys found, expected one.";
        QTest::newRow("no key") << "place" << "{}" << false << "Invalid number of keys found, expected one.";
        QTest::newRow("main not object") << "place" << "{'main':1}" << false << "Expected an object under main.";
        QTest::newRow("window ref") << "ref" << "{'place':{'window':{'_0':'W'}},'box':'b'}" << true << "";
        QTest::newRow("ref without box") << "ref" << "{'place':{'main':{}}}" << false << "Expected a box id.";
        QTest::newRow("box") << "box" << "{'id':'k','tabs':['browser','plan:p'],'front':'plan:p','share':0.25}" << true << "";
        QTest::newRow("box without front, share") << "box" << "{'id':'k','tabs':[]}" << true << "";
        QTest::newRow("box without tabs") << "box" << "{'id':'k'}" << false << "Expected a list of tool tabs.";
        // "w b" is refused while "web" further down is kept as a kind not registered here: unknown
        // kinds are let through only if the text could be one.
        QTest::newRow("box bad tab") << "box" << "{'id':'k','tabs':['w b']}" << false << "No tool w b";
        QTest::newRow("box bad front") << "box" << "{'id':'k','tabs':[],'front':'w b'}" << false << "No tool w b";
        QTest::newRow("box tab not a text") << "box" << "{'id':'k','tabs':[5]}" << false << "Expected a tool tab text.";
        // A kind this build has not registered is kept, at its place, and written back as it was.
        QTest::newRow("box unknown kind") << "box" << "{'id':'k','tabs':['web']}" << true << "";
        QTest::newRow("box unknown front") << "box" << "{'id':'k','tabs':[],'front':'web'}" << true << "";
        // Unknown tabs stand between and after known ones, and one is the front, so this fails if
        // they are dropped, moved to the end or lose the front.
        QTest::newRow("box unknown among known") << "box"
                                                << "{'id':'k','tabs':['browser','web:1','plan:a','web'],'front':'web:1'}" << true << "";
        QTest::newRow("window") << "window"
                                << "{'id':'W','boxes':[{'id':'x','tabs':['browser']},{'id':'y','tabs':['canvas']}],'axis':'column',"
                                   "'active':'y','frame':[1,2,720,560]}"
                                << true << "";
        QTest::newRow("window bad axis") << "window" << "{'id':'W','boxes':[],'axis':'diagonal'}" << false
                                         << "Unreadable value under axis.";
        QTest::newRow("window bad frame") << "window" << "{'id':'W','boxes':[],'frame':['x']}" << false
                                          << "Unreadable value under frame.";
    }
    void storedForms()
    {
        QFETCH(QString, kind);
        QFETCH(QString, stored);
        QFETCH(bool, reads);
        QFETCH(QString, problem);
        const QJsonValue value = json(stored.toUtf8().constData());
        DecodeProblem why;
        std::optional<QJsonObject> again;
        if (kind == QLatin1String("place")) {
            if (const auto p = ToolPlace::fromJson(value, &why))
                again = p->toJson();
        } else if (kind == QLatin1String("ref")) {
            if (const auto r = BoxRef::fromJson(value, &why))
                again = r->toJson();
        } else if (kind == QLatin1String("box")) {
            if (const auto b = ToolBox::fromJson(value, &why))
                again = b->toJson();
        } else if (const auto w = ToolWindowState::fromJson(value, &why)) {
            // Any kind other than the three above is read as a window, so a mistyped kind in a row
            // would end up here.
            again = w->toJson();
        }
        QCOMPARE(again.has_value(), reads);
        // Also holds for values that read: the problem must then still be empty.
        QCOMPARE(why, problem);
        // What reads writes back as it was stored.
        if (again)
            QCOMPARE(*again, value.toObject());
    }

    // Over seeded random sequences of whole-layout edits: no tab is ever held twice, and a
    // place's shares keep their total while it has two boxes or more.
    void properties_data()
    {
        QTest::addColumn<quint32>("seed");
        // The seed is the row's name, so a failing sequence can be run again alone by that name.
        for (quint32 seed : {1u, 2u, 3u, 5u, 8u, 13u, 21u, 34u, 55u, 89u, 144u, 233u})
            QTest::newRow(qPrintable(QString::number(seed))) << seed;
    }
    void properties()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        ToolboxLayout layout;
        // Boxes and windows draw on one counter that goes up even when the edit is refused, so no
        // id is handed out twice in a run.
        int fresh = 0;
        // Few tabs for many steps: the edits soon meet tabs the layout already holds, which is
        // where a tab could come to be held twice.
        const QStringList pool {"a", "b", "c", "d", "e", "f", "g", "h"};
        auto anyTab = [&] { return tabNamed(pool[random.bounded(int(pool.size()))]); };
        // Picks from the boxes there are at this moment. It needs at least one, which holds as
        // long as main keeps its box when emptied. The reference holds ids, so it stays usable
        // after the boxes are rearranged, though it may then name none.
        auto anyRef = [&]() -> BoxRef {
            std::vector<BoxRef> refs;
            for (const ToolBox &b : layout.main)
                refs.push_back({ToolPlace::main(), b.id});
            for (const ToolWindowState &w : layout.windows)
                for (const ToolBox &b : w.boxes)
                    refs.push_back({ToolPlace::inWindow(w.id), b.id});
            return refs[random.bounded(int(refs.size()))];
        };
        for (int step = 0; step < 400; ++step) {
            const auto before = shareTotals(layout);
            const ToolboxLayout was = layout;
            QString what;
            switch (random.bounded(9)) {
            // The index runs from -1 to 3, so it goes below the range and often past the end of a
            // box.
            case 0: layout.place(anyTab(), anyRef(), qsizetype(random.bounded(5)) - 1); what = "place"; break;
            case 1: layout.move(anyTab(), anyTab(), random.bounded(2) == 0); what = "move"; break;
            case 2:
                layout.split(anyTab(), anyRef(), random.bounded(2) ? BoxAxis::row : BoxAxis::column, QStringLiteral("n%1").arg(++fresh));
                what = "split";
                break;
            case 3: layout.moveToNewWindow(anyTab(), QStringLiteral("w%1").arg(++fresh), std::nullopt); what = "new window"; break;
            case 4:
                if (!layout.windows.empty())
                    layout.closeWindow(layout.windows[random.bounded(int(layout.windows.size()))].id);
                what = "close window";
                break;
            case 5: layout.activate(anyRef()); what = "activate"; break;
            // Steps run from -2 to 2, with 0 among them.
            case 6: layout.cycle(anyRef(), int(random.bounded(5)) - 2); what = "cycle"; break;
            case 7:
                // Gathers only about once in 72 steps, one in nine times one in eight; otherwise
                // windows would seldom live long enough to collect several boxes. The label says
                // "gather" even when nothing was done.
                if (random.bounded(8) == 0)
                    layout.gatherWindows();
                what = "gather";
                break;
            case 8: {
                const BoxRef ref = anyRef();
                const ToolBox *box = layout.box(ref);
                if (box && !box->tabs.empty())
                    layout.remove(box->tabs.front(), ref);
                // Needed after remove(), which may leave the box empty: normalizing drops it and
                // hands its share on, so the totals below can be compared.
                layout.normalize();
                what = "close";
                break;
            }
            }
            const auto tabs = layout.allTabs();
            // Equal tabs fall together in the set, so a set smaller than the list means a tab is
            // held twice, in one box or across places.
            QSet<ToolTab> distinct(tabs.begin(), tabs.end());
            if (distinct.size() != qsizetype(tabs.size()))
                QFAIL(qPrintable(QStringLiteral("a tab is held twice after %1: %2 -> %3").arg(what, layoutText(was), layoutText(layout))));
            for (const auto &[place, total] : shareTotals(layout)) {
                const auto it = before.find(place);
                // A place that is new since the step has no earlier total, and one left with a
                // single box has lost its share, so neither can be compared.
                if (it == before.end() || total.first < 2)
                    continue;
                // Allows for rounding when shares are halved and added up. QFAIL leaves the
                // function, so a seed stops at its first broken step with the layouts before and
                // after it.
                if (std::abs(it->second.second - total.second) > 1e-9)
                    QFAIL(qPrintable(QStringLiteral("shares of %1 changed after %2: %3 -> %4")
                                         .arg(place, what, layoutText(was), layoutText(layout))));
            }
        }
    }
};

// Runs with a core application only, without a display. A test that needs widgets belongs in a
// program with QTEST_MAIN.
QTEST_GUILESS_MAIN(TestToolboxLayout)
#include "test_toolbox_layout.moc"
