#pragma once

// Reading and writing a plan file on disk, as the agent and the person's editor would.

#include <QFile>
#include <QString>
#include <QTest>

namespace quorvel::test {

inline void writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

inline QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace quorvel::test
