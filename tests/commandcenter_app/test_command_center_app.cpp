// The command center in the assembled application, with every feature, against the stand-in
// service (its voice keys and typed command center), a second stand-in as a paired computer,
// and the voice providers' stand-in, the microphone on a private PulseAudio:
// - the provider chosen in the walk-through's voice step, or in the settings sheet, is the one
//   the circle starts with, and stays chosen in the settings file for the next launch;
// - View ▸ the talk item and its key start a talk when a key is in reach, stop a live one, and
//   open the settings only when no key is in reach;
// - a note typed on the page's prompt card reaches the service as the answer's feedback;
// - key files beside the pairing record go to a paired computer's service too;
// - the gallery's demo computer plays the scripted conversation;
// - the empty thread's suggestion chips keep their words on one line;
// - the sidebar's command-center row tells what the talks cost today;
// - typed words get the agent's answer drawn from its markdown, a failure its marked row, and a
//   session started by voice its card with the first prompt's fate and the session's status.

#include "App/ApplicationParts.h"
#include "Features/Onboarding/Model/OnboardingSettings.h"
#include "TestApplication.h"
#include "App/Application.h"
#include "App/Presentation.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "App/ComputersController.h"
#include "App/LauncherViews.h"
#include "App/MainWindow.h"
#include "App/Menus.h"
#include "App/OnboardingViews.h"
#include "App/WindowTopRow.h"
#include "Features/CommandCenter/Model/CommandCenterPageWords.h"
#include "Features/CommandCenter/Views/CommandCenterButton.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/CommandCenter/Views/CommandCenterPage.h"
#include "Features/CommandCenter/Views/CommandCenterSettingsSheet.h"
#include "Features/CommandCenter/Views/CommandCenterToolbarButton.h"
#include "Features/CommandCenter/Views/CommandCenterTypedComposer.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Composer/Views/PromptCard.h"
#include "Features/Feed/Views/AgentTextView.h"
#include "Features/Onboarding/Model/OnboardingModel.h"
#include "Features/Sidebar/Views/SidebarCards.h"
#include "App/KeptOverReset.h"
#include "Features/System/Model/SettingsReset.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/Voice/Model/VoiceConfig.h"
#include "Features/Voice/Model/VoiceTranscriptStore.h"
#include "Link/MacLink.h"
#include "UI/Appearance.h"
#include "UI/Captions.h"
#include "UI/Controls/SegmentSwitch.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "tests/commandcenter/MicFeeder.h"
#include "tests/support/Standin.h"
#include "tests/support/PictureProbe.h"
#include "tests/support/TestArtifacts.h"
#include "tests/voicedictation/PrivatePulse.h"
#include "tests/voicesocket/VoiceStandinProcess.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int kMicRate = 24000;

QJsonObject sessionJson(const QString &id, const QString &status, const QString &title)
{
    return {{"id", id}, {"name", id}, {"title", title}, {"agent", "claude"}, {"cwd", "/home/ada/" + id}, {"status", status},
            {"statusSince", "now-2m"}, {"lastLine", ""}, {"createdAt", "now-1h"}};
}

// The stand-in service's script: a computer that offers voice (or not) and these sessions.
QByteArray serviceScript(const QString &id, const QString &name, bool voice, const QJsonArray &sessions)
{
    QJsonObject daemon {{"id", id}, {"name", name}};
    if (voice)
        daemon.insert("voice", 1);
    const QJsonObject launcher {{"agents", QJsonArray {QJsonObject {{"kind", "claude"}, {"name", "Claude Code"}, {"installed", true},
                                                                    {"signedIn", true}, {"install", "i"}, {"signIn", "s"}}}}};
    return QJsonDocument(QJsonObject {{"daemon", daemon}, {"tokens", QJsonArray {"dev-token"}}, {"sessions", sessions},
                                      {"launcher", launcher}})
        .toJson(QJsonDocument::Compact);
}

template <class T>
T *shown(const QString &name = {})
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *w = qobject_cast<T *>(top); w && w->isVisible() && (name.isEmpty() || w->objectName() == name))
            return w;
        for (T *w : top->findChildren<T *>(name))
            if (w->isVisible())
                return w;
    }
    return nullptr;
}

QAbstractButton *buttonTitled(QWidget *root, const QString &title)
{
    for (auto *b : root->findChildren<QAbstractButton *>())
        if (b->isVisible() && b->text() == title)
            return b;
    return nullptr;
}

ui::SegmentButton *segment(ui::SegmentSwitch *control, const QString &value)
{
    for (ui::SegmentButton *b : control->segments())
        if (b->option().value.toString() == value)
            return b;
    return nullptr;
}

// A click where the person would click: once nothing (a page fading out, say) covers the
// widget's middle.
void click(QWidget *w)
{
    QVERIFY(w);
    // Scrolled to first, as the person would.
    for (QWidget *up = w->parentWidget(); up; up = up->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(up))
            scroll->ensureWidgetVisible(w);
    const QPoint middle(w->width() / 2, w->height() / 2);
    QTRY_VERIFY2(([&] {
                     QWidget *hit = w->window()->childAt(w->mapTo(w->window(), middle));
                     return hit && (hit == w || w->isAncestorOf(hit));
                 }()),
                 qPrintable(w->objectName() + u' ' + QString::fromLatin1(w->metaObject()->className())));
    QTest::mouseClick(w, Qt::LeftButton, {}, middle);
}

// The stored voice choice as a fresh store over the settings file reads it, as the next launch does.
std::optional<VoiceProvider> providerInTheFile()
{
    SettingsStore::standard()->sync();
    const SettingsStore fresh(SettingsStore::standard()->path());
    const QVariant stored = fresh.value(settings::voiceConfig.key());
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    return VoiceConfig::fromText(stored.toString()).provider;
}

void storeProvider(std::optional<VoiceProvider> provider)
{
    if (!provider) {
        SettingsStore::standard()->remove(settings::voiceConfig.key());
        return;
    }
    VoiceConfig config;
    config.provider = provider;
    SettingsStore::standard()->setValue(settings::voiceConfig.key(), config.encoded());
}

} // namespace

class TestCommandCenterApp : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PrivatePulse> m_pulse;
    std::unique_ptr<MicFeeder> m_mic;
    std::unique_ptr<VoiceStandinProcess> m_voice;
    QString m_secret;

    std::unique_ptr<QTemporaryDir> m_run;
    std::unique_ptr<Standin> m_service;
    std::unique_ptr<Standin> m_paired;
    std::unique_ptr<Application> m_state;
    std::unique_ptr<AppWindows> m_app;

    MainWindow *window() const { return m_app->mainWindow(); }
    CommandCenterController *center() const { return m_state->commandCenter(); }
    QString appFolder() const { return m_run->filePath(u"app"_s); }

    // A stand-in service in its own folder, keeping a key for each provider named.
    std::unique_ptr<Standin> startService(const QString &folder, const QByteArray &script, const QStringList &keys)
    {
        QDir().mkpath(folder + u"/state"_s);
        for (const QString &provider : keys) {
            QFile key(folder + u"/state/voice-"_s + provider + u".key"_s);
            if (!key.open(QIODevice::WriteOnly))
                return nullptr;
            key.write("sk-standin-" + provider.toUtf8() + "-4711\n");
        }
        auto service = std::make_unique<Standin>(folder);
        Standin::Setup setup;
        setup.script = script;
        setup.extraArgs = {u"--voice-secret"_s, m_secret, u"--with"_s, u"talk"_s};
        if (!service->start(setup))
            return nullptr;
        return service;
    }

    // The whole application against this computer's stand-in; once onboarded, true when its
    // link is connected and its voice providers are known.
    bool startApp(const QStringList &keys, bool voice = true, const QJsonArray &sessions = {}, bool onboarded = true)
    {
        m_service = startService(m_run->filePath(u"service"_s), serviceScript(u"standin-app"_s, u"Desk"_s, voice, sessions), keys);
        if (!m_service)
            return false;
        SettingsStore::standard()->setBool(settings::onboarded.key(), onboarded);
        launchApp();
        if (!onboarded)
            return true;
        return QTest::qWaitFor([&] {
            MacLink *link = m_state->links().localLink();
            return m_state->runtime().phase().isReady() && link && link->isConnected() && link->hasListed()
                && (!voice || link->client<MacVoiceKeys>()->providers().has_value());
        }, 20000);
    }

    void launchApp()
    {
        Application::Environment environment = Application::Environment::standard();
        environment.folder = appFolder();
        environment.daemon.port = m_service->wsPort();
        environment.daemon.controlPort = m_service->controlPort();
        environment.underTest = false;
        m_state = std::make_unique<Application>(environment);
        m_app = std::make_unique<AppWindows>(m_state.get());
        window()->resize(1280, 820);
        window()->show();
        window()->activateWindow();
        m_app->launch();
    }

    void quitApp()
    {
        if (m_state)
            center()->end();
        m_app.reset();
        QVERIFY(quorvel::test::endApplication(m_state));
    }

    CommandCenterPage *showPage()
    {
        m_state->presentation().setShowsCommandCenter(true);
        CommandCenterPage *page = nullptr;
        QTest::qWaitFor([&] { return (page = shown<CommandCenterPage>()) != nullptr; }, 5000);
        return page;
    }

    // View ▸ the talk item, as the menus stand now.
    QAction *talkItem() const
    {
        m_app->commands()->rebuild();
        for (QAction *top : window()->menuBar()->actions())
            if (top->menu())
                for (QAction *a : top->menu()->actions())
                    if (a->property("actionId").toString() == u"talk.toggle"_s)
                        return a;
        return nullptr;
    }

    void pressTalkKey()
    {
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        QTest::keyClick(window()->windowHandle(), Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    }

    QJsonArray voiceFrames() const { return m_voice->control("GET", u"/test/received"_s).value("frames"_L1).toArray(); }
    QJsonArray serviceFrames(const Standin &service, const QString &type) const
    {
        QJsonArray out;
        for (const QJsonValue &v : service.control("GET", u"/test/received"_s).body.value("frames"_L1).toArray())
            if (v.toObject().value("type"_L1).toString() == type)
                out.append(v);
        return out;
    }

    // Speaks for a second into the microphone; the voice stand-in hears it and answers.
    void speak()
    {
        m_mic->set(0.2, true);
        QTest::qWait(1000);
        m_mic->set(0);
    }

private slots:
    void initTestCase()
    {
        if (!PrivatePulse::isInstalled())
            QSKIP("pulseaudio is not installed (scripts/setup.sh adds it)");
        QVERIFY(m_dir.isValid());
        ui::loadFonts();
        installApplicationParts();
        m_pulse = std::make_unique<PrivatePulse>(m_dir.filePath(u"pulse"_s));
        QVERIFY(m_pulse->start(kMicRate));
        qputenv("PULSE_SERVER", m_pulse->server().toUtf8());
        m_mic = std::make_unique<MicFeeder>(m_pulse->fifo());
        QVERIFY(m_mic->isOpen());
        m_secret = m_dir.filePath(u"voice-secret"_s);
        m_voice = std::make_unique<VoiceStandinProcess>(m_dir.path(), m_secret);
        VoiceStandinProcess::Setup voice;
        // 10 000 audio tokens in and 5 000 out on the full model: 0.32 + 0.32 dollars a reply.
        voice.script = QJsonObject {{"heard", "What needs me right now?"}, {"said", "Nothing needs you."},
                                    {"usage", QJsonObject {{"input_token_details", QJsonObject {{"audio_tokens", 10000}}},
                                                           {"output_token_details", QJsonObject {{"audio_tokens", 5000}}}}}};
        voice.extraArgs = {u"--pace-ms"_s, u"20"_s};
        QVERIFY(m_voice->start(voice));
    }

    void init()
    {
        m_run = std::make_unique<QTemporaryDir>();
        QVERIFY(m_run->isValid());
        SettingsStore::standard()->setBool(settings::computerAllowed.key(), true);
        // The one settings store points the voice code at the stand-in (a reset clears it).
        SettingsStore::standard()->setValue(u"voice/endpointBase"_s, m_voice->base());
        storeProvider(std::nullopt);
        m_voice->control("POST", u"/test/forget"_s);
    }

    void cleanup()
    {
        quitApp();
        m_paired.reset();
        m_service.reset();
        m_run.reset();
    }

    void cleanupTestCase()
    {
        m_voice.reset();
        m_mic.reset();
        m_pulse.reset();
    }

    // ---- one settings store ------------------------------------------------------------------

    void walkThroughChoiceReachesTheCircle_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<int>("provider");
        QTest::addColumn<QString>("firstFrame");
        QTest::newRow("OpenAI") << u"openAI"_s << int(VoiceProvider::openAI) << u"session.update"_s;
        QTest::newRow("Gemini") << u"gemini"_s << int(VoiceProvider::gemini) << u"setup"_s;
    }
    void walkThroughChoiceReachesTheCircle()
    {
        QFETCH(QString, choice);
        QFETCH(int, provider);
        QFETCH(QString, firstFrame);
        QVERIFY(startApp({u"openai"_s, u"gemini"_s}, true, {}, false));
        QTRY_VERIFY_WITH_TIMEOUT(m_state->runtime().onboarding(), 10000);
        QPointer<OnboardingModel> model = m_state->runtime().onboarding();
        OnboardingView *view = nullptr;
        QTRY_VERIFY((view = shown<OnboardingView>()) != nullptr);
        // Welcome, set-up (consent was given), agents, projects: on to the voice step.
        for (OnboardingStep step : {OnboardingStep::welcome, OnboardingStep::setUp, OnboardingStep::agents, OnboardingStep::projects}) {
            QTRY_COMPARE_WITH_TIMEOUT(model->step(), step, 5000);
            if (step == OnboardingStep::setUp)
                QTRY_COMPARE_WITH_TIMEOUT(m_state->runtime().phase().kind, Runtime::Phase::Kind::ready, 20000);
            QTRY_VERIFY_WITH_TIMEOUT(view->mainButton()->isEnabled() && view->mainButton()->text() != u"Set Up This Computer"_s, 20000);
            click(view->mainButton());
        }
        QTRY_COMPARE(model->step(), OnboardingStep::voice);
        ui::SegmentSwitch *providers = nullptr;
        QTRY_VERIFY((providers = view->findChild<ui::SegmentSwitch *>(u"VoiceProvider"_s)) && providers->isVisible());
        click(segment(providers, choice));
        // The service keeps both keys: the step shows the chosen one kept.
        QTRY_VERIFY_WITH_TIMEOUT(view->findChild<QWidget *>(u"ConnectedRow"_s), 10000);
        QCOMPARE(providerInTheFile(), std::optional<VoiceProvider>(VoiceProvider(provider)));
        saveArtifact(window(), u"command-center-app-walkthrough-"_s + choice);
        // The walk-through ends; the command center's circle starts with the chosen provider.
        click(view->mainButton());
        QTRY_COMPARE(model->step(), OnboardingStep::ready);
        QTRY_VERIFY(view->mainButton()->isEnabled());
        click(view->mainButton());
        QTRY_VERIFY_WITH_TIMEOUT(!m_state->runtime().onboarding(), 10000);
        QTRY_VERIFY(center()->hasKey());
        CommandCenterPage *page = showPage();
        QVERIFY(page);
        QTRY_COMPARE(page->statusLine(), u"Ask what your sessions are doing, or tell one what to do."_s);
        click(page->circle());
        QTRY_VERIFY(center()->phase().isLive());
        QVERIFY(!m_state->presentation().isCommandCenterSettingsOpen());
        QTRY_VERIFY_WITH_TIMEOUT(center()->conversation().isReady, 15000);
        QCOMPARE(int(VoiceModels::provider(center()->model())), provider);
        const QJsonObject first = voiceFrames().first().toObject();
        QVERIFY2(first.value("type"_L1).toString() == firstFrame || first.contains(firstFrame),
                 QJsonDocument(first).toJson(QJsonDocument::Compact).left(200).constData());
    }

    // A Gemini choice made in the settings sheet is in the settings file the next launch reads;
    // a reset keeps it there, with the other "quorvel.talk." keys, and clears the rest.
    void sheetChoiceSurvivesARelaunch()
    {
        QVERIFY(startApp({u"gemini"_s}));
        QVERIFY(!center()->hasKey());
        m_state->presentation().setCommandCenterSettingsOpen(true);
        CommandCenterSettingsSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = shown<CommandCenterSettingsSheet>()) != nullptr);
        ui::SegmentSwitch *providers = nullptr;
        for (auto *s : sheet->findChildren<ui::SegmentSwitch *>())
            if (s->title() == u"Provider"_s)
                providers = s;
        QVERIFY(providers);
        click(segment(providers, u"gemini"_s));
        QTRY_VERIFY(center()->hasKey());
        QCOMPARE(providerInTheFile(), std::optional<VoiceProvider>(VoiceProvider::gemini));
        QVERIFY(buttonTitled(sheet, u"Done"_s));
        QTRY_VERIFY(segment(providers, u"gemini"_s)->isSelected());
        // The sheet shows the choice made: the request to choose goes.
        QTRY_VERIFY(([&] {
            for (auto *l : sheet->findChildren<QLabel *>())
                if (l->isVisible() && l->text() == u"Choose who answers in Command Center."_s)
                    return false;
            return true;
        }()));
        saveArtifact(sheet->window(), u"command-center-app-sheet-gemini"_s);
        click(buttonTitled(sheet, u"Done"_s));
        QTRY_VERIFY(!m_state->presentation().isCommandCenterSettingsOpen());

        // Reset Settings asked for; the next launch resets before anything reads a setting.
        SettingsStore::standard()->setValue(u"appearance"_s, u"dark"_s);
        SettingsStore::standard()->setBool(u"quorvel.mac.resetRequested"_s, true);
        quitApp();
        SettingsStore::standard()->sync();
        {
            SettingsStore next(SettingsStore::standard()->path());
            SettingsReset::resetIfRequested(&next, settings::keptOverReset());
        }
        SettingsStore::standard()->sync();
        QVERIFY(!SettingsStore::standard()->contains(u"appearance"_s));
        QCOMPARE(providerInTheFile(), std::optional<VoiceProvider>(VoiceProvider::gemini));
        launchApp();
        QTRY_VERIFY_WITH_TIMEOUT(m_state->links().localLink() && m_state->links().localLink()->client<MacVoiceKeys>()->providers().has_value(), 20000);
        QTRY_VERIFY(center()->hasKey());
        QCOMPARE(CommandCenterController::configuredModel(), std::optional<VoiceModel>(VoiceModel::geminiLive));
    }

    // ---- the talk item and its key -----------------------------------------------------------

    void talkKeyFollowsTheKeysReach()
    {
        QVERIFY(startApp({u"openai"_s}));
        storeProvider(VoiceProvider::openAI);
        QTRY_VERIFY(center()->hasKey());
        QAction *item = talkItem();
        QVERIFY(item);
        QCOMPARE(item->shortcut(), QKeySequence(Qt::ControlModifier | Qt::AltModifier | Qt::Key_Space));
        QVERIFY(item->isEnabled());
        QCOMPARE(item->text(), u"Start talking"_s);
        // A key in reach: the key starts a talk, and the settings stay closed.
        pressTalkKey();
        QTRY_VERIFY(center()->phase().isLive());
        QVERIFY(!m_state->presentation().isCommandCenterSettingsOpen());
        QTRY_VERIFY2_WITH_TIMEOUT(center()->conversation().isReady, qPrintable(center()->phase().message), 15000);
        QTRY_COMPARE(talkItem()->text(), u"Stop talking"_s);
        // Live: the key stops it.
        pressTalkKey();
        QTRY_COMPARE(center()->phase().kind, VoicePhaseKind::ready);
        QVERIFY(!m_state->presentation().isCommandCenterSettingsOpen());
        QTRY_COMPARE(talkItem()->text(), u"Start talking"_s);
        // The menu item does the same as its key.
        talkItem()->trigger();
        QTRY_VERIFY(center()->phase().isLive());
        talkItem()->trigger();
        QTRY_COMPARE(center()->phase().kind, VoicePhaseKind::ready);

        // No key for the chosen provider: the key opens the settings and starts nothing.
        storeProvider(VoiceProvider::gemini);
        QTRY_VERIFY(!center()->hasKey());
        QTRY_COMPARE(talkItem()->text(), u"Set up voice"_s);
        pressTalkKey();
        QTRY_VERIFY(m_state->presentation().isCommandCenterSettingsOpen());
        QCOMPARE(center()->phase().kind, VoicePhaseKind::ready);
        QTRY_VERIFY(shown<CommandCenterSettingsSheet>());
    }

    // The command center's subtitle, in the window's title and its top row, is the talk's status
    // word while a talk runs or after it failed, and "Talk it through" at rest; the View menu's
    // talk item names what choosing it does now, after a failure too.
    void subtitleAndTalkItemFollowTheTalk()
    {
        QVERIFY(startApp({u"openai"_s}));
        storeProvider(VoiceProvider::openAI);
        QTRY_VERIFY(center()->hasKey());
        QVERIFY(showPage());
        SessionsTopRow *top = nullptr;
        QTRY_VERIFY((top = shown<SessionsTopRow>()) != nullptr);
        const auto says = [&](const QString &subtitle) {
            return top->subtitle() == subtitle && window()->windowTitle() == u"Command Center \u2014 "_s + subtitle;
        };
        QTRY_VERIFY2(says(u"Talk it through"_s), qPrintable(window()->windowTitle()));
        pressTalkKey();
        QTRY_VERIFY_WITH_TIMEOUT(center()->conversation().isReady, 15000);
        QTRY_VERIFY2(says(u"Listening"_s), qPrintable(window()->windowTitle()));
        QCOMPARE(talkItem()->text(), u"Stop talking"_s);
        pressTalkKey();
        QTRY_COMPARE(center()->phase().kind, VoicePhaseKind::ready);
        QTRY_VERIFY2(says(u"Talk it through"_s), qPrintable(window()->windowTitle()));

        // The provider refuses the handshake: the talk fails, and says so.
        m_voice->control("POST", u"/test/refuse"_s, QJsonObject {{"status", 401}});
        pressTalkKey();
        QTRY_COMPARE_WITH_TIMEOUT(center()->phase().kind, VoicePhaseKind::failed, 20000);
        QTRY_VERIFY2(says(u"Couldn't connect"_s), qPrintable(window()->windowTitle()));
        QTRY_COMPARE(talkItem()->text(), u"Try talking again"_s);
        // The key then out of reach: choosing the item opens the settings, and it says so.
        storeProvider(VoiceProvider::gemini);
        QTRY_VERIFY(!center()->hasKey());
        QTRY_COMPARE(talkItem()->text(), u"Set up voice"_s);
        talkItem()->trigger();
        QTRY_VERIFY(m_state->presentation().isCommandCenterSettingsOpen());
        QCOMPARE(center()->phase().kind, VoicePhaseKind::failed);
    }

    // Nothing picked yet: the sheet shows OpenAI chosen and its key connected, and the circle
    // starts with that choice rather than asking for a key.
    void circleUsesWhatTheSheetShowsChosen()
    {
        QVERIFY(startApp({u"openai"_s}));
        QVERIFY(!providerInTheFile());
        m_state->presentation().setCommandCenterSettingsOpen(true);
        CommandCenterSettingsSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = shown<CommandCenterSettingsSheet>()) != nullptr);
        ui::SegmentSwitch *providers = nullptr;
        for (auto *s : sheet->findChildren<ui::SegmentSwitch *>())
            if (s->title() == u"Provider"_s)
                providers = s;
        QVERIFY(providers);
        QTRY_VERIFY(segment(providers, u"openai"_s)->isSelected());
        QTRY_VERIFY(([&] {
            for (auto *l : sheet->findChildren<QLabel *>())
                if (l->isVisible() && l->text() == u"Connected"_s)
                    return true;
            return false;
        }()));
        click(buttonTitled(sheet, u"Done"_s));
        QTRY_VERIFY(!m_state->presentation().isCommandCenterSettingsOpen());

        CommandCenterPage *page = showPage();
        QVERIFY(page);
        QTRY_VERIFY(center()->hasKey());
        QTRY_COMPARE(page->statusLine(), u"Ask what your sessions are doing, or tell one what to do."_s);
        click(page->circle());
        QTRY_VERIFY(center()->phase().isLive());
        QVERIFY(!m_state->presentation().isCommandCenterSettingsOpen());
        QTRY_VERIFY_WITH_TIMEOUT(center()->conversation().isReady, 15000);
        QCOMPARE(center()->model(), VoiceModel::full);
    }

    // ---- the page's prompt card --------------------------------------------------------------

    void promptCardNoteIsTheAnswersFeedback_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("sender");
        QTest::newRow("permission, Deny with note") << u"permission"_s << u"Deny and say what to do instead"_s << u"Deny with note"_s;
        QTest::newRow("plan, What should change?") << u"plan"_s << u"Send back"_s << u"Send back"_s;
    }
    void promptCardNoteIsTheAnswersFeedback()
    {
        QFETCH(QString, kind);
        QFETCH(QString, opener);
        QFETCH(QString, sender);
        QJsonObject prompt {{"promptId", "p1"}, {"since", "now-1m"}, {"kind", kind}};
        if (kind == u"plan"_s) {
            prompt.insert("plan", "# Move the footer\n1. Change the links");
        } else {
            prompt.insert("tool", "Bash");
            prompt.insert("detail", "rm -rf build");
        }
        const QJsonArray sessions {QJsonObject {{"session", sessionJson(u"s1"_s, u"waiting"_s, u"Footer links"_s)},
                                                {"prompts", QJsonArray {prompt}}}};
        QVERIFY(startApp({}, true, sessions));
        CommandCenterPage *page = showPage();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->promptCard() && page->promptCard()->isVisible(), 10000);
        QPointer<views::PanePromptCard> card = page->promptCard();
        // Laid out at its height, so that a click lands on it.
        QTRY_VERIFY(card->height() >= card->minimumSizeHint().height());
        saveArtifact(window(), u"command-center-app-prompt-"_s + kind);
        click(buttonTitled(card, opener));
        QVERIFY(card);
        auto *note = card->findChild<QPlainTextEdit *>();
        QTRY_VERIFY(note && note->isVisible());
        QTest::keyClicks(note, u"Keep the old links"_s);
        QTRY_VERIFY(buttonTitled(card, sender) && buttonTitled(card, sender)->isEnabled());
        m_service->control("POST", u"/test/forget"_s);
        click(buttonTitled(card, sender));
        QJsonArray answers;
        QTRY_VERIFY_WITH_TIMEOUT(!(answers = serviceFrames(*m_service, u"prompt.answer"_s)).isEmpty(), 10000);
        const QJsonObject answer = answers.first().toObject();
        QCOMPARE(answer.value("promptId"_L1).toString(), u"p1"_s);
        QCOMPARE(answer.value("allow"_L1).toBool(true), false);
        QCOMPARE(answer.value("feedback"_L1).toString(), u"Keep the old links"_s);
        QVERIFY(!answer.contains("note"_L1));
    }

    // ---- key files handed to a paired computer -------------------------------------------------

    void keyFilesGoToAPairedComputer()
    {
        // This computer's service keeps no voice keys; the paired one keeps keys and holds OpenAI's.
        QDir().mkpath(appFolder());
        for (const char *name : {"openai-key", "gemini-key"}) {
            QFile file(appFolder() + u'/' + QString::fromLatin1(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("sk-file-") + name + "-9876\n");
        }
        QVERIFY(startApp({}, false));
        QTest::qWait(300);
        QVERIFY(QFile::exists(appFolder() + u"/openai-key"_s));
        QVERIFY(QFile::exists(appFolder() + u"/gemini-key"_s));
        m_paired = startService(m_run->filePath(u"paired"_s), serviceScript(u"studio"_s, u"Studio"_s, true, {}), {u"openai"_s});
        QVERIFY(m_paired);
        m_state->computers()->addComputer(m_paired->record(u"studio"_s, u"Studio"_s));
        MacLink *studio = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((studio = m_state->computers()->remoteLink(u"studio"_s)) && studio->isConnected()
                                     && studio->client<MacVoiceKeys>()->providers().has_value(), 20000);
        // Gemini's key goes to the paired service, which keeps it; OpenAI's file goes, its key
        // already being kept there.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(appFolder() + u"/gemini-key"_s), 10000);
        QTRY_VERIFY(!QFile::exists(appFolder() + u"/openai-key"_s));
        const QJsonArray sent = serviceFrames(*m_paired, u"voice.key"_s);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().toObject().value("provider"_L1).toString(), u"gemini"_s);
        QCOMPARE(sent.first().toObject().value("key"_L1).toString(), u"sk-file-gemini-key-9876"_s);
        QTRY_VERIFY(studio->client<MacVoiceKeys>()->provider(u"gemini"_s) && studio->client<MacVoiceKeys>()->provider(u"gemini"_s)->key.has_value());
        QVERIFY(serviceFrames(*m_service, u"voice.key"_s).isEmpty());
    }

    // ---- the gallery's demo conversation -------------------------------------------------------

    void galleryPlaysTheDemoConversation()
    {
        // Earlier today, a real talk: the demo shows none of it and writes nothing over it.
        const QDateTime now = QDateTime::currentDateTime();
        VoiceEntry said;
        said.id = u"real-1"_s;
        said.kind = VoiceEntry::Kind::you;
        said.at = QDateTime(now.date(), QTime(0, 0, 30));
        said.text = u"What needs me?"_s;
        VoiceTranscriptStore {appFolder() + u"/Talk"_s, {}}.save(VoiceDay {VoiceTranscript::dayKey(now), {said}, 0.25, std::nullopt});
        QVERIFY(startApp({}));
        QVERIFY(!center()->hasKey());
        QTRY_VERIFY(center()->transcript().entry(u"real-1"_s));
        m_state->presentation().hasDebugFeatures = true;
        QAction *gallery = nullptr;
        m_app->commands()->rebuild();
        QVERIFY((gallery = m_app->commands()->action(u"Component Gallery"_s)));
        gallery->trigger();
        QTRY_VERIFY(m_state->presentation().showsGallery());
        // The demo computer is linked: no key is needed and the top row's button starts the talk.
        QTRY_VERIFY_WITH_TIMEOUT(center()->isDemo(), 10000);
        QTRY_VERIFY(center()->hasKey());
        QVERIFY(!center()->transcript().entry(u"real-1"_s));
        CommandCenterToolbarButton *talk = nullptr;
        QTRY_VERIFY((talk = shown<CommandCenterToolbarButton>()) && talk->readyButton()->isVisible());
        click(talk->readyButton());
        QTRY_VERIFY(center()->phase().isLive());
        QVERIFY(!m_state->presentation().isCommandCenterSettingsOpen());
        const QString run = u"-"_s + QString::number(center()->demoRun());
        // The script plays: the person's words, then the reply being spoken, with its cost.
        QTRY_VERIFY_WITH_TIMEOUT(center()->transcript().entry(u"demo-you-1"_s + run), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(center()->phase().kind, VoicePhaseKind::speaking, 8000);
        QVERIFY(center()->speaking() && center()->speaking()->item == u"demo-it-1"_s + run);
        QTRY_VERIFY(center()->conversationDollars() > 0.029);
        saveArtifact(window(), u"command-center-app-gallery-demo"_s);
        QVERIFY(serviceFrames(*m_service, u"voice.token"_s).isEmpty());
        // Leaving the gallery takes the demo computer away and ends its conversation.
        m_app->commands()->rebuild();
        m_app->commands()->action(u"Component Gallery"_s)->trigger();
        QTRY_VERIFY(!m_state->presentation().showsGallery());
        QTRY_VERIFY_WITH_TIMEOUT(!center()->isDemo(), 5000);
        QTRY_COMPARE(center()->phase().kind, VoicePhaseKind::ready);
        QVERIFY(!center()->transcript().entry(u"demo-you-1"_s + run));
        QVERIFY(center()->transcript().entry(u"real-1"_s));
        QTRY_VERIFY(!center()->hasKey());
        // The day's file holds the real talk alone.
        const VoiceTranscript stored = VoiceTranscriptStore {appFolder() + u"/Talk"_s, {}}.load(QDateTime::currentDateTime());
        QVERIFY(stored.entry(u"real-1"_s));
        QVERIFY(!stored.entry(u"demo-you-1"_s + run));
    }

    // ---- the suggestion chips ------------------------------------------------------------------

    void suggestionChipsKeepOneLine()
    {
        QVERIFY(startApp({}));
        CommandCenterPage *page = showPage();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->emptyState() && page->emptyState()->isVisible(), 10000);
        for (int width : {980, 1280, 1680}) {
            window()->resize(width, 820);
            QTest::qWait(50);
            QTRY_COMPARE(window()->width(), width);
            const auto chips = page->emptyState()->findChildren<QWidget *>(u"talk-suggestion"_s);
            QVERIFY(chips.size() >= 2);
            QStringList words;
            for (QWidget *chip : chips) {
                auto *text = chip->findChild<QLabel *>();
                QVERIFY(text);
                words << text->text();
                const QFontMetrics fm(text->font());
                const int oneLine = fm.horizontalAdvance(text->text());
                QVERIFY2(text->sizeHint().width() >= oneLine, qPrintable(text->text()));
                QVERIFY2(text->width() >= oneLine, qPrintable(QStringLiteral("%1 at %2: %3 < %4").arg(text->text()).arg(width).arg(text->width()).arg(oneLine)));
                QVERIFY2(text->height() < 2 * fm.lineSpacing(), qPrintable(text->text()));
                QVERIFY(text->geometry().bottom() < chip->height());
            }
            QVERIFY(words.contains(u"What needs me right now?"_s));
            QVERIFY(words.contains(u"Sum up what finished this morning"_s));
        }
        saveArtifact(window(), u"command-center-app-suggestions"_s);
    }

    // ---- the typed thread's and the log's rows ---------------------------------------------------

    // In the window: words typed on the page with the keyboard reach the service's agent, whose
    // answer shows its markdown drawn; a failed request shows the failure row with its mark; a
    // session started by voice shows its card with the session's status from its computer.
    void typedAndLoggedRowsInTheWindow()
    {
        // The day's transcript as the application finds it at its start.
        VoiceEntry started;
        started.id = u"started-app"_s;
        started.kind = VoiceEntry::Kind::started;
        started.at = QDateTime::currentDateTime().addSecs(-120);
        started.text = u"To fix the login page."_s;
        started.title = u"Login page"_s;
        started.project = u"shop"_s;
        started.macId = u"standin-app"_s;
        started.sessionId = u"s1"_s;
        started.prompt = u"fix the redirect"_s;
        started.delivery = VoiceEntry::Delivery::failed;
        started.note = u"The agent was not ready in time. The first prompt was not sent."_s;
        VoiceTranscriptStore(appFolder() + u"/Talk"_s).save(VoiceDay {VoiceTranscript::dayKey(started.at), {started}, 0, std::nullopt});
        QVERIFY(startApp({}, false, {QJsonObject {{"session", sessionJson(u"s1"_s, u"working"_s, u"Login page"_s)}}}));
        QCOMPARE(m_state->links().localLink()->id(), u"standin-app"_s);
        CommandCenterPage *page = showPage();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->composer() && page->rowWidget(u"started-app"_s), 10000);
        QWidget *card = page->rowWidget(u"started-app"_s);
        QCOMPARE(card->findChild<QLabel *>(u"talk-headline"_s)->text(), u"Started Login page in shop"_s);
        QCOMPARE(card->findChild<QLabel *>(u"talk-started-prompt"_s)->text(), u"First prompt not sent: fix the redirect"_s);
        QCOMPARE(card->findChild<ui::Overline *>(u"talk-session-status"_s)->shownText(), u"WORKING"_s);

        auto *field = page->composer()->field();
        click(field);
        QTest::keyClicks(field, u"tell the login page to keep the next parameter"_s);
        QTest::keyClick(field, Qt::Key_Return);
        const auto rowNamed = [&](const QString &name) -> QWidget * {
            for (const QString &id : page->rowIds())
                if (QWidget *w = page->rowWidget(id); w && w->objectName() == name)
                    return w;
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(rowNamed(u"talk-typed-it"_s), 10000);
        QWidget *answer = rowNamed(u"talk-typed-it"_s);
        auto *markdown = answer->findChild<AgentTextView *>();
        QVERIFY(markdown);
        QCOMPARE(markdown->markdown(), u"I sent that to **Login page**."_s);
        auto *paragraph = qobject_cast<MarkdownLabel *>(markdown->blockViews().front());
        QVERIFY(paragraph && paragraph->text().contains(u"<b>Login page</b>"_s));
        // The sidebar's row previews the answer as its words read, without the marks.
        QPointer<SidebarCommandCenterRow> previewRow = window()->findChild<SidebarCommandCenterRow *>(u"sidebar-talk"_s);
        QVERIFY(previewRow);
        QTRY_COMPARE_WITH_TIMEOUT(previewRow->shownStatus(), u"I sent that to Login page."_s, 10000);
        QCOMPARE(previewRow->accessibleName(), u"Command Center, I sent that to Login page."_s);

        m_service->control("POST", u"/test/talk-fail"_s, QJsonObject {{u"message"_s, u"The agent ran out of time."_s}});
        QTest::keyClicks(field, u"and push it"_s);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(rowNamed(u"talk-failed"_s), 10000);
        QWidget *failed = rowNamed(u"talk-failed"_s);
        QCOMPARE(failed->findChild<QLabel *>(u"talk-failed-text"_s)->text(), u"The agent ran out of time."_s);
        QWidget *mark = failed->findChild<QWidget *>(u"talk-symbol"_s);
        QCOMPARE(mark->property("symbol").toString(), u"exclamationmark.circle"_s);
        // The sidebar's command center row says the failure once the thread is no longer busy.
        QPointer<SidebarCommandCenterRow> sidebarRow = window()->findChild<SidebarCommandCenterRow *>(u"sidebar-talk"_s);
        QVERIFY(sidebarRow);
        QTRY_COMPARE_WITH_TIMEOUT(sidebarRow->shownStatus(), u"The agent ran out of time."_s, 10000);
        for (const bool dark : {false, true}) {
            ui::EffectiveAppearance::instance().setChosenScheme(dark ? ui::ColorScheme::dark : ui::ColorScheme::light);
            QTest::qWait(50);
            const QImage shot = window()->grab().toImage();
            saveArtifact(shot, u"command-center-app-rows-"_s + (dark ? u"dark"_s : u"light"_s));
            QVERIFY(inkedPixels(shot, window(), mark, ui::Palette::gold.color()) >= 6);
            QVERIFY(inkedPixels(shot, window(), card->findChild<QLabel *>(u"talk-started-prompt"_s), ui::ThemedColor(ui::Palette::gold).forWords().current()) >= 20);
            QVERIFY(inkedPixels(shot, window(), markdown, ui::Palette::ink.current()) >= 40);
        }
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
        // A click on the started card opens its session.
        click(card);
        QTRY_COMPARE(m_state->selection().selection(), std::optional<QString>(u"s1"_s));
    }

    // ---- today's cost in the sidebar -----------------------------------------------------------

    void sidebarRowTellsTodaysCost()
    {
        QVERIFY(startApp({u"openai"_s}, true, {QJsonObject {{"session", sessionJson(u"s1"_s, u"idle"_s, u"Footer links"_s)}}}));
        storeProvider(VoiceProvider::openAI);
        QTRY_VERIFY(center()->hasKey());
        CommandCenterPage *page = showPage();
        QVERIFY(page);
        click(page->circle());
        QTRY_VERIFY_WITH_TIMEOUT(center()->conversation().isReady, 15000);
        speak();
        // The reply's usage is priced into the day.
        QTRY_VERIFY_WITH_TIMEOUT(center()->conversationDollars() > 0.6, 20000);
        const double today = CommandCenterPageWords::todayDollars(center()->transcript(), QDateTime::currentDateTime());
        QVERIFY(today >= center()->conversationDollars() - 1e-9);
        SidebarCommandCenterRow *row = shown<SidebarCommandCenterRow>();
        QVERIFY(row);
        center()->end();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), row->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(row, &event);
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = shown<QMenu>(u"CommandCenterMenu"_s)) != nullptr);
        QCOMPARE(menu->actions().first()->text(), u"Today $"_s + QString::number(today, 'f', 2));
        QVERIFY(menu->actions().first()->text() != u"Today $0.00"_s);
        menu->close();
    }
};

int main(int argc, char *argv[])
{
    // The offscreen screen is 800 by 800 unless told, and a point off every screen hits no
    // window: a screen that holds the main window at its widest here.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" QUORVEL_LARGE_SCREEN);
    QApplication app(argc, argv);
    TestCommandCenterApp test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_command_center_app.moc"
