// The sidebar's dock of a live spoken conversation: its words by phase, the latest-line rule,
// and the dock over a controller (shown only while live, the click toggles the page).

#include "InertContexts.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/CommandCenter/Views/CommandCenterDock.h"
#include "tests/commandcenter/RestingEnvironment.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

using K = VoicePhaseKind;
using Kind = VoiceEntry::Kind;
// QTest tables keep each cell in a QVariant, so the enum has to be a metatype before addColumn and
// QFETCH can carry it.
Q_DECLARE_METATYPE(VoicePhaseKind)

namespace {

// Mid-afternoon, so that ten minutes earlier (14:50) is still the same day while one day back is
// not; the latest-line rows depend on both.
const QDateTime kNow(QDate(2026, 12, 17), QTime(15, 0));

// Without a heard argument the entry has no share at all, which is a different case from a share
// of 0.
VoiceEntry entry(const QString &id, Kind kind, const QString &text, const QDateTime &at, std::optional<double> heard = std::nullopt)
{
    VoiceEntry e;
    e.id = id;
    e.kind = kind;
    e.text = text;
    e.at = at;
    e.heard = heard;
    return e;
}

// Records in the order given, so the order of a row's list is the order in which the transcript
// receives its entries.
VoiceTranscript transcriptOf(const std::vector<VoiceEntry> &entries)
{
    VoiceTranscript t;
    for (const VoiceEntry &e : entries)
        t.record(e);
    return t;
}

// Expected wherever the preview has no line of today to show.
const QString kHint = u"Ask what your sessions are doing, or tell one what to do."_s;

} // namespace

class TestCommandCenterDock : public QObject {
    Q_OBJECT

private slots:
    void words_data()
    {
        QTest::addColumn<VoicePhaseKind>("phase");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<bool>("hasKey");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        // words() passes 3.456 dollars for every row, so this text also checks the rounding to two
        // decimals: 3.456 reads $3.46.
        const QString cost = u"$3.46 this conversation"_s;
        QTest::newRow("ready with a key") << K::ready << false << true << QString() << u"Talk it through"_s << u"Click the circle to start"_s;
        // Differs from the row above only in hasKey, and only the subtitle changes.
        QTest::newRow("ready without") << K::ready << false << false << QString() << u"Talk it through"_s << u"Add an API key to start"_s;
        QTest::newRow("connecting") << K::connecting << false << true << QString() << u"Connecting"_s << cost;
        QTest::newRow("listening") << K::listening << false << true << QString() << u"Listening"_s << cost;
        // Muting changes the title alone; the cost stays beneath it.
        QTest::newRow("listening muted") << K::listening << true << true << QString() << u"Active, but muted"_s << cost;
        QTest::newRow("thinking") << K::thinking << false << true << QString() << u"Thinking"_s << cost;
        QTest::newRow("speaking") << K::speaking << false << true << QString() << u"Speaking"_s << cost;
        // While paused, a note takes the place of the cost; the next row shows the cost coming
        // back without one.
        QTest::newRow("paused with a note") << K::paused << false << true << u"Paused by voice"_s << u"Paused"_s << u"Paused by voice"_s;
        QTest::newRow("paused without") << K::paused << false << true << QString() << u"Paused"_s << cost;
        QTest::newRow("failed") << K::failed << false << true << QString() << u"Couldn't connect"_s << u"Click the circle to try again"_s;
    }

    void words()
    {
        QFETCH(VoicePhaseKind, phase);
        QFETCH(bool, muted);
        QFETCH(bool, hasKey);
        QFETCH(QString, note);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QCOMPARE(CommandCenterDock::title(VoicePhase(phase), muted), title);
        // The note column is a plain QString, so an empty cell stands for no note and is turned
        // into nullopt here.
        QCOMPARE(CommandCenterDock::subtitle(VoicePhase(phase), hasKey, 3.456, note.isEmpty() ? std::nullopt : std::optional<QString>(note)),
                 subtitle);
    }

    void latestLine_data()
    {
        QTest::addColumn<std::vector<VoiceEntry>>("entries");
        QTest::addColumn<bool>("speakingIt");
        QTest::addColumn<QString>("text");
        // A plain double cannot be absent, so -1 stands for no share and latestLine() turns it
        // back into nullopt.
        QTest::addColumn<double>("share");
        const QDateTime earlier = kNow.addSecs(-600);
        const QDateTime yesterday = kNow.addDays(-1);
        // An entry from the day before does not count, so the hint shows although the transcript
        // is not empty.
        QTest::newRow("nothing today") << std::vector<VoiceEntry> {entry(u"y"_s, Kind::you, u"old words"_s, yesterday)} << false << kHint << -1.0;
        QTest::newRow("the person last") << std::vector<VoiceEntry> {entry(u"a"_s, Kind::it, u"reply"_s, earlier), entry(u"b"_s, Kind::you, u"mine"_s, kNow)}
                                         << false << u"mine"_s << -1.0;
        // The receipt is newer but is passed over: the reply from ten minutes earlier stays, with
        // its recorded share of 0.5.
        QTest::newRow("a receipt after a reply") << std::vector<VoiceEntry> {entry(u"a"_s, Kind::it, u"reply"_s, earlier, 0.5),
                                                                              entry(u"r"_s, Kind::receipt, u"sent"_s, kNow)}
                                                 << false << u"reply"_s << 0.5;
        // A reply recorded without a share counts as heard in full, hence 1.0.
        QTest::newRow("a reply with no share") << std::vector<VoiceEntry> {entry(u"a"_s, Kind::it, u"reply"_s, kNow)} << false << u"reply"_s << 1.0;
        // The live share of the playback (0.75, set in latestLine()) wins over the 0.2 recorded in
        // the entry.
        QTest::newRow("a reply being played") << std::vector<VoiceEntry> {entry(u"a"_s, Kind::it, u"reply"_s, kNow, 0.2)} << true << u"reply"_s << 0.75;
        // An entry without text is skipped, so the preview falls back to the line before it; that
        // one is the person's and has no share.
        QTest::newRow("an empty line") << std::vector<VoiceEntry> {entry(u"a"_s, Kind::you, u"said"_s, earlier), entry(u"b"_s, Kind::it, QString(), kNow)}
                                       << false << u"said"_s << -1.0;
    }

    void latestLine()
    {
        QFETCH(std::vector<VoiceEntry>, entries);
        QFETCH(bool, speakingIt);
        QFETCH(QString, text);
        QFETCH(double, share);
        // The id has to be that of the row's reply, "a", for the playing share to apply to it.
        std::optional<VoiceSpeaking> speaking;
        if (speakingIt)
            speaking = VoiceSpeaking {u"a"_s, 0.75};
        const auto p = CommandCenterDock::preview(VoicePhase(K::listening), transcriptOf(entries), kNow, speaking);
        QCOMPARE(p.text, text);
        QCOMPARE(p.share, share < 0 ? std::nullopt : std::optional<double>(share));
        // Run for every row: a failed phase shows its own message without a share, whatever the
        // transcript holds and even while a reply plays.
        QCOMPARE(CommandCenterDock::preview(VoicePhase(VoicePhase::Failed {u"The key was refused."_s}), transcriptOf(entries), kNow, speaking),
                 (CommandCenterDock::Preview {u"The key was refused."_s, std::nullopt}));
    }

    void dockFollowsTheTalk()
    {
        QTemporaryDir dir;
        CommandCenterController controller(restingEnvironment(dir.path()));
        // Stands in for the page's state. The lambdas below hold it by reference, so it is
        // declared before the host, whose destruction takes the dock with it.
        bool shows = false;
        CommandCenterDock::Context context = inertDockContext(&controller);
        context.showsCommandCenter = [&] { return shows; };
        context.setShowsCommandCenter = [&](bool s) { shows = s; };
        context.now = [] { return kNow; };
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        auto *dock = new CommandCenterDock(std::move(context), &host);
        layout->addWidget(dock);
        host.resize(280, 200);
        host.show();
        // isVisibleTo asks whether the dock would show along with its host, so the result rests on
        // the dock's own hidden state and not on the window system.
        QVERIFY(!dock->isVisibleTo(&host));
        // The checks follow without running the event loop, so the dock must take up a new phase
        // within the setPhase call.
        controller.setPhase(VoicePhase(K::listening));
        QVERIFY(dock->isVisibleTo(&host));
        QCOMPARE(dock->titleText(), u"Listening"_s);
        QCOMPARE(dock->accessibleName(), u"Command Center, Listening"_s);
        QVERIFY(dock->previewView()->isVisibleTo(&host));
        QCOMPARE(dock->previewView()->accessibleName(), kHint);
        QCOMPARE(dock->accessibleDescription(), u"Open Command Center"_s);
        // The click reaches setShowsCommandCenter, which sets the flag. The dock must then read it
        // again: with the page open the preview hides and the description offers to close.
        QTest::mouseClick(dock, Qt::LeftButton, {}, dock->rect().center());
        QVERIFY(shows);
        QVERIFY(!dock->previewView()->isVisibleTo(&host));
        QCOMPARE(dock->accessibleDescription(), u"Close Command Center"_s);
        // A default phase is not live, so the dock hides again even though the page is still
        // marked as shown.
        controller.setPhase(VoicePhase());
        QVERIFY(!dock->isVisibleTo(&host));
    }
};

// The dock test builds real widgets, which need the application object this macro creates.
QTEST_MAIN(TestCommandCenterDock)
#include "test_command_center_dock.moc"
