/*
 * Checks how a user's login shell environment is obtained: choosing the shell, running it, parsing
 * what it prints, and falling back to an adjusted process environment when that fails. Most early
 * cases feed fixed input to one step; the later ones start a real bash with a temporary HOME, so a
 * .bash_profile decides what happens. Those cases share the process environment, which ScopedEnv
 * changes before the shell starts and puts back when the case ends. Coroutines are run to
 * completion with QCoro::waitFor, so the slots stay ordinary blocking functions.
 */
#include "Connection/LoginShell.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <pwd.h>
#include <unistd.h>
#include <sys/stat.h>

using namespace quorvel::loginshell;

// Lets Environment travel through QVariant as a column type for addColumn and QFETCH. The macro
// has to stand at global scope, ahead of the tables that use it.
Q_DECLARE_METATYPE(quorvel::loginshell::Environment)

namespace {

QByteArray nul(const char *text)
{
    // "|" stands for the NUL byte that env -0 writes after each variable.
    QByteArray out(text);
    // The zero bytes go in afterwards because QByteArray(const char *) stops at the first one.
    // Each | is replaced, so no test value can hold a real pipe: "A=1|B=2|" becomes two entries,
    // both ended by a zero byte.
    out.replace('|', '\0');
    return out;
}

bool writeFile(const QString &path, const QByteArray &content, QFile::Permissions permissions)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(content);
    // Closing flushes the buffered bytes, so a shell started later reads the whole file.
    f.close();
    return f.setPermissions(permissions);
}

// Sets an environment variable for the lifetime of the object.
namespace {
// What the login shell is when SHELL gives none: the account's shell, else /bin/sh.
QString accountShell()
{
    // getpwuid returns shared static storage that a later lookup may overwrite, so the path is
    // copied into a QString before returning.
    const passwd *entry = getpwuid(getuid());
    if (entry && entry->pw_shell && entry->pw_shell[0] == '/')
        return QString::fromLocal8Bit(entry->pw_shell);
    return QStringLiteral("/bin/sh");
}
} // namespace

class ScopedEnv {
public:
    // The members are filled before the body runs, so the old value is read before qputenv
    // replaces it. Only the pointer to the name is kept: the name must outlive the object, which
    // the string literals used here do.
    ScopedEnv(const char *name, const QByteArray &value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // qgetenv gives an empty array both for an unset variable and for one set to nothing;
        // m_had tells the two apart, so an unset variable is removed again instead of being left
        // empty.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

bool processGone(pid_t pid)
{
    // Signal 0 delivers nothing and just tests whether the pid can be signalled. A zombie still
    // passes this test, hence the look at its state below.
    if (::kill(pid, 0) != 0)
        return true;
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // The state letter follows the command name in parentheses, as in "41 (sleep) Z 1", so ") Z "
    // marks a zombie.
    return stat.readAll().contains(") Z ");
}

} // namespace

// Qt Test runs the private slots in order and calls a slot that has a _data partner once per row
// of its table.
class TestLoginShell : public QObject {
    Q_OBJECT
private slots:
    void parsesOutput_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<Environment>("expected");

        QTest::newRow("greeting before the marker is ignored")
            << nul("Welcome back!\n__QUORVEL_ENV__PATH=/usr/bin:/bin|HOME=/home/ana|__QUORVEL_ENV__") << true
            << Environment {{"PATH", "/usr/bin:/bin"}, {"HOME", "/home/ana"}};
        QTest::newRow("value holding = keeps all after the first")
            << nul("__QUORVEL_ENV__PATH=/bin|OPTS=a=b=c|__QUORVEL_ENV__") << true
            << Environment {{"PATH", "/bin"}, {"OPTS", "a=b=c"}};
        QTest::newRow("piece ending with = gives an empty value")
            << nul("__QUORVEL_ENV__PATH=/bin|EMPTY=|__QUORVEL_ENV__") << true
            << Environment {{"PATH", "/bin"}, {"EMPTY", ""}};
        QTest::newRow("piece without = is left out")
            << nul("__QUORVEL_ENV__PATH=/bin|JUNK|__QUORVEL_ENV__") << true << Environment {{"PATH", "/bin"}};
        QTest::newRow("piece starting with = has an empty name")
            << nul("__QUORVEL_ENV__PATH=/bin|=odd|__QUORVEL_ENV__") << true
            << Environment {{"PATH", "/bin"}, {"", "odd"}};
        QTest::newRow("later piece with the same name wins")
            << nul("__QUORVEL_ENV__PATH=/a|PATH=/b|__QUORVEL_ENV__") << true << Environment {{"PATH", "/b"}};
        QTest::newRow("value with a line break")
            << nul("__QUORVEL_ENV__PATH=/bin|PS1=one\ntwo|__QUORVEL_ENV__") << true
            << Environment {{"PATH", "/bin"}, {"PS1", "one\ntwo"}};
        // Parsing ends at the second marker, so LATE is dropped even though a third marker follows
        // it.
        QTest::newRow("text after the second marker is ignored")
            << nul("__QUORVEL_ENV__PATH=/bin|__QUORVEL_ENV__LATE=1|__QUORVEL_ENV__") << true
            << Environment {{"PATH", "/bin"}};
        // Complete variables are not enough: without the closing marker the output may have been
        // cut short, so nothing is returned.
        QTest::newRow("only the opening marker") << nul("__QUORVEL_ENV__PATH=/bin|HOME=/h|") << false << Environment {};
        QTest::newRow("no marker") << nul("PATH=/bin|") << false << Environment {};
        // A well-formed block still fails without PATH, the one variable the parser insists on.
        QTest::newRow("no PATH") << nul("__QUORVEL_ENV__HOME=/h|__QUORVEL_ENV__") << false << Environment {};
        QTest::newRow("empty") << QByteArray() << false << Environment {};
    }
    void parsesOutput()
    {
        QFETCH(QByteArray, output);
        QFETCH(bool, parses);
        QFETCH(Environment, expected);
        const auto env = parseShellEnvironment(output);
        // A mismatch here leaves the slot, so the dereference below is reached only when env holds
        // a value.
        QCOMPARE(env.has_value(), parses);
        if (parses)
            QCOMPARE(*env, expected);
    }

    void replacesInvalidUtf8()
    {
        QByteArray output = nul("__QUORVEL_ENV__PATH=/bin|NAME=a");
        // 0xff cannot occur in UTF-8. It is appended on its own because in a literal the following
        // b would be read as another digit of the hex escape.
        output += char(0xff);
        output += nul("b|__QUORVEL_ENV__");
        const auto env = parseShellEnvironment(output);
        QVERIFY(env);
        QCOMPARE(env->value("NAME"), QStringLiteral(u"a\uFFFDb"));
    }

    void fallback_data()
    {
        QTest::addColumn<Environment>("given");
        QTest::addColumn<QString>("path");

        // A folder already listed keeps its place; the missing extras go in front in a fixed
        // order. Here /usr/local/bin stays third from the front of its old neighbours' list,
        // behind /usr/bin, and only the other two are added.
        QTest::newRow("usr local bin already there")
            << Environment {{"PATH", "/usr/bin:/usr/local/bin:/bin"}, {"LANG", "C"}}
            << "/opt/homebrew/bin:/home/ana/.local/bin:/usr/bin:/usr/local/bin:/bin";
        // Without PATH the extras are put before a built-in list of four system folders.
        QTest::newRow("no PATH") << Environment {{"LANG", "C"}}
                                 << "/opt/homebrew/bin:/usr/local/bin:/home/ana/.local/bin:/usr/bin:/bin:/usr/sbin:/sbin";
        QTest::newRow("empty pieces are dropped") << Environment {{"PATH", "/usr/bin::/bin:"}}
                                                  << "/opt/homebrew/bin:/usr/local/bin:/home/ana/.local/bin:/usr/bin:/bin";
        QTest::newRow("all extras present")
            << Environment {{"PATH", "/home/ana/.local/bin:/opt/homebrew/bin:/usr/local/bin"}}
            << "/home/ana/.local/bin:/opt/homebrew/bin:/usr/local/bin";
    }
    void fallback()
    {
        QFETCH(Environment, given);
        QFETCH(QString, path);
        const Environment out = fallbackEnvironment(given, "/home/ana");
        QCOMPARE(out.value("PATH"), path);
        Environment rest = out;
        rest.remove("PATH");
        Environment givenRest = given;
        givenRest.remove("PATH");
        // Apart from PATH, the fallback must neither add, drop nor change a variable. Removing
        // PATH from both sides also works for the row that never had one.
        QCOMPARE(rest, givenRest);
    }

    void choosesShell_data()
    {
        QTest::addColumn<Environment>("env");
        QTest::addColumn<QString>("shell");
        QTest::newRow("absolute") << Environment {{"SHELL", "/bin/bash"}} << "/bin/bash";
        // The expected value is looked up at run time, since the account's shell differs between
        // machines.
        QTest::newRow("unset") << Environment {} << accountShell();
        QTest::newRow("bare name") << Environment {{"SHELL", "bash"}} << accountShell();
    }
    void choosesShell()
    {
        QFETCH(Environment, env);
        QFETCH(QString, shell);
        QCOMPARE(shellFor(env), shell);
    }

    void searchesPath()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString a = dir.filePath("a"), b = dir.filePath("b"), c = dir.filePath("c");
        QVERIFY(QDir().mkpath(a) && QDir().mkpath(b) && QDir().mkpath(c));
        QVERIFY(writeFile(a + "/tool", "#!/bin/sh\n", QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(writeFile(b + "/tool", "#!/bin/sh\n", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(writeFile(c + "/tool", "#!/bin/sh\n", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        // The non-executable file in an earlier folder is passed over.
        QCOMPARE(searchPath("tool", {{"PATH", a + ":" + b + ":" + c}}), std::optional<QString>(b + "/tool"));
        // A relative folder is never looked in, even when it would hold the program.
        QDir::setCurrent(dir.path());
        // With the current folder set to dir, "c" would lead to an executable tool, and a holds
        // just the non-executable one. An empty result therefore shows that the relative piece was
        // skipped.
        QCOMPARE(searchPath("tool", {{"PATH", "c:" + a}}), std::nullopt);
        QCOMPARE(searchPath("tool", {{"PATH", "::" + c}}), std::optional<QString>(c + "/tool"));
        QCOMPARE(searchPath("tool", {{"HOME", "/h"}}), std::nullopt);
        QCOMPARE(searchPath("missing", {{"PATH", b}}), std::nullopt);

        // The check is the caller's: it is asked once per absolute candidate, in order.
        QStringList asked;
        // The callback replaces the check on disk, so these folders need not exist. "rel" is
        // skipped without a question, and /three is not asked about because /two/x already
        // matched.
        const auto found = searchPath("x", {{"PATH", "/one:rel:/two:/three"}}, [&](const QString &p) {
            asked << p;
            return p == "/two/x";
        });
        QCOMPARE(found, std::optional<QString>("/two/x"));
        QCOMPARE(asked, (QStringList {"/one/x", "/two/x"}));
    }

    void runsLoginShell()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // A bash login shell reads .bash_profile from HOME. It is sourced, not executed, so it
        // needs no execute bit.
        QVERIFY(writeFile(home.filePath(".bash_profile"),
                          "echo 'hello from the profile'\nexport QUORVEL_PROFILE_VAR='from profile'\n"
                          "export PATH=\"$HOME/bin:$PATH\"\n",
                          QFile::ReadOwner | QFile::WriteOwner));
        ScopedEnv h("HOME", home.path().toUtf8());
        ScopedEnv s("SHELL", "/bin/bash");

        const auto output = QCoro::waitFor(captureShellEnvironment("/bin/bash"));
        QVERIFY(output);
        QVERIFY2(output->contains("hello from the profile"), output->constData());
        const auto env = parseShellEnvironment(*output);
        QVERIFY(env);
        QCOMPARE(env->value("QUORVEL_PROFILE_VAR"), QString("from profile"));
        QVERIFY(env->value("PATH").startsWith(home.path() + "/bin:"));

        // The whole operation gives the captured environment unchanged: no extra folders.
        const Environment login = QCoro::waitFor(loginShellEnvironment());
        QCOMPARE(login.value("QUORVEL_PROFILE_VAR"), QString("from profile"));
        // The fallback would have put this folder in front, so its absence shows that the captured
        // environment was used.
        QVERIFY(!login.value("PATH").contains("/opt/homebrew/bin"));
    }

    void missingShellGivesNothing()
    {
        QCOMPARE(QCoro::waitFor(captureShellEnvironment("/nonexistent/shell")), std::nullopt);

        ScopedEnv s("SHELL", "/nonexistent/shell");
        // A known PATH makes the fallback result predictable: the three extras followed by these
        // two folders.
        ScopedEnv p("PATH", "/usr/bin:/bin");
        const Environment env = QCoro::waitFor(loginShellEnvironment());
        QCOMPARE(env.value("PATH"), QString("/opt/homebrew/bin:/usr/local/bin:" + QDir::homePath() + "/.local/bin:/usr/bin:/bin"));
    }

    void hangingShellIsEnded()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString pidFile = home.filePath("sleeper.pid");
        // An interactive shell ignores SIGTERM; the profile also leaves a child running that
        // holds the output pipe. Both must go when the limit is reached.
        QVERIFY(writeFile(home.filePath(".bash_profile"),
                          "echo 'before the hang'\nsleep 60 &\necho $! > '" + pidFile.toUtf8() + "'\nwait\n",
                          QFile::ReadOwner | QFile::WriteOwner));
        ScopedEnv h("HOME", home.path().toUtf8());

        QElapsedTimer clock;
        clock.start();
        // The profile waits on a 60 second sleep, so the 800 ms limit must end it. What was
        // printed up to then is still returned.
        const auto output = QCoro::waitFor(captureShellEnvironment("/bin/bash", std::chrono::milliseconds(800)));
        // Ended by the limit, long before the profile's sleep would have ended it.
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(output);
        QVERIFY(output->contains("before the hang"));
        // The shell never got past its profile, so the markers are missing and the partial output
        // must not pass as an environment.
        QVERIFY(!parseShellEnvironment(*output));

        QFile f(pidFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const pid_t sleeper = f.readAll().trimmed().toInt();
        // toInt gives 0 for unreadable text, and kill treats 0 and negative numbers as process
        // groups, so the pid must be positive before it is probed.
        QVERIFY(sleeper > 0);
        // The child is gone too (or is a zombie waiting to be reaped).
        QTRY_VERIFY_WITH_TIMEOUT(processGone(sleeper), 5000);
    }
};

// Provides a main with a QCoreApplication and no GUI, which supplies the event loop that
// QCoro::waitFor spins.
QTEST_GUILESS_MAIN(TestLoginShell)
#include "test_login_shell.moc"
