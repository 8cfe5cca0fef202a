// The spoken page during a live talk, against the voice stand-in with the microphone and the
// speaker on a private PulseAudio: the person speaks, the reply is being heard, over a day
// that already holds receipts and an event row. Pictures in both appearances, as artefacts.

#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/CommandCenter/Views/CommandCenterPage.h"
#include "Features/System/Model/SettingsStore.h"
#include "UI/Appearance.h"
#include "UI/Palette.h"
#include "Features/CommandCenter/Views/CommandCenterButton.h"
#include "tests/commandcenter/CirclePicture.h"
#include "tests/commandcenter/MicFeeder.h"
#include "tests/commandcenter/StandinEnvironment.h"
#include "tests/support/TestArtifacts.h"
#include "tests/voicedictation/PrivatePulse.h"
#include "tests/voicesocket/VoiceStandinProcess.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int kRate = 24000;

VoiceEntry entry(const QString &id, VoiceEntry::Kind kind, const QDateTime &at, const QString &text, const QString &title = {})
{
    VoiceEntry e;
    e.id = id;
    e.kind = kind;
    e.at = at;
    e.text = text;
    if (!title.isEmpty())
        e.title = title;
    return e;
}

} // namespace

class TestCommandCenterLivePage : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PrivatePulse> m_pulse;
    std::unique_ptr<VoiceStandinProcess> m_voice;
    std::unique_ptr<MicFeeder> m_mic;

private slots:
    void initTestCase()
    {
        if (!PrivatePulse::isInstalled())
            QSKIP("pulseaudio is not installed (scripts/setup.sh adds it)");
        QVERIFY(m_dir.isValid());
        m_pulse = std::make_unique<PrivatePulse>(m_dir.filePath(u"pulse"_s));
        QVERIFY(m_pulse->start(kRate));
        qputenv("PULSE_SERVER", m_pulse->server().toUtf8());
        m_mic = std::make_unique<MicFeeder>(m_pulse->fifo());
        QVERIFY(m_mic->isOpen());
        // Eight seconds of reply, so that it is still being heard when the pictures are taken.
        const QString reply = m_dir.filePath(u"reply.pcm"_s);
        QFile f(reply);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(kRate * 2 * 8, '\0'));
        f.close();
        m_voice = std::make_unique<VoiceStandinProcess>(m_dir.path());
        VoiceStandinProcess::Setup setup;
        setup.script = QJsonObject {{"heard", "What needs me right now?"},
                                    {"said", "The login page is waiting for you to approve a change, and the API tests passed."}};
        setup.extraArgs = {u"--reply-audio"_s, reply};
        QVERIFY(m_voice->start(setup));
    }

    void cleanupTestCase()
    {
        m_voice.reset();
        m_mic.reset();
        m_pulse.reset();
    }

    void liveTalkPictures()
    {
        CommandCenterController::Environment env = standinTokenEnvironment(*m_voice, m_dir.path());
        env.usesMicrophone = true;
        // Earlier today: a receipt, one that failed, and a session that finished.
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime early(now.date(), QTime(0, 0, 30));
        VoiceDay today {VoiceTranscript::dayKey(now), {}, 0.12, std::nullopt};
        today.entries.push_back(entry(u"a1"_s, VoiceEntry::Kind::you, early, u"Tell the login page to run the tests again."_s));
        VoiceEntry sent = entry(u"a2"_s, VoiceEntry::Kind::receipt, early.addSecs(5), u"Run the tests again"_s, u"Login page"_s);
        sent.confidence = 0.875;
        today.entries.push_back(sent);
        VoiceEntry failed = entry(u"a3"_s, VoiceEntry::Kind::receipt, early.addSecs(6), u"Deploy the preview"_s, u"Preview"_s);
        failed.delivery = VoiceEntry::Delivery::failed;
        today.entries.push_back(failed);
        today.entries.push_back(entry(u"a4"_s, VoiceEntry::Kind::finished, early.addSecs(20), {}, u"API tests"_s));
        VoiceTranscriptStore(*env.store).save(today);

        CommandCenterController controller(env);
        controller.loadTranscript();
        SettingsStore settings(m_dir.filePath(u"settings.conf"_s));
        CommandCenterPageContext context;
        context.controller = &controller;
        context.settings = &settings;
        CommandCenterPage page(std::move(context));
        page.resize(900, 720);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        controller.start();
        QTRY_VERIFY_WITH_TIMEOUT(controller.conversation().isReady, 15000);
        // The person speaks for a second; the stand-in hears it and answers aloud.
        m_mic->set(0.2, true);
        QTest::qWait(1000);
        m_mic->set(0);
        QTRY_VERIFY_WITH_TIMEOUT(controller.speaking() && controller.speaking()->share > 0.1, 20000);
        QCOMPARE(controller.phase().kind, VoicePhaseKind::speaking);
        // The rows: the earlier day's entries, the words heard and the reply.
        QTRY_VERIFY(page.rowIds().size() >= 6);
        const std::vector<QString> ids = page.rowIds();
        for (const QString &id : {u"a2"_s, u"a3"_s, u"a4"_s})
            QVERIFY(std::find(ids.begin(), ids.end(), id) != ids.end());
        QCOMPARE(page.rowWidget(u"a4"_s)->objectName(), u"talk-event"_s);
        QCOMPARE(page.rowWidget(u"a2"_s)->objectName(), u"talk-receipt"_s);
        QVERIFY(page.statusLine().endsWith(u" this conversation"_s));
        // The reply shows the words heard so far, and its row is made again as more is heard.
        const auto replyRow = [&]() -> QWidget * {
            for (const QString &id : page.rowIds())
                if (QWidget *w = page.rowWidget(id); w && w->objectName() == u"talk-it"_s)
                    return w;
            return nullptr;
        };
        const auto replyText = [&]() -> QString {
            QWidget *row = replyRow();
            auto *text = row ? row->findChild<QLabel *>(u"talk-it-text"_s) : nullptr;
            return text && text->isVisible() ? text->text() : QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!replyText().isEmpty(), 10000);
        // Eight seconds of reply: still being heard as the heard part grows.
        const QString heardBefore = replyText();
        QTRY_VERIFY_WITH_TIMEOUT(controller.speaking() && replyText() != heardBefore && !replyText().isEmpty(), 10000);
        for (bool dark : {false, true}) {
            ui::EffectiveAppearance::instance().setChosenScheme(dark ? ui::ColorScheme::dark : ui::ColorScheme::light);
            QTest::qWait(100);
            const QImage shot = picture(&page);
            saveArtifact(shot, u"command-center-live-talk-"_s + (dark ? u"dark"_s : u"light"_s));
            // The speaking circle's ink disc, and the reply's heard words in ink, the rest muted.
            QCOMPARE(controller.phase().kind, VoicePhaseKind::speaking);
            const QColor disc = discColour(shot, &page, page.circle());
            QVERIFY2(sameColour(disc, ui::ThemedColor(ui::Palette::ink).current()), qPrintable(disc.name()));
            auto *reply = replyRow()->findChild<QLabel *>(u"talk-it-text"_s);
            QVERIFY(inkedPixels(shot, &page, reply, ui::ThemedColor(ui::Palette::ink).current()) >= 20);
            QVERIFY(inkedPixels(shot, &page, reply, ui::ThemedColor(ui::Palette::inkMuted).current()) >= 20);
        }
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
        controller.end();
        QCOMPARE(controller.phase().kind, VoicePhaseKind::ready);
    }
};

QTEST_MAIN(TestCommandCenterLivePage)
#include "test_command_center_live_page.moc"
