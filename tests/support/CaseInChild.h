#pragma once

// One case of a test class run in a child process of its own: the test binary started again
// with `variable` set and the case's name, for what a process keeps for good once it has it
// (GDBus and libsecret keep the first session bus and service). The child's failure is this
// case's, with its output; a case the child skipped is skipped here, with its reason.

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>

namespace quorvel::test {

inline void runCaseInChild(const char *variable, const QByteArray &className, const char *name)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(variable), QString::fromLatin1(name));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(name)});
    QVERIFY(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    if (const qsizetype skip = output.indexOf("SKIP   : " + className + "::"); skip >= 0)
        QSKIP(output.mid(skip, output.indexOf('\n', skip) - skip).constData());
    QVERIFY2(output.contains("PASS   : " + className + "::" + QByteArray(name) + "()"), output.constData());
}

} // namespace quorvel::test
