#pragma once
// This process's threads that bear a name (as a thread names itself, or Qt's "Thread (pooled)"),
// each as its folder under /proc/self/task, for a test to count or to read their stat.

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QStringList>

namespace quorvel::test {

inline QStringList threadsNamed(QByteArrayView name)
{
    QStringList out;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            out.push_back(tasks.filePath(task));
    }
    return out;
}

} // namespace quorvel::test
