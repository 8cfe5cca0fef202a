#pragma once

// The state behind the first-run walk-through: the step on screen, the installer, the agents
// and relay state this computer's service reports, and the project folders offered and
// ticked. Its views read it and call its operations; the application state makes and drops it.

#include "Connection/LocalDaemon.h"
#include "Connection/LoginShell.h"
#include "Features/Onboarding/Model/HelperInstaller.h"
#include "Features/Onboarding/Model/OnboardingStep.h"
#include "Features/Onboarding/Model/ProjectChoices.h"
#include "Protocol/SetupRecords.h"

#include <QDateTime>
#include <QObject>
#include <QSet>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace quorvel {

class SettingsStore;

class OnboardingModel : public QObject {
    Q_OBJECT

public:
    enum class RelayState { unknown, off, on, changing };

    OnboardingModel(OnboardingStep step, bool isDemo, bool isWalkThrough, LocalDaemon daemon, QObject *parent = nullptr);

    // True while a first run is owed; a computer given consent before counts as onboarded.
    static bool needsOnboarding(SettingsStore *defaults);

    OnboardingStep step() const { return m_step; }
    void setStep(OnboardingStep value);
    HelperInstaller *installer() const { return m_installer; }
    bool isDemo() const { return m_isDemo; }
    bool isWalkThrough() const { return m_isWalkThrough; }
    const std::optional<std::vector<AgentSetup>> &agents() const { return m_agents; }
    void setAgents(const std::optional<std::vector<AgentSetup>> &value);
    bool agentsUnchecked() const { return m_agentsUnchecked; }
    void setAgentsUnchecked(bool value);
    const std::vector<ProjectChoices::Choice> &projects() const { return m_projects; }
    const QSet<QString> &ticked() const { return m_ticked; }
    const std::vector<ProjectChoices::Choice> &picked() const { return m_picked; }
    RelayState relay() const { return m_relay; }
    void setRelayState(RelayState value);
    const std::optional<QString> &relayError() const { return m_relayError; }
    const std::optional<bool> &relayWanted() const { return m_relayWanted; }
    const LocalDaemon &daemon() const { return m_daemon; }

    void next();
    void back();
    QCoro::Task<> checkAgents();
    bool agentsReady() const;
    void takeConversations(const std::optional<std::vector<Conversation>> &conversations);
    void toggle(const ProjectChoices::Choice &choice);
    void pick(const QString &path);
    QStringList chosenPaths() const;
    QCoro::Task<> refreshRelay();
    void setRelay(bool on);

    // The environment the relay command runs in (the login shell's by default); the
    // installer has its own. The clock of pick().
    std::function<QCoro::Task<loginshell::Environment>()> environment;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    static QString noToolText(bool on);

Q_SIGNALS:
    void stepChanged();
    void agentsChanged();
    void agentsUncheckedChanged();
    void projectsChanged();
    void tickedChanged();
    void pickedChanged();
    void relayChanged();
    void relayErrorChanged();
    void relayWantedChanged();

private:
    QCoro::Task<> runRelay(bool on);
    void setTicked(QSet<QString> value);

    OnboardingStep m_step;
    HelperInstaller *m_installer;
    bool m_isDemo;
    bool m_isWalkThrough;
    std::optional<std::vector<AgentSetup>> m_agents;
    bool m_agentsUnchecked = false;
    std::vector<ProjectChoices::Choice> m_projects;
    QSet<QString> m_ticked;
    std::vector<ProjectChoices::Choice> m_picked;
    bool m_projectsTicked = false;
    RelayState m_relay = RelayState::unknown;
    std::optional<QString> m_relayError;
    std::optional<bool> m_relayWanted;
    LocalDaemon m_daemon;
};

} // namespace quorvel
