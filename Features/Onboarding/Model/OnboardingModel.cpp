/*
 * Holds what the walk-through shows: the current step, the agents found, the project folders with
 * their ticks, and the relay's state. Answers from the local service and the conversation list
 * flow in through setters that notify only on a change. The coroutines hold a QPointer and test it
 * after waiting, because the model can be destroyed meanwhile. For the relay, the changing state
 * also works as a lock: while it is set, setRelay() and refreshRelay() return without doing
 * anything.
 */
#include "Features/Onboarding/Model/OnboardingModel.h"

#include "Connection/HealthCheck.h"
#include "Features/Onboarding/Model/OnboardingSettings.h"
#include "Protocol/Observation.h"

#include <QDir>
#include <QPointer>
#include <QProcess>

#include <QCoro/QCoroProcess>

#include <algorithm>
#include <memory>

namespace quorvel {

// The installer is a child object, so Qt deletes it together with the model.
OnboardingModel::OnboardingModel(OnboardingStep step, bool isDemo, bool isWalkThrough, LocalDaemon daemon, QObject *parent)
    : QObject(parent), m_step(step), m_installer(new HelperInstaller(this)), m_isDemo(isDemo), m_isWalkThrough(isWalkThrough),
      m_daemon(daemon)
{
}

// The first call without a stored answer writes one, taken from computerAllowed: if that is true,
// the walk-through counts as done and this returns false. Later calls read the stored value, so a
// later change of computerAllowed no longer matters here.
bool OnboardingModel::needsOnboarding(SettingsStore *defaults)
{
    if (!settings::onboarded.isStored(defaults))
        settings::onboarded.set(settings::computerAllowed.value(defaults), defaults);
    return !settings::onboarded.value(defaults);
}

void OnboardingModel::setStep(OnboardingStep value) { setIfChanged(m_step, value, this, &OnboardingModel::stepChanged); }
void OnboardingModel::setAgents(const std::optional<std::vector<AgentSetup>> &value)
{
    setIfChanged(m_agents, value, this, &OnboardingModel::agentsChanged);
}
void OnboardingModel::setAgentsUnchecked(bool value) { setIfChanged(m_agentsUnchecked, value, this, &OnboardingModel::agentsUncheckedChanged); }
void OnboardingModel::setRelayState(RelayState value) { setIfChanged(m_relay, value, this, &OnboardingModel::relayChanged); }
void OnboardingModel::setTicked(QSet<QString> value) { setIfChanged(m_ticked, std::move(value), this, &OnboardingModel::tickedChanged); }

void OnboardingModel::next()
{
    if (const auto n = onboardingStep::next(m_step))
        setStep(*n);
}

void OnboardingModel::back()
{
    if (const auto p = onboardingStep::previous(m_step))
        setStep(*p);
}

// Tells a service that cannot list its agents from one that does not answer at all. A health
// answer without a list sets the unchecked mark, which makes agentsReady() true; without a health
// answer the mark stays as it was.
QCoro::Task<> OnboardingModel::checkAgents()
{
    QPointer<OnboardingModel> self(this);
    const LocalDaemon daemon = m_daemon;
    const auto answer = co_await daemon.agents();
    if (!self)
        co_return;
    if (answer) {
        setAgents(answer->agents);
        setAgentsUnchecked(false);
        co_return;
    }
    // A list from an earlier check is kept when this one fails, and no probe is needed.
    if (m_agents)
        co_return;
    auto probe = probeHealth(QStringLiteral("127.0.0.1"), daemon.port, daemon.session);
    const auto health = co_await std::move(probe);
    if (self && health)
        setAgentsUnchecked(true);
}

bool OnboardingModel::agentsReady() const { return m_agentsUnchecked || AgentSetup::anyReady(m_agents.value_or(std::vector<AgentSetup> {})); }

// Rebuilds the list on each call from the conversations, then adds the picked folders it does not
// already hold. Without that second part a picked folder would vanish with the next update.
void OnboardingModel::takeConversations(const std::optional<std::vector<Conversation>> &conversations)
{
    std::vector<ProjectChoices::Choice> choices = ProjectChoices::fromConversations(conversations.value_or(std::vector<Conversation> {}), QDir::homePath());
    QSet<QString> keys;
    for (const auto &c : choices)
        keys.insert(c.id());
    for (const auto &c : m_picked)
        if (!keys.contains(c.id())) {
            keys.insert(c.id());
            choices.push_back(c);
        }
    setIfChanged(m_projects, std::move(choices), this, &OnboardingModel::projectsChanged);
    // The suggested ticks are set once, with the first real list; later lists leave the person's
    // ticks alone. A call without conversations does not use up that one time.
    if (!m_projectsTicked && conversations) {
        m_projectsTicked = true;
        // Folders picked before the first list keep their ticks.
        QSet<QString> ticks = ProjectChoices::firstTicked(m_projects);
        for (const auto &c : m_picked)
            if (m_ticked.contains(c.id()))
                ticks.insert(c.id());
        setTicked(std::move(ticks));
    }
}

void OnboardingModel::toggle(const ProjectChoices::Choice &choice)
{
    QSet<QString> ticks = m_ticked;
    const QString key = choice.id();
    if (ticks.contains(key))
        ticks.remove(key);
    else
        ticks.insert(key);
    setTicked(std::move(ticks));
}

// Adds a folder only if no listed choice has the same id, but ticks it either way. Unlike
// toggle(), picking a folder that is already ticked leaves it ticked.
void OnboardingModel::pick(const QString &path)
{
    const ProjectChoices::Choice choice {path, AgentKind::claude(), now()};
    const QString key = choice.id();
    const bool listed = std::any_of(m_projects.begin(), m_projects.end(), [&](const auto &c) { return c.id() == key; });
    if (!listed) {
        auto picked = m_picked;
        // Remembered apart from the projects, because takeConversations() replaces that list and
        // puts these back.
        picked.push_back(choice);
        setIfChanged(m_picked, std::move(picked), this, &OnboardingModel::pickedChanged);
        auto projects = m_projects;
        projects.push_back(choice);
        setIfChanged(m_projects, std::move(projects), this, &OnboardingModel::projectsChanged);
    }
    QSet<QString> ticks = m_ticked;
    ticks.insert(key);
    setTicked(std::move(ticks));
}

// Goes through the projects rather than the ticks: the result keeps the order of the list, and a
// tick whose folder is no longer listed adds nothing.
QStringList OnboardingModel::chosenPaths() const
{
    QStringList out;
    for (const auto &c : m_projects)
        if (m_ticked.contains(c.id()))
            out << c.path;
    return out;
}

QCoro::Task<> OnboardingModel::refreshRelay()
{
    if (m_relay == RelayState::changing)
        co_return;
    QPointer<OnboardingModel> self(this);
    const LocalDaemon daemon = m_daemon;
    const auto state = co_await daemon.relayState();
    // A change that started meanwhile owns the state.
    if (!self || !state || self->m_relay == RelayState::changing)
        co_return;
    // Only the exact text "off" means off; any other answer counts as on.
    setRelayState(*state == QLatin1String("off") ? RelayState::off : RelayState::on);
}

QString OnboardingModel::noToolText(bool on)
{
    return QStringLiteral("Quorvel's command isn't on this computer's PATH. In a terminal: quorvel relay ") + (on ? QStringLiteral("on") : QStringLiteral("off"));
}

void OnboardingModel::setRelay(bool on)
{
    if (m_relay == RelayState::changing)
        return;
    setIfChanged(m_relayError, std::optional<QString>(), this, &OnboardingModel::relayErrorChanged);
    setIfChanged(m_relayWanted, std::optional<bool>(on), this, &OnboardingModel::relayWantedChanged);
    // Set before the run is queued, so a second call made before the event loop turns is already
    // refused.
    setRelayState(RelayState::changing);
    // Returns at once: the run starts from the event loop.
    QMetaObject::invokeMethod(this, [this, on] { runRelay(on); }, Qt::QueuedConnection);
}

QCoro::Task<> OnboardingModel::runRelay(bool on)
{
    QPointer<OnboardingModel> self(this);
    auto envTask = environment ? environment() : loginshell::loginShellEnvironment();
    const loginshell::Environment env = co_await std::move(envTask);
    if (!self)
        co_return;
    std::optional<QString> tool = loginshell::searchPath(QStringLiteral("quorvel"), env);
    // Falls back to the folder brew is in, for a tool that is installed there while the login
    // shell's PATH does not name that folder.
    if (!tool)
        if (const auto brew = HelperInstaller::findHomebrew())
            if (const QString t = brew->left(brew->lastIndexOf(u'/')) + QStringLiteral("/quorvel"); loginshell::isExecutableFile(t))
                tool = t;
    std::optional<QString> error;
    if (!tool) {
        error = noToolText(on);
    } else {
        // Belongs to the coroutine's frame, so the command is not cut off if the model goes away
        // while it runs.
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment penv;
        for (auto it = env.cbegin(); it != env.cend(); ++it)
            penv.insert(it.key(), it.value());
        process->setProcessEnvironment(penv);
        process->setProgram(*tool);
        process->setArguments({QStringLiteral("relay"), on ? QStringLiteral("on") : QStringLiteral("off")});
        // Input and both outputs go to the null device: nothing here reads them, and the exit
        // status alone decides success.
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        process->start();
        bool ok = process->waitForStarted(-1);
        if (ok) {
            auto wrapped = qCoro(*process);
            auto finished = wrapped.waitForFinished(-1);
            co_await std::move(finished);
            ok = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        }
        if (!self)
            co_return;
        if (!ok)
            error = on ? QStringLiteral("The relay didn't come on. Try again in a moment.") : QStringLiteral("The relay didn't turn off.");
    }
    if (error)
        setIfChanged(m_relayError, error, this, &OnboardingModel::relayErrorChanged);
    // Leaves the changing state first, because refreshRelay() returns at once while it is set and
    // would never ask the service.
    setRelayState(RelayState::unknown);
    co_await refreshRelay();
    if (!self)
        co_return;
    if (m_relay == RelayState::unknown)
        setRelayState(on ? RelayState::on : RelayState::off);
    setIfChanged(m_relayWanted, std::optional<bool>(), this, &OnboardingModel::relayWantedChanged);
}

} // namespace quorvel
