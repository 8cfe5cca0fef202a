// Linked into every test (quorvel_test in cmake/Quorvel.cmake): what each test process does
// besides its cases.
//
// Before main(), while the process has one thread, it enters a network namespace of its own
// (PrivateNetwork.h), so that no test meets another run's ports, or a service on the fixed
// ones, whatever it starts.
//
// A skip is a check that did not run. QSKIP calls QTest::qSkip, which this definition stands in
// front of for the test's own code: where every tool the tests call on is installed (CI, after
// scripts/setup.sh), QUORVEL_TESTS_NO_SKIP=1 makes each skip a failure that gives its reason,
// so that a missing tool, or a computer that changed, cannot pass for a green run.

#include "PrivateNetwork.h"

#include <QtTest/qtestcase.h>

#include <QByteArray>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <unistd.h>

namespace {

bool skipsFail()
{
    const char *value = std::getenv("QUORVEL_TESTS_NO_SKIP");
    return value && std::atoi(value) != 0;
}

__attribute__((constructor)) void enterTestNetwork()
{
    using namespace quorvel::test;
    if (inPrivateNetwork())
        return;
    if (enterPrivateNetwork()) {
        ::setenv(kPrivateNetworkVariable, "1", 1);
        return;
    }
    const int error = errno;
    std::fprintf(stderr, "This test shares the network of this computer: no network namespace of its own (%s).\n",
                 std::strerror(error));
    // Where nothing may be skipped, isolation may not be either.
    if (skipsFail())
        ::_exit(1);
}

} // namespace

void QTest::qSkip(const char *message, const char *file, int line)
{
    if (skipsFail()) {
        QTest::qFail(QByteArray("Skipped where QUORVEL_TESTS_NO_SKIP=1 allows no skip: ").append(message).constData(), file, line);
        return;
    }
    using Skip = void (*)(const char *, const char *, int);
    static const auto qtSkip = reinterpret_cast<Skip>(::dlsym(RTLD_NEXT, "_ZN5QTest5qSkipEPKcS1_i"));
    if (qtSkip)
        qtSkip(message, file, line);
    else
        QTest::qFail(QByteArray("Qt Test's skip was not found: ").append(message).constData(), file, line);
}
