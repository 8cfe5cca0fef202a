// Sealing and opening whole messages, from a ping to the connection's 4 MiB limit, and one
// handshake's key agreement and derivation.

#include "Connection/Crypto.h"
#include "Connection/E2ESession.h"

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// Only the public half of the daemon's static key is kept, so the far side cannot derive a session
// of its own from this.
E2ESession::Handshake handshake()
{
    const QByteArray daemonStatic = *crypto::x25519PublicKey(crypto::x25519GeneratePrivateKey());
    return *E2ESession::Handshake::make(crypto::x25519GeneratePrivateKey(), daemonStatic);
}

void sealOpen(benchmark::State &state)
{
    const QByteArray daemonEphemeral = *crypto::x25519PublicKey(crypto::x25519GeneratePrivateKey());
    const E2ESession base = std::get<E2ESession>(handshake().derive(daemonEphemeral));
    E2ESession app = base;
    // The far side is the same session with its two keys swapped, so it opens what app seals.
    E2ESession service(base.openKey(), base.sealKey());
    const QByteArray frame(state.range(0), 'x');
    for (auto _ : state) {
        auto sealed = app.seal(QByteArrayView(frame));
        auto opened = service.open(std::get<QString>(sealed));
        benchmark::DoNotOptimize(opened);
    }
    // Counts the plain bytes once a pass, though each is both sealed and opened.
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(sealOpen)->Arg(16)->Arg(1024)->Arg(64 * 1024)->Arg(3 * 1024 * 1024);

void derive(benchmark::State &state)
{
    // The keys are generated before the loop, so only derive() is timed, with the same input at
    // each pass.
    const auto h = handshake();
    const QByteArray daemonEphemeral = *crypto::x25519PublicKey(crypto::x25519GeneratePrivateKey());
    for (auto _ : state) {
        auto session = h.derive(daemonEphemeral);
        benchmark::DoNotOptimize(session);
    }
}
BENCHMARK(derive);

} // namespace

BENCHMARK_MAIN();
