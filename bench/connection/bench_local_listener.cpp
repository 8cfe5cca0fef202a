// Whose is a loopback port, as every control request and health probe asks: the kernel asked
// through sock_diag, beside the baseline of reading /proc/net/tcp and /proc/net/tcp6, whose
// cost grows with the kernel's table of established connections.

#include "Connection/LocalListener.h"
#include "bench/support/CoreBenchMain.h"

#include <QTcpServer>

#include <benchmark/benchmark.h>

namespace {

quint16 listeningPort()
{
    static QTcpServer *server = [] {
        auto *s = new QTcpServer;
        s->listen(QHostAddress::LocalHost, 0);
        return s;
    }();
    return server->serverPort();
}

void BM_OwnerFromTables(benchmark::State &state)
{
    const quint16 port = listeningPort();
    for (auto _ : state)
        benchmark::DoNotOptimize(quorvel::locallistener::ownerFromTables(port));
}

void BM_OwnerFromKernel(benchmark::State &state)
{
    const quint16 port = listeningPort();
    std::optional<uid_t> owner;
    for (auto _ : state) {
        if (!quorvel::locallistener::ownerFromKernel(port, owner))
            state.SkipWithError("sock_diag does not answer here");
        benchmark::DoNotOptimize(owner);
    }
}

} // namespace

BENCHMARK(BM_OwnerFromTables)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OwnerFromKernel)->Unit(benchmark::kMicrosecond);

QUORVEL_CORE_BENCHMARK_MAIN()
