// Linked into every test (quorvel_test in cmake/Quorvel.cmake): what each test process does
// besides its cases.
//
// Before main(), while the process has one thread, it enters a network namespace of its own
// (PrivateNetwork.h), so that no test meets another run's ports, or a service on the fixed
// ones, whatever it starts.
//
// Nothing is left behind. The process ctest starts makes a temporary folder of its own and
// points TMPDIR at it, for itself and every child (the stand-ins, the application, a child run
// of its own cases); when it ends, whatever is still in that folder was left by the test, which
// then fails and names it, and the folder goes. A test that crashes or is killed leaves its
// folder, named quorvel-test-XXXXXX.
//
// No test meets the person's session bus: the first process points DBUS_SESSION_BUS_ADDRESS at
// a socket in its folder that nothing listens on (CTest gives one of its own besides).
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
#include <string>
#include <vector>

#include <dlfcn.h>
#include <ftw.h>
#include <sys/stat.h>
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

// Set for the children of the process that made the folder: theirs is their parent's.
constexpr const char *kOwnTemporaryVariable = "QUORVEL_TEST_TEMPORARY";

// Plain characters: a string's destructor could run before the check at exit.
char g_ownTemporary[4096];
pid_t g_owner = 0;

std::vector<std::string> *g_left = nullptr;

int noteEntry(const char *path, const struct stat *, int, FTW *)
{
    if (path[std::strlen(g_ownTemporary)] != 0)
        g_left->push_back(path + std::strlen(g_ownTemporary) + 1);
    return 0;
}

int removeEntry(const char *path, const struct stat *, int, FTW *)
{
    return ::remove(path) == 0 ? 0 : -1;
}

// Runs after main() has returned and after the destructors of every static object made since:
// registered before all of them, it is called after them.
void checkLeftovers()
{
    // A child forked without exec that exits runs this too; the folder is not its own.
    if (!g_ownTemporary[0] || ::getpid() != g_owner)
        return;
    std::vector<std::string> left;
    g_left = &left;
    ::nftw(g_ownTemporary, noteEntry, 16, FTW_PHYS);
    ::nftw(g_ownTemporary, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    if (left.empty())
        return;
    std::fprintf(stderr, "FAIL!  : The test left files behind in its temporary folder (%s), removed now:\n", g_ownTemporary);
    for (size_t i = 0; i < left.size() && i < 40; ++i)
        std::fprintf(stderr, "   %s\n", left[i].c_str());
    if (left.size() > 40)
        std::fprintf(stderr, "   and %zu more\n", left.size() - 40);
    std::fflush(stderr);
    ::_exit(1);
}

__attribute__((constructor)) void makeOwnTemporaryFolder()
{
    if (std::getenv(kOwnTemporaryVariable))
        return;
    const char *outer = std::getenv("TMPDIR");
    const int length = std::snprintf(g_ownTemporary, sizeof g_ownTemporary, "%s/quorvel-test-XXXXXX", outer && *outer ? outer : "/tmp");
    if (length <= 0 || size_t(length) >= sizeof g_ownTemporary || !::mkdtemp(g_ownTemporary)) {
        std::fprintf(stderr, "No temporary folder of this test's own (%s): it shares the temporary folder.\n", std::strerror(errno));
        g_ownTemporary[0] = 0;
        return;
    }
    // Open to all as the temporary folder itself is: a child the test runs as another user
    // keeps its files, and its home, in it too.
    ::chmod(g_ownTemporary, 01777);
    g_owner = ::getpid();
    ::setenv("TMPDIR", g_ownTemporary, 1);
    ::setenv(kOwnTemporaryVariable, g_ownTemporary, 1);
    std::atexit(checkLeftovers);
    // A session bus that leads nowhere, also when the test is started by hand: no test (nor the
    // application it starts) reaches the person's keychain or its password prompts. A test that
    // needs a bus starts its own (PrivateBus.h).
    const std::string nowhere = std::string("unix:path=") + g_ownTemporary + "/no-session-bus";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", nowhere.c_str(), 1);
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
