// The groups' stored toolboxes: the layout a stored state gives and the state a layout writes
// back, every store operation as a table of cases (stored state before, the operation, stored
// state after, and how many writes it made), the open-flag rules, resets, tool windows,
// terminal splits and moving a tab to another group, every stored field's round trip, and
// keeping what the store cannot read or does not work with.

#include "Features/System/Model/SettingsStore.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Model/ToolMoves.h"
#include "LayoutEdits.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using quorvel::test::jq;
using quorvel::test::refNamed;
using quorvel::test::tabNamed;
using quorvel::test::tabTexts;


namespace {

// A text that does not parse, or whose top level is no object, comes back as an empty object and
// not as an error. A mistyped fixture therefore shows up later as a failed comparison, and a
// top-level array needs its own handling, as in unreadableValues.
QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

ToolTab t(const char *text)
{
    // The optional is dereferenced unchecked, so the text must name a registered kind of tab. The
    // callers pass fixed literals that do.
    return *ToolTab::fromText(QString::fromLatin1(text));
}

} // namespace

// Qt Test runs the private slots one by one, and a slot with a matching _data slot once per row.
// State is shared only through the members: each test asks fresh() for its own settings, builds a
// ToolboxStore on them, acts on it, and then reads the stored JSON back through saved(), so that
// both the store's memory and what it wrote are checked.
class TestToolboxStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Owns the settings that the stores under test point to. The next fresh() destroys the
    // previous object, so neither a pointer it returned earlier nor a store built on it may be
    // used after that.
    std::unique_ptr<SettingsStore> m_settings;

    // Without an argument the byte array is null, and the key stays unset, which is the state
    // before anything was ever stored. That is different from storing an empty value.
    SettingsStore *fresh(const QByteArray &stored = {})
    {
        // The new settings object is built before the assignment destroys the old one, and the
        // counter gives it a file of its own (s1.conf, s2.conf and so on), so no values carry over
        // from one test or row to the next.
        m_settings = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("s%1.conf").arg(++m_count)));
        if (!stored.isNull())
            m_settings->setValue(settings::groupBrowsers.key(), stored);
        return m_settings.get();
    }
    // Parses the setting anew on each call, so it shows the value as it is now. With the key unset
    // or its text unreadable the result is an empty object.
    QJsonObject saved() const
    {
        return QJsonDocument::fromJson(m_settings->value(settings::groupBrowsers.key()).toByteArray()).object();
    }
    // Raised before use and not reset between tests, since they share one temporary directory.
    int m_count = 0;

    // Runs one store operation on group "g", written as text: its name, then its arguments.
    static QString run(ToolboxStore &store, const QString &operation)
    {
        // Words are separated by spaces and empty ones are dropped, so an argument can hold no
        // space and cannot be empty.
        const QStringList w = operation.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString op = w.value(0);
        const QString g = QStringLiteral("g");
        // A missing word means no id, which addresses the group's own settings or main boxes.
        // "shares 0.3,0.7" reaches the main boxes, while "shares 0.25,0.75 W" reaches window W.
        auto id = [&](int i) { return w.size() > i ? std::optional(w[i]) : std::nullopt; };
        auto scheme = [&](int i) { return schemeNamed(w.value(i)); };
        auto numberOrNone = [&](int i) { return w.value(i) == QLatin1String("none") ? std::nullopt : std::optional(w.value(i).toDouble()); };
        // Reads a drop target from word i on: "window x y", "split box axis", or "strip box
        // index". Any first word other than window or split is taken as a strip, so its spelling
        // is not checked.
        auto target = [&](int i) {
            if (w.value(i) == QLatin1String("window"))
                return ToolDropTarget::newWindow(w.value(i + 1).toDouble(), w.value(i + 2).toDouble());
            // The axis is dereferenced unchecked, so a row has to name a real one, row or column.
            if (w.value(i) == QLatin1String("split"))
                return ToolDropTarget::split(refNamed(w.value(i + 1)), *axisNamed(w.value(i + 2)));
            return ToolDropTarget::strip(refNamed(w.value(i + 1)), w.value(i + 2).toLongLong());
        };
        // The branches index the words directly, so a row must give the arguments its operation
        // needs. An unknown name ends in qFatal, since otherwise a misspelled row that expects no
        // change would pass without having run anything.
        if (op == QLatin1String("show"))
            store.show(tabNamed(w[1]), g);
        else if (op == QLatin1String("close"))
            store.close(tabNamed(w[1]), g);
        else if (op == QLatin1String("moveTab"))
            store.moveTab(tabNamed(w[1]), w[2].toInt(), g);
        else if (op == QLatin1String("move"))
            store.move(tabNamed(w[1]), tabNamed(w[2]), w[3] == QLatin1String("after"), g);
        else if (op == QLatin1String("drop"))
            store.drop(tabNamed(w[1]), target(2), g, QStringLiteral("NEW"));
        else if (op == QLatin1String("dropMoved"))
            store.dropMoved(tabNamed(w[1]), target(2), g, QStringLiteral("NEW"));
        else if (op == QLatin1String("activate"))
            store.activate(refNamed(w[1]), g);
        else if (op == QLatin1String("cycle"))
            store.cycle(refNamed(w[1]), w[2].toInt(), g);
        else if (op == QLatin1String("frame"))
            store.setFrame(QRectF(w[2].toDouble(), w[3].toDouble(), w[4].toDouble(), w[5].toDouble()), w[1], g);
        else if (op == QLatin1String("shares")) {
            // One number per box, in box order with the first box leading: "0.3,0.7" becomes two
            // shares.
            std::vector<double> shares;
            for (const QString &n : w[1].split(QLatin1Char(',')))
                shares.push_back(n.toDouble());
            store.setShares(shares, id(2), g);
        } else if (op == QLatin1String("closeWindow"))
            store.closeWindow(w[1], g);
        else if (op == QLatin1String("gather"))
            store.gatherWindows(g);
        else if (op == QLatin1String("setOpen"))
            store.setOpen(w[1] == QLatin1String("1"), g);
        else if (op == QLatin1String("setWidth"))
            store.setWidth(w[1].toDouble(), g);
        else if (op == QLatin1String("setURL"))
            store.setURL(w[1] == QLatin1String("none") ? std::nullopt : std::optional(QUrl(w[1])), id(2), g);
        else if (op == QLatin1String("setScheme"))
            store.setScheme(*scheme(1), id(2), g);
        else if (op == QLatin1String("markAgentsTab"))
            store.markAgentsTab(w[1], g);
        else if (op == QLatin1String("isAgentsTab"))
            return store.isAgentsTab(w[1], g) ? QStringLiteral("agents") : QStringLiteral("person");
        else if (op == QLatin1String("writeScheme"))
            store.writeScheme(scheme(1), id(2), g);
        else if (op == QLatin1String("setCanvasZoom"))
            store.setCanvasZoom(numberOrNone(1), id(2), g);
        else if (op == QLatin1String("setCanvasScheme"))
            store.setCanvasScheme(scheme(1), id(2), g);
        else if (op == QLatin1String("setCanvasFolder"))
            store.setCanvasFolder(w[1], g);
        else if (op == QLatin1String("forgetCanvasView"))
            store.forgetCanvasView(w[1], g);
        else if (op == QLatin1String("addSplit"))
            store.addSplit(w[1], w[2], id(3), g);
        else if (op == QLatin1String("removeSplit"))
            return store.removeSplit(w[1], *ToolTab::fromText(w[2]), g).text();
        else if (op == QLatin1String("clearSplits"))
            store.clearSplits(*ToolTab::fromText(w[1]), g);
        else
            qFatal("No such operation: %s", qPrintable(operation));
        // Operations without an answer give a null string, which compares equal to the empty text
        // that rows have as their default answer.
        return {};
    }

private slots:
    void canvasIdsAndNames()
    {
        // A canvas tab without an id still has a canvas id, "shared", so only tabs of another kind
        // answer with nothing.
        QCOMPARE(t("canvas").canvasId(), std::optional<QString>("shared"));
        QCOMPARE(t("canvas:canvas-12").canvasId(), std::optional<QString>("canvas-12"));
        QVERIFY(!t("browser:x").canvasId());
        // The number at the end of the id goes into the name: canvas-12 becomes "Canvas 12".
        // Number 0 and a missing id both give the bare "Canvas".
        QCOMPARE(toolMoves::canvasName(ToolTab {Tool::canvas, QString("canvas-12")}), QStringLiteral("Canvas 12"));
        QCOMPARE(toolMoves::canvasName(ToolTab {Tool::canvas, QString("canvas-0")}), QStringLiteral("Canvas"));
        QCOMPARE(toolMoves::canvasName(ToolTab {Tool::canvas, {}}), QStringLiteral("Canvas"));
        // The key joins group and tab id with a slash. A tab without an id is keyed by the group
        // alone, so the two forms stay distinct.
        QCOMPARE(toolMoves::pageKey("g", QString("t")), QStringLiteral("g/t"));
        QCOMPARE(toolMoves::pageKey("g", std::nullopt), QStringLiteral("g"));
    }

    void layoutOfAStoredState()
    {
        // Open with no tabs listed: one browser without an id.
        auto open = ToolboxStore::State::fromJson(object(jq("{'isOpen':true}")));
        // QVERIFY leaves the test function on failure, which is what makes the dereferences below
        // it valid.
        QVERIFY(open);
        QCOMPARE(tabTexts(open->layout().allTabs()), QStringList({"browser"}));
        // The implied browser is not taken for a stored choice: the box has no front tab recorded.
        QVERIFY(!open->layout().main.front().front);
        // Main boxes, then the windows' boxes.
        auto state = ToolboxStore::State::fromJson(object(jq(
            "{'isOpen':false,'tools':['browser','canvas:c1'],'front':'canvas:c1','firstShare':0.3,"
            "'boxes':[{'id':'k','tabs':['plan:s1'],'share':0.7}],'axis':'column',"
            "'windows':[{'id':'w','boxes':[{'id':'b','tabs':['terminal:s2']},{'id':'b2','tabs':['changes:s3']}],'axis':'row'}]}")));
        QVERIFY(state);
        const ToolboxLayout layout = state->layout();
        QCOMPARE(tabTexts(layout.allTabs()), QStringList({"browser", "canvas:c1", "plan:s1", "terminal:s2", "changes:s3"}));
        QCOMPARE(tabTexts(layout.mainTabs()), QStringList({"browser", "canvas:c1", "plan:s1"}));
        // A box is addressed by its place and its id together, here window w and its second box
        // b2.
        const BoxRef inWindow {ToolPlace::inWindow("w"), "b2"};
        QCOMPARE(layout.ref(t("changes:s3")), std::optional(inWindow));
        QVERIFY(!layout.ref(t("browser:nope")));
        // No active box is stored, so the first main box counts as active, and its front tab
        // canvas:c1 is the answer.
        QCOMPARE(layout.activeTab(), std::optional(t("canvas:c1")));
        // Written back: the first box in the top-level fields, the rest whole.
        ToolboxStore::State written;
        // Starts from a default state, so what is found in the JSON afterwards comes from the
        // layout alone and cannot be left over from the state read above.
        written.setLayout(layout);
        const QJsonObject json = written.toJson();
        QCOMPARE(json.value("tools").toArray(), QJsonArray({"browser", "canvas:c1"}));
        // The first box has no entry of its own under "boxes", so its share goes to firstShare.
        // Together with the 0.7 of box k the shares make up the whole width or height.
        QCOMPARE(json.value("firstShare").toDouble(), 0.3);
        QCOMPARE(json.value("boxes").toArray().first().toObject().value("share").toDouble(), 0.7);
        QCOMPARE(json.value("windows").toArray().size(), 1);
        // A lone box keeps no share; no windows are written as none.
        ToolboxLayout lone;
        // A default layout already has one main box, which is why front() is valid here. The share
        // of 0.5 has no second box to be measured against.
        lone.main.front().share = 0.5;
        written.setLayout(lone);
        QVERIFY(!written.toJson().contains("firstShare"));
        QVERIFY(!written.toJson().contains("boxes"));
        QVERIFY(!written.toJson().contains("windows"));
        QCOMPARE(written.toJson().value("tools").toArray(), QJsonArray());
    }

    // One bad part makes the whole state unreadable. "w b" is no tab because of its space, and a
    // box entry must bring its list of tabs.
    void unreadableStates_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("no isOpen") << jq("{'tools':['browser']}");
        QTest::newRow("no tool") << jq("{'isOpen':true,'tools':['w b']}");
        QTest::newRow("axis") << jq("{'isOpen':true,'axis':'diagonal'}");
        QTest::newRow("box without tabs") << jq("{'isOpen':true,'boxes':[{'id':'k'}]}");
    }
    void unreadableStates()
    {
        QFETCH(QByteArray, json);
        QVERIFY(!ToolboxStore::State::fromJson(object(json)));
    }

    // A tab of a kind this build has not registered does not make its group unreadable: it is
    // kept where it was, shown nowhere, and written back after the group's next change.
    void unknownKindsAreKept()
    {
        // Kinds are matched by exact spelling, so "Browser" with a capital is as unknown as "web".
        // Unknown tabs stand at the start, at the end and as the front of a box, which covers the
        // places where they could get lost.
        SettingsStore *settings = fresh(jq("{'g':{'isOpen':true,'tools':['web:1','plan:p','Browser'],'front':'web:1',"
                                           "'boxes':[{'id':'B','tabs':['plan:q','web'],'front':'web'}],'activeBox':'B'}}"));
        ToolboxStore store(settings);
        QVERIFY(store.unreadable().empty());
        QCOMPARE(tabTexts(store.state("g").layout().allTabs()), QStringList({"plan:p", "plan:q"}));
        // Box B is the active one, so plan:r is added there and not to the first box.
        store.show(tabNamed("plan:r"), "g");
        const QJsonObject g = saved().value("g").toObject();
        // The unknown tabs are back at their old places around plan:p, not collected at one end.
        QCOMPARE(g.value("tools").toArray(), QJsonArray({"web:1", "plan:p", "Browser"}));
        // The first box got no new front tab, so its stored front survives although it names a tab
        // that is not shown.
        QCOMPARE(g.value("front").toString(), QStringLiteral("web:1"));
        QCOMPARE(g.value("boxes").toArray()[0].toObject().value("tabs").toArray(), QJsonArray({"plan:q", "web", "plan:r"}));
        // Here a known tab did come to the front, and it replaces the unknown "web" as the front.
        // The tab "web" itself stays in the list checked above.
        QCOMPARE(g.value("boxes").toArray()[0].toObject().value("front").toString(), QStringLiteral("plan:r"));
        // A new store reads the same.
        ToolboxStore again(settings);
        // Comparing whole states, and not only their shown tabs, also covers the parts kept for
        // unknown kinds.
        QVERIFY(again.state("g") == store.state("g"));
    }

    // What the store does not work with is written back as it was; an unreadable group is kept
    // until its toolbox is changed; nothing changes, nothing is saved.
    void storeKeepsWhatItStores()
    {
        // Three kinds of entry side by side: a readable group with fields beyond its layout, a
        // group without isOpen, and a value that is no object.
        SettingsStore *settings = fresh(jq("{'g':{'isOpen':true,'tools':['browser'],'front':'browser','width':420,'canvasZoom':1.5,"
                                           "'terminalSplits':{'t':['a']}},'bad':{'tools':['browser']},'odd':7}"));
        ToolboxStore store(settings);
        QSignalSpy changes(&store, &ToolboxStore::statesChanged);
        QCOMPARE(tabTexts(store.state("g").layout().allTabs()), QStringList({"browser"}));
        // Asked for an unreadable group, the store answers with a default state, just as for a
        // group it has not heard of.
        QVERIFY(store.state("bad") == ToolboxStore::State());
        // Showing the front tab again changes nothing: nothing is saved.
        const QVariant before = settings->value(settings::groupBrowsers.key());
        // Asking for the tab that is already in front yields an equal state, so no signal is sent
        // and the stored value stays the same.
        store.show(ToolTab {Tool::browser, {}}, "g");
        QCOMPARE(changes.count(), 0);
        QCOMPARE(settings->value(settings::groupBrowsers.key()), before);

        store.show(ToolTab {Tool::plan, QString("s")}, "g");
        // The new tab and its place in front are two changed fields but one change, told once.
        QCOMPARE(changes.count(), 1);
        QJsonObject all = saved();
        QCOMPARE(all.value("g").toObject().value("tools").toArray(), QJsonArray({"browser", "plan:s"}));
        QCOMPARE(all.value("g").toObject().value("front").toString(), QStringLiteral("plan:s"));
        // From here on the fields that showing a tab has no business with are checked: they must
        // survive the rewrite of their own group, and the other entries must too.
        QCOMPARE(all.value("g").toObject().value("width").toInt(), 420);
        QCOMPARE(all.value("g").toObject().value("canvasZoom").toDouble(), 1.5);
        QCOMPARE(all.value("g").toObject().value("terminalSplits").toObject(), object(jq("{'t':['a']}")));
        QCOMPARE(all.value("bad").toObject(), object(jq("{'tools':['browser']}")));
        QCOMPARE(all.value("odd").toInt(), 7);
        // A new store reads it back.
        ToolboxStore again(settings);
        QCOMPARE(tabTexts(again.state("g").layout().allTabs()), QStringList({"browser", "plan:s"}));
        // Closing the last tab closes the toolbox; the person's change replaces the unreadable.
        store.show(ToolTab {Tool::browser, {}}, "bad");
        // The operation starts from the default state, which is closed, and showing a tab opens
        // it. The stored entry had no isOpen before, so this also proves that it was replaced.
        QVERIFY(saved().value("bad").toObject().value("isOpen").toBool());
        store.close(ToolTab {Tool::browser, {}}, "bad");
        QVERIFY(!store.state("bad").isOpen);
        QCOMPARE(saved().value("bad").toObject().value("tools").toArray(), QJsonArray());
    }

    // A value that is no object of states at all is set aside before it is first replaced.
    void unreadableValueIsKept()
    {
        // These bytes are no JSON at all, so there is no single group to keep, only the value as a
        // whole.
        SettingsStore *settings = fresh(QByteArray("not json"));
        ToolboxStore store(settings);
        QVERIFY(store.states().empty());
        // Loading alone does not write the copy. It is made when a change is about to replace the
        // stored value.
        QVERIFY(!settings->contains(settings::groupBrowsersUnreadable.key()));
        store.show(ToolTab {Tool::browser, {}}, "g");
        // The copy holds the exact bytes, while the main key now has a readable object with the
        // new group.
        QCOMPARE(settings->value(settings::groupBrowsersUnreadable.key()).toByteArray(), QByteArray("not json"));
        QVERIFY(saved().value("g").toObject().value("isOpen").toBool());
    }

    void moveBeside()
    {
        ToolboxStore store(fresh());
        // Inside the loop t is the text and hides the helper function of that name, so the tab is
        // made through fromText. The three calls build up the order browser, canvas, terminal.
        for (const char *t : {"browser", "canvas:c", "terminal:t"})
            store.show(*ToolTab::fromText(t), "g");
        // With true the tab lands behind its neighbour: browser leaves the first place and ends up
        // after terminal:t.
        store.move(*ToolTab::fromText("browser"), *ToolTab::fromText("terminal:t"), true, "g");
        QCOMPARE(tabTexts(store.state("g").layout().allTabs()), QStringList({"canvas:c", "terminal:t", "browser"}));
        // Beside its right neighbour, before it: where it was.
        store.move(*ToolTab::fromText("canvas:c"), *ToolTab::fromText("terminal:t"), false, "g");
        QCOMPARE(tabTexts(store.state("g").layout().allTabs()), QStringList({"canvas:c", "terminal:t", "browser"}));
        // From a tool window beside a main tab: it joins the main box and is in front there.
        store.drop(*ToolTab::fromText("terminal:t"), ToolDropTarget::newWindow(100, 900), "g", "w");
        // Checks that the tab really has left for a window, since otherwise the move below would
        // only be a reorder within the main box.
        QCOMPARE(store.state("g").layout().windows.size(), size_t(1));
        store.move(*ToolTab::fromText("terminal:t"), *ToolTab::fromText("canvas:c"), false, "g");
        const ToolboxLayout layout = store.state("g").layout();
        QCOMPARE(tabTexts(layout.allTabs()), QStringList({"terminal:t", "canvas:c", "browser"}));
        // The window lost its only tab and is gone with it; no empty window stays behind.
        QVERIFY(layout.windows.empty());
        QCOMPARE(layout.main.front().front, ToolTab::fromText("terminal:t"));
    }

    void transferBetweenGroups()
    {
        // Group a holds one browser without an id, whose URL and scheme stand at the top level,
        // and one with the id x, whose settings stand under moreBrowsers. Only the latter is
        // moved, so the two sets must not be mixed up.
        ToolboxStore store(fresh(jq("{'a':{'isOpen':true,'tools':['browser','browser:x'],'url':'https://a.example/',"
                                    "'scheme':'dark','moreBrowsers':{'x':{'url':'https://x.example/p','scheme':'light'}}},"
                                    "'b':{'isOpen':false}}")));
        // The last argument is the tab's identity in the target group. Here it stays the same; the
        // table in transfers_data also covers a new one.
        store.transfer(*ToolTab::fromText("browser:x"), "a", "b", *ToolTab::fromText("browser:x"));
        QCOMPARE(tabTexts(store.state("a").layout().allTabs()), QStringList({"browser"}));
        // The entry for x was the only one, so the whole map is absent afterwards, not present and
        // empty.
        QVERIFY(!store.state("a").moreBrowsers);
        QCOMPARE(tabTexts(store.state("b").layout().allTabs()), QStringList({"browser:x"}));
        QVERIFY(store.state("b").isOpen);
        // The settings travel with the tab and are found in group b under the same id.
        QCOMPARE(store.url(QString("x"), "b"), std::optional(QUrl("https://x.example/p")));
        QCOMPARE(store.state("b").moreBrowsers->at("x").scheme, std::optional(BrowserScheme::light));
        // Same group, or a tab the source does not hold: nothing.
        const auto before = store.states();
        store.transfer(*ToolTab::fromText("browser"), "a", "a", *ToolTab::fromText("browser"));
        store.transfer(*ToolTab::fromText("canvas:c"), "a", "b", *ToolTab::fromText("canvas:c"));
        // Compares with a copy of all groups taken before both calls, so a change in either group
        // would be noticed.
        QCOMPARE(store.states(), before);
    }

    // ---- every operation: stored state before, the operation, stored state after ---------------
    void operations_data()
    {
        // Each row gives group "g" as stored JSON, the operation as text for run(), the group
        // afterwards, and the text that run() must return.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("answer");
        // "after" empty: nothing changes, nothing is written, nobody is told.
        auto row = [](const char *name, const char *before, const char *op, const char *after, const char *answer = "") {
            // A null pointer stays a null byte array, which an empty text would not. operations()
            // relies on isNull() to tell "nothing stored" and "nothing changes" from real JSON.
            QTest::newRow(name) << (before ? jq(before) : QByteArray()) << QString::fromUtf8(op)
                                << (after ? jq(after) : QByteArray()) << QString::fromUtf8(answer);
        };
        // A typed null, which reads differently by position: in the "before" place nothing is
        // stored at all, in the "after" place nothing may change.
        const char *none = nullptr;
        // Showing: rule A.
        row("show new plan, no state", none, "show plan:p", "{'isOpen':true,'tools':['plan:p'],'front':'plan:p'}");
        // The tab is found where it already is, so it comes to the front of its box in the window.
        // That box becomes active and the window the last used one, while the closed main toolbox
        // stays closed.
        row("show tab in window", "{'isOpen':false,'tools':['browser'],'windows':[{'id':'W','boxes':[{'id':'x','tabs':['canvas:c','plan:p']}]}]}",
            "show plan:p",
            "{'isOpen':false,'tools':['browser'],'windows':[{'id':'W','boxes':[{'id':'x','tabs':['canvas:c','plan:p'],'front':'plan:p'}],'active':'x'}],'lastWindow':'W'}");
        // The tab is already in front of the active box, so there is nothing left to change.
        row("show front again", "{'isOpen':true,'tools':['browser','plan:p'],'front':'plan:p'}", "show plan:p", none);
        // A new tab goes to the active box K, not to the first box, and becomes the front tab
        // there.
        row("show into active box", "{'isOpen':true,'tools':['browser'],'boxes':[{'id':'K','tabs':['canvas']}],'axis':'row','activeBox':'K'}",
            "show plan:p",
            "{'isOpen':true,'tools':['browser'],'boxes':[{'id':'K','tabs':['canvas','plan:p'],'front':'plan:p'}],'axis':'row','activeBox':'K'}");
        // Before, the browser was only implied by an open state without a list. Showing it writes
        // it down as a tab and as the front.
        row("show makes implicit explicit", "{'isOpen':true}", "show browser", "{'isOpen':true,'tools':['browser'],'front':'browser'}");
        // Closing: rule B, and the closed browser's settings go.
        row("close only tab", "{'isOpen':true,'tools':['browser']}", "close browser", "{'isOpen':false,'tools':[]}");
        // The settings of browser x go with its tab. As no other entry is left, moreBrowsers
        // disappears as well.
        row("close browser with id", "{'isOpen':true,'tools':['browser','browser:x'],'moreBrowsers':{'x':{'url':'https://x.example/'}}}",
            "close browser:x", "{'isOpen':true,'tools':['browser']}");
        // Only the closed tab's entry is removed. The one for y stays, even though no tab y is
        // open.
        row("close keeps other entries", "{'isOpen':true,'tools':['browser:x'],'moreBrowsers':{'x':{},'y':{'scheme':'dark'}}}",
            "close browser:x", "{'isOpen':false,'tools':[],'moreBrowsers':{'y':{'scheme':'dark'}}}");
        // Unlike a browser's settings, a canvas's view outlives its tab, so the zoom of 2 is still
        // there when the canvas is opened again.
        row("close canvas keeps view", "{'isOpen':true,'tools':['browser','canvas:c'],'moreCanvases':{'c':{'zoom':2}}}",
            "close canvas:c", "{'isOpen':true,'tools':['browser'],'moreCanvases':{'c':{'zoom':2}}}");
        // Losing its last tab removes the box, with it the window, and then the lastWindow that
        // named it. The main box still has a tab, so the toolbox stays open.
        row("close in window", "{'isOpen':true,'tools':['browser'],'windows':[{'id':'W','boxes':[{'id':'x','tabs':['plan:p']}]}],'lastWindow':'W'}",
            "close plan:p", "{'isOpen':true,'tools':['browser']}");
        // There is no plan:q to close, yet this counts as a change: writing the layout back drops
        // the empty box K, and with it the axis and the share, which mean nothing for a lone box.
        row("close missing normalizes", "{'isOpen':true,'tools':['browser'],'boxes':[{'id':'K','tabs':[]}],'axis':'row','firstShare':0.5}",
            "close plan:q", "{'isOpen':true,'tools':['browser']}");
        // Reordering.
        row("move first left", "{'isOpen':true,'tools':['browser','plan:p','canvas']}", "moveTab browser -1", none);
        // The target place is held within the list: five to the right of place 0 is cut to the
        // last place, 2. In the same way a step left from the first place stays put, as the row
        // above expects.
        row("move past the end", "{'isOpen':true,'tools':['browser','plan:p','canvas']}", "moveTab browser 5",
            "{'isOpen':true,'tools':['plan:p','canvas','browser']}");
        row("move missing", "{'isOpen':true,'tools':['browser']}", "moveTab plan:q 1", none);
        // Beside: rules A then B.
        row("beside from window opens", "{'isOpen':false,'tools':['browser'],'windows':[{'id':'W','boxes':[{'id':'x','tabs':['plan:p']}]}]}",
            "move plan:p browser after", "{'isOpen':true,'tools':['browser','plan:p'],'front':'plan:p'}");
        // The reverse case: the main box gives away its last tab, so the toolbox closes, and the
        // window's box takes over the front, the active mark and lastWindow.
        row("beside into window closes", "{'isOpen':true,'tools':['plan:p'],'windows':[{'id':'W','boxes':[{'id':'x','tabs':['browser']}]}]}",
            "move plan:p browser before",
            "{'isOpen':false,'tools':[],'windows':[{'id':'W','boxes':[{'id':'x','tabs':['plan:p','browser'],'front':'plan:p'}],'active':'x'}],'lastWindow':'W'}");
        // Drops: rule A, and B for moving drops.
        row("window drop", "{'isOpen':true,'tools':['browser','plan:p']}", "drop plan:p window 100 900",
            "{'isOpen':true,'tools':['browser'],'windows':[{'id':'NEW','boxes':[{'id':'#','tabs':['plan:p'],'front':'plan:p'}],'frame':[100,340,720,560]}],'lastWindow':'NEW'}");
        // A plain drop leaves the toolbox open even with no tab left, and the empty list is
        // written out, because an open state without a list would read as one browser. The frame
        // follows from the drop point 100, 900 and a size of 720 by 560: the top is 900 - 560 =
        // 340.
        row("window drop of last tab", "{'isOpen':true,'tools':['plan:p']}", "drop plan:p window 100 900",
            "{'isOpen':true,'tools':[],'windows':[{'id':'NEW','boxes':[{'id':'#','tabs':['plan:p'],'front':'plan:p'}],'frame':[100,340,720,560]}],'lastWindow':'NEW'}");
        // The same drop by way of dropMoved, which closes the toolbox once its last tab has left.
        // isOpen is the only difference from the row above.
        row("moving window drop of last tab", "{'isOpen':true,'tools':['plan:p']}", "dropMoved plan:p window 100 900",
            "{'isOpen':false,'tools':[],'windows':[{'id':'NEW','boxes':[{'id':'#','tabs':['plan:p'],'front':'plan:p'}],'frame':[100,340,720,560]}],'lastWindow':'NEW'}");
        // Place 0 puts the tab before browser. The target is in the main toolbox, so it opens, and
        // the emptied window goes along with lastWindow.
        row("strip drop from window", "{'isOpen':false,'tools':['browser'],'windows':[{'id':'W','boxes':[{'id':'x','tabs':['plan:p']}]}],'lastWindow':'W'}",
            "drop plan:p strip main/main 0", "{'isOpen':true,'tools':['plan:p','browser'],'front':'plan:p'}");
        // There is no main box Z, so the drop is refused and the tab stays where it was.
        row("strip drop on no box", "{'isOpen':true,'tools':['browser','plan:p']}", "drop plan:p strip main/Z 0", none);
        // The box that is split and the new one get half each, 0.5 and 0.5. The new box is active;
        // its generated id reads as "#" in both places.
        row("split drop", "{'isOpen':true,'tools':['browser','plan:p']}", "drop plan:p split main/main column",
            "{'isOpen':true,'tools':['browser'],'firstShare':0.5,'boxes':[{'id':'#','tabs':['plan:p'],'front':'plan:p','share':0.5}],'axis':'column','activeBox':'#'}");
        // The first box, K and L are already three, and the split leaves the boxes as they are.
        // The drop still opens the closed toolbox, so it is a change and is written.
        row("refused split opens", "{'isOpen':false,'tools':['browser','plan:p'],'boxes':[{'id':'K','tabs':['canvas']},{'id':'L','tabs':['changes:c']}],'axis':'row'}",
            "drop plan:p split main/K row",
            "{'isOpen':true,'tools':['browser','plan:p'],'boxes':[{'id':'K','tabs':['canvas']},{'id':'L','tabs':['changes:c']}],'axis':'row'}");
        // Boxes and windows: rule C where the layout changes.
        row("activate", "{'isOpen':true,'tools':['browser'],'boxes':[{'id':'K','tabs':['canvas']}],'axis':'row'}", "activate main/K",
            "{'isOpen':true,'tools':['browser'],'boxes':[{'id':'K','tabs':['canvas']}],'axis':'row','activeBox':'K'}");
        // The first box is active by default, so making it active removes activeBox instead of
        // storing "main".
        row("activate main", "{'isOpen':true,'tools':['browser'],'boxes':[{'id':'K','tabs':['canvas']}],'axis':'row','activeBox':'K'}",
            "activate main/main", "{'isOpen':true,'tools':['browser'],'boxes':[{'id':'K','tabs':['canvas']}],'axis':'row'}");
        // No front is stored, so cycling starts at the first tab: one step from browser leads to
        // canvas.
        row("cycle", "{'isOpen':true,'tools':['browser','canvas']}", "cycle main/main 1", "{'isOpen':true,'tools':['browser','canvas'],'front':'canvas'}");
        // The stored state had no tool list. Once its layout is written, the list is there and
        // empty, since a closed state without one implies no browser.
        row("frame", "{'isOpen':false,'windows':[{'id':'W','boxes':[{'id':'x','tabs':['plan:p']}]}]}", "frame W 10 20 700 500",
            "{'isOpen':false,'tools':[],'windows':[{'id':'W','boxes':[{'id':'x','tabs':['plan:p']}],'frame':[10,20,700,500]}]}");
        row("frame no window", "{'isOpen':false,'tools':[]}", "frame W 10 20 700 500", none);
        // The first number goes to firstShare and the second into box K, the two places where the
        // shares of main boxes are kept.
        row("main shares", "{'isOpen':true,'tools':['browser'],'boxes':[{'id':'K','tabs':['canvas']}],'axis':'row','firstShare':0.5}",
            "shares 0.3,0.7", "{'isOpen':true,'tools':['browser'],'boxes':[{'id':'K','tabs':['canvas'],'share':0.7}],'axis':'row','firstShare':0.3}");
        // There are two shares for one box. The counts have to match, so nothing is taken over,
        // not even the first number.
        row("shares count differs", "{'isOpen':true,'tools':['browser']}", "shares 0.3,0.7", none);
        // In a window the first box has a full entry, so its share stands there and no firstShare
        // is involved.
        row("window shares", "{'isOpen':false,'tools':[],'windows':[{'id':'W','boxes':[{'id':'x','tabs':['plan:a']},{'id':'y','tabs':['plan:b']}],'axis':'row'}]}",
            "shares 0.25,0.75 W",
            "{'isOpen':false,'tools':[],'windows':[{'id':'W','boxes':[{'id':'x','tabs':['plan:a'],'share':0.25},{'id':'y','tabs':['plan:b'],'share':0.75}],'axis':'row'}]}");
        // Closing a window does not close its tabs. They move to the main box with their order and
        // front tab kept, and the toolbox opens to show them.
        row("close window fills main", "{'isOpen':false,'tools':[],'windows':[{'id':'W','boxes':[{'id':'x','tabs':['plan:p','canvas'],'front':'canvas'}]}],'lastWindow':'W'}",
            "closeWindow W", "{'isOpen':true,'tools':['plan:p','canvas'],'front':'canvas'}");
        row("close missing window", "{'isOpen':true,'tools':['browser']}", "closeWindow W", none);
        // The windows are emptied in stored order, so W1's tab comes before W2's. Neither box had
        // a front tab stored, and none is made up.
        row("gather", "{'isOpen':false,'tools':[],'windows':[{'id':'W1','boxes':[{'id':'x','tabs':['plan:a']}]},{'id':'W2','boxes':[{'id':'y','tabs':['plan:b']}]}]}",
            "gather", "{'isOpen':true,'tools':['plan:a','plan:b']}");
        row("gather nothing", "{'isOpen':false,'tools':[]}", "gather", none);
        // View settings.
        row("open", none, "setOpen 1", "{'isOpen':true}");
        row("open again", "{'isOpen':true}", "setOpen 1", none);
        // A group with no stored state is already closed, so closing it must not create an entry.
        row("close default", none, "setOpen 0", none);
        row("width", "{'isOpen':true}", "setWidth 420", "{'isOpen':true,'width':420}");
        row("url", "{'isOpen':true}", "setURL https://a.example/", "{'isOpen':true,'url':'https://a.example/'}");
        // With an id the setting goes to that browser's entry, which is created even though there
        // is no URL to put into it. No tab x has to be open for this.
        row("url none with id", "{'isOpen':true}", "setURL none x", "{'isOpen':true,'moreBrowsers':{'x':{}}}");
        // System is the default here, so choosing it removes the field. Compare writeScheme below,
        // which stores the word.
        row("scheme system clears", "{'isOpen':true,'scheme':'dark'}", "setScheme system", "{'isOpen':true}");
        // A scheme is only set for a browser the group holds. Without the check, an entry for a
        // tab that does not exist would be left behind.
        row("scheme of unheld tab", "{'isOpen':true}", "setScheme dark x", none);
        row("scheme of held tab", "{'isOpen':true,'tools':['browser:x']}", "setScheme dark x",
            "{'isOpen':true,'tools':['browser:x'],'moreBrowsers':{'x':{'scheme':'dark'}}}");
        // Writes the value as given, so "system" is stored explicitly where setScheme would have
        // cleared it.
        row("write system", "{'isOpen':true}", "writeScheme system", "{'isOpen':true,'scheme':'system'}");
        // The agents' mark: kept with the tab's entry; an entry without it (as older builds
        // stored them) is the person's; another value under its key is carried along.
        row("mark the agents' tab", "{'isOpen':true,'tools':['browser:x'],'moreBrowsers':{'x':{'url':'https://x.example/'}}}",
            "markAgentsTab x", "{'isOpen':true,'tools':['browser:x'],'moreBrowsers':{'x':{'url':'https://x.example/','agents':true}}}");
        row("mark an unheld tab", "{'isOpen':true}", "markAgentsTab x", none);
        // The mark is already there, so setting it once more is no change and causes no write.
        row("mark again", "{'isOpen':true,'tools':['browser:x'],'moreBrowsers':{'x':{'agents':true}}}", "markAgentsTab x", none);
        // Asking is a plain read: besides giving the answer, it must neither write nor send a
        // signal.
        row("marked reads agents", "{'isOpen':true,'tools':['browser:x'],'moreBrowsers':{'x':{'agents':true}}}", "isAgentsTab x", none, "agents");
        row("unmarked reads person", "{'isOpen':true,'tools':['browser:x'],'moreBrowsers':{'x':{'url':'https://x.example/'}}}",
            "isAgentsTab x", none, "person");
        // The tab is open but has no entry under moreBrowsers, which must read as unmarked and not
        // fail.
        row("no entry reads person", "{'isOpen':true,'tools':['browser:x']}", "isAgentsTab x", none, "person");
        // The text 'yes' is not the true that marks a tab, but an unrelated change to the same
        // entry must still write it back as it was.
        row("other mark value kept", "{'isOpen':true,'tools':['browser:x'],'moreBrowsers':{'x':{'agents':'yes'}}}", "setScheme dark x",
            "{'isOpen':true,'tools':['browser:x'],'moreBrowsers':{'x':{'agents':'yes','scheme':'dark'}}}");
        row("other mark value reads person", "{'isOpen':true,'tools':['browser:x'],'moreBrowsers':{'x':{'agents':'yes'}}}", "isAgentsTab x",
            none, "person");
        // The mark lives in the browser's entry, so it goes when closing removes that entry. A
        // later tab with the same id starts unmarked.
        row("closing forgets the mark", "{'isOpen':true,'tools':['browser','browser:x'],'moreBrowsers':{'x':{'agents':true}}}",
            "close browser:x", "{'isOpen':true,'tools':['browser']}");
        row("zoom with id", "{'isOpen':true}", "setCanvasZoom 1.5 c", "{'isOpen':true,'moreCanvases':{'c':{'zoom':1.5}}}");
        // Clearing the zoom removes the value but leaves an empty entry for c, whereas forgetting
        // the view, a few rows below, removes the entry and leaves the empty map.
        row("zoom cleared keeps entry", "{'isOpen':true,'moreCanvases':{'c':{'zoom':1.5}}}", "setCanvasZoom none c",
            "{'isOpen':true,'moreCanvases':{'c':{}}}");
        row("canvas scheme", "{'isOpen':true}", "setCanvasScheme light", "{'isOpen':true,'canvasScheme':'light'}");
        row("canvas folder", "{'isOpen':true}", "setCanvasFolder /tmp/c", "{'isOpen':true,'canvasFolder':'/tmp/c'}");
        row("forget canvas view", "{'isOpen':true,'moreCanvases':{'c':{'zoom':1.5}}}", "forgetCanvasView c",
            "{'isOpen':true,'moreCanvases':{}}");
        // Terminal splits.
        row("split first", "{'isOpen':true,'terminalSplits':{'t':['s2']}}", "addSplit s3 t t", "{'isOpen':true,'terminalSplits':{'t':['s3','s2']}}");
        // The words are the new session, the tab's session and the split to follow: s4 is put
        // behind s2. In the row above the one to follow is the tab's own session t, which puts the
        // new split first.
        row("split after", "{'isOpen':true,'terminalSplits':{'t':['s3','s2']}}", "addSplit s4 t s2",
            "{'isOpen':true,'terminalSplits':{'t':['s3','s2','s4']}}");
        // When the split to follow is not in the list, the new one goes to the end and is not
        // lost.
        row("split after unknown", "{'isOpen':true,'terminalSplits':{'t':['s2']}}", "addSplit s5 t zz", "{'isOpen':true,'terminalSplits':{'t':['s2','s5']}}");
        row("split twice", "{'isOpen':true,'terminalSplits':{'t':['s2']}}", "addSplit s2 t", none);
        // A session cannot be a split of its own tab, since it would then appear twice in the same
        // place.
        row("split itself", "{'isOpen':true,'terminalSplits':{'t':['s2']}}", "addSplit t t", none);
        row("split into none", "{'isOpen':true}", "addSplit s2 t", "{'isOpen':true,'terminalSplits':{'t':['s2']}}");
        // The answer names the tab that goes on holding the remaining sessions. Taking out a mere
        // split leaves that tab the same.
        row("unsplit", "{'isOpen':true,'terminalSplits':{'t':['s2','s3']}}", "removeSplit s3 terminal:t", "{'isOpen':true,'terminalSplits':{'t':['s2']}}",
            "terminal:t");
        // With its last split gone, t loses its list, and the map, now empty, is left out of the
        // JSON.
        row("unsplit last", "{'isOpen':true,'terminalSplits':{'t':['s2']}}", "removeSplit s2 terminal:t", "{'isOpen':true}", "terminal:t");
        row("unsplit keeps others", "{'isOpen':true,'terminalSplits':{'t':['s2'],'u':['s9']}}", "removeSplit s2 terminal:t",
            "{'isOpen':true,'terminalSplits':{'u':['s9']}}", "terminal:t");
        // Here the tab's own session leaves. The first split s2 takes over: the tab becomes
        // terminal:s2 in the same place, the front follows it, and the remaining split s3 is now
        // listed under s2.
        row("own session hands over", "{'isOpen':true,'tools':['browser','terminal:t'],'front':'terminal:t','terminalSplits':{'t':['s2','s3']}}",
            "removeSplit t terminal:t", "{'isOpen':true,'tools':['browser','terminal:s2'],'front':'terminal:s2','terminalSplits':{'s2':['s3']}}",
            "terminal:s2");
        // After the handover nobody is left to be listed under s2, so no splits are stored at all.
        row("own session, one split", "{'isOpen':true,'tools':['terminal:t'],'terminalSplits':{'t':['s2']}}", "removeSplit t terminal:t",
            "{'isOpen':true,'tools':['terminal:s2']}", "terminal:s2");
        // No split can take over, so the state stays untouched and the answer is the tab it was
        // asked about.
        row("own session, no splits", "{'isOpen':true,'tools':['terminal:t']}", "removeSplit t terminal:t", none, "terminal:t");
        // The session taking over already has a tab. Renaming terminal:t would make a duplicate,
        // so the tab list stays as it is and only the remaining splits move to s2.
        row("own session, taker shown", "{'isOpen':true,'tools':['terminal:t','terminal:s2'],'terminalSplits':{'t':['s2','s3']}}",
            "removeSplit t terminal:t", "{'isOpen':true,'tools':['terminal:t','terminal:s2'],'terminalSplits':{'s2':['s3']}}", "terminal:s2");
        // The id t matches a stored list, but splits belong to terminal tabs only, so a browser
        // tab with that id changes nothing.
        row("unsplit not a terminal", "{'isOpen':true,'terminalSplits':{'t':['s2']}}", "removeSplit s2 browser:t", none, "browser:t");
        row("forget splits", "{'isOpen':true,'terminalSplits':{'t':['s2']}}", "clearSplits terminal:t", "{'isOpen':true}");
        row("forget splits of none", "{'isOpen':true,'terminalSplits':{'t':['s2']}}", "clearSplits terminal:u", none);
    }
    void operations()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, operation);
        QFETCH(QByteArray, after);
        QFETCH(QString, answer);
        // A second group is stored next to "g" to show that the operation leaves it alone. A row
        // without a state before passes a null array, so the key is not set at all.
        SettingsStore *settings = fresh(before.isNull() ? QByteArray() : "{\"g\":" + before + ",\"other\":{\"isOpen\":true}}");
        ToolboxStore store(settings);
        // Both spies are set up after the store has loaded, so they count only what the operation
        // itself causes.
        QSignalSpy told(&store, &ToolboxStore::statesChanged);
        QSignalSpy written(settings, &SettingsStore::valueChanged);
        const QString got = run(store, operation);
        QCOMPARE(got, answer);
        // A null "after" demands silence on both sides: no signal to listeners and no write to the
        // settings. There is then no new state to compare.
        if (after.isNull()) {
            QCOMPARE(told.count(), 0);
            QCOMPARE(written.count(), 0);
            return;
        }
        QCOMPARE(told.count(), 1);
        // One operation is one write, however many fields it touches, so no half-done state
        // reaches the settings.
        QCOMPARE(written.count(), 1);
        // Fresh box ids read as "#", the new window's id as NEW.
        static const QRegularExpression uuid(QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"));
        QString text = QString::fromUtf8(QJsonDocument(saved().value("g").toObject()).toJson(QJsonDocument::Compact));
        // Generated ids differ from run to run, so they are replaced in the text before comparing.
        // All become the same "#", wherever they stand: as a box's id or as activeBox.
        text.replace(uuid, QStringLiteral("#"));
        // Parsed objects are compared, so the order of keys does not matter, but a missing or an
        // extra field makes the row fail.
        QCOMPARE(QJsonDocument::fromJson(text.toUtf8()).object(), object(after));
        // The other group is written back as it was.
        if (!before.isNull())
            QCOMPARE(saved().value("other").toObject(), object(jq("{'isOpen':true}")));
    }

    // Every group back into one closed box, one write per group that changed.
    void resetting()
    {
        // Only g has something to reset. Group h is closed with a single box already, and bad
        // cannot be read.
        SettingsStore *settings = fresh(jq(
            "{'g':{'isOpen':true,'tools':['plan:a'],'boxes':[{'id':'k','tabs':['plan:b'],'share':0.5}],'firstShare':0.5,'axis':'row',"
            "'activeBox':'k','windows':[{'id':'W','boxes':[{'id':'x','tabs':['plan:c']}]}],'lastWindow':'W','width':300},"
            "'h':{'isOpen':false,'tools':['browser']},'bad':{'tools':7}}"));
        ToolboxStore store(settings);
        QSignalSpy written(settings, &SettingsStore::valueChanged);
        store.resetLayouts();
        QCOMPARE(written.count(), 1);
        // The window's plan:c joins the first box ahead of plan:b from box k. Shares, axis, active
        // box and windows are gone, while the width, which is no part of the layout, stays.
        QCOMPARE(saved().value("g").toObject(), object(jq("{'isOpen':false,'tools':['plan:a','plan:c','plan:b'],'front':'plan:a','width':300}")));
        QCOMPARE(saved().value("h").toObject(), object(jq("{'isOpen':false,'tools':['browser']}")));
        QCOMPARE(saved().value("bad").toObject(), object(jq("{'tools':7}")));
        // A second reset finds everything in place, so the count of writes stays at 1.
        store.resetLayouts();
        QCOMPARE(written.count(), 1);
    }

    void listingWindows()
    {
        // Group b is stored before a, and c has no windows. The list expected below is ordered by
        // group, and by stored order within a group.
        ToolboxStore store(fresh(jq("{'b':{'isOpen':false,'windows':[{'id':'w1','boxes':[{'id':'x','tabs':['plan:p']}]},"
                                    "{'id':'w2','boxes':[{'id':'y','tabs':['plan:q']}]}]},"
                                    "'a':{'isOpen':false,'windows':[{'id':'w3','boxes':[{'id':'z','tabs':['plan:r']}]}]},'c':{'isOpen':true}}")));
        const std::vector<ToolWindowRef> want {{"a", "w3"}, {"b", "w1"}, {"b", "w2"}};
        QCOMPARE(store.allToolWindows(), want);
        QCOMPARE(toJson(ToolWindowRef {"g", "w"}), object(jq("{'group':'g','id':'w'}")));
        QCOMPARE(windowRefFromJson(object(jq("{'id':'w','group':'g'}"))), std::optional(ToolWindowRef {"g", "w"}));
        // A reference needs both parts; one without a window id is refused, not filled in.
        QVERIFY(!windowRefFromJson(object(jq("{'group':'g'}"))));
    }

    void transfers_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("tab");
        // The tab's identity in the target group, which may differ from the one it had in the
        // source.
        QTest::addColumn<QString>("as");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QByteArray>("source");
        // A null value here means that the transfer must write nothing.
        QTest::addColumn<QByteArray>("target");
        // The source has no scheme stored, so the target's entry must have none either, instead of
        // an explicit "system".
        QTest::newRow("system scheme stays absent")
            << jq("{'a':{'isOpen':true,'tools':['browser','browser:x'],'moreBrowsers':{'x':{'url':'https://x.example/'}}},'b':{'isOpen':false}}")
            << "browser:x" << "browser:x" << "b" << jq("{'isOpen':true,'tools':['browser']}")
            << jq("{'isOpen':true,'tools':['browser:x'],'front':'browser:x','moreBrowsers':{'x':{'url':'https://x.example/'}}}");
        // The browser without an id keeps its settings at the top level, so they are copied into
        // an entry for n in the target. The source's own URL and scheme stay for its next such
        // browser.
        QTest::newRow("dark arrives dark")
            << jq("{'a':{'isOpen':true,'tools':['browser','plan:p'],'url':'https://a.example/','scheme':'dark'},'b':{'isOpen':true,'tools':['browser']}}")
            << "browser" << "browser:n" << "b"
            << jq("{'isOpen':true,'tools':['plan:p'],'front':'plan:p','url':'https://a.example/','scheme':'dark'}")
            << jq("{'isOpen':true,'tools':['browser','browser:n'],'front':'browser:n','moreBrowsers':{'n':{'url':'https://a.example/','scheme':'dark'}}}");
        // Group b is not stored yet and is created by the transfer. A browser without settings
        // still arrives with an entry, an empty one.
        QTest::newRow("only tab closes source, opens target")
            << jq("{'a':{'isOpen':true,'tools':['browser:x']}}") << "browser:x" << "browser:x" << "b"
            << jq("{'isOpen':false,'tools':[]}") << jq("{'isOpen':true,'tools':['browser:x'],'front':'browser:x','moreBrowsers':{'x':{}}}");
        // The view leaves with the canvas. The source keeps moreCanvases as an empty map, where an
        // emptied moreBrowsers would be dropped.
        QTest::newRow("canvas with its view")
            << jq("{'a':{'isOpen':true,'tools':['browser','canvas:c'],'moreCanvases':{'c':{'zoom':2,'scheme':'light'}}}}") << "canvas:c"
            << "canvas:c" << "b" << jq("{'isOpen':true,'tools':['browser'],'moreCanvases':{}}")
            << jq("{'isOpen':true,'tools':['canvas:c'],'front':'canvas:c','moreCanvases':{'c':{'zoom':2,'scheme':'light'}}}");
        // The source was closed and stays so. Its window and lastWindow disappear with the only
        // tab, and the target opens in its main box.
        QTest::newRow("from a tool window")
            << jq("{'a':{'isOpen':false,'tools':[],'windows':[{'id':'W','boxes':[{'id':'x','tabs':['browser:x']}]}],'lastWindow':'W'}}")
            << "browser:x" << "browser:x" << "b" << jq("{'isOpen':false,'tools':[]}")
            << jq("{'isOpen':true,'tools':['browser:x'],'front':'browser:x','moreBrowsers':{'x':{}}}");
        QTest::newRow("the agents' mark goes with the tab")
            << jq("{'a':{'isOpen':true,'tools':['browser','browser:x'],'moreBrowsers':{'x':{'url':'https://x.example/','agents':true}}}}")
            << "browser:x" << "browser:x" << "b" << jq("{'isOpen':true,'tools':['browser']}")
            << jq("{'isOpen':true,'tools':['browser:x'],'front':'browser:x','moreBrowsers':{'x':{'url':'https://x.example/','agents':true}}}");
        QTest::newRow("same group") << jq("{'a':{'isOpen':true,'tools':['browser:x']}}") << "browser:x" << "browser:x" << "a"
                                    << jq("{'isOpen':true,'tools':['browser:x']}") << QByteArray();
        QTest::newRow("not held") << jq("{'a':{'isOpen':true,'tools':['browser']}}") << "canvas:c" << "canvas:c" << "b"
                                  << jq("{'isOpen':true,'tools':['browser']}") << QByteArray();
    }
    void transfers()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, tab);
        QFETCH(QString, as);
        QFETCH(QString, to);
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, target);
        SettingsStore *settings = fresh(stored);
        ToolboxStore store(settings);
        QSignalSpy written(settings, &SettingsStore::valueChanged);
        store.transfer(*ToolTab::fromText(tab), "a", to, *ToolTab::fromText(as));
        // Without a write the stored value is still the fixture, so there is nothing to compare.
        if (target.isNull()) {
            QCOMPARE(written.count(), 0);
            return;
        }
        QCOMPARE(saved().value("a").toObject(), object(source));
        QCOMPARE(saved().value(to).toObject(), object(target));
    }

    // Every stored field, and what the store does not know at every level, comes back as written.
    void everyFieldRoundTrips()
    {
        // Holds ids that themselves contain colons ('plan:p:1', 'terminal::t' with the id ':t'),
        // so only the first colon may end the kind. The fields 'pinned', 'grid' and 'future' are
        // ones the store does not know, inside entries and at the top.
        const QByteArray full = jq(
            "{'isOpen':true,'tools':['browser','canvas','plan:p:1','terminal::t','changes:c','browser:x'],'front':'plan:p:1',"
            "'url':'https://a.example/path?q=1%202#top','width':412.5,'scheme':'dark',"
            "'moreBrowsers':{'x':{'url':'https://x.example/','scheme':'light','pinned':true},'y':{}},"
            "'canvasFolder':'/home/ada/canvases','canvasZoom':1.25,'canvasScheme':'system',"
            "'moreCanvases':{'canvas-2':{'zoom':0.5,'scheme':'dark','grid':[1,2]},'canvas-3':{}},"
            "'boxes':[{'id':'K','tabs':['canvas:canvas-2'],'front':'canvas:canvas-2','share':0.6}],'axis':'column','activeBox':'K',"
            "'windows':[{'id':'W','boxes':[{'id':'x','tabs':['canvas:canvas-3']},{'id':'y','tabs':['changes:d'],'share':0.5}],"
            "'axis':'row','active':'y','frame':[10,20.5,720,560]}],'lastWindow':'W','firstShare':0.4,"
            "'terminalSplits':{':t':['s2','s3']},'future':{'nested':[1,'two']}}");
        const QJsonObject written = object(full);
        DecodeProblem why;
        const auto state = ToolboxStore::State::fromJson(written, &why);
        // Prints the decoding problem when the fixture is refused, which a plain QVERIFY would
        // leave out.
        QVERIFY2(state, qPrintable(why));
        QCOMPARE(state->toJson(), written);
        // The comparison above would also hold if a known field were merely carried along unread.
        // These checks show that the fields arrive as typed values.
        QCOMPARE(state->width, std::optional(412.5));
        QCOMPARE(state->scheme, std::optional(BrowserScheme::dark));
        QCOMPARE(state->canvasScheme, std::optional(BrowserScheme::system));
        QCOMPARE(state->axis, std::optional(BoxAxis::column));
        QCOMPARE(state->moreCanvases->at("canvas-2").zoom, std::optional(0.5));
        QCOMPARE(state->terminalSplits->at(":t"), QStringList({"s2", "s3"}));
        // Only the unknown field of the top level is kept here. Those inside browser and canvas
        // entries stay with their entries and must not turn up in this list.
        QCOMPARE(state->rest.keys(), QStringList({"future"}));
        QCOMPARE(ToolboxStore::State().toJson(), object(jq("{'isOpen':false}")));

        // Through the settings file and a new store, after a change of another group.
        SettingsStore *settings = fresh("{\"g\":" + full + "}");
        {
            // The scope ends the first store before the file is read again, so the second one can
            // rely on nothing but what was written.
            ToolboxStore store(settings);
            store.show(tabNamed("plan:q"), "h");
        }
        // The settings may hold changes back in memory. Without this the second object, which
        // opens the same file, could read it before they arrive.
        settings->sync();
        SettingsStore again(settings->path());
        ToolboxStore reread(&again);
        QVERIFY(reread.state("g") == *state);
        QCOMPARE(QJsonDocument::fromJson(again.value(settings::groupBrowsers.key()).toByteArray()).object().value("g").toObject(), written);
    }

    void unreadableValues_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("problem");
        // The texts are compared word for word, so a change of wording in the decoder has to be
        // made here as well.
        QTest::newRow("no isOpen") << jq("{'tools':['browser']}") << "No value associated with key isOpen.";
        // A number is not accepted as a truth value. It gives the same message as a missing key.
        QTest::newRow("isOpen not bool") << jq("{'isOpen':1}") << "No value associated with key isOpen.";
        QTest::newRow("no tool") << jq("{'isOpen':true,'tools':['w b']}") << "No tool w b";
        QTest::newRow("front no tool") << jq("{'isOpen':true,'front':'Brow ser'}") << "No tool Brow ser";
        QTest::newRow("scheme") << jq("{'isOpen':true,'scheme':'sepia'}") << "Cannot initialize BrowserScheme from invalid value sepia";
        // A bad value deep inside one browser's entry makes the whole state unreadable, just like
        // one at the top level.
        QTest::newRow("entry scheme") << jq("{'isOpen':true,'moreBrowsers':{'x':{'scheme':'blue'}}}")
                                      << "Cannot initialize BrowserScheme from invalid value blue";
        QTest::newRow("axis") << jq("{'isOpen':true,'axis':'diagonal'}") << "Cannot initialize BoxAxis from invalid value diagonal";
        QTest::newRow("url") << jq("{'isOpen':true,'url':'http://exa mple.com/'}") << "Invalid URL string.";
        QTest::newRow("width text") << jq("{'isOpen':true,'width':'wide'}") << "Unreadable value under width.";
        QTest::newRow("box without tabs") << jq("{'isOpen':true,'boxes':[{'id':'k'}]}") << "Expected a list of tool tabs.";
        QTest::newRow("splits not texts") << jq("{'isOpen':true,'terminalSplits':{'t':[1]}}") << "Unreadable value under terminalSplits.";
        QTest::newRow("not an object") << jq("[1]") << "Expected a toolbox state object.";
    }
    void unreadableValues()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, problem);
        DecodeProblem why;
        // object() turns an array into an empty object, which would then be refused for its
        // missing isOpen. The array is therefore passed on as it is, to reach the check for a
        // value that is no object.
        QVERIFY(!ToolboxStore::State::fromJson(QJsonDocument::fromJson(json).isArray() ? QJsonValue(QJsonDocument::fromJson(json).array())
                                                                                        : QJsonValue(object(json)),
                                               &why));
        QCOMPARE(why, problem);
    }

    // One group that cannot be read: the others load, and after an edit of another group it is
    // still on disk exactly as it was.
    void oneUnreadableGroup()
    {
        // The width is readable on its own, but must not be rescued from a state whose tab list is
        // not.
        const QByteArray bad = jq("{'isOpen':true,'tools':['w b'],'width':3}");
        SettingsStore *settings = fresh("{\"bad\":" + bad + ",\"g\":" + jq("{'isOpen':true,'tools':['plan:p']}") + ",\"odd\":7}");
        ToolboxStore store(settings);
        QCOMPARE(store.states().size(), size_t(1));
        // Counts the group bad and the number under odd; both are entries that did not become
        // states.
        QCOMPARE(store.unreadable().size(), size_t(2));
        QVERIFY(store.state("bad") == ToolboxStore::State());
        store.show(tabNamed("plan:q"), "g");
        QCOMPARE(saved().value("bad").toObject(), object(bad));
        QCOMPARE(saved().value("odd"), QJsonValue(7));
        QCOMPARE(saved().value("g").toObject().value("tools").toArray(), QJsonArray({"plan:p", "plan:q"}));
        // A change of that group gives its unreadable state way.
        store.setWidth(500, "bad");
        // The change starts from a default state, so isOpen is false and only the new width is
        // there. Neither the old tab list nor its width of 3 comes back.
        QCOMPARE(saved().value("bad").toObject(), object(jq("{'isOpen':false,'width':500}")));
    }

    // Without defaults the store works in memory and touches no settings.
    void inMemory()
    {
        // These settings are not given to the store. They stand by to show that it writes to no
        // settings behind the caller's back.
        SettingsStore *settings = fresh(jq("{'g':{'isOpen':true}}"));
        ToolboxStore store(nullptr);
        QVERIFY(store.states().empty());
        QSignalSpy written(settings, &SettingsStore::valueChanged);
        QSignalSpy told(&store, &ToolboxStore::statesChanged);
        store.show(tabNamed("plan:p"), "g");
        // Listeners are told as usual; only the saving is left out.
        QCOMPARE(told.count(), 1);
        QCOMPARE(written.count(), 0);
        QCOMPARE(saved(), object(jq("{'g':{'isOpen':true}}")));
    }

    // A change to one group rewrites the stored entries of all groups, unchanged.
    void oneChangeRewritesAll()
    {
        SettingsStore *settings = fresh(jq("{'a':{'isOpen':true,'tools':['plan:p'],'width':250},'b':{'isOpen':false,'canvasZoom':2}}"));
        ToolboxStore store(settings);
        QSignalSpy written(settings, &SettingsStore::valueChanged);
        // The edit does nothing, so the layout is equal to the one before and no write follows.
        store.setLayout("a", [](ToolboxLayout &) {});
        QCOMPARE(written.count(), 0);
        // This edit does act, but the box has a single tab, so one step round leads back to it.
        // What counts is the resulting state, not that an edit was run.
        store.setLayout("a", [](ToolboxLayout &l) { l.cycle(BoxRef {ToolPlace::main(), "main"}, 1); });
        QCOMPARE(written.count(), 0);
        store.show(tabNamed("plan:q"), "a");
        QCOMPARE(written.count(), 1);
        QCOMPARE(saved().value("b").toObject(), object(jq("{'isOpen':false,'canvasZoom':2}")));
    }

    void refusals()
    {
        // The second argument says whether a session is drawing. It matters for canvases only, so
        // a browser may move even when it is true.
        QVERIFY(!toolMoves::refusal(ToolTab {Tool::browser, {}}, true));
        QVERIFY(!toolMoves::refusal(ToolTab {Tool::canvas, QString("c")}, false));
        QCOMPARE(toolMoves::refusal(ToolTab {Tool::canvas, QString("c")}, true),
                 std::optional<QString>("A session is drawing on this canvas. Move it once that turn is over."));
        // The canvas without an id is refused even when nobody is drawing on it. Only the start of
        // the message is compared.
        QVERIFY(toolMoves::refusal(ToolTab {Tool::canvas, {}}, false)->startsWith("This canvas is the folder's own"));
        QCOMPARE(toolMoves::refusal(ToolTab {Tool::terminal, QString("t")}, false),
                 std::optional<QString>("A terminal stays with its group."));
        QCOMPARE(toolMoves::refusal(ToolTab {Tool::changes, QString("t")}, false),
                 std::optional<QString>("Changes stay with their session's group."));
    }
};

// Runs the tests on a core application without a GUI, so they need no display. The moc output is
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestToolboxStore)
#include "test_toolbox_store.moc"
