// The include check against the real tree and the libraries CMake declares, and against planted
// includes: in a small tree of its own, and in a copy of the real one. The code check (no frame
// built in a view, no mutable static std::function) against the real tree and planted code. The
// controller check (a controller includes no window or view, and is not handed the whole
// application; live pages have one home; the toolbox leaves each kind's actions to the tool
// table) against the real tree, a planted fixture and plants in a copy of the real tree.

#include "CodeCheck.h"
#include "ControllerCheck.h"
#include "IncludeCheck.h"
#include "TestArtifacts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel::architecture;

namespace {

// Appends, and makes the file and its folders when they are missing. A plant in a file the fixture
// already wrote therefore lands after its lines, which is where the line numbers in the
// expectations come from. QVERIFY returns from this helper alone; the calling test goes on with
// the failure recorded.
void write(const QString &root, const QString &rel, const QByteArray &text)
{
    const QString path = QDir(root).filePath(rel);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write(text);
}

// A layers file that can't be read gives a warning and an empty list, which the check of library
// names in theTreeKeepsToTheDeclaredLibraries then turns into a failure.
std::vector<Layer> realLayers()
{
    QString error;
    std::vector<Layer> layers = readLayers(QStringLiteral(QUORVEL_LAYERS_FILE), &error);
    if (!error.isEmpty())
        qWarning("%s", qPrintable(error));
    return layers;
}

// A feature of two libraries (a: model, views) over a link library, and an application.
std::vector<Layer> fixtureLayers(bool circle)
{
    // The fields are name, folders, all uses and public uses. b_views lists link among its uses
    // but not among the public ones, which is what makes an include of Link/ right in its .cpp
    // files and a breach in its headers.
    std::vector<Layer> layers = {
        {QStringLiteral("a_model"), {QStringLiteral("Features/A/Model")}, {}, {}},
        {QStringLiteral("b_model"), {QStringLiteral("Features/B/Model")}, {QStringLiteral("a_model")}, {QStringLiteral("a_model")}},
        {QStringLiteral("link"), {QStringLiteral("Link")}, {QStringLiteral("b_model")}, {}},
        {QStringLiteral("b_views"), {QStringLiteral("Features/B/Views")}, {QStringLiteral("b_model"), QStringLiteral("link")}, {QStringLiteral("b_model")}},
        {QStringLiteral("app"), {QStringLiteral("App")}, {QStringLiteral("b_views")}, {}},
    };
    // Makes a_model declare b_model, which already uses a_model. The include planted for this case
    // then passes the test of declared uses, so the search for circles has to find it. Index 0
    // must stay a_model.
    if (circle)
        layers[0].links << QStringLiteral("b_model");
    return layers;
}

// A window, a feature's view over a widget of the UI's own, an application view over that, and
// what a controller may include: its own header, a web page, a registry of views.
void writeControllerFixture(const QString &root)
{
    // A widget outside App/ and any Views/ folder: a controller may include it, yet the views that
    // derive from it count as views.
    write(root, QStringLiteral("UI/Card.h"), "#pragma once\nnamespace ui {\nclass Card : public QFrame {\n    Q_OBJECT\n};\n}\n");
    write(root, QStringLiteral("App/MainWindow.h"), "#pragma once\nclass MainWindow : public QMainWindow {\n};\n");
    // Written to be awkward to read: `final`, the base list on the next line, a base in a
    // namespace and a second, template base with a comma in its arguments.
    write(root, QStringLiteral("Features/B/Views/BoardView.h"),
          "#pragma once\n#include \"UI/Card.h\"\nclass BoardView final\n    : public ui::Card, public Host<int, bool> {\n};\n");
    // Three steps from a Qt widget: BoardRow, BoardView, ui::Card, QFrame.
    write(root, QStringLiteral("App/BoardRow.h"), "#pragma once\n#include \"Features/B/Views/BoardView.h\"\nclass BoardRow : public BoardView {};\n");
    write(root, QStringLiteral("Features/B/Views/BoardPage.h"), "#pragma once\nclass BoardPage : public QWebEnginePage {};\n");
    // Names QWidget in a comment that looks like a class and as the type a QPointer guards.
    // Neither makes this header a view, and BoardController.cpp includes it to hold the check to
    // that.
    write(root, QStringLiteral("Features/B/Views/BoardViews.h"),
          "#pragma once\n// Held weakly: class Entry : public QWidget {};\nclass BoardViews : public QObject {\n    QPointer<QWidget> view;\n};\n");
    write(root, QStringLiteral("App/BoardController.h"), "#pragma once\n#include <QWidget>\nclass BoardController : public QObject {};\n");
    write(root, QStringLiteral("App/BoardController.cpp"),
          "#include \"App/BoardController.h\"\n#include \"Features/B/Views/BoardPage.h\"\n#include \"Features/B/Views/BoardViews.h\"\n");
    write(root, QStringLiteral("App/ShelfCoordinator.cpp"), "#include \"App/BoardController.h\"\n");
    // Includes a window and a view, but its name is not a controller's, so the clean fixture must
    // stay without findings.
    write(root, QStringLiteral("App/BoardWindows.cpp"), "#include \"App/MainWindow.h\"\n#include \"App/BoardRow.h\"\n");
}

// A tree that keeps to fixtureLayers(false). Its lines are counted by the expectations: a line
// added to BoardView.cpp, Main.cpp or Wire.cpp moves every plant made in that file.
void writeFixture(const QString &root)
{
    write(root, QStringLiteral("Features/A/Model/Clock.h"), "#pragma once\n#include <QString>\n");
    write(root, QStringLiteral("Features/B/Model/Board.h"), "#pragma once\n#include \"Features/A/Model/Clock.h\"\n");
    write(root, QStringLiteral("Link/Wire.cpp"), "#include \"Features/B/Model/Board.h\"\n");
    write(root, QStringLiteral("Features/B/Views/BoardView.h"), "#pragma once\n#include \"Features/B/Model/Board.h\"\n");
    write(root, QStringLiteral("Features/B/Views/BoardView.cpp"),
          "#include \"Features/B/Views/BoardView.h\"\n#include \"Link/Wire.cpp\"\n#include \"Features/A/Model/Clock.h\"\n");
    write(root, QStringLiteral("App/Main.cpp"), "#include \"Features/B/Views/BoardView.h\"\n");
    // Two functions of the link that hand out frames.
    write(root, QStringLiteral("Link/Queue.h"),
          "#pragma once\nclass Queue {\npublic:\n    static ClientFrame frame(int item);\n"
          "    ClientFrame inputFrame(int prompt) const;\n};\n");
    write(root, QStringLiteral("Link/Queue.cpp"),
          "#include \"Link/Queue.h\"\nClientFrame Queue::frame(int) { return ClientFrame::Seen {}; }\n"
          "ClientFrame Queue::inputFrame(int) const { return ClientFrame::Seen {}; }\n");
}

// Copies headers and sources of the product folders, keeping their relative paths so that the same
// layers fit the copy. QFile::copy does not overwrite, so the target must be a fresh folder; the
// first failed copy ends the work and returns false.
bool copyTree(const QString &from, const QString &to)
{
    for (const QString top : {"App", "Features", "Link", "UI", "Connection", "Protocol"}) {
        QDirIterator it(QDir(from).filePath(top), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
            QDir().mkpath(QFileInfo(target).absolutePath());
            if (!QFile::copy(path, target))
                return false;
        }
    }
    return true;
}

} // namespace

// Each rule is tried from two sides: the real tree must give no finding, and a tree with one
// planted breach must give the expected one. A slot ending in `_data` supplies the rows for the
// slot of the same name, which runs once per row with a temporary folder of its own.
class TestArchitecture : public QObject {
    Q_OBJECT
private slots:
    void theTreeKeepsToTheDeclaredLibraries()
    {
        const std::vector<Layer> layers = realLayers();
        // The declarations are the build's own: every feature's two libraries are there.
        QStringList names;
        for (const Layer &l : layers)
            names << l.name;
        // Guards the check below against passing for want of input: with an empty list checkTree
        // has no folders to walk and would report nothing.
        for (const char *name : {"quorvel_app", "quorvel_link", "quorvel_ui", "quorvel_toolbox_views", "quorvel_toolbox_model",
                                 "quorvel_session_views", "quorvel_feed_views", "quorvel_terminal_core"})
            QVERIFY2(names.contains(QLatin1String(name)), name);
        const QStringList problems = checkTree(QStringLiteral(QUORVEL_SOURCE_DIR), layers);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));

        // Reached after the check has passed, as a failed QVERIFY2 returns. The order matters,
        // because mermaidGraph needs declared uses without a circle and checkTree is what reports
        // one.
        QFile graph(QDir(quorvel::test::artifactsDir()).filePath(QStringLiteral("library-graph.mmd")));
        QVERIFY(graph.open(QIODevice::WriteOnly | QIODevice::Truncate));
        graph.write(mermaidGraph(layers).toUtf8());
    }

    // `expected` is the start of a problem line, and an empty one means the tree must give no
    // problem. `circle` picks the layers in which a_model also declares b_model.
    void plantedIncludesFail_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("circle");
        QTest::addColumn<QString>("expected");
        QTest::newRow("clean") << QString() << QByteArray() << false << QString();
        QTest::newRow("an undeclared use") << QStringLiteral("Features/A/Model/Clock.cpp")
                                           << QByteArray("#include \"Features/B/Model/Board.h\"\n") << false
                                           << QStringLiteral("a_model does not declare that it uses b_model: "
                                                             "Features/A/Model/Clock.cpp:1 includes Features/B/Model/Board.h");
        // b_model may reach a_model alone, so an include of the views above it is undeclared.
        QTest::newRow("a model reaching up to the views") << QStringLiteral("Features/B/Model/Board.cpp")
                                                          << QByteArray("#include \"Features/B/Views/BoardView.h\"\n")
                                                          << false << QStringLiteral("b_model does not declare that it uses b_views");
        // For a header the reach of b_views is b_model and a_model; for a .cpp file it holds link
        // as well. That difference is what selects the PRIVATE wording over the undeclared one.
        QTest::newRow("a header including a private use") << QStringLiteral("Features/B/Views/Row.h")
                                                          << QByteArray("#pragma once\n#include \"Link/Wire.cpp\"\n") << false
                                                          << QStringLiteral("b_views uses link PRIVATE, but a header includes it: "
                                                                            "Features/B/Views/Row.h:2 includes Link/Wire.cpp");
        // The rule on App/ is tested before the declared uses, so this gives its own message and
        // not one about b_views and app.
        QTest::newRow("a feature including the application")
            << QStringLiteral("Features/B/Views/Row.cpp") << QByteArray("#include \"App/Main.cpp\"\n") << false
            << QStringLiteral("a feature includes the application: Features/B/Views/Row.cpp:1 includes App/Main.cpp");
        // Clock.cpp now leads from a_model to b_model, and the fixture's Board.h leads back. The
        // names are sorted, so a_model comes first, and the includes that tie the circle follow
        // after the expected prefix. The declared uses form a circle too and add a second problem,
        // which the test lets pass.
        QTest::newRow("a circle, though declared") << QStringLiteral("Features/A/Model/Clock.cpp")
                                                   << QByteArray("#include \"Features/B/Model/Board.h\"\n") << true
                                                   << QStringLiteral("libraries include each other round a circle (a_model, b_model)");
    }

    void plantedIncludesFail()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, line);
        QFETCH(bool, circle);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        writeFixture(dir.path());
        // The clean row has no file and runs on the bare fixture, which shows that the other rows
        // fail because of their plant.
        if (!file.isEmpty())
            write(dir.path(), file, line);
        const QStringList problems = checkTree(dir.path(), fixtureLayers(circle));
        if (expected.isEmpty()) {
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
            return;
        }
        // One matching problem is enough, and the rest of its line is free, so a row can leave out
        // the place or the list of includes.
        QVERIFY2(std::any_of(problems.begin(), problems.end(), [&](const QString &p) { return p.startsWith(expected); }),
                 qPrintable(QStringLiteral("expected: %1\ngot:\n%2").arg(expected, problems.join(QLatin1Char('\n')))));
    }

    // The same planted breaches in a copy of the real tree, held to the real declarations.
    void plantedInTheRealTreeFail_data()
    {
        // The rows append to files whose length changes with the product, so the expectations stop
        // before the line number.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the settings store reaching into the toolbox's views")
            << QStringLiteral("Features/System/Model/SettingsStore.cpp")
            << QByteArray("#include \"Features/Toolbox/Views/ToolboxView.h\"\n")
            << QStringLiteral("quorvel_system_model does not declare that it uses quorvel_toolbox_views");
        // Both libraries are views, and a library of views gets no use of another without
        // declaring it.
        QTest::newRow("the feed's cards drawing a session pane")
            << QStringLiteral("Features/Feed/Views/FeedCards.cpp")
            << QByteArray("#include \"Features/Session/Views/Pane/SessionPane.h\"\n")
            << QStringLiteral("quorvel_feed_views does not declare that it uses quorvel_session_views");
        QTest::newRow("the toolbox naming a tool's pane")
            << QStringLiteral("Features/Toolbox/Views/ToolboxView.cpp")
            << QByteArray("#include \"Features/Browser/Views/BrowserPane.h\"\n")
            << QStringLiteral("quorvel_toolbox_views does not declare that it uses quorvel_browser_views");
        QTest::newRow("a session pane reading the application state")
            << QStringLiteral("Features/Session/Views/Pane/SessionPane.cpp") << QByteArray("#include \"App/Application.h\"\n")
            << QStringLiteral("a feature includes the application: Features/Session/Views/Pane/SessionPane.cpp");

        // The controllers' windows and views are found in the real tree too.
        QTest::newRow("the toolbox's controller opening a tool window itself")
            << QStringLiteral("App/ToolboxController_Windows.cpp") << QByteArray("#include \"App/ToolWindow.h\"\n")
            << QStringLiteral("a controller includes a window or view: App/ToolboxController_Windows.cpp includes App/ToolWindow.h (ToolWindow)");
        // Ends at the open bracket, so the row doesn't depend on the names of the widgets that the
        // header declares.
        QTest::newRow("the terminals' controller holding a terminal pane")
            << QStringLiteral("App/TerminalsController.h") << QByteArray("#include \"Features/Terminal/Views/TerminalPane.h\"\n")
            << QStringLiteral("a controller includes a window or view: App/TerminalsController.h includes Features/Terminal/Views/TerminalPane.h (");
        QTest::newRow("the keyboard's controller making the shortcut sheet")
            << QStringLiteral("App/KeyboardController.cpp") << QByteArray("#include \"Features/Keyboard/Views/ShortcutSheet.h\"\n")
            << QStringLiteral("a controller includes a window or view: App/KeyboardController.cpp includes Features/Keyboard/Views/ShortcutSheet.h (");
        // One line is enough: a parameter of type `Application &` counts as holding the
        // application, whether or not the function is ever defined.
        QTest::newRow("the changes' controller taking the whole application")
            << QStringLiteral("App/ChangesController.h")
            << QByteArray("namespace quorvel { class Application; void hold(Application &app); }\n")
            << QStringLiteral("a controller takes the whole application: App/ChangesController.h");
        // Plants a second constructor whose initializer hands m_comments to m_toolbox. The order
        // itself is not planted: it comes from the real class, which has to declare m_toolbox
        // before m_comments for this row to hold.
        QTest::newRow("the root handing the toolbox the comments, made after it")
            << QStringLiteral("App/Application.cpp")
            << QByteArray("namespace quorvel {\nApplication::Application(int)\n    : m_toolbox(std::make_unique<ToolboxController>(*m_links, "
                          "*m_comments, this))\n{\n}\n}\n")
            << QStringLiteral("the root hands a member not yet made: m_toolbox is given m_comments, declared after it");
        // One home for live pages, and the toolbox leaves each kind's actions to the tool table.
        QTest::newRow("the canvases keeping their pages again")
            << QStringLiteral("App/CanvasController.h")
            << QByteArray("namespace quorvel { struct Kept { std::map<QString, QPointer<QObject>> canvasPages; }; }\n")
            << QStringLiteral("a second home for live pages: App/CanvasController.h:");
        // Defines closeTab again with a browser case. The code is scanned as text and not
        // compiled, so a second definition does no harm.
        QTest::newRow("the toolbox closing browser tabs by hand")
            << QStringLiteral("App/ToolboxController_Tabs.cpp")
            << QByteArray("namespace quorvel {\nvoid ToolboxController::closeTab(const ToolTab &tab, const QString &group)\n{\n"
                          "    if (tab.tool == Tool::browser)\n        forget(tab);\n}\n}\n")
            << QStringLiteral("the toolbox names a kind beside the tool table: App/ToolboxController_Tabs.cpp:");
        // The coordinator's name doesn't end in Controller, so this row shows that the rule covers
        // it in the real tree as well.
        QTest::newRow("the shelf's coordinator showing the main window")
            << QStringLiteral("App/ShelfCoordinator.cpp") << QByteArray("#include \"App/MainWindow.h\"\n")
            << QStringLiteral("a controller includes a window or view: App/ShelfCoordinator.cpp includes App/MainWindow.h (MainWindow)");
    }

    void plantedInTheRealTreeFail()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, line);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Every row gets a new copy, so a plant can't be seen by the next row or touch the
        // checkout.
        QVERIFY(copyTree(QStringLiteral(QUORVEL_SOURCE_DIR), dir.path()));
        const std::vector<Layer> layers = realLayers();
        // Both checks run for every row, as the rows mix breaches of the library rules with those
        // of the controllers, the live pages and the tool table.
        const auto problemsIn = [&](const QString &root) { return checkTree(root, layers) + checkControllers(root); };
        // Without this, a finding already in the tree could match a row's expectation and hide
        // that the plant went unnoticed.
        QVERIFY2(problemsIn(dir.path()).isEmpty(), "the copy passes before the plant");
        write(dir.path(), file, line);
        const QStringList problems = problemsIn(dir.path());
        QVERIFY2(std::any_of(problems.begin(), problems.end(), [&](const QString &p) { return p.startsWith(expected); }),
                 qPrintable(QStringLiteral("expected: %1\ngot:\n%2").arg(expected, problems.join(QLatin1Char('\n')))));
    }

    void theCodeBuildsNoFrameInViewsAndKeepsNoStaticFunction()
    {
        // Static objects that hold functions as work waiting its turn rather than as a hook any
        // code may set: the process's one system clock with its timers (a test hands the link a
        // clock of its own instead) and the highlight stills drawn a few at a time. Each must
        // still excuse a finding, or it is reported itself.
        static const QStringList queues {
            QStringLiteral("a static object holding functions: Link/LinkClock.h:"),
            QStringLiteral("a static object holding functions: Features/Highlights/Views/HighlightTiles.cpp:"),
        };
        QStringList problems;
        // The allowances that matched at least one finding. One of them may cover several findings
        // in its file, as each is a prefix that ends before the line number.
        QSet<QString> excusing;
        for (const QString &p : checkCode(QStringLiteral(QUORVEL_SOURCE_DIR))) {
            const auto queue = std::find_if(queues.begin(), queues.end(), [&](const QString &q) { return p.startsWith(q); });
            if (queue == queues.end())
                problems << p;
            else
                excusing.insert(*queue);
        }
        // An allowance whose file no longer gives the finding is a problem itself, so the list
        // can't keep entries that would later excuse something new in that file.
        for (const QString &q : queues)
            if (!excusing.contains(q))
                problems << QStringLiteral("an allowance that excuses nothing: ") + q;
        for (const QString &p : problems) // the failure's own message is cut short
            qWarning("%s", qPrintable(p));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // Code planted in the fixture tree; an empty expectation means nothing may be named.
    void plantedCodeFails_data()
    {
        // `expected` is a whole problem line here, with file, line and name, and the test looks
        // for an exact match. The line numbers count the lines the fixture wrote before the plant.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected");
        const QString boardView = QStringLiteral("Features/B/Views/BoardView.cpp");
        const QString row = QStringLiteral("Features/B/Views/Pane/Row.h");
        QTest::newRow("clean") << QString() << QByteArray() << QString();

        // Frames: a view or the application names the type or calls a function that hands one out.
        QTest::newRow("a view naming a frame")
            << boardView << QByteArray("void ask(Wire &w) { w.send(ClientFrame::Seen {id}); }\n")
            << QStringLiteral("a view builds a wire frame: Features/B/Views/BoardView.cpp:4 names ClientFrame");
        // Row.h sits one folder deeper, in Views/Pane, and the type is written with its namespace;
        // it is still reported by its bare name.
        QTest::newRow("a nested view's header keeping a frame")
            << row << QByteArray("#pragma once\nstruct Row { quorvel::ClientFrame pending; };\n")
            << QStringLiteral("a view builds a wire frame: Features/B/Views/Pane/Row.h:2 names ClientFrame");
        QTest::newRow("the application naming a frame")
            << QStringLiteral("App/Main.cpp") << QByteArray("void hello(Link *l) { l->send(ClientFrame::Limits {}); }\n")
            << QStringLiteral("a view builds a wire frame: App/Main.cpp:2 names ClientFrame");
        QTest::newRow("a view calling a static maker")
            << boardView << QByteArray("\nauto f = Queue :: frame(1);\n")
            << QStringLiteral("a view builds a wire frame: Features/B/Views/BoardView.cpp:5 calls Queue::frame");
        // Nothing in the plant says what type `queue` has, so the finding has to come from the
        // function's name, which the fixture's Queue.h declares as returning a ClientFrame.
        QTest::newRow("a view calling a member maker")
            << boardView << QByteArray("auto f = queue->inputFrame(1);\n")
            << QStringLiteral("a view builds a wire frame: Features/B/Views/BoardView.cpp:4 calls Queue::inputFrame");
        // Three places where the type's name is not code: a line comment, a string and a block
        // comment that runs over two lines.
        QTest::newRow("a frame in a comment and a string")
            << boardView << QByteArray("// w.send(ClientFrame::Seen {id});\nconst char *t = \"ClientFrame\"; /* ClientFrame\n */\n")
            << QString();
        // Building frames is the model's work, so the same code that is a finding under Views/ or
        // App/ is none under Model/.
        QTest::newRow("a frame built by the feature's model")
            << QStringLiteral("Features/B/Model/Board.cpp") << QByteArray("ClientFrame seen() { return ClientFrame::Seen {}; }\n")
            << QString();
        // Has the name of the static maker Queue::frame but is called on an object, so the name
        // alone must not be enough.
        QTest::newRow("another frame() in a view") << boardView << QByteArray("QRectF r = set.frame(1);\n")
                                                   << QString();

        // Static std::functions in product code.
        QTest::newRow("a static inline member")
            << row << QByteArray("#pragma once\nstruct Hooks {\n    static inline std::function<void()> onDone;\n};\n")
            << QStringLiteral("a static mutable std::function: Features/B/Views/Pane/Row.h:3 onDone");
        // `inline` and `static` stand in the other order than in the row before, and the variable
        // has an initializer and a name that is also a container's.
        QTest::newRow("an inline static member")
            << QStringLiteral("Link/Hooks.h")
            << QByteArray("#pragma once\nstruct Hooks { inline static std::function<int(int)> map = [](int x) { return x; }; };\n")
            << QStringLiteral("a static mutable std::function: Link/Hooks.h:2 map");
        QTest::newRow("a static in a function")
            << QStringLiteral("Link/Wire.cpp")
            << QByteArray("int tick() {\n    static std::function<int()> clock = [] { return 1; };\n    return clock();\n}\n")
            << QStringLiteral("a static mutable std::function: Link/Wire.cpp:3 clock");
        // The leading `::` before std must not hide the type.
        QTest::newRow("a static at namespace scope")
            << QStringLiteral("Features/A/Model/Clock.cpp") << QByteArray("static ::std::function<bool()> ready;\n")
            << QStringLiteral("a static mutable std::function: Features/A/Model/Clock.cpp:1 ready");
        // The type is named through an alias, and two variables share one declaration. The row
        // asks for the finding on `open`; it would also pass with another one for `close`.
        QTest::newRow("statics through an alias")
            << QStringLiteral("UI/Menus.h")
            << QByteArray("#pragma once\nstruct Toolbox {\n    using Action = std::function<void(int)>;\n"
                          "    static inline Action open = nullptr, close;\n};\n")
            << QStringLiteral("a static mutable std::function: UI/Menus.h:4 open");
        // The alias belongs to a struct and is used from outside it as Toolbox::Action, and the
        // file is in Connection/, which the rule covers too.
        QTest::newRow("a static through a qualified alias")
            << QStringLiteral("Connection/Later.cpp")
            << QByteArray("struct Toolbox { using Action = std::function<void()>; };\nstatic Toolbox::Action later;\n")
            << QStringLiteral("a static mutable std::function: Connection/Later.cpp:2 later");
        // Near misses that must give nothing: const on either side of `static` or after the type,
        // a plain member, functions that return a std::function by value or reference, and
        // static_assert, which merely starts like `static`.
        QTest::newRow("const, non-static and functions handing one out")
            << row
            << QByteArray("#pragma once\nstruct Row {\n    static const std::function<void()> a;\n"
                          "    const static std::function<void()> b;\n    static std::function<void()> const c;\n"
                          "    std::function<void()> onDone;\n    static std::function<void()> &clock();\n"
                          "    static std::function<void()> make(int);\n    static int count;\n"
                          "    static_assert(sizeof(std::function<void()>) > 0);\n};\n")
            << QString();
        // Mutable std::functions at namespace scope, which any code may set as well.
        QTest::newRow("an inline global in a namespace")
            << QStringLiteral("App/Walkthrough.h")
            << QByteArray("#pragma once\n#include <functional>\nnamespace quorvel::views {\n\n"
                          "inline std::function<QStringList(QWidget *)> chooseHook;\n}\n")
            << QStringLiteral("a global mutable std::function: App/Walkthrough.h:5 chooseHook");
        QTest::newRow("a plain global after a class")
            << QStringLiteral("Features/A/Model/Clock.cpp")
            << QByteArray("struct Clock { std::function<int()> now; };\nstd::function<int()> tick = [] { return 1; };\n")
            << QStringLiteral("a global mutable std::function: Features/A/Model/Clock.cpp:2 tick");
        QTest::newRow("an extern global through an alias in an unnamed namespace")
            << QStringLiteral("Link/Later.cpp")
            << QByteArray("namespace {\nusing Job = std::function<void()>;\nextern Job later;\n}\n")
            << QStringLiteral("a global mutable std::function: Link/Later.cpp:3 later");
        // The wrapped parameters matter most here: a line such as `std::function<void()> g);`
        // looks like a global when it is read without the bracket opened on the line before. The
        // rest are a member, a local, const globals, and functions and a template that return one.
        QTest::newRow("members, parameters, locals, const globals and makers")
            << QStringLiteral("UI/Row.h")
            << QByteArray("#pragma once\nnamespace ui {\nstruct Row {\n    std::function<void()> onDone;\n"
                          "    void set(std::function<void()> f,\n             std::function<void()> g);\n};\n"
                          "void run(int a,\n         std::function<void()> done);\n"
                          "inline void later() { std::function<void()> job = [] {}; job(); }\n"
                          "const std::function<void()> noop = [] {};\nstd::function<void()> const alsoNoop;\n"
                          "inline const std::function<void()> &shared();\nstd::function<void()> make(int);\n"
                          "template <typename T>\nstd::function<T()> constant(T t);\n}\n")
            << QString();
        // Objects that hold functions in static storage: a registry of makers is a hook too.
        QTest::newRow("a static registry of makers in a function")
            << QStringLiteral("Features/B/Views/Pane/Cards.cpp")
            << QByteArray("class Cards {\npublic:\n    using Maker = std::function<QWidget *(int)>;\n    void add(int k, Maker m) { m_makers[k] = m; }\n"
                          "private:\n    std::map<int, Maker> m_makers;\n};\n"
                          "Cards &cards()\n{\n    static Cards shared = [] { Cards c; return c; }();\n    return shared;\n}\n")
            << QStringLiteral("a static object holding functions: Features/B/Views/Pane/Cards.cpp:10 shared (Cards)");
        // The function is three steps away: Outer has a Derived member, Derived inherits from
        // Base, and Base has the std::function. The macros in Base have no semicolon, so they must
        // not swallow the declarations after them. The finding names the static's own type, Outer,
        // and not Base.
        QTest::newRow("a static member holding a holder, through a base")
            << QStringLiteral("UI/Hooks.h")
            << QByteArray("#pragma once\nstruct Base {\n    Q_OBJECT\n    Q_PROPERTY(int x READ x)\npublic:\n    std::function<void()> onDone;\n};\n"
                          "struct Derived : public Base {};\nstruct Outer { Derived inner; };\n"
                          "struct Registry {\n    static inline Outer all;\n};\n")
            << QStringLiteral("a static object holding functions: UI/Hooks.h:11 all (Outer)");
        // No named class is involved, so the brackets in the message show the container's type as
        // it was written.
        QTest::newRow("a static container of functions")
            << QStringLiteral("Link/Later.cpp") << QByteArray("static std::vector<std::function<void()>> later;\n")
            << QStringLiteral("a static object holding functions: Link/Later.cpp:1 later (std::vector<std::function<void()>>)");
        QTest::newRow("a global registry at namespace scope")
            << QStringLiteral("App/Cards.h")
            << QByteArray("#pragma once\nnamespace quorvel {\nstruct Cards { std::map<int, std::function<void()>> makers; };\ninline Cards registry;\n}\n")
            << QStringLiteral("a global object holding functions: App/Cards.h:4 registry (Cards)");
        // Cards holds functions, but nothing here is a mutable Cards object in static storage:
        // there are members of an instance, a pointer, functions that return one, a const object
        // and a local. The static ints and the vector of ints hold no functions.
        QTest::newRow("holders kept as instances, const, by reference and handed out")
            << QStringLiteral("Features/B/Views/Pane/Cards.h")
            << QByteArray("#pragma once\nstruct Cards {\n    std::map<int, std::function<void()>> makers;\n    static Cards builtIn();\n"
                          "    static Cards &shared();\n};\nstruct Host {\n    Cards m_cards;\n    Cards *m_other = nullptr;\n};\n"
                          "struct Pointers {\n    std::function<void()> *hook;\n    static Pointers *instance;\n};\n"
                          "static const Cards none;\nstatic Cards *current = nullptr;\nstatic std::vector<int> counts;\n"
                          "inline void f() { Cards local; static int calls = 0; }\n")
            << QString();
        QTest::newRow("a static in a comment and a string")
            << row
            << QByteArray("#pragma once\n// static std::function<void()> hook;\n"
                          "const char *s = \"static std::function<void()> hook;\";\n")
            << QString();
        // The very line that is a finding in a product folder gives none under tests/.
        QTest::newRow("outside the product") << QStringLiteral("tests/Fake.cpp") << QByteArray("static std::function<void()> hook;\n")
                                             << QString();

        // Controllers: a window or view of the application or of a feature, however it derives.
        QTest::newRow("a controller including the main window")
            << QStringLiteral("App/BoardController.cpp") << QByteArray("#include \"App/MainWindow.h\"\n")
            << QStringLiteral("a controller includes a window or view: App/BoardController.cpp includes App/MainWindow.h (MainWindow)");
        // BoardView has no Qt class among its direct bases, so the check has to follow ui::Card
        // into UI/Card.h to know that it is a widget.
        QTest::newRow("a controller's header including a feature's view")
            << QStringLiteral("App/BoardController.h") << QByteArray("#include \"Features/B/Views/BoardView.h\"\n")
            << QStringLiteral("a controller includes a window or view: App/BoardController.h includes Features/B/Views/BoardView.h (BoardView)");
        // A part of a controller, by its `_Moves` suffix, is held to the same rule. The brackets
        // name BoardRow, the class the included header declares, and not the bases it gets its
        // widget from.
        QTest::newRow("a controller's part including a view over a feature's")
            << QStringLiteral("App/BoardController_Moves.cpp") << QByteArray("#include \"App/BoardRow.h\"\n")
            << QStringLiteral("a controller includes a window or view: App/BoardController_Moves.cpp includes App/BoardRow.h (BoardRow)");
        // The fixture has ShelfCoordinator.cpp alone, so this plants the header and shows that the
        // rule holds for both.
        QTest::newRow("the shelf's coordinator including a window")
            << QStringLiteral("App/ShelfCoordinator.h") << QByteArray("#pragma once\n#include \"App/MainWindow.h\"\n")
            << QStringLiteral("a controller includes a window or view: App/ShelfCoordinator.h includes App/MainWindow.h (MainWindow)");
        // Controllers: the whole application, by reference, pointer or guarded pointer.
        QTest::newRow("a controller built from the whole application")
            << QStringLiteral("App/BoardController.h")
            << QByteArray("#pragma once\nclass Application;\nclass BoardController {\npublic:\n    explicit BoardController(Application &app);\n};\n")
            << QStringLiteral("a controller takes the whole application: App/BoardController.h");
        // The expectation has no line number: this finding is made for the file as a whole. A
        // static pointer counts as much as a member or a parameter.
        QTest::newRow("a controller's part keeping the application by pointer")
            << QStringLiteral("App/BoardController_Moves.cpp") << QByteArray("static Application *root = nullptr;\n")
            << QStringLiteral("a controller takes the whole application: App/BoardController_Moves.cpp");
        // A QPointer has neither `&` nor `*` after the class name, so it is a form of its own.
        QTest::newRow("a controller guarding the application")
            << QStringLiteral("App/BoardController.cpp") << QByteArray("QPointer<Application> self;\n")
            << QStringLiteral("a controller takes the whole application: App/BoardController.cpp");
        // `QApplication *` ends in the text the check looks for, so the class name must be matched
        // as a whole word. A call through `Application::` holds no object.
        QTest::newRow("the application's statics, a comment and a string")
            << QStringLiteral("App/BoardController.cpp")
            << QByteArray("// Application &app\nconst char *s = \"Application *\";\nvoid f() { Application::showMainWindow(); QApplication *a = nullptr; }\n")
            << QString();
        // The second include starts its line just as a real one does; what excludes it is the
        // block comment opened on the line above.
        QTest::newRow("a window in a comment")
            << QStringLiteral("App/BoardController.cpp")
            << QByteArray("// #include \"App/MainWindow.h\"\n/*\n#include \"App/BoardRow.h\"\n*/\n") << QString();
        // Card is a widget, but its header lies in UI/, and the rule is about headers in App/ or a
        // Views/ folder.
        QTest::newRow("the UI's own widget") << QStringLiteral("App/BoardController.cpp") << QByteArray("#include \"UI/Card.h\"\n")
                                             << QString();
        // Live pages: one home, whatever the map or the page's type.
        QTest::newRow("a controller keeping pages of its own")
            << QStringLiteral("App/BoardPages.h")
            << QByteArray("#pragma once\nstruct BoardPages {\n    std::map<QString, QPointer<QObject>> pages;\n};\n")
            << QStringLiteral("a second home for live pages: App/BoardPages.h:3 pages");
        // Differs from the row before in each part the pattern allows for: QHash in place of
        // std::map, and a class ending in Page in place of QObject.
        QTest::newRow("a view keeping its kind's pages")
            << QStringLiteral("Features/B/Views/BoardTabs.cpp") << QByteArray("static QHash<QString, QPointer<BoardPage>> open;\n")
            << QStringLiteral("a second home for live pages: Features/B/Views/BoardTabs.cpp:1 open");
        QTest::newRow("the live pages' own map and maps of other things")
            << QStringLiteral("App/LivePages.h")
            << QByteArray("#pragma once\nstruct LivePages {\n    std::map<Key, QPointer<QObject>> m_pages;\n"
                          "    std::map<QString, QUuid> m_pageHosts;\n    std::map<QString, QPointer<QWidget>> views;\n};\n")
            << QString();
        // The tool table: the toolbox's own actions name no kind.
        QTest::newRow("the toolbox closing a kind by hand")
            << QStringLiteral("App/ToolboxController_Tabs.cpp")
            << QByteArray("void ToolboxController::closeTab(const ToolTab &tab, const QString &group)\n{\n"
                          "    m_toolboxStore.close(tab, group);\n    if (tab.tool == Tool::changes && tab.id)\n        reset(*tab.id);\n}\n")
            << QStringLiteral("the toolbox names a kind beside the tool table: App/ToolboxController_Tabs.cpp:4 closeTab names Tool::changes");
        QTest::newRow("the toolbox moving a kind by hand")
            << QStringLiteral("App/ToolboxController_Moves.cpp")
            << QByteArray("bool ToolboxController::moveTool(const ToolTab &tab, const QString &from, const QString &to, bool copy)\n{\n"
                          "    if (tab.tool == Tool :: browser) {\n        carry(tab);\n    }\n    return true;\n}\n")
            << QStringLiteral("the toolbox names a kind beside the tool table: App/ToolboxController_Moves.cpp:3 moveTool names Tool::browser");
        // fitCanvas is not among the functions checkToolTable looks at, so it may name a kind.
        // newTab is, but there the kind stands in a comment, and its parameter `Tool tool` has no
        // `::`.
        QTest::newRow("a kind named by the toolbox outside its tab actions, and in a comment")
            << QStringLiteral("App/ToolboxController.cpp")
            << QByteArray("void ToolboxController::fitCanvas()\n{\n    if (front.tool == Tool::canvas)\n        fit();\n}\n"
                          "void ToolboxController::newTab(Tool tool)\n{\n    // not Tool::browser by hand\n    place(tool);\n}\n")
            << QString();
        // BoardRow.h is a view itself, and the rule limits what controllers include, so a view may
        // include a window.
        QTest::newRow("a view including a window") << QStringLiteral("App/BoardRow.h") << QByteArray("#include \"App/MainWindow.h\"\n")
                                                   << QString();
    }

    // Covers the order of the root's members, the live pages and the tool table as well, because
    // checkControllers adds the findings of those checks to its own.
    void controllersIncludeNoWindowOrView()
    {
        const QStringList problems = checkControllers(QStringLiteral(QUORVEL_SOURCE_DIR));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void plantedCodeFails()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Both fixtures write Features/B/Views/BoardView.h, so its text is the two put together,
        // which suits checks that read text and do not compile. Neither changes the length of a
        // file whose lines the other's rows count.
        writeFixture(dir.path());
        writeControllerFixture(dir.path());
        const auto problemsIn = [](const QString &root) { return checkCode(root) + checkControllers(root); };
        // The two fixtures must be clean together; otherwise a row that expects no finding would
        // fail for a reason outside its plant.
        QVERIFY2(problemsIn(dir.path()).isEmpty(), qPrintable(problemsIn(dir.path()).join(QLatin1Char('\n'))));
        if (!file.isEmpty())
            write(dir.path(), file, text);
        const QStringList problems = problemsIn(dir.path());
        if (expected.isEmpty()) {
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
            return;
        }
        // An exact match, unlike the prefixes of the include tests, so a finding on the wrong line
        // or with the wrong name fails the row. Further findings are let through.
        QVERIFY2(problems.contains(expected),
                 qPrintable(QStringLiteral("expected: %1\ngot:\n%2").arg(expected, problems.join(QLatin1Char('\n')))));
    }
};

// Runs on a QCoreApplication, so the tests need no display: widgets appear here as text in planted
// files and are not created. The .moc include below is needed because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_GUILESS_MAIN(TestArchitecture)
#include "test_architecture.moc"
