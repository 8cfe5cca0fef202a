// The installer's child processes: real shell scripts stand in for Homebrew and the tool, in
// a temporary folder that the installer's list of Homebrew places points at.

#include "OnboardingPeers.h"

#include "Features/Onboarding/Model/HelperInstaller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

#include <thread>

using namespace quorvel;
using namespace quorvel::test;
using State = HelperInstaller::State;

namespace {

// The tests share one folder, so Truncate replaces an earlier script of the same name. Without the
// execute bit the file could not be started as a program.
void writeScript(const QString &path, const QByteArray &body)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("#!/bin/sh\n" + body);
    f.close();
    QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

// Lets a plain test slot wait for a coroutine by running the event loop. The lambda takes its
// state as parameters and captures nothing, because its closure is gone at the end of the
// statement while the coroutine may still be suspended. out and done outlive it, as the loop stays
// in this frame until done is set.
template <class T>
T await(QCoro::Task<T> task)
{
    std::optional<T> out;
    bool done = false;
    [](QCoro::Task<T> t, std::optional<T> &o, bool &d) -> QCoro::Task<> {
        o = co_await std::move(t);
        d = true;
    }(std::move(task), out, done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return *out;
}

// Only PATH is replaced; the other variables of the test process pass through.
loginshell::Environment plainEnvironment(const QString &path)
{
    loginshell::Environment env = loginshell::processEnvironment();
    env.insert(QStringLiteral("PATH"), path);
    return env;
}

} // namespace

class InstallerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // Runs before each test function, so the place that nothingFound puts in the shared list does
    // not carry over to another test.
    void init() { HelperInstaller::homebrewPlaces() = {m_dir.filePath(QStringLiteral("brew/bin/brew"))}; }

    void runInterleavesAndKeepsTheLastLine()
    {
        // The pauses make parts of a line arrive separately: "thr" and "ee" join to "three", and
        // the empty line after it is not recorded. Octal 303 and 251 are the two UTF-8 bytes of é.
        // read has to meet the end of input at once, or the script would wait or print
        // read-something.
        const QString script = m_dir.filePath(QStringLiteral("talk"));
        // Output and error interleave in one pipe; a character split across two writes stays
        // whole; CR ends a line too; the last line has no line break.
        writeScript(script, "printf 'one\\n'; sleep 0.05; printf 'two\\n' >&2; sleep 0.05; printf 'thr'; sleep 0.05;"
                            " printf 'ee\\r\\n\\n'; printf '\\303'; sleep 0.05; printf '\\251t\\303\\251\\n';"
                            " printf 'env %s %s %s\\n' \"$HOMEBREW_NO_AUTO_UPDATE\" \"$HOMEBREW_NO_INSTALL_CLEANUP\" \"$NONINTERACTIVE\";"
                            " read x && echo read-something; printf 'last'; exit 7\n");
        QStringList seen;
        loginshell::Environment env = plainEnvironment(QStringLiteral("/usr/bin:/bin"));
        // The script is expected to print 1 for this variable, so run must overwrite a value the
        // caller already set, not just fill a gap.
        env.insert(QStringLiteral("NONINTERACTIVE"), QStringLiteral("0"));
        const auto result = await(HelperInstaller::run({script}, env, [&](const QString &l) { seen << l; }));
        QCOMPARE(result.status, 7);
        const QStringList expected {"one", "two", "three", QStringLiteral("\u00E9t\u00E9"), "env 1 1 1", "last"};
        QCOMPARE(result.lines, expected);
        // The last line, without a line break, is not handed on.
        QCOMPARE(seen, expected.mid(0, expected.size() - 1));
    }

    // A program that cannot be started gives an ordinary result: status -1 and one line that names
    // the program without its arguments. That line is not passed to the callback.
    void cannotStart()
    {
        const QString missing = m_dir.filePath(QStringLiteral("nothing-here"));
        bool called = false;
        const auto result = await(HelperInstaller::run({missing, QStringLiteral("x")}, plainEnvironment(QStringLiteral("/bin")),
                                                       [&](const QString &) { called = true; }));
        QCOMPARE(result.status, -1);
        QCOMPARE(result.lines, QStringList {QStringLiteral("Could not run ") + missing + QStringLiteral(".")});
        QVERIFY(!called);
    }

    // The tool lies beside brew but not on PATH, so the plan is brew install first and the tool
    // second. brew exits with 1, so the marker must not appear. The message comes from the
    // "Error:" line, although "more words" is printed after it.
    void failingFirstCommandStopsThePlan()
    {
        QDir().mkpath(m_dir.filePath(QStringLiteral("brew/bin")));
        const QString marker = m_dir.filePath(QStringLiteral("tool-ran"));
        QFile::remove(marker);
        writeScript(m_dir.filePath(QStringLiteral("brew/bin/brew")),
                    "echo '==> Fetching downloads for: quorvel'\necho 'Error: the tap is gone'\necho 'more words'\nexit 1\n");
        writeScript(m_dir.filePath(QStringLiteral("brew/bin/quorvel")), "touch '" + marker.toUtf8() + "'\n");
        HelperInstaller installer;
        installer.environment = [] { return []() -> QCoro::Task<loginshell::Environment> { co_return plainEnvironment(QStringLiteral("/usr/bin:/bin")); }(); };
        QStringList states;
        connect(&installer, &HelperInstaller::stateChanged, [&] { states << installer.state().text; });
        installer.setState(State::running(QStringLiteral("Getting ready")));
        awaitTask(installer.install());
        QCOMPARE(installer.state(), State::failed(QStringLiteral("the tap is gone")));
        QVERIFY(!QFile::exists(marker));
    }

    void toolOnPathRunsAlone()
    {
        QDir().mkpath(m_dir.filePath(QStringLiteral("brew/bin")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("path")));
        const QString brewRan = m_dir.filePath(QStringLiteral("brew-ran"));
        writeScript(m_dir.filePath(QStringLiteral("brew/bin/brew")), "touch '" + brewRan.toUtf8() + "'\n");
        // The sleeps keep the tool running while its texts pass through the event loop, since a
        // text that arrives after the run is dropped. The "args:" line matches no progress rule
        // and adds nothing to texts.
        writeScript(m_dir.filePath(QStringLiteral("path/quorvel")), "echo \"args: $*\"\necho '1/ checking'\nsleep 0.2\necho 'ok: quorveld is running'\nsleep 0.2\n");
        HelperInstaller installer;
        const QString path = m_dir.filePath(QStringLiteral("path")) + QStringLiteral(":/usr/bin:/bin");
        // path goes in as an argument because a coroutine copies its parameters into its own
        // frame; a capture would stay in the temporary closure.
        installer.environment = [path] { return [](QString p) -> QCoro::Task<loginshell::Environment> { co_return plainEnvironment(p); }(path); };
        QStringList texts;
        connect(&installer, &HelperInstaller::stateChanged, [&] { texts << installer.state().text; });
        installer.setState(State::running(QStringLiteral("Getting ready")));
        awaitTask(installer.install());
        QCOMPARE(installer.state(), State::finished());
        QVERIFY(!QFile::exists(brewRan));
        QCOMPARE(texts, (QStringList {"Getting ready", "Checking what Quorvel needs", "Starting the Quorvel CLI", ""}));
    }

    void nothingFound()
    {
        // A brew script from an earlier test may still lie in m_dir, so the list has to point
        // elsewhere. With no tool on PATH either, there is nothing to run.
        HelperInstaller::homebrewPlaces() = {m_dir.filePath(QStringLiteral("nowhere/brew"))};
        HelperInstaller installer;
        installer.environment = [] { return []() -> QCoro::Task<loginshell::Environment> { co_return plainEnvironment(QStringLiteral("/nonexistent")); }(); };
        installer.setState(State::running(QStringLiteral("Getting ready")));
        awaitTask(installer.install());
        QCOMPARE(installer.state(), State::noHomebrew());
    }

    void lateProgressIsDropped()
    {
        HelperInstaller installer;
        installer.absorb(QStringLiteral("1/ checking"));
        QCoreApplication::processEvents();
        QCOMPARE(installer.state(), State::idle());
        installer.setState(State::finished());
        installer.absorb(QStringLiteral("==> Fetching node"));
        QCoreApplication::processEvents();
        QCOMPARE(installer.state(), State::finished());
        // From another thread a text reaches the state through the event loop, only while
        // the run is still under way.
        installer.setState(State::running(QStringLiteral("Getting ready")));
        // join only guarantees that absorb has returned. The text is still queued for this thread,
        // so the state changes no sooner than processEvents.
        std::thread([&] { installer.absorb(QStringLiteral("==> Pouring node--22.1.0.bottle.tar.gz")); }).join();
        QCOMPARE(installer.state(), State::running(QStringLiteral("Getting ready")));
        QCoreApplication::processEvents();
        QCOMPARE(installer.state(), State::running(QStringLiteral("Installing node")));
        // Queued while the state is running, delivered once it is finished: the check has to be
        // made at delivery, not when absorb is called.
        std::thread([&] { installer.absorb(QStringLiteral("2/ login")); }).join();
        installer.setState(State::finished());
        QCoreApplication::processEvents();
        QCOMPARE(installer.state(), State::finished());
    }
};

QTEST_GUILESS_MAIN(InstallerTest)
#include "test_onboarding_installer.moc"
