// The two updaters: version comparison and the tool's update row from hand-written /status
// answers; the tool's updater against the stand-in service with its timings shortened
// (install, restart, busy, the confirmation, force); the update bar's rows; and the
// application's updater against the release feed.

#include "OnboardingPeers.h"

#include "Features/Onboarding/Model/AppUpdater.h"
#include "Features/Onboarding/Model/CLIUpdater.h"
#include "Features/Onboarding/Views/UpdateBar.h"
#include "Protocol/WireCoding.h"
#include "UI/Appearance.h"
#include "UI/Typography.h"
#include "tests/support/TestArtifacts.h"
#include "tests/support/PictureProbe.h"

#include <QGuiApplication>
#include <QClipboard>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using Row = CLIUpdate::Row;

// The macro specialises a Qt template, so it has to stand at global scope, outside the unnamed
// namespace below. It lets the data tables keep a Row in a QVariant and rows() fetch it back.
Q_DECLARE_METATYPE(Row)

namespace {

// Turns a refused answer into an empty optional, so rows() can compare refusal with its "decodes"
// column as a plain value. Other exceptions pass through.
std::optional<CLIUpdate::Status> decode(const QByteArray &json)
{
    try {
        return wire::wireDecoder.decode<CLIUpdate::Status>(json);
    } catch (const wire::DecodeError &) {
        return std::nullopt;
    }
}


// The row as it stands, in both appearances, each once `reads` (where given) is drawn and readable.
void snapBoth(QWidget *w, const QString &name, const QString &reads = {})
{
    for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
        ui::EffectiveAppearance::instance().setChosenScheme(scheme);
        // With no text given there is nothing to wait for and the picture is taken at once, as the
        // installing and restarting rows are. With text, the picture is taken again until enough
        // of its ink is found.
        if (!reads.isEmpty())
            QTRY_VERIFY2(textInk(picture(w), w, reads) >= 40, qPrintable(name + QStringLiteral(": ") + textInkSeen(picture(w), w, reads)));
        saveArtifact(w, name + (scheme == ui::ColorScheme::light ? QStringLiteral("-light") : QStringLiteral("-dark")));
    }
    // The chosen scheme belongs to a shared instance, not to the widget, so it is put back to
    // light for the pictures and cases that follow.
    ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
}

// For bars whose cases never reach the restart question: declining, as Cancel would.
struct Declining final : onboarding::UpdateBarHost {
    bool confirmsRestart(QWidget *) override { return false; }
};

} // namespace

class UpdatesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QNetworkAccessManager m_net;

private Q_SLOTS:
    // Runs once before the other slots. Later cases look for drawn text, so the fonts have to be
    // there before a bar is painted.
    void initTestCase() { ui::loadFonts(); }

    // "newer" means a is strictly newer than b, so equal versions expect false in either order.
    void versions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("newer");
        // A missing piece counts as zero: 1.2 must not lose or win against 1.2.0. The next row
        // puts the short form on the other side and adds a doubled v.
        QTest::newRow("v1.2 = 1.2.0") << "v1.2" << "1.2.0" << false;
        QTest::newRow("1.2.0 = vv1.2") << "1.2.0" << "vv1.2" << false;
        // Pieces compare as numbers. Compared as text, "10" would sort before "9" and this row
        // would fail.
        QTest::newRow("0.1.10 > 0.1.9") << "0.1.10" << "0.1.9" << true;
        QTest::newRow("0.1.9 < 0.1.10") << "0.1.9" << "0.1.10" << false;
        QTest::newRow("1.0.1 > 1.0") << "1.0.1" << "1.0" << true;
        QTest::newRow("rc ignored") << "2.0.0-rc.1" << "2.0.0" << false;
        QTest::newRow("v2.0 > 1.9.9") << "v2.0" << "1.9.9" << true;
        QTest::newRow("2.0.0-beta not > 2.0.0") << "2.0.0-beta" << "2.0.0" << false;
        QTest::newRow("10.0 > 9.9") << "10.0" << "9.9" << true;
        // Only a lower-case v is stripped. V9 does not count as 9, so it loses to 1.0 here and in
        // the next row with the sides swapped.
        QTest::newRow("capital V has no numbers") << "V9" << "1.0" << false;
        QTest::newRow("anything > capital V?") << "1.0" << "V9" << true;
        QTest::newRow("build note") << "1.4 build 7" << "1.4" << false;
        // An empty piece is dropped, not read as zero: 1..5 becomes 1.5, which beats 1.4, whereas
        // 1.0.5 would not.
        QTest::newRow("double dots") << "1..5" << "1.4" << true;
        QTest::newRow("both empty") << "" << "" << false;
        // The second piece is too big for a 64-bit integer. Dropping it leaves 1 against 1, so not
        // newer; clamping it to the largest value would make it newer.
        QTest::newRow("too large piece dropped") << "1.99999999999999999999" << "1" << false;
    }
    void versions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, newer);
        QCOMPARE(compareVersions(a, b), newer);
    }

    // Where "decodes" is false the row column is just a filler, because rows() compares rows only
    // for an answer that decoded.
    void rows_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<Row>("row");
        QTest::newRow("no update") << QByteArray(R"({"version":"1.0.0","pairingPause":{"strikes":0}})") << true << Row::none();
        // Without a method the label falls back to Homebrew, but the last argument is false. The
        // bar then tells the user which command to type, as the first case in updateBarRows shows.
        QTest::newRow("latest only") << QByteArray(R"({"version":"1.0.0","update":{"latest":"1.1.0"}})") << true
                                     << Row::available("1.1.0", "1.0.0", "Homebrew", false);
        QTest::newRow("brew") << QByteArray(R"({"version":"1.0.0","update":{"latest":"1.1.0","method":"brew"}})") << true
                              << Row::available("1.1.0", "1.0.0", "Homebrew", true);
        QTest::newRow("npm") << QByteArray(R"({"version":"1.0.0","update":{"latest":"1.1.0","method":"npm"}})") << true
                             << Row::available("1.1.0", "1.0.0", "npm", true);
        // A source install gets no row even though 1.1.0 is newer than the running 1.0.0.
        QTest::newRow("source") << QByteArray(R"({"version":"1.0.0","update":{"latest":"1.1.0","method":"source"}})") << true << Row::none();
        // A version already on disk goes before a later one: 1.1.0 is offered as ready although
        // 1.2.0 is the latest. An absent "restarts" stays empty and is not turned into false,
        // since the bar has a different sentence for each.
        QTest::newRow("on disk, restarts absent") << QByteArray(R"({"version":"1.0.0","update":{"installed":"1.1.0","latest":"1.2.0"}})") << true
                                                  << Row::ready("1.1.0", std::nullopt);
        QTest::newRow("on disk, restarts false") << QByteArray(R"({"version":"1.0.0","update":{"installed":"1.1.0","restarts":false}})") << true
                                                 << Row::ready("1.1.0", false);
        // A running install hides the copy on disk, and the version shown is the install's 1.2.0,
        // not the installed 1.1.0.
        QTest::newRow("installing wins") << QByteArray(R"({"version":"1.0.0","update":{"installed":"1.1.0","install":{"state":"installing","version":"1.2.0"}}})")
                                         << true << Row::installing("1.2.0");
        // The failure is not shown when an installed version is there to be started.
        QTest::newRow("failed but on disk: ready")
            << QByteArray(R"({"version":"1.0.0","update":{"installed":"1.1.0","restarts":true,"install":{"state":"failed","version":"1.1.0"}}})") << true
            << Row::ready("1.1.0", true);
        QTest::newRow("failed, default reason") << QByteArray(R"({"version":"1.0.0","update":{"install":{"state":"failed","version":"1.1.0"}}})") << true
                                                << Row::failed("1.1.0", "it did not work", false);
        // The presence of retryAt is what sets the retry flag, even when its text is empty. The
        // row above has no retryAt and expects false.
        QTest::newRow("failed, retrying on empty text")
            << QByteArray(R"({"version":"1.0.0","update":{"install":{"state":"failed","version":"1.1.0","error":"no disk","retryAt":""}}})") << true
            << Row::failed("1.1.0", "no disk", true);
        QTest::newRow("needsAdmin default command") << QByteArray(R"({"version":"1.0.0","update":{"install":{"state":"needsAdmin","version":"1.1.0"}}})")
                                                    << true << Row::needsAdmin("1.1.0", "sudo npm install -g @tarnwickley/cli@latest");
        // Pinned silences the row altogether, although both the installed 1.1.0 and the latest 2.0
        // are newer than 1.0.0.
        QTest::newRow("pinned") << QByteArray(R"({"version":"1.0.0","update":{"installed":"1.1.0","latest":"2.0","install":{"state":"pinned","version":"1"}}})")
                                << true << Row::none();
        // States match by exact case. An unknown one is not a decoding error: the install is
        // passed over and the row comes from latest and method.
        QTest::newRow("capital Installing ignored")
            << QByteArray(R"({"version":"1.0.0","update":{"latest":"1.1.0","method":"npm","install":{"state":"Installing","version":"1.1.0"}}})") << true
            << Row::available("1.1.0", "1.0.0", "npm", true);
        // The v is ignored for comparing, 2.0 against 1.9.9, but stays in the text that is shown.
        QTest::newRow("leading v kept") << QByteArray(R"({"version":"1.9.9","update":{"latest":"v2.0","method":"brew"}})") << true
                                        << Row::available("v2.0", "1.9.9", "Homebrew", true);
        // The version is required inside "install", and leaving it out refuses the whole answer,
        // not just that part. The wrongly typed strikes in the next row do the same.
        QTest::newRow("install without version fails") << QByteArray(R"({"version":"1.0.0","update":{"install":{"state":"failed"}}})") << false << Row::none();
        QTest::newRow("malformed pause fails") << QByteArray(R"({"version":"1.0.0","pairingPause":{"strikes":"x"}})") << false << Row::none();
    }
    void rows()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        QFETCH(Row, row);
        const auto status = decode(json);
        QCOMPARE(status.has_value(), decodes);
        if (status)
            QCOMPARE(CLIUpdate::row(*status), row);
    }

    void toolUpdaterAgainstTheService()
    {
        const quint16 ws = freePort(), control = freePort();
        Standin standin(m_dir.path());
        // A working session makes a plain restart busy.
        QVERIFY(standin.start({R"({"daemon":{"id":"standin-up","name":"Desk"},"sessions":[{"session":{"id":"s1","name":"a","agent":"shell","cwd":"/srv","status":"working"}}]})",
                               {QStringLiteral("--version"), QStringLiteral("0.2.0")}, ws, control}));
        post(m_net, control, QStringLiteral("/test/release"), R"({"latest":"0.3.0","method":"brew","installMs":300})");
        // Declared before the updater that uses it, so it is destroyed after it.
        QNetworkAccessManager net;
        CLIUpdater updater(LocalDaemon(&net, ws, control));
        updater.timings = {std::chrono::milliseconds(400), std::chrono::milliseconds(100), std::chrono::milliseconds(100), 30};
        int pauses = 0;
        updater.onPairingPause = [&](const std::optional<PausedPairing::Status> &) { ++pauses; };
        // The restart question, answered by the test.
        struct Answering final : onboarding::UpdateBarHost {
            // "asked" records that the question came up; "answer" is what the host replies. It
            // starts as false, so the first restart is declined.
            bool asked = false, answer = false;
            bool confirmsRestart(QWidget *) override
            {
                asked = true;
                return answer;
            }
        } answering;
        bool &asked = answering.asked, &answer = answering.answer;
        onboarding::UpdateBar bar(nullptr, &updater, &answering);
        bar.resize(280, 80);
        bar.show();
        QVERIFY(!bar.isVisible() || !bar.cliRow());
        updater.start();
        // Starting an updater that is already started must not disturb the sequence that follows.
        updater.start();
        QTRY_COMPARE_WITH_TIMEOUT(updater.row(), Row::available("0.3.0", "0.2.0", "Homebrew", true), 10000);
        QVERIFY(pauses >= 1);
        QVERIFY(texts(bar.cliRow()).contains(QStringLiteral("Quorvel CLI 0.3.0 is out")));
        QVERIFY(texts(bar.cliRow()).contains(QStringLiteral("You have 0.2.0 \u00B7 Homebrew")));
        snapBoth(&bar, QStringLiteral("update-cli-available"), QStringLiteral("Quorvel CLI 0.3.0 is out"));
        // Install: installing at once, then on disk and ready.
        QSignalSpy rows(&updater, &CLIUpdater::rowChanged);
        bar.findChild<QAbstractButton *>(QStringLiteral("UpdateCLI"))->click();
        // Compared without waiting: the click has to set the installing row before it returns,
        // since no events are processed in between.
        QCOMPARE(updater.row(), Row::installing("0.3.0"));
        QVERIFY(qobject_cast<onboarding::SweepRow *>(bar.cliRow()));
        snapBoth(&bar, QStringLiteral("update-cli-installing"));
        QTRY_COMPARE_WITH_TIMEOUT(updater.row(), Row::ready("0.3.0", true), 10000);
        QVERIFY(texts(bar.cliRow()).contains(QStringLiteral("Starts once no session is working")));
        snapBoth(&bar, QStringLiteral("update-cli-ready"), QStringLiteral("Starts once no session is working"));
        // Restart while a session works: busy, the confirmation, Cancel keeps the row.
        bar.findChild<QAbstractButton *>(QStringLiteral("RestartCLI"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(asked, 10000);
        // Once the host has declined, the updater must have left its confirming state, or the
        // second restart below would begin from the wrong place.
        QVERIFY(!updater.isConfirmingRestart());
        QCOMPARE(updater.row(), Row::ready("0.3.0", true));
        // Restart Anyway forces it: restarting, then the new version answers.
        asked = false;
        // Set before the click, because the host reads it at the moment the question is put.
        answer = true;
        bar.findChild<QAbstractButton *>(QStringLiteral("RestartCLI"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(asked, 10000);
        // Restarting is a passing state, so the wait is for the kind alone; the whole row is
        // compared straight after.
        QTRY_COMPARE_WITH_TIMEOUT(updater.row().kind, Row::Kind::restarting, 10000);
        QCOMPARE(updater.row(), Row::restarting("0.3.0"));
        snapBoth(&bar, QStringLiteral("update-cli-restarting"));
        QTRY_COMPARE_WITH_TIMEOUT(updater.row(), Row::none(), 15000);
        QTRY_VERIFY(!bar.isVisible());
    }

    void restartWaitEndsAndPollingGoesOn()
    {
        // A service that accepts a restart but keeps running the old version: after the
        // checks, the next answer sets the row and the poll carries on with its notices.
        const quint16 ws = freePort(), control = freePort();
        Standin standin(m_dir.path());
        QVERIFY(standin.start({R"({"daemon":{"id":"standin-up2","name":"Desk"}})", {QStringLiteral("--version"), QStringLiteral("0.2.0")}, ws, control}));
        QNetworkAccessManager net;
        CLIUpdater updater(LocalDaemon(&net, ws, control));
        updater.timings = {std::chrono::milliseconds(200), std::chrono::milliseconds(100), std::chrono::milliseconds(50), 3};
        int pauses = 0;
        updater.onPairingPause = [&](const std::optional<PausedPairing::Status> &) { ++pauses; };
        bool done = false;
        // The lambda captures nothing and takes references as parameters. Parameters are kept in
        // the coroutine's frame, while captures would live in the temporary lambda, which is gone
        // before the coroutine resumes. The updater and the flag must outlive the coroutine, hence
        // the wait for it to finish.
        [](CLIUpdater &u, bool &d) -> QCoro::Task<> {
            // The service stays on 0.2.0, so 9.9.9 never answers and the wait has to end by
            // running out of checks.
            auto restart = u.restart(false, QStringLiteral("9.9.9"));
            co_await std::move(restart);
            d = true;
        }(updater, done);
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QCOMPARE(updater.row(), Row::none());
        updater.start();
        // Taken right after start() with no events processed in between. Two more notices are
        // required, because a single one would not show that polling repeats.
        const int before = pauses;
        QTRY_VERIFY_WITH_TIMEOUT(pauses >= before + 2, 10000);
    }

    void updateBarRows()
    {
        // This updater is never started; the port numbers are fillers and the rows are set by
        // hand.
        CLIUpdater updater(LocalDaemon(&m_net, 1, 1));
        Declining declining;
        onboarding::UpdateBar bar(nullptr, &updater, &declining);
        bar.resize(280, 80);
        bar.show();
        struct Case {
            Row row;
            QString name;
            QStringList shown;
        };
        const Case cases[] = {
            {Row::available("1.1", "1.0", "Homebrew", false), "available-hand", {"Quorvel CLI 1.1 is out", "Update with: quorvel update"}},
            {Row::ready("1.1", false), "ready-terminal", {"Quorvel CLI 1.1 is ready", "Started in Terminal: restart it there to use it"}},
            {Row::ready("1.1", std::nullopt), "ready-next", {"Quorvel CLI 1.1 is ready", "Starts the next time it restarts"}},
            {Row::failed("1.1", "no disk", true), "failed", {"Couldn\u2019t update Quorvel CLI", "no disk \u00B7 tries again in 1 h"}},
            {Row::needsAdmin("1.1", "sudo npm i -g x"), "needs-admin", {"Quorvel CLI 1.1 is out", "npm needs sudo to install it"}},
        };
        for (const Case &c : cases) {
            updater.setRow(c.row);
            // Read directly after setRow, so the bar has to rebuild its row within that call. The
            // row is fetched anew for each case, as the earlier widget may have been replaced.
            const QStringList shown = texts(bar.cliRow());
            for (const QString &t : c.shown)
                QVERIFY2(shown.contains(t), qPrintable(c.name + ": " + shown.join(" | ")));
            snapBoth(&bar, QStringLiteral("update-cli-") + c.name, c.shown.front());
        }
        // Copy puts exactly the command on the pasteboard, twice over.
        auto *copy = bar.findChild<QAbstractButton *>(QStringLiteral("CopyCommand"));
        copy->click();
        copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("sudo npm i -g x"));
        updater.setRow(Row::none());
        QVERIFY(!bar.isVisible());
    }

    void applicationUpdater()
    {
        ReleaseFeed feed;
        const QString folder = m_dir.filePath(QStringLiteral("feed"));
        QDir().mkpath(folder);
        QVERIFY(feed.start(folder, false, {QStringLiteral("--app-version"), QStringLiteral("9.0.0"), QStringLiteral("--app-page"),
                                           QStringLiteral("https://example.invalid/release")}));
        // The application version is global to the process and is what the feed's 9.0.0 is
        // measured against, so it is set before an updater is made.
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
        const QUrl url(feed.url() + QStringLiteral("/app.json"));
        // Stamped builds have no controller, nor do feeds that are neither https nor loopback.
        QVERIFY(!AppUpdater(false, url, &m_net).controller());
        QVERIFY(!AppUpdater(true, QUrl(), &m_net).controller());
        // A page must meet a rule of its own as well: the next line expects a plain http address
        // not to be openable.
        QVERIFY(!AppUpdater(true, QUrl(QStringLiteral("http://example.invalid/app.json")), &m_net).controller());
        QVERIFY(!AppUpdater::isOpenablePage(QUrl(QStringLiteral("http://example.invalid/"))));
        AppUpdater newer(true, url, &m_net);
        QVERIFY(newer.controller());
        // No check is asked for here; the updater reaches this state by itself once it has been
        // constructed.
        QTRY_COMPARE_WITH_TIMEOUT(newer.state().kind, AppUpdater::State::Kind::available, 10000);
        QCOMPARE(newer.state().version, QStringLiteral("9.0.0"));
        QCOMPARE(newer.state().page, QUrl(QStringLiteral("https://example.invalid/release")));
        Declining declining;
        onboarding::UpdateBar bar(&newer, nullptr, &declining);
        bar.resize(280, 60);
        bar.show();
        QVERIFY(texts(bar.appRow()).contains(QStringLiteral("Quorvel 9.0.0 is out")));
        QVERIFY(texts(bar.appRow()).contains(QStringLiteral("Built from source: update it and build again")));
        QVERIFY(bar.findChild<QAbstractButton *>(QStringLiteral("ShowRelease"))->isEnabled());
        snapBoth(&bar, QStringLiteral("update-app-available"), QStringLiteral("Quorvel 9.0.0 is out"));
        // An equal version shows nothing.
        QCoreApplication::setApplicationVersion(QStringLiteral("9.0.0"));
        AppUpdater equal(true, url, &m_net);
        // Starts as failed, so that "current" below can only have come from the check.
        AppUpdater::Outcome outcome = AppUpdater::Outcome::failed;
        bool done = false;
        // Same form as the restart coroutine above: references go in as parameters, and the test
        // waits for the flag before they leave scope. The controller must exist here, as it is
        // used without a test.
        [](AppUpdater &u, AppUpdater::Outcome &o, bool &d) -> QCoro::Task<> {
            o = co_await u.controller()->check();
            d = true;
        }(equal, outcome, done);
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QCOMPARE(outcome, AppUpdater::Outcome::current);
        QCOMPARE(equal.state().kind, AppUpdater::State::Kind::current);
        onboarding::UpdateBar quiet(&equal, nullptr, &declining);
        QVERIFY(!quiet.appRow());
    }
};

// The class is declared in a source file, so the generated moc code has to be included after it,
// in this same file.
QTEST_MAIN(UpdatesTest)
#include "test_onboarding_updates.moc"
