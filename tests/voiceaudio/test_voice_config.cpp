/*
 * Checks how the voice settings are read from and written to the store, and how voice phases
 * compare. Each row of the loading test writes raw values under the current key, the old key or
 * neither, then loads them through a second store on the same file. It compares both the parsed
 * choices and the model that results, because a missing choice falls back to a default only when
 * the model is asked for. The remaining tests build their values directly and touch no file.
 */
#include "Features/System/Model/SettingsStore.h"
#include "Features/Voice/Model/VoiceConfig.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

// Lets the test's data table carry this type in a column and fetch it back.
Q_DECLARE_METATYPE(VoiceConfig)

namespace {

VoiceConfig config(std::optional<VoiceProvider> p, std::map<VoiceProvider, VoiceModel> m)
{
    return VoiceConfig {p, std::move(m)};
}

} // namespace

class TestVoiceConfig : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void loads_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("old");
        QTest::addColumn<VoiceConfig>("expected");
        // The model the circle uses: OpenAI's until the person picks a provider, as the
        // settings sheet shows it chosen.
        QTest::addColumn<QString>("model");
        // An invalid variant stands for a key that is absent from the file, which differs from a
        // key holding bad text.
        const QVariant none;
        // The expected config stays empty although a model is named: the default is not recorded
        // as a choice.
        QTest::newRow("nothing") << none << none << config({}, {}) << QStringLiteral("gpt-realtime-2.1");
        QTest::newRow("old key only") << none << QVariant(QStringLiteral("gemini-3.8-live"))
                                      << config({}, {{VoiceProvider::gemini, VoiceModel::geminiLive}}) << QStringLiteral("gpt-realtime-2.1");
        // A name that matches no model is dropped, and loading goes on as if nothing had been
        // stored.
        QTest::newRow("old key, no model") << none << QVariant(QStringLiteral("gpt-9")) << config({}, {}) << QStringLiteral("gpt-realtime-2.1");
        // The current key wins by being present, even when its text cannot be parsed. The old key
        // is read only when the current one is absent.
        QTest::newRow("not JSON, old key ignored") << QVariant(QStringLiteral("{")) << QVariant(QStringLiteral("gemini-3.8-live"))
                                                   << config({}, {}) << QStringLiteral("gpt-realtime-2.1");
        QTest::newRow("provider only") << QVariant(QString::fromUtf8(jq("{'provider':'gemini'}"))) << none
                                       << config(VoiceProvider::gemini, {}) << QStringLiteral("gemini-3.8-live");
        // A model counts only under its own provider. Here the provider is kept, the mismatched
        // entry is dropped and the provider's default applies.
        QTest::newRow("a model of another provider")
            << QVariant(QString::fromUtf8(jq("{'provider':'openai','models':{'openai':'gemini-3.8-live'}}"))) << none
            << config(VoiceProvider::openAI, {}) << QStringLiteral("gpt-realtime-2.1");
        // The unknown provider is dropped without losing the model map, so the Gemini choice is
        // still there if that provider is picked later.
        QTest::newRow("unknown provider") << QVariant(QString::fromUtf8(jq("{'provider':'x','models':{'gemini':'gemini-3.8-live'}}")))
                                          << none << config({}, {{VoiceProvider::gemini, VoiceModel::geminiLive}}) << QStringLiteral("gpt-realtime-2.1");
        QTest::newRow("chosen mini") << QVariant(QString::fromUtf8(jq("{'models':{'openai':'gpt-realtime-2.1-mini'},'provider':'openai','version':1}")))
                                     << none << config(VoiceProvider::openAI, {{VoiceProvider::openAI, VoiceModel::mini}})
                                     << QStringLiteral("gpt-realtime-2.1-mini");
    }
    void loads()
    {
        QFETCH(QVariant, stored);
        QFETCH(QVariant, old);
        QFETCH(VoiceConfig, expected);
        QFETCH(QString, model);
        // The row's name goes into the file name, so no row sees what another one stored.
        const QString path = m_dir.filePath(QStringLiteral("%1.ini").arg(QString::fromLatin1(QTest::currentDataTag())));
        {
            // The inner scope closes the writing store before the file is opened again.
            SettingsStore store(path);
            if (stored.isValid())
                store.setValue(settings::voiceConfig.key(), stored);
            if (old.isValid())
                store.setValue(settings::voiceOldModel.key(), old);
            store.sync();
        }
        // Read back from the file, as the next launch reads it.
        const SettingsStore store(path);
        const VoiceConfig loaded = VoiceConfig::load(store);
        QVERIFY(loaded == expected);
        QCOMPARE(VoiceModels::rawValue(loaded.model()), model);
    }

    void encodes()
    {
        // An unset provider is left out, while the empty map and the version are still written.
        // The comparison is on text, so the order of the keys counts as well.
        QCOMPARE(config({}, {}).encoded(), QString::fromUtf8(jq("{'models':{},'version':1}")));
        QCOMPARE(config(VoiceProvider::openAI, {{VoiceProvider::openAI, VoiceModel::mini}}).encoded(),
            QString::fromUtf8(jq("{'models':{'openai':'gpt-realtime-2.1-mini'},'provider':'openai','version':1}")));
    }

    void phases()
    {
        QVERIFY((VoicePhase {VoicePhase::Failed {QStringLiteral("a")}}) == (VoicePhase {VoicePhase::Failed {QStringLiteral("a")}}));
        QVERIFY(!((VoicePhase {VoicePhase::Failed {QStringLiteral("a")}}) == (VoicePhase {VoicePhase::Failed {QStringLiteral("b")}})));
        // A failure without a message is still a failure and must not equal the default phase.
        QVERIFY(!((VoicePhase {VoicePhase::Failed {}}) == VoicePhase {}));
    }
};

QTEST_GUILESS_MAIN(TestVoiceConfig)
#include "test_voice_config.moc"
