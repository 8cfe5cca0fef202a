// Long texts from a peer (titles, last lines, summaries, tables, code blocks and runs of
// markdown marks) shown by the real window against the stand-in: the main thread keeps
// answering while the session arrives and is laid out, and the texts stay whole where they are
// stored and copied.

#include "App/AppState.h"
#include "App/MainWindow.h"
#include "Features/Session/Views/CodeBlockViews.h"
#include "Features/Session/Views/Pane/PaneHeader.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Features/System/Model/SettingsStore.h"
#include "Link/MacLink.h"
#include "UI/Typography.h"

#include "../appstate/AppStatePeers.h"
#include "StallWatch.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace quorvel;

namespace {

const QString kId = QStringLiteral("long-one");

QJsonObject sessionRecord()
{
    return QJsonObject {{QStringLiteral("id"), kId},
                        {QStringLiteral("name"), QStringLiteral("long")},
                        {QStringLiteral("agent"), QStringLiteral("claude")},
                        {QStringLiteral("cwd"), QStringLiteral("/home/demo/src/long")},
                        {QStringLiteral("status"), QStringLiteral("idle")},
                        {QStringLiteral("statusSince"), QStringLiteral("now-2m")},
                        {QStringLiteral("title"), QStringLiteral("A session")},
                        {QStringLiteral("createdAt"), QStringLiteral("now-1h")},
                        {QStringLiteral("group"), QStringLiteral("long")},
                        {QStringLiteral("order"), 0}};
}

QString repeated(const QString &piece, int times)
{
    QString out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

QString table(int rows)
{
    QString out = QStringLiteral("| name | size | note |\n|---|---:|:---:|\n");
    for (int i = 0; i < rows; ++i)
        out += QStringLiteral("| row %1 | %2 | ok |\n").arg(i).arg(i * 7);
    return out;
}

QString codeLines(int lines)
{
    QString out;
    for (int i = 0; i < lines; ++i)
        out += QStringLiteral("l%1\n").arg(i % 1000);
    out.chop(1);
    return out;
}

// A minified JSON of about 438 KB on one line.
QString minifiedJson()
{
    QString out = QStringLiteral("[");
    for (int i = 0; out.size() < 438 * 1024; ++i)
        out += QStringLiteral("{\"id\":%1,\"name\":\"item-%1\",\"tags\":[\"a\",\"b\"],\"ok\":true},").arg(i);
    out.chop(1);
    return out + u']';
}

} // namespace

class TestOversizedWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
    }

    void windowKeepsAnswering_data()
    {
        QTest::addColumn<QString>("field");   // the session field that is long, or "said"
        QTest::addColumn<QString>("text");    // that field's value, or the agent's answer
        QTest::addColumn<QString>("code");    // the code block the answer holds, if any

        QTest::newRow("100,000-character title") << "title" << repeated(QStringLiteral("Title words "), 8334).left(100000) << QString();
        QTest::newRow("100,000-character last line") << "lastLine" << repeated(QStringLiteral("output "), 14286).left(100000) << QString();
        QTest::newRow("100,000-character summary") << "summary" << repeated(QStringLiteral("summary "), 12500) << QString();
        QTest::newRow("20,000-row table") << "said" << table(20000) << QString();
        const QString lines = codeLines(200000);
        QTest::newRow("200,000-line code block") << "said" << QStringLiteral("```\n") + lines + QStringLiteral("\n```") << lines;
        const QString json = minifiedJson();
        QTest::newRow("438 KB one-line JSON") << "said" << QStringLiteral("```json\n") + json + QStringLiteral("\n```") << json;
        QTest::newRow("run of *") << "said" << repeated(QStringLiteral("*"), 50000) << QString();
        QTest::newRow("run of **") << "said" << repeated(QStringLiteral("**"), 25000) << QString();
        QTest::newRow("run of [") << "said" << repeated(QStringLiteral("["), 50000) << QString();
        QTest::newRow("run of > ") << "said" << repeated(QStringLiteral("> "), 25000) << QString();
        QTest::newRow("run of - ") << "said" << repeated(QStringLiteral("- "), 25000) << QString();
        QTest::newRow("run of #") << "said" << repeated(QStringLiteral("#"), 50000) << QString();
        QTest::newRow("run of backticks") << "said" << repeated(QStringLiteral("`"), 50000) << QString();
        QTest::newRow("50,000 combining accents") << "said" << QStringLiteral("e") + repeated(QString(QChar(0x0301)), 50000) << QString();
        QTest::newRow("100,000-character address") << "said"
            << QStringLiteral("See https://example.com/") + repeated(QStringLiteral("a"), 100000) << QString();
    }

    void windowKeepsAnswering()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, code);

        QJsonObject record = sessionRecord();
        QJsonArray activity {QJsonObject {{QStringLiteral("kind"), QStringLiteral("asked")},
                                          {QStringLiteral("text"), QStringLiteral("Show it")},
                                          {QStringLiteral("at"), QStringLiteral("now-5m")}}};
        if (field == QLatin1String("said"))
            activity.append(QJsonObject {{QStringLiteral("kind"), QStringLiteral("said")},
                                         {QStringLiteral("text"), text},
                                         {QStringLiteral("at"), QStringLiteral("now-4m")}});
        else
            record.insert(field, text);
        const QJsonObject script {
            // A service of its own per case: a pairing kept from an earlier case is not this one's.
            {QStringLiteral("daemon"), QJsonObject {{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                                    {QStringLiteral("name"), QStringLiteral("Desk")}}},
            {QStringLiteral("sessions"), QJsonArray {QJsonObject {{QStringLiteral("session"), record},
                                                                  {QStringLiteral("activity"), activity}}}}};

        QTemporaryDir dir;
        quorvel::test::StandinProcess service(dir.path(), quorvel::test::freePort(), quorvel::test::freePort());
        QVERIFY(service.start(QStringLiteral("0.1.10"), QJsonDocument(script).toJson(QJsonDocument::Compact)));
        SettingsStore::standard()->setBool(QString::fromLatin1(AppState::kAllowedKey), true);
        AppState::Environment environment = AppState::Environment::standard();
        environment.folder = dir.path() + QStringLiteral("/app");
        environment.daemon.port = service.wsPort();
        environment.daemon.controlPort = service.controlPort();
        environment.underTest = false;
        AppState state(environment);
        QuorvelApp app(&state);
        MainWindow *window = app.mainWindow();
        window->resize(1400, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        // Watched from before the long text arrives until it is shown and settled.
        ::test::StallWatch watch;
        watch.start();
        state.start();
        QVERIFY(QTest::qWaitFor([&] {
            MacLink *link = state.localLink();
            return link && link->isConnected() && link->sessions().size() == 1;
        }, 20000));
        state.setSelection(kId);
        PaneView *pane = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            for (PaneView *p : window->findChildren<PaneView *>())
                if (p->session().id == kId && p->isVisible())
                    pane = p;
            return pane != nullptr;
        }, 20000));
        if (!code.isEmpty())
            QVERIFY(QTest::qWaitFor([&] {
                for (CodeBlockView *block : window->findChildren<CodeBlockView *>())
                    if (block->isVisible())
                        return true;
                return false;
            }, 20000));
        QTest::qWait(1500);
        watch.stop();

        QVERIFY(watch.probes() > 0);
        QCOMPARE(watch.probesOver(100), 0);
        QVERIFY(QPointer<PaneView>(pane));
        QVERIFY(pane->isVisible());

        // The stored values stay whole.
        const std::optional<Session> stored = state.localLink()->session(kId);
        QVERIFY(stored);
        if (field == QLatin1String("title"))
            QCOMPARE(stored->title.value_or(QString()), text);
        if (field == QLatin1String("lastLine"))
            QCOMPARE(stored->lastLine, text);
        if (field == QLatin1String("summary"))
            QCOMPARE(stored->summary.value_or(QString()), text);

        // A copied code block gives all of its code.
        if (!code.isEmpty()) {
            CodeBlockView *block = nullptr;
            for (CodeBlockView *b : window->findChildren<CodeBlockView *>())
                if (b->code() == code)
                    block = b;
            QVERIFY(block);
            QCOMPARE(block->codePiece()->string(), code);
            CodeCopyButton button(block->code(), block->compact());
            button.click();
            QCOMPARE(QGuiApplication::clipboard()->text(), code);
        }
    }
};

QTEST_MAIN(TestOversizedWindow)
#include "test_oversized_window.moc"
