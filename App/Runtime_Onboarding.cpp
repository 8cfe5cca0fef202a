// The onboarding gate: whether the first-run walk-through is owed at launch, and the two
// walk-through actions that act on the whole application.

#include "App/Runtime.h"

#include "App/Links.h"
#include "App/Presentation.h"

#include "Features/Launcher/Model/RecentFolderStore.h"
#include "Features/Onboarding/Model/OnboardingModel.h"
#include "Features/System/Model/MacNotifier.h"
#include "App/AppSettings.h"
#include "Features/Onboarding/Model/OnboardingSettings.h"
#include "Link/MacLink.h"

#include <QPointer>

namespace quorvel {

void Runtime::makeOnboarding()
{
    // A model already present is kept, so a repeated call cannot replace a walk-through under way.
    if (m_onboarding || !OnboardingModel::needsOnboarding(SettingsStore::standard()))
        return;
    auto *model = new OnboardingModel(OnboardingStep::welcome, false, false, m_daemon, this);
    Q_EMIT onboardingModelMade(model);
    setOnboarding(model);
}

// What the button does depends on the phase: retry, install, consent, or nothing while the service
// is busy, outdated or ready.
void Runtime::setUpThisMac()
{
    OnboardingModel *model = m_onboarding;
    if (!model)
        return;
    switch (m_phase.kind) {
    case Phase::Kind::failed: {
        // With this set, `connectLocalDaemon` goes on to pairing when no usable record is stored,
        // instead of stopping at `needsConsent`.
        settings::computerAllowed.set(true);
        // Leaves `failed` at once, so a second press finds `starting` and does not queue another
        // attempt.
        setPhase(Phase::starting());
        QPointer<Runtime> self(this);
        QMetaObject::invokeMethod(this, [self] {
            if (self)
                self->connectLocalDaemon();
        }, Qt::QueuedConnection);
        break;
    }
    case Phase::Kind::notRunning: {
        settings::computerAllowed.set(true);
        HelperInstaller *installer = model->installer();
        // A press during an install must not start a second one.
        if (installer->state().kind == HelperInstaller::State::Kind::running)
            break;
        installer->setState(HelperInstaller::State::running(QStringLiteral("Getting ready")));
        // The phase stays `notRunning`, which keeps the `waitForLocalDaemon` loop probing; it
        // connects once a recent enough service answers.
        installer->install();
        break;
    }
    case Phase::Kind::needsConsent: grantConsent(); break;
    case Phase::Kind::needsUpdate:
    case Phase::Kind::starting:
    case Phase::Kind::pairing:
    case Phase::Kind::ready: break;
    }
}

void Runtime::finishOnboarding()
{
    // This kind of walk-through closes without touching the `onboarded` setting or opening
    // anything.
    if (m_onboarding && m_onboarding->isWalkThrough()) {
        setOnboarding(nullptr);
        return;
    }
    if (m_onboarding)
        settings::onboarded.set(true);
    // No shown link counts as no sessions, and then no new group is started.
    MacLink *link = m_links.shownLink();
    const bool hasSessions = link && !link->sessions().empty();
    setOnboarding(nullptr);
    if (hasSessions)
        m_presentation.startNewGroup();
}

// The time of the last strike handled is kept in settings, so the same pause reported again stays
// silent, even after a restart.
void Runtime::notifyPairingPause(const std::optional<PausedPairing::Status> &pause, const QDateTime &now)
{
    if (!pause || !pause->lastStrike)
        return;
    const PausedPairing::Strike &strike = *pause->lastStrike;
    bool announce;
    if (const std::optional<double> stored = settings::pairingPauseNotifiedAt.stored()) {
        // Strictly later only: with 5000 stored, a strike at 5000 is dropped and one at 5001 is
        // announced.
        if (!(strike.at > *stored))
            return;
        announce = true;
    } else {
        // With nothing stored yet, an old strike is recorded without a notice.
        const double age = double(now.toMSecsSinceEpoch()) / 1000.0 - strike.at / 1000.0;
        // Strike times are in milliseconds, the age in seconds: a strike 599 seconds old is
        // announced, one 600 seconds old is not.
        announce = age < 600;
    }
    if (announce) {
        const QString name = m_links.localLink() ? m_links.localLink()->daemon().name : QStringLiteral("this computer");
        // Any route other than `relay` reads as Wi‑Fi.
        const QString route = strike.route == QLatin1String("relay") ? QStringLiteral("through the relay") : QStringLiteral("on the Wi\u2011Fi");
        m_notifier.notifyPairingPaused(QStringLiteral("Pairing paused for ") + PausedPairing::pauseDurationText(strike.at, strike.pausedUntil),
                                        QString::number(strike.tries) + QStringLiteral(" wrong codes were typed for ") + name + QStringLiteral(", ") + route
                                            + QStringLiteral(". If that wasn\u2019t you, nothing has been paired."));
    }
    // Stored whether or not a notice went out, so a strike judged too old is not weighed again.
    settings::pairingPauseNotifiedAt.set(strike.at);
}

} // namespace quorvel
