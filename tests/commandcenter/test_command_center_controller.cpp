// The controller's values, its demo conversation, attachments and key checks: nothing here
// needs audio or a provider.

#include "Features/CommandCenter/Model/CommandCenterMemory.h"
#include "Features/CommandCenter/Views/CommandCenterAttaching.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/Voice/Model/VoiceWire.h"
#include "LinkClients/DemoData.h"
#include "LinkClients/DemoLink.h"
#include "Link/MacLink.h"
#include "tests/commandcenter/LinksHost.h"

#include <QBuffer>
#include <QCoroTask>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <random>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

namespace {

// A clock the test moves by hand.
struct FakeTime {
    // Starting at 10:00 leaves hours before midnight, so the minutes a test plays stay within one
    // day.
    QDateTime at = QDateTime(QDate(2026, 3, 4), QTime(10, 0), Qt::LocalTime);
};

PairedDaemon demoRecord()
{
    PairedDaemon d;
    d.id = u"demo"_s;
    d.name = u"Demo Mac"_s;
    d.host = u"127.0.0.1"_s;
    return d;
}

// Awaits the task and moves its value into shared storage. The pointer is taken by value, so the
// coroutine keeps the storage alive even when the waiting caller has given up and returned.
template <class T>
QCoro::Task<> into(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out)
{
    T value = co_await std::move(task);
    *out = std::move(value);
}

// Runs a coroutine to its end from plain test code: qWaitFor turns the event loop until the
// optional is filled. On a timeout the test is marked as failed and a default T comes back, so T
// must be default constructible. For a variant that is its first alternative, and a std::get for
// another one then throws.
template <class T>
T waited(QCoro::Task<T> task)
{
    auto shared = std::make_shared<std::optional<T>>();
    // Dropping the returned task doesn't stop the coroutine: a QCoro task starts at once and runs
    // on after its handle is gone.
    into(std::move(task), shared);
    std::optional<T> &out = *shared;
    if (!QTest::qWaitFor([&] { return out.has_value(); }, 20000))
        QTest::qFail("The task did not finish within 20 seconds.", __FILE__, __LINE__);
    return out.value_or(T {});
}

// Random pixels hardly compress, so the side sets the size of the PNG: 700 x 700 pixels of 3 bytes
// give about 1.47 MB, 1000 x 1000 about 3 MB. The fixed seed gives the same pixels on each run.
QByteArray noisePng(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, random());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Carries a path and a size but no data, and the file itself isn't created here. The id is what
// removeAttachment takes later.
VoiceAttachment file(const QString &id)
{
    VoiceAttachment a;
    a.id = id;
    a.name = id + u".txt"_s;
    a.localPath = u"/tmp/"_s + a.name;
    a.localBytes = 3;
    return a;
}

} // namespace

// Talks are played by moving m_time and ticking the controller by hand, so minutes of script pass
// without real waiting. The controllers built from environment() share this one clock and the Talk
// folder below m_dir.
class TestCommandCenterController : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    FakeTime m_time;

    CommandCenterController::Environment environment()
    {
        CommandCenterController::Environment env;
        // Reads m_time through this instead of copying the time, so a controller that already
        // exists sees the clock move.
        env.now = [this] { return m_time.at; };
        env.model = [] { return std::optional<VoiceModel>(VoiceModel::full); };
        env.usesMicrophone = false;
        env.store = VoiceTranscriptStore {m_dir.filePath(u"Talk"_s)};
        // The test ticks by hand.
        env.timings.tick = std::chrono::hours(1);
        // Names a connection that isn't opened here, which gives a disconnected object: nothing
        // reaches the system bus of the machine.
        env.systemBus = [] { return QDBusConnection(u"none"_s); };
        return env;
    }
    // Moves the clock first and ticks after, 0.1 s at a time, so each tick sees the new time. It
    // stops once the phase is no longer live, and the clock then stands still too. lround keeps a
    // product that could land just under a whole number, as with 297.4 * 10, from losing a step.
    void advance(double seconds, CommandCenterController &c)
    {
        // In tenths, as the tick loop would.
        const int steps = int(std::lround(seconds * 10));
        for (int i = 0; i < steps && c.phase().isLive(); ++i) {
            m_time.at = m_time.at.addMSecs(100);
            c.tick();
        }
    }

private slots:
    // Runs before each test function and data row, so no test finds entries stored by an earlier
    // one. A folder that doesn't exist yet is no error.
    void init() { QDir(m_dir.filePath(u"Talk"_s)).removeRecursively(); }

    void pricing_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<VoiceUsage>("usage");
        QTest::addColumn<double>("dollars");
        QTest::newRow("the example") << int(VoiceModel::full) << VoiceUsage {1000, 2000, 400, 0, 50, 600} << 0.10616;
        // A cached count of 100 stands against a total of 50. The row expects the cached charge
        // alone, 100 * 0.4 / 1e6 = 0.00004, so the negative remainder of -50 must not lower the
        // price.
        QTest::newRow("cached above the total") << int(VoiceModel::full) << VoiceUsage {50, 0, 100, 0, 0, 0} << 100 * 0.4 / 1e6;
        QTest::newRow("nothing") << int(VoiceModel::mini) << VoiceUsage {} << 0.0;
        // One million in the first field makes the expected value the rate itself, 0.75 dollars
        // per million.
        QTest::newRow("gemini") << int(VoiceModel::geminiLive) << VoiceUsage {1000000, 0, 0, 0, 0, 0} << 0.75;
    }
    void pricing()
    {
        QFETCH(int, model);
        QFETCH(VoiceUsage, usage);
        QFETCH(double, dollars);
        // The bound is absolute and far below the smallest price above zero, 0.00004. It also
        // suits the row that expects 0, where a relative comparison would leave no slack.
        QVERIFY(qAbs(CommandCenterController::usageCost(VoiceModel(model), usage) - dollars) < 1e-12);
    }

    void speechPricing()
    {
        QCOMPARE(CommandCenterController::speechCost(VoiceModel::full, 60000), 0.003);
        // A negative length is charged as zero and doesn't give money back.
        QCOMPARE(CommandCenterController::speechCost(VoiceModel::mini, -5), 0.0);
        QCOMPARE(CommandCenterController::speechCost(VoiceModel::geminiLive, 60000), 0.0);
    }

    // Changes one conversation step by step, so each check builds on the state left by the one
    // before. Together they fix the precedence: paused wins even over a conversation that isn't
    // ready, and a speaking user wins over both an open question and 500 of waiting output.
    void phaseFromTheConversation()
    {
        VoiceConversation c {VoiceTurnStyle {}};
        QCOMPARE(CommandCenterController::phaseFor(c, true, true, 0), VoicePhaseKind::paused);
        QCOMPARE(CommandCenterController::phaseFor(c, false, true, 0), VoicePhaseKind::connecting);
        c.isReady = true;
        // Being ready isn't enough: with the third argument false the phase stays connecting.
        QCOMPARE(CommandCenterController::phaseFor(c, false, false, 0), VoicePhaseKind::connecting);
        QCOMPARE(CommandCenterController::phaseFor(c, false, true, 23), VoicePhaseKind::listening);
        // 24 is the first value that counts as speaking. 23 already counts as played out, the same
        // limit that playedOut is checked against below, so the two must change together.
        QCOMPARE(CommandCenterController::phaseFor(c, false, true, 24), VoicePhaseKind::speaking);
        c.toolsRunning = 1;
        QCOMPARE(CommandCenterController::phaseFor(c, false, true, 0), VoicePhaseKind::thinking);
        c.toolsRunning = 0;
        c.asked = VoiceConversation::Origin::note;
        QCOMPARE(CommandCenterController::phaseFor(c, false, true, 0), VoicePhaseKind::thinking);
        c.isUserSpeaking = true;
        QCOMPARE(CommandCenterController::phaseFor(c, false, true, 500), VoicePhaseKind::listening);
        QVERIFY(CommandCenterController::playedOut(23));
        QVERIFY(!CommandCenterController::playedOut(24));
    }

    void wires_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("voice");
        QTest::addColumn<QString>("path");
        QTest::addColumn<double>("renewAfter");
        QTest::addColumn<bool>("waitsForQuiet");
        QTest::newRow("full") << int(VoiceModel::full) << u"marin"_s << u"/v1/realtime"_s << 3300.0 << false;
        QTest::newRow("mini") << int(VoiceModel::mini) << u"marin"_s << u"/v1/realtime"_s << 3300.0 << false;
        QTest::newRow("gemini") << int(VoiceModel::geminiLive) << u"Kore"_s
                                << u"/ws/google.ai.generativelanguage.v1beta.GenerativeService.BidiGenerateContentConstrained"_s << 480.0 << true;
    }
    void wires()
    {
        QFETCH(int, model);
        QFETCH(QString, voice);
        QFETCH(QString, path);
        QFETCH(double, renewAfter);
        QFETCH(bool, waitsForQuiet);
        // Default endpoints select the built-in addresses. Only their scheme and path are compared
        // below, so a different host or query wouldn't fail here.
        const auto w = CommandCenterController::wire(VoiceModel(model), VoiceEndpoints {});
        QCOMPARE(w->voice, voice);
        QCOMPARE(QUrl(w->endpoint).path(), path);
        QCOMPARE(QUrl(w->endpoint).scheme(), u"wss"_s);
        QCOMPARE(w->renewAfter(), renewAfter);
        QCOMPARE(w->style().notesWaitForQuiet, waitsForQuiet);
        QCOMPARE(w->sampleRate, 24000);
        QCOMPARE(w->model, VoiceModel(model) == VoiceModel::geminiLive ? VoiceModel::geminiLive : VoiceModel(model));
    }

    void systemPromptNamesEveryTool()
    {
        const QString &prompt = CommandCenterController::systemPrompt();
        QVERIFY(prompt.startsWith(u"You are the voice of Quorvel."_s));
        // split keeps empty parts, so blank lines count as well: 11 parts mean exactly ten newline
        // characters. Adding a line to the prompt means changing this number.
        QCOMPARE(prompt.split(u'\n').size(), 11);
        for (const char *tool : {"list_sessions", "read_session", "route_session", "explicit_title", "create_session", "stop_listening"})
            QVERIFY2(prompt.contains(QLatin1String(tool)), tool);
    }

    // No host is set on these controllers, so a key can come only from the token function. A token
    // that can't be had is returned as a Failure inside the result, with a sentence fit for
    // display.
    void keysAndTokenWithoutComputers()
    {
        auto env = environment();
        CommandCenterController noToken(env);
        QVERIFY(!noToken.keyReachable());
        QCOMPARE(std::get<MacVoiceKeys::Failure>(waited(noToken.voiceToken(VoiceModel::geminiLive))).sentence(),
                 u"Add your Google API key in settings."_s);
        // Answers for one provider only, so the same controller shows both a token that is found
        // and one that is missing.
        env.token = [](VoiceProvider p) { return p == VoiceProvider::openAI ? std::optional<QString>(u"tok"_s) : std::nullopt; };
        CommandCenterController withToken(env);
        QVERIFY(withToken.keyReachable());
        QCOMPARE(std::get<QString>(waited(withToken.voiceToken(VoiceModel::mini))), u"tok"_s);
        QCOMPARE(std::get<MacVoiceKeys::Failure>(waited(withToken.voiceToken(VoiceModel::geminiLive))).sentence(),
                 u"Add your Google API key in settings."_s);
        // The token function is still set, yet without a chosen model no key counts as reachable.
        env.model = [] { return std::optional<VoiceModel>(); };
        CommandCenterController noModel(env);
        QVERIFY(!noModel.keyReachable());
    }

    void restingControllerIgnoresMuteAttachAndPause()
    {
        CommandCenterController c(environment());
        c.toggleMute(true);
        QVERIFY(!c.isMuted());
        QVERIFY(!c.canAttach());
        c.attach(file(u"a"_s));
        QVERIFY(c.attachments().empty());
        c.resume();
        // A default VoicePhase is the resting state; a resume without a pause before it leaves it
        // as it is.
        QCOMPARE(c.phase(), VoicePhase {});
        // Unlike the calls above, end with a reason acts at rest too: the phase becomes Failed and
        // carries the sentence.
        c.end(u"Nope."_s);
        QCOMPARE(c.phase(), (VoicePhase {VoicePhase::Failed {u"Nope."_s}}));
    }

    // Follows one run in script time, where each check depends on the sum of the advances so far:
    // 2.0, 4.5, 10, 10.5 and 35 s, then 332.4 and 332.8 s on either side of the end at 332.6 s.
    // Changing one advance shifts all the checks after it.
    void demoPlaysItsScript()
    {
        std::unique_ptr<MacLink> demo(demoLink(demoRecord(), DemoCanvas::sessions(QDateTime::currentDateTimeUtc()), std::nullopt,
                                                    LinkClock::system()));
        LinksHost host({demo.get()});
        CommandCenterController c(environment());
        c.setHost(&host, {});
        QVERIFY(c.hasKey());
        c.start();
        QCOMPARE(c.phase().kind, VoicePhaseKind::connecting);
        QCOMPARE(c.demoRun(), 1);
        QVERIFY(!c.hasSocket());
        advance(2.0, c);
        QCOMPARE(c.phase().kind, VoicePhaseKind::listening);
        advance(2.5, c); // 4.5 s: the first reply is under way
        QCOMPARE(c.phase().kind, VoicePhaseKind::speaking);
        QVERIFY(c.speaking());
        QCOMPARE(c.speaking()->item, u"demo-it-1-1"_s);
        QVERIFY(c.transcript().entry(u"demo-you-1-1"_s));
        QCOMPARE(c.transcript().entry(u"demo-you-1-1"_s)->text, u"What needs me?"_s);

        // Paused at 10 s for 60 s: the script goes on where it was.
        advance(5.5, c);
        c.pause(std::nullopt, 300);
        QCOMPARE(c.phase().kind, VoicePhaseKind::paused);
        // A pause during a pause is ignored: its note isn't taken, and the first call, which had
        // none, still stands.
        c.pause(u"second"_s, 10);
        QCOMPARE(c.pauseNote(), std::nullopt);
        // Jumps the clock in one go. The single tick after it must neither leave the pause nor
        // play the script that would have been due.
        m_time.at = m_time.at.addSecs(60);
        c.tick();
        QCOMPARE(c.phase().kind, VoicePhaseKind::paused);
        c.resume();
        QVERIFY(c.transcript().entry(u"demo-it-1-1"_s));
        // The second question is due between 10 and 10.5 s of script. Its absence right after the
        // resume shows that the 60 s weren't counted, and the next half second brings it.
        QVERIFY(!c.transcript().entry(u"demo-you-2-1"_s));
        advance(0.5, c);
        QVERIFY(c.transcript().entry(u"demo-you-2-1"_s));
        QVERIFY(!c.transcript().entry(u"receipt-demo-1-1"_s));
        advance(24.5, c);
        QVERIFY(c.transcript().entry(u"started-demo-1-1"_s));
        QVERIFY(qAbs(c.conversationDollars() - 0.13) < 1e-9);
        QVERIFY(c.phase().isLive());
        // Attachments wait in demo mode, and nothing is told.
        for (int i = 0; i < 5; ++i)
            c.attach(file(QString::number(i)));
        // The loop offered ids 0 to 4. The limit is four, so the fifth is dropped and no older one
        // makes room for it: id 0 is still there to be removed below.
        QCOMPARE(c.attachments().size(), size_t(4));
        QVERIFY(!c.canAttach());
        c.removeAttachment(u"0"_s);
        QCOMPARE(c.attachments().size(), size_t(3));
        QVERIFY(c.canAttach());
        // Emits the runner's signal by hand in place of a real upload. While it is on, the list is
        // locked both ways: nothing can be added, and removing id 1 leaves all three in place.
        emit c.runner()->uploadingChanged(true);
        QVERIFY(!c.canAttach());
        c.removeAttachment(u"1"_s);
        QCOMPARE(c.attachments().size(), size_t(3));
        emit c.runner()->uploadingChanged(false);

        // 332.6 s of playing time after the start, not counting the pause.
        advance(297.4, c);
        QVERIFY(c.phase().isLive());
        advance(0.4, c);
        // The script running out ends the talk in the resting phase, not in Failed, and the
        // waiting attachments are dropped with it.
        QCOMPARE(c.phase(), VoicePhase {});
        QVERIFY(c.attachments().empty());
        // A demo talk leaves nothing on disk: the folder is either absent or empty.
        QVERIFY(!QDir(m_dir.filePath(u"Talk"_s)).exists() || QDir(m_dir.filePath(u"Talk"_s)).isEmpty());

        // A second run the same day: its entries beside the first run's.
        c.start();
        // The cost starts again at zero with each run, while the transcript carries on.
        QCOMPARE(c.conversationDollars(), 0.0);
        advance(4, c);
        // The last number of an id is the run, so the first question of the second run is
        // demo-you-1-2 and doesn't replace demo-you-1-1.
        QVERIFY(c.transcript().entry(u"demo-you-1-2"_s));
        QVERIFY(c.transcript().entry(u"demo-you-1-1"_s));
        // Called while the second run is still live, it removes the entries of both runs.
        c.deleteTranscript();
        QVERIFY(c.transcript().days.empty());
        c.end();
    }

    void mutingInTheDemoKeepsTheLevelDown()
    {
        std::unique_ptr<MacLink> demo(demoLink(demoRecord(), {}, std::nullopt, LinkClock::system()));
        LinksHost host({demo.get()});
        CommandCenterController c(environment());
        c.setHost(&host, {});
        c.start();
        c.toggleMute(true);
        QVERIFY(c.isMuted());
        advance(2.5, c); // inside the first hear step
        QCOMPARE(c.phase().kind, VoicePhaseKind::listening);
        // Muting holds the level at exactly 0 but doesn't stop the script, whose phase is
        // listening as usual. Once unmuted, 0.2 s later the level is above 0.05.
        QCOMPARE(c.level(), 0.f);
        c.toggleMute(false);
        advance(0.2, c);
        QVERIFY(c.level() > 0.05f);
        c.end();
        // Ending the talk clears the mute, though it was already off here.
        QVERIFY(!c.isMuted());
    }

    void attachingImagesAndFiles()
    {
        // A 1.5 MB PNG stays as it is; a 3 MB one becomes a JPEG that fits.
        QByteArray small = noisePng(700);
        // Checks the fixture before the code: the image has to lie below 2,097,152 bytes, which is
        // 2 * 1024 * 1024, or the case of untouched bytes wouldn't be reached.
        QVERIFY(small.size() > 1'000'000 && small.size() < 2'097'152);
        auto kept = std::get<VoiceAttachment>(waited(CommandCenterAttaching::attachment(small, u"shot"_s)));
        QCOMPARE(kept.name, u"shot.png"_s);
        QCOMPARE(kept.mime, u"image/png"_s);
        // Equal bytes show that the image wasn't encoded again; only the name gained its ending.
        QCOMPARE(kept.data, small);
        QVERIFY(kept.thumbnail);
        QVERIFY(QImage::fromData(*kept.thumbnail).width() <= 160);
        const QByteArray big = noisePng(1000);
        QVERIFY(big.size() > 2'097'152);
        auto made = std::get<VoiceAttachment>(waited(CommandCenterAttaching::attachment(big, QString())));
        // An empty name falls back to image, and the ending follows the new format, not the PNG
        // that came in.
        QCOMPARE(made.name, u"image.jpg"_s);
        QCOMPARE(made.mime, u"image/jpeg"_s);
        QVERIFY(made.data.size() <= 2'097'152);
        QCOMPARE(std::get<CommandCenterAttaching::Problem>(waited(CommandCenterAttaching::attachment(QByteArray("no image"), u"x"_s))).message,
                 u"Could not read this image."_s);

        QFile text(m_dir.filePath(u"notes.txt"_s));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("hello");
        // Closing writes out the buffered five bytes; before that the size on disk could still be
        // 0.
        text.close();
        auto byPath = std::get<VoiceAttachment>(waited(CommandCenterAttaching::attachment(QUrl::fromLocalFile(text.fileName()))));
        QCOMPARE(byPath.mime, u"text/plain"_s);
        // A file given by path isn't loaded: the data stays empty, and the path and the size of 5
        // stand for it.
        QVERIFY(byPath.data.isEmpty());
        QCOMPARE(byPath.localBytes, std::optional<qint64>(5));
        QCOMPARE(byPath.localPath, std::optional<QString>(text.fileName()));
        // Neither the ending nor the empty content tells a type, so the general one is expected.
        QFile odd(m_dir.filePath(u"blob.qvzz"_s));
        QVERIFY(odd.open(QIODevice::WriteOnly));
        odd.close();
        QCOMPARE(std::get<VoiceAttachment>(waited(CommandCenterAttaching::attachment(QUrl::fromLocalFile(odd.fileName())))).mime,
                 u"application/octet-stream"_s);
        QCOMPARE(std::get<CommandCenterAttaching::Problem>(waited(CommandCenterAttaching::attachment(QUrl::fromLocalFile(m_dir.path())))).message,
                 u"A folder can't go with a prompt by voice."_s);

        // The flag is true for both cards, yet they differ: kept carries its bytes and shows the
        // upload, while byPath has only a local path and waits for the next prompt.
        QCOMPARE(CommandCenterAttaching::cardDetail(kept, true), u"Uploading…"_s);
        QVERIFY(CommandCenterAttaching::cardDetail(byPath, true).endsWith(u" · goes with your next prompt"_s));
        QVERIFY(CommandCenterAttaching::summary(1).startsWith(u"1 item. It goes"_s));
        QVERIFY(CommandCenterAttaching::summary(3).startsWith(u"3 items."_s));
    }
};

// Creates the application object before the tests run; waited needs its event loop for the
// coroutines to finish.
QTEST_MAIN(TestCommandCenterController)
#include "test_command_center_controller.moc"
