// The groups' stored toolboxes as the sidebar reads them: a tab's stored text, the layout a
// stored state gives and the state a layout writes back, the store's saves, keeping what it
// does not work with, and moving a tab beside another or to another group.

#include "Features/System/Model/SettingsStore.h"
#include "Features/Toolbox/Model/BrowserStore.h"
#include "Features/Toolbox/Model/ToolMoves.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using quorvel::test::jq;

Q_DECLARE_METATYPE(std::optional<ToolTab>)

namespace {

QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

ToolTab t(const char *text)
{
    return *ToolTab::fromText(QString::fromLatin1(text));
}

QStringList texts(const std::vector<ToolTab> &tabs)
{
    QStringList out;
    for (const ToolTab &t : tabs)
        out << t.text();
    return out;
}

} // namespace

class TestToolboxStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_settings;

    SettingsStore *fresh(const QByteArray &stored = {})
    {
        m_settings = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("s%1.conf").arg(++m_count)));
        if (!stored.isNull())
            m_settings->setValue(BrowserStore::key, stored);
        return m_settings.get();
    }
    QJsonObject saved() const
    {
        return QJsonDocument::fromJson(m_settings->value(BrowserStore::key).toByteArray()).object();
    }
    int m_count = 0;

private slots:
    void tabText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<ToolTab>>("tab");
        QTest::addColumn<QString>("written");
        QTest::newRow("browser") << "browser" << std::optional(ToolTab {Tool::browser, {}}) << "browser";
        QTest::newRow("empty id dropped") << "canvas:" << std::optional(ToolTab {Tool::canvas, {}}) << "canvas";
        QTest::newRow("id with a colon") << "plan:a:b" << std::optional(ToolTab {Tool::plan, QString("a:b")}) << "plan:a:b";
        QTest::newRow("two colons") << "terminal::x" << std::optional(ToolTab {Tool::terminal, QString(":x")})
                                    << "terminal::x";
        QTest::newRow("leading colon") << ":canvas" << std::optional(ToolTab {Tool::canvas, {}}) << "canvas";
        QTest::newRow("leading colon, no tool") << ":web" << std::optional<ToolTab>() << "";
        QTest::newRow("empty") << "" << std::optional<ToolTab>() << "";
        QTest::newRow("other case") << "Browser" << std::optional<ToolTab>() << "";
    }
    void tabText()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<ToolTab>, tab);
        QFETCH(QString, written);
        const auto got = ToolTab::fromText(text);
        QCOMPARE(got, tab);
        if (got)
            QCOMPARE(got->text(), written);
    }

    void canvasIdsAndNames()
    {
        QCOMPARE(t("canvas").canvasId(), std::optional<QString>("shared"));
        QCOMPARE(t("canvas:canvas-12").canvasId(), std::optional<QString>("canvas-12"));
        QVERIFY(!t("browser:x").canvasId());
        QCOMPARE(toolMoves::canvasName(ToolTab {Tool::canvas, QString("canvas-12")}), QStringLiteral("Canvas 12"));
        QCOMPARE(toolMoves::canvasName(ToolTab {Tool::canvas, QString("canvas-0")}), QStringLiteral("Canvas"));
        QCOMPARE(toolMoves::canvasName(ToolTab {Tool::canvas, {}}), QStringLiteral("Canvas"));
        QCOMPARE(toolMoves::pageKey("g", QString("t")), QStringLiteral("g/t"));
        QCOMPARE(toolMoves::pageKey("g", std::nullopt), QStringLiteral("g"));
    }

    void layoutOfAStoredState()
    {
        // Open with no tabs listed: one browser without an id.
        auto open = BrowserStore::State::fromJson(object(jq("{'isOpen':true}")));
        QVERIFY(open);
        QCOMPARE(texts(open->layout().allTabs()), QStringList({"browser"}));
        QVERIFY(!open->layout().main.front().front);
        // Main boxes, then the windows' boxes.
        auto state = BrowserStore::State::fromJson(object(jq(
            "{'isOpen':false,'tools':['browser','canvas:c1'],'front':'canvas:c1','firstShare':0.3,"
            "'boxes':[{'id':'k','tabs':['plan:s1'],'share':0.7}],'axis':'column',"
            "'windows':[{'id':'w','boxes':[{'id':'b','tabs':['terminal:s2']},{'id':'b2','tabs':['changes:s3']}],'axis':'row'}]}")));
        QVERIFY(state);
        const ToolboxLayout layout = state->layout();
        QCOMPARE(texts(layout.allTabs()), QStringList({"browser", "canvas:c1", "plan:s1", "terminal:s2", "changes:s3"}));
        QCOMPARE(texts(layout.mainTabs()), QStringList({"browser", "canvas:c1", "plan:s1"}));
        const BoxRef inWindow {ToolPlace::inWindow("w"), "b2"};
        QCOMPARE(layout.ref(t("changes:s3")), std::optional(inWindow));
        QVERIFY(!layout.ref(t("browser:nope")));
        QCOMPARE(layout.activeTab(), std::optional(t("canvas:c1")));
        // Written back: the first box in the top-level fields, the rest whole.
        BrowserStore::State written;
        written.setLayout(layout);
        const QJsonObject json = written.toJson();
        QCOMPARE(json.value("tools").toArray(), QJsonArray({"browser", "canvas:c1"}));
        QCOMPARE(json.value("firstShare").toDouble(), 0.3);
        QCOMPARE(json.value("boxes").toArray().first().toObject().value("share").toDouble(), 0.7);
        QCOMPARE(json.value("windows").toArray().size(), 1);
        // A lone box keeps no share; no windows are written as none.
        ToolboxLayout lone;
        lone.main.front().share = 0.5;
        written.setLayout(lone);
        QVERIFY(!written.toJson().contains("firstShare"));
        QVERIFY(!written.toJson().contains("boxes"));
        QVERIFY(!written.toJson().contains("windows"));
        QCOMPARE(written.toJson().value("tools").toArray(), QJsonArray());
    }

    void unreadableStates_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("no isOpen") << jq("{'tools':['browser']}");
        QTest::newRow("no tool") << jq("{'isOpen':true,'tools':['web']}");
        QTest::newRow("axis") << jq("{'isOpen':true,'axis':'diagonal'}");
        QTest::newRow("box without tabs") << jq("{'isOpen':true,'boxes':[{'id':'k'}]}");
    }
    void unreadableStates()
    {
        QFETCH(QByteArray, json);
        QVERIFY(!BrowserStore::State::fromJson(object(json)));
    }

    // What the store does not work with is written back as it was; an unreadable group is kept
    // until its toolbox is changed; nothing changes, nothing is saved.
    void storeKeepsWhatItStores()
    {
        SettingsStore *settings = fresh(jq("{'g':{'isOpen':true,'tools':['browser'],'front':'browser','width':420,'canvasZoom':1.5,"
                                           "'terminalSplits':{'t':['a']}},'bad':{'tools':['browser']},'odd':7}"));
        BrowserStore store(settings);
        QSignalSpy changes(&store, &BrowserStore::statesChanged);
        QCOMPARE(texts(store.state("g").layout().allTabs()), QStringList({"browser"}));
        QVERIFY(store.state("bad") == BrowserStore::State());
        // Showing the front tab again changes nothing: nothing is saved.
        const QVariant before = settings->value(BrowserStore::key);
        store.show(ToolTab {Tool::browser, {}}, "g");
        QCOMPARE(changes.count(), 0);
        QCOMPARE(settings->value(BrowserStore::key), before);

        store.show(ToolTab {Tool::plan, QString("s")}, "g");
        QCOMPARE(changes.count(), 1);
        QJsonObject all = saved();
        QCOMPARE(all.value("g").toObject().value("tools").toArray(), QJsonArray({"browser", "plan:s"}));
        QCOMPARE(all.value("g").toObject().value("front").toString(), QStringLiteral("plan:s"));
        QCOMPARE(all.value("g").toObject().value("width").toInt(), 420);
        QCOMPARE(all.value("g").toObject().value("canvasZoom").toDouble(), 1.5);
        QCOMPARE(all.value("g").toObject().value("terminalSplits").toObject(), object(jq("{'t':['a']}")));
        QCOMPARE(all.value("bad").toObject(), object(jq("{'tools':['browser']}")));
        QCOMPARE(all.value("odd").toInt(), 7);
        // A new store reads it back.
        BrowserStore again(settings);
        QCOMPARE(texts(again.state("g").layout().allTabs()), QStringList({"browser", "plan:s"}));
        // Closing the last tab closes the toolbox; the person's change replaces the unreadable.
        store.show(ToolTab {Tool::browser, {}}, "bad");
        QVERIFY(saved().value("bad").toObject().value("isOpen").toBool());
        store.close(ToolTab {Tool::browser, {}}, "bad");
        QVERIFY(!store.state("bad").isOpen);
        QCOMPARE(saved().value("bad").toObject().value("tools").toArray(), QJsonArray());
    }

    // A value that is no object of states at all is set aside before it is first replaced.
    void unreadableValueIsKept()
    {
        SettingsStore *settings = fresh(QByteArray("not json"));
        BrowserStore store(settings);
        QVERIFY(store.states().empty());
        QVERIFY(!settings->contains(BrowserStore::unreadableKey));
        store.show(ToolTab {Tool::browser, {}}, "g");
        QCOMPARE(settings->value(BrowserStore::unreadableKey).toByteArray(), QByteArray("not json"));
        QVERIFY(saved().value("g").toObject().value("isOpen").toBool());
    }

    void moveBeside()
    {
        BrowserStore store(fresh());
        for (const char *t : {"browser", "canvas:c", "terminal:t"})
            store.show(*ToolTab::fromText(t), "g");
        store.move(*ToolTab::fromText("browser"), *ToolTab::fromText("terminal:t"), true, "g");
        QCOMPARE(texts(store.state("g").layout().allTabs()), QStringList({"canvas:c", "terminal:t", "browser"}));
        // Beside its right neighbour, before it: where it was.
        store.move(*ToolTab::fromText("canvas:c"), *ToolTab::fromText("terminal:t"), false, "g");
        QCOMPARE(texts(store.state("g").layout().allTabs()), QStringList({"canvas:c", "terminal:t", "browser"}));
        // From a tool window beside a main tab: it joins the main box and is in front there.
        store.drop(*ToolTab::fromText("terminal:t"), ToolDropTarget::newWindow(100, 900), "g", "w");
        QCOMPARE(store.state("g").layout().windows.size(), size_t(1));
        store.move(*ToolTab::fromText("terminal:t"), *ToolTab::fromText("canvas:c"), false, "g");
        const ToolboxLayout layout = store.state("g").layout();
        QCOMPARE(texts(layout.allTabs()), QStringList({"terminal:t", "canvas:c", "browser"}));
        QVERIFY(layout.windows.empty());
        QCOMPARE(layout.main.front().front, ToolTab::fromText("terminal:t"));
    }

    void transferBetweenGroups()
    {
        BrowserStore store(fresh(jq("{'a':{'isOpen':true,'tools':['browser','browser:x'],'url':'https://a.example/',"
                                    "'scheme':'dark','moreBrowsers':{'x':{'url':'https://x.example/p','scheme':'light'}}},"
                                    "'b':{'isOpen':false}}")));
        store.transfer(*ToolTab::fromText("browser:x"), "a", "b", *ToolTab::fromText("browser:x"));
        QCOMPARE(texts(store.state("a").layout().allTabs()), QStringList({"browser"}));
        QVERIFY(!store.state("a").moreBrowsers);
        QCOMPARE(texts(store.state("b").layout().allTabs()), QStringList({"browser:x"}));
        QVERIFY(store.state("b").isOpen);
        QCOMPARE(store.url(QString("x"), "b"), std::optional(QUrl("https://x.example/p")));
        QCOMPARE(store.state("b").moreBrowsers->at("x").scheme, std::optional(BrowserScheme::light));
        // Same group, or a tab the source does not hold: nothing.
        const auto before = store.states();
        store.transfer(*ToolTab::fromText("browser"), "a", "a", *ToolTab::fromText("browser"));
        store.transfer(*ToolTab::fromText("canvas:c"), "a", "b", *ToolTab::fromText("canvas:c"));
        QCOMPARE(store.states(), before);
    }

    void refusals()
    {
        QVERIFY(!toolMoves::refusal(ToolTab {Tool::browser, {}}, true));
        QVERIFY(!toolMoves::refusal(ToolTab {Tool::canvas, QString("c")}, false));
        QCOMPARE(toolMoves::refusal(ToolTab {Tool::canvas, QString("c")}, true),
                 std::optional<QString>("A session is drawing on this canvas. Move it once that turn is over."));
        QVERIFY(toolMoves::refusal(ToolTab {Tool::canvas, {}}, false)->startsWith("This canvas is the folder's own"));
        QCOMPARE(toolMoves::refusal(ToolTab {Tool::terminal, QString("t")}, false),
                 std::optional<QString>("A terminal stays with its group."));
        QCOMPARE(toolMoves::refusal(ToolTab {Tool::changes, QString("t")}, false),
                 std::optional<QString>("Changes stay with their session's group."));
    }
};

QTEST_GUILESS_MAIN(TestToolboxStore)
#include "test_toolbox_store.moc"
