// The include check against the real tree and the libraries CMake declares, and against planted
// includes: in a small tree of its own, and in a copy of the real one.

#include "IncludeCheck.h"
#include "TestArtifacts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel::architecture;

namespace {

void write(const QString &root, const QString &rel, const QByteArray &text)
{
    const QString path = QDir(root).filePath(rel);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write(text);
}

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
    std::vector<Layer> layers = {
        {QStringLiteral("a_model"), {QStringLiteral("Features/A/Model")}, {}, {}},
        {QStringLiteral("b_model"), {QStringLiteral("Features/B/Model")}, {QStringLiteral("a_model")}, {QStringLiteral("a_model")}},
        {QStringLiteral("link"), {QStringLiteral("Link")}, {QStringLiteral("b_model")}, {}},
        {QStringLiteral("b_views"), {QStringLiteral("Features/B/Views")}, {QStringLiteral("b_model"), QStringLiteral("link")}, {QStringLiteral("b_model")}},
        {QStringLiteral("app"), {QStringLiteral("App")}, {QStringLiteral("b_views")}, {}},
    };
    if (circle)
        layers[0].links << QStringLiteral("b_model");
    return layers;
}

void writeFixture(const QString &root)
{
    write(root, QStringLiteral("Features/A/Model/Clock.h"), "#pragma once\n#include <QString>\n");
    write(root, QStringLiteral("Features/B/Model/Board.h"), "#pragma once\n#include \"Features/A/Model/Clock.h\"\n");
    write(root, QStringLiteral("Link/Wire.cpp"), "#include \"Features/B/Model/Board.h\"\n");
    write(root, QStringLiteral("Features/B/Views/BoardView.h"), "#pragma once\n#include \"Features/B/Model/Board.h\"\n");
    write(root, QStringLiteral("Features/B/Views/BoardView.cpp"),
          "#include \"Features/B/Views/BoardView.h\"\n#include \"Link/Wire.cpp\"\n#include \"Features/A/Model/Clock.h\"\n");
    write(root, QStringLiteral("App/Main.cpp"), "#include \"Features/B/Views/BoardView.h\"\n");
}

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
        for (const char *name : {"quorvel_app", "quorvel_link", "quorvel_ui", "quorvel_toolbox_views", "quorvel_toolbox_model",
                                 "quorvel_session_views", "quorvel_feed_views", "quorvel_terminal_core"})
            QVERIFY2(names.contains(QLatin1String(name)), name);
        const QStringList problems = checkTree(QStringLiteral(QUORVEL_SOURCE_DIR), layers);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));

        QFile graph(QDir(quorvel::test::artifactsDir()).filePath(QStringLiteral("library-graph.mmd")));
        QVERIFY(graph.open(QIODevice::WriteOnly | QIODevice::Truncate));
        graph.write(mermaidGraph(layers).toUtf8());
    }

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
        QTest::newRow("a model reaching up to the views") << QStringLiteral("Features/B/Model/Board.cpp")
                                                          << QByteArray("#include \"Features/B/Views/BoardView.h\"\n")
                                                          << false << QStringLiteral("b_model does not declare that it uses b_views");
        QTest::newRow("a header including a private use") << QStringLiteral("Features/B/Views/Row.h")
                                                          << QByteArray("#pragma once\n#include \"Link/Wire.cpp\"\n") << false
                                                          << QStringLiteral("b_views uses link PRIVATE, but a header includes it: "
                                                                            "Features/B/Views/Row.h:2 includes Link/Wire.cpp");
        QTest::newRow("a feature including the application")
            << QStringLiteral("Features/B/Views/Row.cpp") << QByteArray("#include \"App/Main.cpp\"\n") << false
            << QStringLiteral("a feature includes the application: Features/B/Views/Row.cpp:1 includes App/Main.cpp");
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
        if (!file.isEmpty())
            write(dir.path(), file, line);
        const QStringList problems = checkTree(dir.path(), fixtureLayers(circle));
        if (expected.isEmpty()) {
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
            return;
        }
        QVERIFY2(std::any_of(problems.begin(), problems.end(), [&](const QString &p) { return p.startsWith(expected); }),
                 qPrintable(QStringLiteral("expected: %1\ngot:\n%2").arg(expected, problems.join(QLatin1Char('\n')))));
    }

    // The same planted breaches in a copy of the real tree, held to the real declarations.
    void plantedInTheRealTreeFail_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the settings store reaching into the toolbox's views")
            << QStringLiteral("Features/System/Model/SettingsStore.cpp")
            << QByteArray("#include \"Features/Toolbox/Views/ToolboxView.h\"\n")
            << QStringLiteral("quorvel_system_model does not declare that it uses quorvel_toolbox_views");
        QTest::newRow("the feed's cards drawing a session pane")
            << QStringLiteral("Features/Feed/Views/FeedCards.cpp")
            << QByteArray("#include \"Features/Session/Views/Pane/SessionPane.h\"\n")
            << QStringLiteral("quorvel_feed_views does not declare that it uses quorvel_session_views");
        QTest::newRow("the toolbox naming a tool's pane")
            << QStringLiteral("Features/Toolbox/Views/ToolboxView.cpp")
            << QByteArray("#include \"Features/Browser/Views/BrowserPane.h\"\n")
            << QStringLiteral("quorvel_toolbox_views does not declare that it uses quorvel_browser_views");
        QTest::newRow("a session pane reading the application state")
            << QStringLiteral("Features/Session/Views/Pane/SessionPane.cpp") << QByteArray("#include \"App/AppState.h\"\n")
            << QStringLiteral("a feature includes the application: Features/Session/Views/Pane/SessionPane.cpp");
    }

    void plantedInTheRealTreeFail()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, line);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(copyTree(QStringLiteral(QUORVEL_SOURCE_DIR), dir.path()));
        const std::vector<Layer> layers = realLayers();
        QVERIFY2(checkTree(dir.path(), layers).isEmpty(), "the copy passes before the plant");
        write(dir.path(), file, line);
        const QStringList problems = checkTree(dir.path(), layers);
        QVERIFY2(std::any_of(problems.begin(), problems.end(), [&](const QString &p) { return p.startsWith(expected); }),
                 qPrintable(QStringLiteral("expected: %1\ngot:\n%2").arg(expected, problems.join(QLatin1Char('\n')))));
    }
};

QTEST_GUILESS_MAIN(TestArchitecture)
#include "test_architecture.moc"
