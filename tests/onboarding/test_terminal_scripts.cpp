// The scripts that run an agent's command in a terminal window, run here with sh: what they
// show is data, the command runs once, the file is the person's alone whatever the umask,
// and the desktop's terminal (or xterm) is handed "-e <script>".

#include "Features/Launcher/Model/OpenInTerminal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace quorvel;

namespace {

// A failed QVERIFY in here marks the test as failed but returns only from this helper, so the
// caller runs on. The execute bit matters because the file is launched as a program.
void writeExecutable(const QString &path, const QByteArray &body)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(body);
    f.close();
    QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

// Masks with 07777 so that set-id and sticky bits count too; a file that can't be read by stat
// gives -1, which matches no expected mode.
int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The arguments the stand-in terminal wrote down, one a line (none yet: empty).
QStringList recorded(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Each argument ends with a newline, so skipping empty parts keeps "-e\n/path\n" at two
    // entries instead of three.
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TerminalScriptsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Read when the test object is built, before a test replaces PATH; cleanup puts it back after
    // each test and each data row, failed ones included.
    QByteArray m_path = qgetenv("PATH");

private Q_SLOTS:
    void cleanup() { qputenv("PATH", m_path); }

    void showsDataAndRunsTheCommandOnce()
    {
        const QString counter = m_dir.filePath(QStringLiteral("counter"));
        const QString trap = m_dir.filePath(QStringLiteral("trap"));
        // Appending with >> is what makes a second run visible: it would leave two lines in the
        // counter file. The echo part holds one of each kind of expansion, which the shell must
        // turn into "sub tick expanded it's".
        const QString command = QStringLiteral("printf 'ran\\n' >> '%1'; echo \"$(echo sub)\" `echo tick` $QV_VAR \"it's\"").arg(counter);
        // Both %1 markers take the same path, so a title that reached the shell as code would
        // create the file trap + "a" or trap + "b".
        const QString title = QStringLiteral("installing \"Claude\" $(touch %1a) `touch %1b` $QV_VAR it's").arg(trap);
        const QString script = m_dir.filePath(QStringLiteral("script.sh"));
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(terminalScript(command, title).toUtf8());
        f.close();
        QVERIFY(terminalScript(command, title).startsWith(QStringLiteral("#!/bin/sh\n")));
        QProcess sh;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/sh"));
        env.insert(QStringLiteral("QV_VAR"), QStringLiteral("expanded"));
        env.insert(QStringLiteral("TERM"), QStringLiteral("dumb"));
        sh.setProcessEnvironment(env);
        // The script ends by waiting for a key; an empty input gives that read end of file at
        // once, so the run finishes by itself.
        sh.setStandardInputFile(QProcess::nullDevice());
        sh.start(QStringLiteral("sh"), {script});
        QVERIFY(sh.waitForFinished(20000));
        QCOMPARE(sh.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(sh.readAllStandardOutput()).split(u'\n');
        // Shown literally: the title's double quotes as single quotes, nothing expanded.
        QVERIFY(lines.contains(QStringLiteral("Quorvel: installing 'Claude' $(touch %1a) `touch %1b` $QV_VAR it's").arg(trap)));
        QVERIFY(lines.contains(QStringLiteral("$ ") + command));
        // The command itself ran once, in the login shell.
        QVERIFY(lines.contains(QStringLiteral("sub tick expanded it's")));
        QVERIFY(lines.contains(QStringLiteral("Done. You can close this window and go back to Quorvel.")));
        QFile c(counter);
        QVERIFY(c.open(QIODevice::ReadOnly));
        QCOMPARE(c.readAll(), QByteArray("ran\n"));
        QVERIFY(!QFile::exists(trap + QStringLiteral("a")));
        QVERIFY(!QFile::exists(trap + QStringLiteral("b")));
    }

    void emptyCommandStillShowsItsFrame()
    {
        const QString text = terminalScript(QString(), QStringLiteral("t"));
        // The title is an argument to a fixed '%s\n' format, so percent signs and backslashes in
        // it are not read as format.
        QVERIFY(text.contains(QStringLiteral("printf '%s\\n' 'Quorvel: t'\n")));
        QVERIFY(text.contains(QStringLiteral("printf '%s\\n' '$ '\n")));
        QVERIFY(text.endsWith(QStringLiteral("read _ || true\n")));
    }

    void privateUnderAnyUmaskAndOpenedWithTheTerminal_data()
    {
        QTest::addColumn<QString>("terminal");
        QTest::newRow("x-terminal-emulator") << QStringLiteral("x-terminal-emulator");
        QTest::newRow("xterm when that is missing") << QStringLiteral("xterm");
    }
    void privateUnderAnyUmaskAndOpenedWithTheTerminal()
    {
        QFETCH(QString, terminal);
        const QString bin = m_dir.filePath(QStringLiteral("bin-") + terminal);
        QDir().mkpath(bin);
        const QString record = m_dir.filePath(QStringLiteral("args-") + terminal);
        // A record left from an earlier run would satisfy the wait below before the terminal had
        // started.
        QFile::remove(record);
        writeExecutable(bin + QLatin1Char('/') + terminal, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record.toUtf8() + "'\n");
        // Only this stand-in: the other terminal is missing from the search path.
        qputenv("PATH", bin.toUtf8());
        // With a mask of 0 nothing is taken off a requested mode, so 0700 must come from the code
        // itself. The mask belongs to the whole process, and it is restored before the checks
        // because a failing one returns early.
        const mode_t old = ::umask(0);
        const QString first = openInTerminal(QStringLiteral("echo hi"), QStringLiteral("installing X"));
        const QString second = openInTerminal(QStringLiteral("echo hi"), QStringLiteral("installing X"));
        ::umask(old);
        QVERIFY(!first.isEmpty());
        QVERIFY(first != second);
        QCOMPARE(QFileInfo(first).absolutePath(), QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Quorvel/terminal"));
        QVERIFY(QFileInfo(first).fileName().startsWith(QStringLiteral("quorvel-")));
        QCOMPARE(modeOf(first), 0700);
        QCOMPARE(modeOf(QFileInfo(first).absolutePath()), 0700);
        QStringList args;
        // The terminal runs on its own, so its record appears some time after the call returns;
        // the file is read again on each try.
        QTRY_VERIFY_WITH_TIMEOUT((args = recorded(record)).size() == 2, 10000);
        // Both launches write the same record file, and either may finish last.
        QVERIFY(args == (QStringList {QStringLiteral("-e"), first}) || args == (QStringList {QStringLiteral("-e"), second}));
    }

    void noTerminalOpensNothing()
    {
        // This directory is never created, so neither terminal can be found.
        qputenv("PATH", m_dir.filePath(QStringLiteral("nothing")).toUtf8());
        QCOMPARE(openInTerminal(QStringLiteral("echo"), QStringLiteral("t")), QString());
    }
};

QTEST_GUILESS_MAIN(TerminalScriptsTest)
#include "test_terminal_scripts.moc"
