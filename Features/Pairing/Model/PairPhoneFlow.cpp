/*
 * Drives the pairing sheet from one step to the next with coroutines that ask the local service.
 * Each change goes through setStep(), which raises a generation number, emits the signal, and
 * starts the minting or watching that the new step calls for. The coroutines remember the
 * generation they began with and share a flag that the destructor clears, so an answer arriving
 * late sets no step. A demo starts from a fixed step instead of asking the service.
 */
#include "Features/Pairing/Model/PairPhoneFlow.h"

#include "Protocol/WireCoding.h"

#include <QCoroTimer>
#include <QPointer>

namespace quorvel {

PairPhoneFlow::PairPhoneFlow(LocalDaemon daemon, std::optional<PairPhoneSheetDemo> demo, QObject *parent)
    : QObject(parent), m_daemon(std::move(daemon)), m_demo(std::move(demo))
{
    // The step is assigned directly in this constructor, so no signal is emitted and a demo's code
    // starts no watch.
    const QDateTime opened = now();
    if (m_demo == PairPhoneSheetDemo::sample) {
        const double expires = double(opened.addSecs(kDemoSeconds).toMSecsSinceEpoch());
        m_step = PairPhoneStep::showing(PhonePairing::Code {sampleOffer(), sampleDigits(), expires}, true);
    } else if (m_demo == PairPhoneSheetDemo::paused) {
        const QDateTime until = opened.addSecs(kDemoPauseSeconds);
        const PausedPairing::Strike strike {2, double(opened.addSecs(-19).toMSecsSinceEpoch()), double(until.toMSecsSinceEpoch()),
                                            QStringLiteral("relay"), 5};
        m_step = PairPhoneStep::paused(until, strike);
    } else {
        m_step = PairPhoneStep::minting();
        mintCode();
    }
}

// The coroutines hold their own reference to the flag, so they can still read it after the flow is
// gone.
PairPhoneFlow::~PairPhoneFlow() { *m_alive = false; }

QString PairPhoneFlow::sampleOffer() { return QStringLiteral("quorvel://pair?v=1&id=qv-sample-7c1e&n=Demo"); }

QString PairPhoneFlow::sampleDigits() { return QStringLiteral("4827391056"); }

void PairPhoneFlow::setStep(PairPhoneStep step)
{
    // Setting an equal step does nothing: asking for minting while already minting starts no
    // second request and leaves the generation as it was.
    if (m_step == step)
        return;
    m_step = std::move(step);
    ++m_generation;
    emit stepChanged();
    if (m_step.kind == PairPhoneStep::Kind::minting)
        mintCode();
    else if (m_step.kind == PairPhoneStep::Kind::showing && !m_demo)
        watchCode(m_step.code.expiresAt, m_generation);
}

// A status that could not be had and a status without a strike both come back as nothing, so a
// pause can still be shown without its details.
QCoro::Task<std::optional<PausedPairing::Strike>> PairPhoneFlow::lastStrike() const
{
    const LocalDaemon daemon = m_daemon;
    const auto status = co_await daemon.pairingPauseStatus();
    co_return status ? status->lastStrike : std::nullopt;
}

QCoro::Task<> PairPhoneFlow::mintCode()
{
    const auto alive = m_alive;
    // If the person moves on while the service is answering, setStep() has raised the number, and
    // the code that comes back is dropped.
    const quint64 generation = m_generation;
    // The task for the relay starts running when it is created, so both questions are under way
    // together and the code is not held up by a second round trip.
    const LocalDaemon daemon = m_daemon;
    // Asked beside the code, waited for only once a code came.
    auto relay = daemon.relayOnline();
    std::optional<PhonePairing::Code> code;
    std::optional<LocalDaemon::Problem> problem;
    try {
        code = co_await daemon.pairCode();
    } catch (const LocalDaemon::Problem &p) {
        problem = p;
    }
    if (code) {
        const bool online = co_await relay;
        if (*alive && generation == m_generation)
            setStep(PairPhoneStep::showing(*code, online));
        co_return;
    }
    if (problem && problem->kind() == LocalDaemon::Problem::Kind::paused) {
        const auto strike = co_await lastStrike();
        if (*alive && generation == m_generation)
            setStep(PairPhoneStep::paused(problem->until(), strike));
        co_return;
    }
    // Any problem other than a pause ends here.
    if (*alive && generation == m_generation)
        setStep(PairPhoneStep::failed());
}

// The generation comes as an argument, fixed when the code was shown, so each watch belongs to
// exactly one code.
QCoro::Task<> PairPhoneFlow::watchCode(double expiresAt, quint64 generation)
{
    const auto alive = m_alive;
    const LocalDaemon daemon = m_daemon;
    const QDateTime expiry = instantFromMilliseconds(expiresAt);
    while (true) {
        co_await QCoro::sleepFor(kPollPeriod);
        // Checked after every wait, because the flow may have been destroyed or moved on in the
        // meantime; members are used only after this.
        if (!*alive || generation != m_generation)
            co_return;
        std::optional<PhonePairing::State> state;
        try {
            const auto answer = co_await daemon.request("GET", QStringLiteral("/pair-code"), kRequestSeconds);
            // A failed request or an unreadable answer leaves the state empty, and the next round
            // asks again. Only the clock below ends a watch whose service stays silent.
            state = PhonePairing::State::from(wire::wireDecoder.decode<PhonePairing::StateAnswer>(QByteArrayView(answer.body)));
        } catch (const LocalDaemon::TransportError &) {
        } catch (const wire::DecodeError &) {
        }
        if (!*alive || generation != m_generation)
            co_return;
        using Kind = PhonePairing::State::Kind;
        if (state && state->kind == Kind::paired) {
            setStep(PairPhoneStep::paired(state->phone, state->overRelay));
            co_return;
        }
        if (state && (state->kind == Kind::expired || state->kind == Kind::noCode)) {
            setStep(PairPhoneStep::expired());
            co_return;
        }
        if (state && state->kind == Kind::paused) {
            const QDateTime until = state->until;
            const auto strike = co_await lastStrike();
            if (*alive && generation == m_generation)
                setStep(PairPhoneStep::paused(until, strike));
            co_return;
        }
        // The clock comes after the answer, so a pairing reported by the last poll wins: with
        // expiry at 12:00:00, "paired" received at 12:00:01 still shows as paired.
        if (now() > expiry) {
            setStep(PairPhoneStep::expired());
            co_return;
        }
    }
}

} // namespace quorvel
