// The key files and the settings model, with a real link to the stand-in service for the
// key hand-over.

#include "Features/Voice/Model/CommandCenterKeyStore.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/CommandCenter/Views/CommandCenterSettingsViewModel.h"
#include "Features/System/Model/SettingsStore.h"
#include "tests/link/LinkPeers.h"
#include "tests/commandcenter/LinksHost.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

// Every slot works on the one settings file in m_dir. init() deletes it before each slot and
// cleanup() drops the service after it, so no slot sees the choices or the connection of the one
// before.
class TestCommandCenterSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    ManualClock m_clock;
    std::unique_ptr<LinkService> m_service;

    // Each call opens a new store on the same path. The caller must keep it alive longer than the
    // controller and the model, which get it as a raw pointer.
    std::unique_ptr<SettingsStore> settings() { return std::make_unique<SettingsStore>(m_dir.filePath(u"settings.ini"_s)); }
    CommandCenterController::Environment environment(SettingsStore *s)
    {
        CommandCenterController::Environment env;
        // The config is loaded again on each call, so a provider or model chosen later in the test
        // is picked up.
        env.model = [s] { return VoiceConfig::load(*s).model(); };
        // No bus is registered under this name, so Qt returns a disconnected connection and the
        // test doesn't depend on a system bus.
        env.systemBus = [] { return QDBusConnection(u"none"_s); };
        return env;
    }

private slots:
    void init() { QFile::remove(m_dir.filePath(u"settings.ini"_s)); }
    void cleanup() { m_service.reset(); }

    void keyFiles()
    {
        QCOMPARE(CommandCenterKeyStore::keyURL(VoiceProvider::gemini, m_dir.path()).url, m_dir.filePath(u"gemini-key"_s));
        const CommandCenterKeyStore store = CommandCenterKeyStore::keyURL(VoiceProvider::openAI, m_dir.path());
        QFile::remove(store.url);
        QCOMPARE(store.readKey(), std::nullopt);
        QFile file(store.url);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The prefix and the newline aren't part of the key: "Bearer sk-abc\n" must read back as
        // "sk-abc".
        file.write("Bearer sk-abc\n");
        file.close();
        QCOMPARE(store.readKey(), std::optional<QString>(u"sk-abc"_s));
        QVERIFY(QFile::exists(store.url));
    }

    void choicesAreStored()
    {
        auto s = settings();
        CommandCenterController center(environment(s.get()));
        CommandCenterSettingsViewModel model(&center, s.get());
        QCOMPARE(model.selectedModel(), VoiceModel::full);
        QCOMPARE(model.keySlot().provider, u"openai"_s);
        QCOMPARE(model.keySlot().company, u"OpenAI"_s);
        model.setKeyInput(u"sk-typed"_s);
        // Changing the provider has to empty the input, or a key typed for one company could be
        // sent to the other.
        model.selectProvider(VoiceProvider::gemini);
        QCOMPARE(model.keyInput(), QString());
        QCOMPARE(model.selectedModel(), VoiceModel::geminiLive);
        QCOMPARE(VoiceConfig::load(*s).provider, std::optional<VoiceProvider>(VoiceProvider::gemini));
        // A model is stored under its own provider. Choosing mini changes the openAI entry, while
        // Gemini stays selected and selectedModel() still answers geminiLive.
        model.selectModel(VoiceModel::mini);
        QCOMPARE(model.selectedModel(), VoiceModel::geminiLive);
        QCOMPARE(VoiceConfig::load(*s).models.at(VoiceProvider::openAI), VoiceModel::mini);
        // Without the spaces only the prefix word is left, which counts as no key.
        model.setKeyInput(u"  bearer  "_s);
        QVERIFY(!model.canConnect());
        model.setKeyInput(u"sk-ok"_s);
        // No computer can take a key.
        QVERIFY(!model.canConnect());
        QVERIFY(!center.hasKey());
    }

    void connectHandsTheKeyToTheService()
    {
        auto link = connectToNewService(m_service, &m_clock, {{u"voice"_s, 1}});
        QVERIFY(link);
        // The answer about providers arrives through the event loop, so the model is built only
        // once it is there.
        QTRY_VERIFY(link->client<MacVoiceKeys>()->providers().has_value());
        auto s = settings();
        LinksHost host({link.get()});
        CommandCenterController center(environment(s.get()));
        center.setHost(&host, {});
        CommandCenterSettingsViewModel model(&center, s.get());

        model.setKeyInput(u"\nBearer bad-key\n"_s);
        QVERIFY(model.canConnect());
        bool done = false;
        // The pointers are passed as parameters because these live in the coroutine's frame, while
        // captures would die with the temporary lambda. The task starts at once and runs to its
        // first suspension, which is why isChecking() can be tested straight after.
        [](CommandCenterSettingsViewModel *m, bool *done) -> QCoro::Task<> {
            co_await m->connect();
            *done = true;
        }(&model, &done);
        QVERIFY(model.isChecking());
        QVERIFY(!model.canConnect());
        // A change of provider is ignored while a key is being checked.
        model.selectProvider(VoiceProvider::gemini);
        QCOMPARE(model.selectedProvider(), VoiceProvider::openAI);
        QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
        QVERIFY(model.error());
        // A refused key stays exactly as typed, newlines included, so it can be corrected.
        QCOMPARE(model.keyInput(), u"\nBearer bad-key\n"_s);
        QVERIFY(!center.hasKey());

        model.setKeyInput(u"Bearer sk-good-1234"_s);
        done = false;
        [](CommandCenterSettingsViewModel *m, bool *done) -> QCoro::Task<> {
            co_await m->connect();
            *done = true;
        }(&model, &done);
        QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
        QCOMPARE(model.error(), std::nullopt);
        QCOMPARE(model.keyInput(), QString());
        QCOMPARE(VoiceConfig::load(*s).provider, std::optional<VoiceProvider>(VoiceProvider::openAI));
        QTRY_VERIFY(center.hasKey());
        // One request for the refused key and one for the accepted key: the disabled states in
        // between sent nothing.
        QCOMPARE(m_service->received(u"voice.key"_s).size(), 2);

        // forgetKey() isn't awaited here, so its effect is polled through the controller.
        model.forgetKey();
        QTRY_VERIFY_WITH_TIMEOUT(!center.hasKey(), 15000);
        QCOMPARE(model.error(), std::nullopt);
    }
};

// No widget is created here, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestCommandCenterSettings)
#include "test_command_center_settings.moc"
