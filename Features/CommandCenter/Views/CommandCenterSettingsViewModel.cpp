/*
 * Keeps a working copy of the voice configuration, loaded once at construction, and writes it back
 * after each choice of provider or model. The setters signal only on a real change. A typed key
 * travels from the field through keySlot() into an awaited save, and the checking flag is up for
 * that time, which blocks a change of provider. Saving and forgetting can outlast this object, so
 * both watch it through a QPointer and look again after the wait.
 */
#include "Features/CommandCenter/Views/CommandCenterSettingsViewModel.h"

#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/System/Model/SettingsStore.h"

namespace quorvel {

using namespace Qt::StringLiterals;

CommandCenterSettingsViewModel::CommandCenterSettingsViewModel(CommandCenterController *commandCenter, SettingsStore *defaults, QObject *parent)
    : QObject(parent), m_commandCenter(commandCenter), m_defaults(defaults ? defaults : SettingsStore::standard())
{
    m_config = VoiceConfig::load(*m_defaults);
}

void CommandCenterSettingsViewModel::setKeyInput(const QString &text)
{
    if (m_keyInput == text)
        return;
    m_keyInput = text;
    emit keyInputChanged();
}

void CommandCenterSettingsViewModel::setChecking(bool checking)
{
    if (m_isChecking == checking)
        return;
    m_isChecking = checking;
    emit isCheckingChanged();
}

void CommandCenterSettingsViewModel::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    emit errorChanged();
}

VoiceModel CommandCenterSettingsViewModel::selectedModel() const
{
    return m_config.model();
}

// Writes the encoded configuration as one value, so callers finish changing m_config first.
void CommandCenterSettingsViewModel::store()
{
    settings::voiceConfig.set(m_config.encoded(), m_defaults);
    m_defaults->sync();
}

// Ignored while a key is being saved, so the provider and the field cannot change under connect().
// Otherwise the typed key and the last error are dropped, even when the same provider is picked
// again.
void CommandCenterSettingsViewModel::selectProvider(VoiceProvider provider)
{
    if (m_isChecking)
        return;
    const VoiceConfig before = m_config;
    m_config.provider = provider;
    if (!(m_config == before))
        emit configChanged();
    store();
    setKeyInput(QString());
    setError(std::nullopt);
    if (m_commandCenter)
        m_commandCenter->refreshHasKey();
}

void CommandCenterSettingsViewModel::selectModel(VoiceModel model)
{
    const VoiceConfig before = m_config;
    // Files the model under the provider it belongs to; the chosen provider and the other entries
    // stay as they are.
    m_config.models[VoiceModels::provider(model)] = model;
    if (!(m_config == before))
        emit configChanged();
    store();
    if (m_commandCenter)
        m_commandCenter->refreshHasKey();
}

VoiceKeySlot CommandCenterSettingsViewModel::keySlot() const
{
    const QString provider = VoiceProviders::rawValue(selectedProvider());
    QPointer<CommandCenterController> center = m_commandCenter;
    // The links are asked for at each call, not copied now, so a slot held across a wait sees the
    // current ones. Once the controller is gone the list is empty.
    return VoiceKeySlot {provider, voiceKeyCompany(provider), [center] { return center ? center->keyLinks() : std::vector<VoiceKeyLink> {}; }};
}

bool CommandCenterSettingsViewModel::canConnect() const
{
    if (m_isChecking || !cleanAPIKey(m_keyInput))
        return false;
    const VoiceKeySlot slot = keySlot();
    return MacVoiceKeys::linkForKey(slot.provider, slot.links()).has_value();
}

QCoro::Task<> CommandCenterSettingsViewModel::connect()
{
    const auto key = cleanAPIKey(m_keyInput);
    if (!key)
        co_return;
    QPointer<CommandCenterSettingsViewModel> self(this);
    const std::optional<VoiceProvider> chosen = m_config.provider;
    setChecking(true);
    setError(std::nullopt);
    // The object may be destroyed during this wait, so no member is touched before self is tested.
    const std::optional<QString> failure = co_await keySlot().save(*key);
    if (!self)
        co_return;
    if (failure) {
        // The typed key stays in the field for another try, and the error is in place before the
        // checking flag falls.
        setError(failure);
        setChecking(false);
        co_return;
    }
    setKeyInput(QString());
    // A first key also settles a provider that was never chosen: chosen is then empty and openAI
    // is stored.
    if (!m_config.provider) {
        m_config.provider = chosen.value_or(VoiceProvider::openAI);
        emit configChanged();
        store();
    }
    if (m_commandCenter)
        m_commandCenter->refreshHasKey();
    // The alignment feedback of other platforms has no counterpart on Linux.
    setChecking(false);
}

void CommandCenterSettingsViewModel::forgetKey()
{
    const VoiceKeySlot slot = keySlot();
    const VoiceProvider provider = selectedProvider();
    setError(std::nullopt);
    QPointer<CommandCenterSettingsViewModel> self(this);
    // Everything comes in as a parameter because parameters are copied into the coroutine's frame,
    // while captures would die with the temporary lambda at the end of this statement. Slot and
    // provider are those of the call, whatever is selected later.
    [](QPointer<CommandCenterSettingsViewModel> self, VoiceKeySlot slot, VoiceProvider provider) -> QCoro::Task<> {
        const std::optional<QString> failure = co_await slot.forget();
        if (!self)
            co_return;
        self->setError(failure);
        if (self->m_commandCenter)
            self->m_commandCenter->keyChanged(provider);
    }(self, slot, provider);
}

} // namespace quorvel
