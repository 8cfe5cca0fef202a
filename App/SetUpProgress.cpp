/*
 * Turns the start-up phase and the installer's state into what the set-up step shows: three
 * progress rows, one button and, in some cases, a command to run by hand. The functions keep no
 * state, so the caller has to ask again after either input changes. The phase decides first, and
 * the installer's state counts only while the phase is `notRunning`. Rows, button and command
 * choose their cases separately, so a new phase or installer kind has to be fitted into each of
 * them.
 */
#include "App/SetUpProgress.h"
#include "App/Runtime.h"

namespace quorvel::SetUpProgress {

using PK = Runtime::Phase::Kind;
using IK = HelperInstaller::State::Kind;
using M = OnboardingMarkKind;

QString Button::label() const
{
    switch (kind) {
    case Kind::setUp: return QStringLiteral("Set Up This Computer");
    case Kind::tryAgain: return QStringLiteral("Try Again");
    case Kind::proceed: return QStringLiteral("Continue");
    case Kind::busy: return text;
    }
    // Reached only by a kind outside the enumerators, since each case above returns.
    return text;
}

std::vector<Row> rows(const Runtime::Phase &phase, const HelperInstaller::State &installer, const std::optional<QString> &version)
{
    const QString ellipsis = QStringLiteral("\u2026");
    Row tool;
    switch (phase.kind) {
    // `phase.text` is read as the installed version here, but as the failure's detail in the
    // connection row below.
    case PK::needsUpdate:
        tool = {M::failed, QStringLiteral("The Quorvel CLI needs an update"),
                QStringLiteral("This computer has ") + phase.text + QStringLiteral("; this app needs ") + QString::fromLatin1(minimumVersion)
                    + QStringLiteral(" or later.")};
        break;
    // A failed connection still counts as installed: the tool row stays done and the third row
    // carries the failure.
    case PK::failed:
    case PK::needsConsent:
    case PK::pairing:
    case PK::ready:
        tool = {M::done, QStringLiteral("Quorvel CLI installed"),
                version ? QStringLiteral("Version ") + *version + QStringLiteral(", on this computer") : QStringLiteral("On this computer")};
        break;
    case PK::starting: tool = {M::working, QStringLiteral("Looking for the Quorvel CLI"), QStringLiteral("On this computer")}; break;
    // No default here or in the inner switch: a kind added later needs its own case, because
    // `mark` has no initial value.
    case PK::notRunning:
        switch (installer.kind) {
        case IK::idle:
            tool = {M::waiting, QStringLiteral("Install the Quorvel CLI"),
                    QStringLiteral("With Homebrew, about a minute. It brings the quorvel command for your terminal.")};
            break;
        case IK::running: tool = {M::working, QStringLiteral("Installing the Quorvel CLI"), installer.text + ellipsis}; break;
        case IK::failed: tool = {M::failed, QStringLiteral("Couldn't install the Quorvel CLI"), installer.text}; break;
        case IK::noHomebrew:
            tool = {M::failed, QStringLiteral("Homebrew isn't on this computer"), QStringLiteral("The Quorvel CLI installs with it.")};
            break;
        // A finished installer is still shown as working; the row turns done only when the phase
        // moves on from `notRunning`.
        case IK::finished: tool = {M::working, QStringLiteral("Installing the Quorvel CLI"), QStringLiteral("Starting it") + ellipsis}; break;
        }
        break;
    }
    const bool running = phase.kind == PK::failed || phase.kind == PK::needsConsent || phase.kind == PK::pairing || phase.kind == PK::ready;
    const Row background {running ? M::done : M::waiting,
                          running ? QStringLiteral("Runs in the background, from login") : QStringLiteral("Run it in the background, from login"),
                          QStringLiteral("A login item for your account: your sessions are there after a restart and keep going when Quorvel is closed.")};
    const QString quietly = QStringLiteral("On this computer only. It reconnects quietly from now on.");
    Row connected;
    switch (phase.kind) {
    case PK::failed: connected = {M::failed, QStringLiteral("Couldn't connect this app to it"), phase.text}; break;
    case PK::pairing: connected = {M::working, QStringLiteral("Connecting this app to it"), quietly}; break;
    case PK::ready: connected = {M::done, QStringLiteral("This app is connected to it"), quietly}; break;
    // `needsConsent` lands here, so its rows read done, done, waiting, while the button offers the
    // set-up.
    default:
        connected = {M::waiting, QStringLiteral("Connect this app to it"), QStringLiteral("On this computer only, once. It reconnects quietly from then on.")};
        break;
    }
    return {tool, background, connected};
}

Button button(const Runtime::Phase &phase, const HelperInstaller::State &installer)
{
    using B = Button::Kind;
    const QString e = QStringLiteral("\u2026");
    switch (phase.kind) {
    case PK::needsUpdate: return {B::busy, QStringLiteral("Waiting for the Update") + e};
    // The text stays empty because `label()` supplies the words for every kind but busy.
    case PK::failed: return {B::tryAgain, {}};
    case PK::starting:
    case PK::pairing: return {B::busy, QStringLiteral("Connecting") + e};
    case PK::needsConsent: return {B::setUp, {}};
    case PK::ready: return {B::proceed, {}};
    case PK::notRunning:
        switch (installer.kind) {
        case IK::idle: return {B::setUp, {}};
        case IK::running: return {B::busy, QStringLiteral("Setting Up") + e};
        case IK::failed: return {B::tryAgain, {}};
        case IK::noHomebrew: return {B::busy, QStringLiteral("Waiting for the Quorvel CLI") + e};
        case IK::finished: return {B::busy, QStringLiteral("Starting") + e};
        }
    }
    // An installer kind without a case leaves both switches and ends here, as a busy button with
    // an empty label.
    return {B::busy, {}};
}

// Gives a command in three cases only; a phase of `failed` gets none, unlike a failed install
// under `notRunning`.
std::optional<HandCommand> command(const Runtime::Phase &phase, const HelperInstaller::State &installer)
{
    if (phase.kind == PK::needsUpdate)
        return HandCommand {QString::fromLatin1(upgradeCommand), false};
    if (phase.kind == PK::notRunning && installer.kind == IK::failed)
        return HandCommand {QString::fromLatin1(installCommand), false};
    // Same command as after a failed install, but the flag marks that Homebrew has to come first,
    // as the command itself starts with `brew`.
    if (phase.kind == PK::notRunning && installer.kind == IK::noHomebrew)
        return HandCommand {QString::fromLatin1(installCommand), true};
    return std::nullopt;
}

} // namespace quorvel::SetUpProgress
