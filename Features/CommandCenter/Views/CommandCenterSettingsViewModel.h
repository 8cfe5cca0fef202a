#pragma once

// The state behind the command center's settings and the onboarding voice step: which
// provider and model answer, the key field, handing a typed key to a computer's service, and
// forgetting a key. The application keeps no key itself.

#include "Features/Voice/Model/VoiceConfig.h"
#include "Features/Voice/Model/VoiceKeyHandover.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <optional>

namespace quorvel {

class CommandCenterController;
class SettingsStore;

class CommandCenterSettingsViewModel : public QObject {
    Q_OBJECT

public:
    // Without `defaults` the application's own settings are used.
    explicit CommandCenterSettingsViewModel(CommandCenterController *commandCenter, SettingsStore *defaults = nullptr, QObject *parent = nullptr);

    const QString &keyInput() const { return m_keyInput; }
    void setKeyInput(const QString &text);
    const VoiceConfig &config() const { return m_config; }
    bool isChecking() const { return m_isChecking; }
    const std::optional<QString> &error() const { return m_error; }

    VoiceProvider selectedProvider() const { return m_config.chosenProvider(); }
    VoiceModel selectedModel() const;
    void selectProvider(VoiceProvider provider);
    void selectModel(VoiceModel model);
    VoiceKeySlot keySlot() const;
    bool canConnect() const;
    QCoro::Task<> connect();
    void forgetKey();

signals:
    void keyInputChanged();
    void configChanged();
    void isCheckingChanged();
    void errorChanged();

private:
    void store();
    void setChecking(bool checking);
    void setError(std::optional<QString> error);

    QPointer<CommandCenterController> m_commandCenter;
    SettingsStore *m_defaults;
    QString m_keyInput;
    VoiceConfig m_config;
    bool m_isChecking = false;
    std::optional<QString> m_error;
};

} // namespace quorvel
