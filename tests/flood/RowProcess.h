#pragma once

// The flood tests run their rows in processes of their own (the test run again for those rows),
// so that what one flood left resident is not counted as the next one's baseline: the first
// process only starts them and reads what they printed.

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

namespace quorvel::test {

// Set in a process that runs rows.
inline constexpr const char *kRowProcessVariable = "QUORVEL_FLOOD_ROW";

inline bool isRowProcess()
{
    return qEnvironmentVariableIsSet(kRowProcessVariable);
}

struct RowRun {
    bool ended = false;   // within the time given
    bool passed = false;  // ended normally with every row passed
    QByteArray output;    // what it printed, both channels
};

// This test run again for `rows` ("function:tag" each) in a process of its own; one that does
// not end in `timeoutMs` is killed.
inline RowRun runRows(const QStringList &rows, int timeoutMs)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kRowProcessVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), rows);
    RowRun run;
    run.ended = child.waitForFinished(timeoutMs);
    run.output = child.readAll();
    if (!run.ended) {
        child.kill();
        child.waitForFinished(5000);
    }
    run.passed = run.ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    return run;
}

} // namespace quorvel::test
